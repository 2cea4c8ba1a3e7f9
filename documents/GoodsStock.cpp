/*
 * Reads the stock of a single goods item through read-only queries, with the goods code trimmed
 * before it is bound. ReadGoodsStock gives the warehouse rows and works out the boxes through
 * StockInBoxes; ReadGoodsStockDetail gives the breakdown for one StockLevel, whose rows belong to
 * a warehouse row through A_Code. ShelfOf answers the shelf name alone. Columns are read by
 * position, so a change to a SELECT list must be matched in the reads below it.
 */
#include "documents/GoodsStock.h"

#include "common/Rounding.h"
#include "platform/db/Query.h"

namespace tavrik::documents {

using db::Query;

std::optional<Currency> StockInBoxes(Quantity mojodi, Quantity nuInBox)
{
    // Also keeps the divisor above zero. For 10 pieces in boxes of 3, 10000 x 100 / 3000 = 333.33
    // goes up to 334, which is 3.34 boxes.
    if (nuInBox <= Quantity())
        return std::nullopt;
    // Both in thousandths: the ratio in hundredths, then as a four-decimal amount.
    const __int128 hundredths = divideRounded(__int128(mojodi.scaled()) * 100,
                                              __int128(nuInBox.scaled()), Rounding::Upward);
    return Currency::fromScaled(std::int64_t(hundredths) * 100);
}

QVector<GoodsStockRow> ReadGoodsStock(db::Connection& c, const QString& kCode, bool onlyInStock)
{
    // The inner joins drop an Inventory row that lacks its warehouse or goods record, while the
    // left join keeps a row that has no shelf. :All = 1 switches the stock test off, so rows with
    // zero or negative stock come too.
    Query q(c, QStringLiteral("SELECT I.A_Code, A.A_Name, P.AP_Name, I.Mojodi, I.kala_Min, "
                              "I.Kala_Max, I.L_P_Kharid, I.L_P_Forosh, K.K_NuInBox FROM Inventory "
                              "I JOIN AnbarId A ON A.A_Code = I.A_Code JOIN KalaId K ON K.K_Code = "
                              "I.K_Code LEFT JOIN AnbarPart P ON P.AP_ID = I.AP_ID WHERE I.A_Code "
                              "< '900' AND I.K_Code = :K AND (:All = 1 OR I.Mojodi > 0) ORDER BY "
                              "I.A_Code"));
    q.bind(QStringLiteral("K"), kCode.trimmed()).bind(QStringLiteral("All"), onlyInStock ? 0 : 1);
    q.setReadOnly(true);
    q.exec();
    QVector<GoodsStockRow> rows;
    while (q.next()) {
        GoodsStockRow r;
        r.A_Code = q.at(0).toString();
        r.A_Name = q.at(1).toString();
        r.AP_Name = q.at(2).toString();
        r.Mojodi = q.at(3).toQuantity();
        r.kala_Min = q.at(4).toQuantity();
        r.Kala_Max = q.at(5).toQuantity();
        r.L_P_Kharid = q.at(6).toCurrency();
        r.L_P_Forosh = q.at(7).toCurrency();
        r.NuBox = StockInBoxes(r.Mojodi, q.at(8).toQuantity());
        rows.push_back(std::move(r));
    }
    return rows;
}

QVector<GoodsStockDetail> ReadGoodsStockDetail(db::Connection& c, const QString& kCode,
                                               StockLevel level)
{
    QString sql;
    switch (level) {
    case StockLevel::ModelColour:
        // A model without colour rows gives one row with the model's own stock; a model with
        // colours gives a row per colour with that colour's stock, NULL counted as 0. A model of
        // 12 split into 5 and 7 gives the rows 5 and 7, and the 12 does not appear.
        sql = QStringLiteral(
            "SELECT MI.A_Code, A.A_Name, MI.M_Code, M.M_Name, CI.C_Code, C.C_Name, CASE WHEN "
            "CI.C_Code IS NULL THEN MI.Mojodi ELSE COALESCE(CI.Mojodi, 0) END AS T_Qty FROM "
            "Model_Inventory MI JOIN AnbarId A ON A.A_Code = MI.A_Code LEFT JOIN Model M ON "
            "M.M_Code = MI.M_Code LEFT JOIN Color_Model_Inventory CI ON CI.A_Code = MI.A_Code AND "
            "CI.K_Code = MI.K_Code AND CI.M_Code = MI.M_Code LEFT JOIN Color C ON C.C_Code = "
            "CI.C_Code WHERE MI.A_Code < '900' AND MI.K_Code = :K ORDER BY MI.A_Code, MI.M_Code, "
            "CI.C_Code");
        break;
    case StockLevel::Expiry:
        sql = QStringLiteral("SELECT E.A_Code, A.A_Name, E.BatchNo, E.Exp_ShDate, E.Exp_Date, "
                             "E.Mojodi FROM Exp_Inventory E JOIN AnbarId A ON A.A_Code = E.A_Code "
                             "WHERE E.A_Code < '900' AND E.K_Code = :K ORDER BY E.A_Code, "
                             "E.Exp_Date, E.BatchNo");
        break;
    case StockLevel::Serial:
        sql = QStringLiteral("SELECT S.A_Code, A.A_Name, S.SerialNu, S.BWar, S.EWar, S.Mojodi "
                             "FROM S_Inventory S JOIN AnbarId A ON A.A_Code = S.A_Code WHERE "
                             "S.A_Code < '900' AND S.K_Code = :K ORDER BY S.A_Code, S.SerialNu");
        break;
    }
    Query q(c, sql);
    q.bind(QStringLiteral("K"), kCode.trimmed());
    q.setReadOnly(true);
    q.exec();
    QVector<GoodsStockDetail> rows;
    while (q.next()) {
        GoodsStockDetail d;
        d.A_Code = q.at(0).toString();
        d.A_Name = q.at(1).toString();
        // Must follow the SELECT chosen above for the same level: the quantity is column 6 for
        // models and colours, but column 5 for the other two levels.
        switch (level) {
        case StockLevel::ModelColour:
            d.M_Code = q.at(2).toString();
            d.M_Name = q.at(3).toString();
            d.C_Code = q.at(4).toString();
            d.C_Name = q.at(5).toString();
            d.qty = q.at(6).toQuantity();
            break;
        case StockLevel::Expiry:
            d.BatchNo = q.at(2).toString();
            d.Exp_ShDate = q.at(3).toString();
            // A row without an expiry date gets an invalid QDate, to be tested with isValid().
            d.Exp_Date = q.at(4).isNull() ? QDate() : q.at(4).toDateTime().date();
            d.qty = q.at(5).toQuantity();
            break;
        case StockLevel::Serial:
            d.SerialNu = q.at(2).toString();
            d.BWar = q.at(3).toString();
            d.EWar = q.at(4).toString();
            d.qty = q.at(5).toQuantity();
            break;
        }
        rows.push_back(std::move(d));
    }
    return rows;
}

// Takes the first row found. The inner join gives no row when the goods has no shelf there.
// Warehouses from '900' up, which the lists above leave out, are answered here too.
QString ShelfOf(db::Connection& c, const QString& aCode, const QString& kCode)
{
    Query q(c, QStringLiteral("SELECT P.AP_Name FROM AnbarPart P JOIN Inventory I ON I.AP_ID = "
                              "P.AP_ID WHERE I.A_Code = :A AND I.K_Code = :K"));
    q.bind(QStringLiteral("A"), aCode.trimmed()).bind(QStringLiteral("K"), kCode.trimmed());
    q.setReadOnly(true);
    return q.first() ? q.at(0).toString() : QString();
}

} // namespace tavrik::documents
