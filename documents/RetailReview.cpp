/*
 * Reads an issued counter invoice for display in two steps, the header row and then its lines, and
 * returns both in one RetailReview. A missing header ends the read before the lines are queried.
 * Nothing is written, and the totals come from the stored header, not from adding up the lines.
 */
#include "documents/RetailReview.h"

#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

namespace tavrik::documents {

std::optional<RetailReview> ReadRetailReview(db::Connection& c, int rNu)
{
    // A named customer's invoice keeps no buyer's texts: the party is the person's file.
    db::Query h(c, QStringLiteral("SELECT h.R_Nu, h.R_Id, h.R_FDate, h.R_Date, "
                                  "COALESCE(NULLIF(h.B_Name, ''), g.G_Name), h.Debit_AccCode, "
                                  "h.R_Note, h.Sanad_Num, h.Hv_Nu, h.SumPrice, h.SumTakhfif, "
                                  "h.UnTakhfif, h.Sum_Tax, h.Tot_Af, h.Tot_Ka FROM H_Retail h "
                                  "LEFT JOIN Guys g ON g.Guy_Code = h.Guy_Code WHERE h.R_Nu = :R"));
    h.bind(QStringLiteral("R"), rNu);
    h.setReadOnly(true);
    if (!h.first())
        return std::nullopt;
    RetailReview r;
    r.R_Nu = h.at(0).toInt();
    r.R_ID = h.at(1).isNull() ? 0 : h.at(1).toInt64();
    r.R_FDate = h.at(2).toString();
    // A blank R_FDate is replaced by the solar form of R_Date; when that is NULL as well, the date
    // stays as it was read.
    if (r.R_FDate.trimmed().isEmpty() && !h.at(3).isNull())
        r.R_FDate = DateTimeToSolarText(h.at(3).toDateTime().date());
    r.B_Name = h.at(4).toString();
    r.Debit_AccCode = h.at(5).toString();
    r.R_Note = h.at(6).toString();
    r.NuSanad = h.at(7).isNull() ? 0 : h.at(7).toInt();
    r.Nu_Havaleh = h.at(8).isNull() ? 0 : h.at(8).toInt();
    r.SumPrice = h.at(9).toCurrency();
    r.SumTakhfif = h.at(10).toCurrency();
    r.UnTakhfif = h.at(11).toCurrency();
    r.Sum_Tax = h.at(12).toCurrency();
    r.Tot_Af = h.at(13).toCurrency();
    r.Tot_Ka = h.at(14).toCurrency();
    h.close();

    // AnbarId is joined left, so a line without a row there still shows; RowId fixes the order of
    // the lines.
    db::Query d(c, QStringLiteral("SELECT A.A_Name, K.K_Name1, D.K_Qty1, D.K_Qty2, D.Price, "
                                  "D.Sum_Price, D.Sum_Takhfif, D.Tax FROM D_Retail D JOIN KalaId "
                                  "K ON K.K_Code = D.K_Code LEFT JOIN AnbarId A ON A.A_Code = "
                                  "D.A_Code WHERE D.R_Nu = :R ORDER BY D.RowId"));
    d.bind(QStringLiteral("R"), rNu);
    d.setReadOnly(true);
    d.exec();
    while (d.next()) {
        RetailReviewLine l;
        l.A_Name = d.at(0).toString();
        l.K_Name1 = d.at(1).toString();
        l.K_Qty1 = d.at(2).toQuantity();
        l.K_Qty2 = d.at(3).toQuantity();
        l.Price_Retail = d.at(4).toCurrency();
        l.Sum_Takhfif = d.at(6).toCurrency();
        l.Tax = d.at(7).toCurrency();
        // Needs the discount and tax read just above, so it comes last: 1000 less 100 plus 81
        // gives 981.
        l.Sum_Price = d.at(5).toCurrency() - l.Sum_Takhfif + l.Tax;
        r.lines.push_back(std::move(l));
    }
    return r;
}

} // namespace tavrik::documents
