// The sales return of the counter on the server: an issued invoice copied into a new working
// invoice (`createtmpFromFactor`), and the working invoice stored as a return
// (`Sodore_Bfo_Store`): its header and lines in H_BFO and D_BFO, the goods back into their
// warehouses, the refund paid out at the station when asked, and its voucher (the mirror of a
// sale's), in one transaction; the working rows are consumed.
//
// The numbering row is updated first, before anything is read, as the issue of a sale does: on
// PostgreSQL it orders two stations issuing returns at once, on SQLite it takes the write lock.
#include "database/procedures/retail_return.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_invoice.h"
#include "database/procedures/posting_stock.h"
#include "database/procedures/retail_post.h"
#include "database/procedures/voucher_post.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QHash>
#include <limits>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::database::TextOrNull;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;
namespace Copy = tavrik::database::CopyAnswer;
namespace Answer = tavrik::database::ReturnAnswer;

namespace {

using Line = tavrik::database::WorkingLine;
using Item = tavrik::database::WorkingItem;

// Runs a one-value lookup and gives the first column of the first row, trimmed. No matching row
// gives an empty string, so the callers below test for empty instead of handling a separate "not
// found" case.
QString firstText(tavrik::db::Connection& c, const QString& sql, const QString& bindName = {},
                  const QString& bindValue = {})
{
    Query q(c, sql);
    // The bind is skipped for a statement without a parameter, as in the `D_Sandogh` lookup of
    // Sodore_Bfo_Store.
    if (!bindName.isEmpty())
        q.bind(bindName, bindValue);
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

} // namespace

// Copies the issued counter invoice `NuFactor` (SourceKind 4) into a new working invoice of the
// sales return (DestKind 3). The new header belongs to the station and cashier given, or to
// those of the invoice when none is given.
REGISTER_PROCEDURE(createtmpFromFactor,
                   {{"NuFactor", In, Int},
                    {"SourceKind", In, Int},
                    {"DestKind", In, Int},
                    {"Ch_Code", In, Text},
                    {"Chr_Code", In, Text},
                    {"TmpFactorID", Out, Int64}},
                   [](ProcContext& c) {
                       auto& db = c.connection();
                       // The id is set to 0 before the first check, so a refusal at any later
                       // point leaves 0 in `TmpFactorID` instead of an unset value.
                       c.out(QStringLiteral("TmpFactorID"), Value(qlonglong(0)));
                       // Only the pair 4 to 3 is served; any other combination is refused before a
                       // table is read.
                       if (c.in("SourceKind").toInt() != 4 || c.in("DestKind").toInt() != 3) {
                           c.refuse(Copy::Failed);
                           return;
                       }
                       const int nu = c.in("NuFactor").toInt();
                       Query h(db, QStringLiteral("SELECT Cash_Code, Cashier_Code FROM H_Retail "
                                                  "WHERE R_Nu = :N"));
                       h.bind(QStringLiteral("N"), nu);
                       if (!h.first()) {
                           c.refuse(Copy::NoInvoice);
                           return;
                       }
                       QString ch = c.in("Ch_Code").toString().trimmed();
                       QString chr = c.in("Chr_Code").toString().trimmed();
                       // Station and cashier fall back independently: a call that names a station
                       // but no cashier keeps the given station and takes the cashier of the
                       // invoice.
                       if (ch.isEmpty())
                           ch = h[u"Cash_Code"].toString().trimmed();
                       if (chr.isEmpty())
                           chr = h[u"Cashier_Code"].toString().trimmed();
                       h.close();
                       // An invoice without lines is refused before the header is inserted, so
                       // this path creates no working header that has nothing under it.
                       if (!Query::scalar(db,
                                          QStringLiteral("SELECT COUNT(*) FROM D_Retail WHERE "
                                                         "R_Nu = :N"),
                                          {{QStringLiteral("N"), Value(nu)}})
                                .toInt()) {
                           c.refuse(Copy::Failed);
                           return;
                       }
                       const QDateTime now = Clock::now();
                       // `BfoSrc_RNu` keeps the number of the source invoice. Sodore_Bfo_Store
                       // takes a filled value as the sign of a copy, limits the quantities by that
                       // invoice and writes the number into `H_BFO`. The returned `Id` is the key
                       // the copied lines need.
                       Query ins(db, QStringLiteral("INSERT INTO TmpHFactor (Ch_Code, Chr_Code, "
                                                    "Tarikh_faktor, TmpH_Time, BfoSrc_RNu) VALUES "
                                                    "(:Ch, :Chr, :Now, :Now, :N) RETURNING Id"));
                       ins.bind(QStringLiteral("Ch"), TextOrNull(ch))
                           .bind(QStringLiteral("Chr"), TextOrNull(chr))
                           .bind(QStringLiteral("Now"), now)
                           .bind(QStringLiteral("N"), nu);
                       if (!ins.first()) {
                           c.refuse(Copy::Failed);
                           return;
                       }
                       const qint64 id = ins.at(0).toInt64();
                       ins.close();
                       // The columns are matched by position, not by name: the invoice's
                       // `Sum_Takhfif`, `Tax` and `Duty` land in `Takhfif`, `K_Tax` and `K_Duty`,
                       // so both lists must be changed together. Lines are inserted in the
                       // invoice's `RowId` order, and a line with no kind becomes 'F'.
                       Query(db, QStringLiteral(
                                     "INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, Price, "
                                     "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, K_Kind) "
                                     "SELECT :T, A_Code, K_Code, K_Desc, Price, K_Qty1, K_Qty2, "
                                     "Sum_Takhfif, Tax, Duty, K_Profit, COALESCE(K_Kind, 'F') "
                                     "FROM D_Retail WHERE R_Nu = :N ORDER BY RowId"))
                           .bind(QStringLiteral("T"), qlonglong(id))
                           .bind(QStringLiteral("N"), nu)
                           .exec();
                       c.out(QStringLiteral("TmpFactorID"), Value(qlonglong(id)));
                       c.setReturn(Copy::Copied);
                   });

// Works in two stages. Up to the list of stock movements it reads and checks; after that it takes
// the link number and writes the voucher, header, lines, stock and payout, in that order. A new
// check belongs in the first stage, before those writes begin. The return value of a stored return
// is its voucher number.
REGISTER_PROCEDURE(
    Sodore_Bfo_Store,
    {{"SC_Code", In, Text},
     {"TmpId", In, Int64},
     {"NuBFO", In, Int},
     {"Credit_Acc", In, Text},
     {"Cashier_Code", In, Text},
     {"Cash_Code", In, Text},
     {"ActiveShiftID", In, Int64},
     {"SodoreAutoPVAjh", In, Bool},
     {"Sg_NuSanad", InOut, Int}},
    [](ProcContext& c) {
        using namespace tavrik::database;
        auto& db = c.connection();
        // The incoming value of `Sg_NuSanad` is not read. The 0 set here stands for every refusal
        // and for a return stored without a voucher.
        c.out(QStringLiteral("Sg_NuSanad"), Value(0));
        // `LastNum` is not read back, because the number of the return comes from the caller in
        // `NuBFO`. What counts is the row lock: the duplicate check and the sum of earlier returns
        // below rely on no other station storing a return between those reads and this
        // transaction's writes.
        Query(db, QStringLiteral("UPDATE Bfo_NumLock SET LastNum = LastNum + 1 WHERE Id = 1"))
            .exec();

        const qint64 F = c.in("TmpId").toInt64();
        // A missing number becomes 0 and is then refused by the `nuBfo <= 0` check further down.
        const int nuBfo = c.in("NuBFO").isNull() ? 0 : c.in("NuBFO").toInt();
        const QString cashCode = c.in("Cash_Code").toString().trimmed();
        const QString cashierCode = c.in("Cashier_Code").toString().trimmed();
        const QString guy = c.in("SC_Code").toString().trimmed();
        const QString creditAcc = c.in("Credit_Acc").toString().trimmed();
        const bool refund = !c.in("SodoreAutoPVAjh").isNull() && c.in("SodoreAutoPVAjh").toBool();
        // A missing shift stays a typed null, so `PSh_ID` is stored as null in both the header and
        // the payout row instead of pointing at a shift 0.
        const Field shiftField = c.in("ActiveShiftID");
        const Value shift = shiftField.isNull() ? Value::null(Value::Type::Integer)
                                                : Value(qlonglong(shiftField.toInt64()));

        Query h(db, QStringLiteral("SELECT Tarikh_faktor, Sum_Price, Sum_Takhfif, Un_Takhfif, "
                                   "Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, Tot_Price, Note, RefNu, "
                                   "RefNote, BfoSrc_RNu FROM TmpHFactor WHERE Id = :F"));
        h.bind(QStringLiteral("F"), qlonglong(F));
        if (!h.first()) {
            c.refuse(Answer::NoHeader);
            return;
        }
        // This date goes on the header, the voucher and the stock movements. The payout row uses
        // the moment of storing instead, so a working invoice dated yesterday and stored today has
        // its refund dated today.
        const QDateTime date =
            h[u"Tarikh_faktor"].isNull() ? Clock::now() : h[u"Tarikh_faktor"].toDateTime();
        // The totals are taken from the working header as they stand and are not added up again
        // from the lines, so they must be up to date before this procedure is called.
        const Currency sumPrice = h[u"Sum_Price"].toCurrency();
        const Currency sumTakhfif = h[u"Sum_Takhfif"].toCurrency();
        const Currency unTakhfif = h[u"Un_Takhfif"].toCurrency();
        const Currency sumTax = h[u"Sum_Tax"].toCurrency();
        const Currency kahandeh = h[u"Sum_Kahandeh"].toCurrency();
        const Currency afzayandeh = h[u"Sum_Afzayandeh"].toCurrency();
        const Currency total = h[u"Tot_Price"].toCurrency();
        const QString note = h[u"Note"].toString();
        const QString refNu = h[u"RefNu"].toString();
        const QString refNote = h[u"RefNote"].toString();
        // A filled source number marks a copy. A return entered without a source invoice skips the
        // limit on quantities below and gets a null `Src_R_Nu`.
        const bool copied = !h[u"BfoSrc_RNu"].isNull();
        const int source = copied ? h[u"BfoSrc_RNu"].toInt() : 0;
        h.close();

        const QList<Line> lines = ReadWorkingLines(db, F);
        if (lines.isEmpty()) {
            c.refuse(Answer::NoLines);
            return;
        }
        // One line with a zero or negative quantity or price refuses the whole return. The limit
        // below depends on this: a negative quantity would be subtracted from `left` and so raise
        // what may still be given back.
        for (const Line& l : lines) {
            if (l.K_Qty1 <= Quantity() || l.Price <= Currency()) {
                c.refuse(Answer::ZeroLine);
                return;
            }
        }

        // A copy of an issued invoice gives back at most what the invoice sold of each goods
        // item, less what earlier returns of the same invoice gave back.
        if (copied) {
            // Running balance for each goods code: sold, less returned earlier, less returned now.
            // With 5 sold and 2 already back, a return of 3 ends at 0 and passes, while a return
            // of 4 ends at -1 and is refused.
            QHash<QString, Quantity> left;
            Query sold(db, QStringLiteral("SELECT K_Code, SUM(K_Qty1) AS Q FROM D_Retail WHERE "
                                          "R_Nu = :N GROUP BY K_Code"));
            sold.bind(QStringLiteral("N"), source).exec();
            // Adding instead of assigning matters because the codes are trimmed after the
            // grouping: two stored codes that differ only in trailing spaces come as two rows and
            // must share one balance.
            while (sold.next())
                left[sold[u"K_Code"].toString().trimmed()] += sold[u"Q"].toQuantity();
            sold.close();
            const QHash<QString, Quantity> back = ReturnedQuantities(db, source);
            for (auto it = back.cbegin(); it != back.cend(); ++it)
                left[it.key()] -= it.value();
            // Lines of the same goods item are summed here, so splitting a quantity over several
            // lines does not get past the limit. An item that is not on the invoice starts from an
            // empty balance, goes below zero and is refused too.
            for (const Line& l : lines)
                left[l.K_Code] -= l.K_Qty1;
            for (auto it = left.cbegin(); it != left.cend(); ++it)
                if (it.value() < Quantity()) {
                    c.refuse(Answer::MoreThanSold);
                    return;
                }
        }

        // A total of exactly zero is accepted; only a negative one is refused.
        if (nuBfo <= 0 || total < Currency()) {
            c.refuse(Answer::Failed);
            return;
        }
        // The lines in `D_BFO` are tied to their return by `NuBFO`, so a number used twice would
        // mix the lines of two returns.
        if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM H_BFO WHERE NuBFO = :N"),
                          {{QStringLiteral("N"), Value(nuBfo)}})
                .toInt()) {
            c.refuse(Answer::DuplicateNumber);
            return;
        }

        QString accBfo, accTakhfif, accTax;
        {
            // The account headings come from the first row of `AutoCode`. If the table is empty
            // all three stay empty, and the return is refused just below for want of a return
            // heading.
            Query q(db, QStringLiteral("SELECT Acc_BFO, Acc_FO_Takhfif, Acc_FO_Tax FROM AutoCode "
                                       "ORDER BY RowId LIMIT 1"));
            if (q.first()) {
                accBfo = q[u"Acc_BFO"].toString().trimmed();
                accTakhfif = q[u"Acc_FO_Takhfif"].toString().trimmed();
                accTax = q[u"Acc_FO_Tax"].toString().trimmed();
            }
        }
        if (accBfo.isEmpty()) {
            c.refuse(Answer::NoReturnHeading);
            return;
        }
        // Without a tax heading of its own the tax goes to the return heading: a price of 1000
        // with a tax of 90 then debits that one account twice, 1090 in all.
        if (accTax.isEmpty())
            accTax = accBfo;
        // The two discounts are joined for the voucher only, while the header stores them in
        // separate columns. The discount heading is required only when their sum is not zero.
        const Currency discount = sumTakhfif + unTakhfif;
        if (!discount.isZero() && accTakhfif.isEmpty()) {
            c.refuse(Answer::NoDiscountHeading);
            return;
        }
        // The refund is paid from the cashier's account, as the cash of a sale is taken into
        // it; the station's cash box is where the shift's count finds it.
        const QString cashierAcc =
            firstText(db, QStringLiteral("SELECT Chr_AccCode FROM Cashier WHERE Chr_Code = :C"),
                      QStringLiteral("C"), cashierCode);
        // Several rows may name a cash box; the ordering makes the choice repeatable by taking the
        // lowest code. When none is found, the cashier's own account is used.
        QString cashBox = firstText(db, QStringLiteral("SELECT D_Sandogh FROM Options_Store "
                                                       "WHERE D_Sandogh IS NOT NULL ORDER BY 1 "
                                                       "LIMIT 1"));
        if (cashBox.isEmpty())
            cashBox = cashierAcc;
        // A requested refund with a total of zero counts as no payout: it writes no `Pos_BVajh`
        // row, stores 0 in `PayBack` and credits `Credit_Acc`.
        const bool paysOut = refund && total > Currency();
        // Exactly one account carries the payable amount: the cashier's when money is handed out,
        // otherwise the party's. `Credit_Acc` may therefore be empty for a paid refund, but not
        // for an unpaid one.
        const QString payingAcc = paysOut ? cashierAcc : creditAcc;
        if (payingAcc.isEmpty() || (paysOut && cashBox.isEmpty())) {
            c.refuse(Answer::Failed);
            return;
        }

        // An empty optional means the items could not be read and refuses the return. An empty
        // list is valid and adds no voucher articles.
        const std::optional<QList<Item>> readItems = ReadWorkingItems(db, F);
        if (!readItems) {
            c.refuse(Answer::Failed);
            return;
        }
        const QList<Item>& items = *readItems;

        QString defaultWarehouse =
            firstText(db, QStringLiteral("SELECT Defult_A_Code FROM Cash WHERE Ch_Code = :C"),
                      QStringLiteral("C"), cashCode);
        // The goods come back into the warehouses the lines name. A return never runs short.
        QList<StockMovement> moves;
        // The movements are only collected here and posted after the header and lines are written,
        // so a line without a warehouse is refused before those writes. Lines that are not stocked
        // are skipped for stock but still stored in `D_BFO`.
        for (const Line& l : lines) {
            if (!l.stocked)
                continue;
            StockMovement m;
            // The line's own warehouse wins, and the station's default fills in when the line
            // names none. If both are empty the goods have nowhere to go and the return is
            // refused.
            m.A_Code = l.A_Code.isEmpty() ? defaultWarehouse : l.A_Code;
            m.K_Code = l.K_Code;
            m.kind = QStringLiteral("BFO");
            m.in = l.K_Qty1;
            m.price = l.Price;
            m.accCode = creditAcc;
            m.docNu = nuBfo;
            if (m.A_Code.isEmpty()) {
                c.refuse(Answer::Failed);
                return;
            }
            moves << m;
        }

        // The same link number goes to the voucher and into the `IdLinkNumber` of the header,
        // which ties the two together.
        const qint64 linkId = NewLinkNumber(db, LinkOf::SalesReturn, nuBfo);

        // The setting counts as on if the highest value over all rows is exactly 1. No rows, or
        // only nulls, read as 0 and the return is stored without a voucher.
        const bool withVoucher =
            Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(SodoreWithSanad), 0) FROM "
                                             "Options_Store"))
                .toInt() == 1;
        int sanadNum = 0;
        int sanadA = 0;
        if (withVoucher) {
            // The mirror of the sale's voucher: the return and its tax are debited, the
            // discounts and deductions credited back, and the payable amount is owed to the
            // party or paid out of the cashier's account.
            const QString text = QStringLiteral("برگشت از فروش خرده شماره %1").arg(nuBfo);
            // The second field of an article is true for a credit. For example, price 1000, tax 90
            // and an added item of 20 debit 1110; discount 50, a deducted item of 10 and a total
            // of 1050 credit the same 1110.
            QList<VoucherArticle> articles;
            articles << VoucherArticle{accBfo, false, sumPrice, text};
            articles << VoucherArticle{accTax, false, sumTax, text};
            // An item of kind 1 is debited alongside the return, and every other kind is credited.
            // An item without a description takes the voucher's text.
            for (const Item& it : items)
                articles << VoucherArticle{it.accCode, it.kind != 1, it.price,
                                           it.desc.isEmpty() ? text : it.desc};
            articles << VoucherArticle{accTakhfif, true, discount, text};
            articles << VoucherArticle{payingAcc, true, total, text};
            // The voucher is posted before the header is inserted because the header stores one of
            // its numbers.
            const PostedVoucher v = PostAutomaticVoucher(db, date, text, articles, linkId);
            // Two numbers come back and serve different places: `mNum` goes to the caller, `aNum`
            // into `Sanad_Num` of the header.
            sanadNum = v.mNum;
            sanadA = v.aNum;
        }

        const QDateTime now = Clock::now();
        qint64 headerId = 0;
        {
            // `BFO_Date` carries the date of the working invoice and `BFO_Time` the moment of
            // storing. `Sanad_Num` is null, not 0, when no voucher was made, and `PayBack` records
            // whether money was really paid out, not whether it was asked for. The returned
            // `Id_BFO` is needed by the payout row.
            Query q(db, QStringLiteral(
                            "INSERT INTO H_BFO (NuBFO, BFO_Date, BFO_ShDate, BFO_Time, "
                            "Credit_AccCode, IdLinkNumber, SumPrice, UnTakhfif, SumTakhfif, "
                            "Sum_Tax, Tot_Af, Tot_Ka, Tot_Price, Guy_Code, Cash_Code, "
                            "Cashier_Code, PSh_ID, Note, RefNu, RefNote, Sanad_Num, Src_R_Nu, "
                            "PayBack) VALUES (:N, :D, :FD, :Now, :Acc, :Link, :SP, :UT, :ST, "
                            ":Tax, :Af, :Ka, :Tot, :G, :Ch, :Chr, :Sh, :Note, :RN, :RT, :San, "
                            ":Src, :Back) RETURNING Id_BFO"));
            q.bind(QStringLiteral("N"), nuBfo)
                .bind(QStringLiteral("D"), date)
                .bind(QStringLiteral("FD"), tavrik::DateTimeToSolarText(date.date()))
                .bind(QStringLiteral("Now"), now)
                .bind(QStringLiteral("Acc"), TextOrNull(creditAcc))
                .bind(QStringLiteral("Link"), qlonglong(linkId))
                .bind(QStringLiteral("SP"), sumPrice)
                .bind(QStringLiteral("UT"), unTakhfif)
                .bind(QStringLiteral("ST"), sumTakhfif)
                .bind(QStringLiteral("Tax"), sumTax)
                .bind(QStringLiteral("Af"), afzayandeh)
                .bind(QStringLiteral("Ka"), kahandeh)
                .bind(QStringLiteral("Tot"), total)
                .bind(QStringLiteral("G"), TextOrNull(guy))
                .bind(QStringLiteral("Ch"), TextOrNull(cashCode))
                .bind(QStringLiteral("Chr"), TextOrNull(cashierCode))
                .bind(QStringLiteral("Sh"), shift)
                .bind(QStringLiteral("Note"), TextOrNull(note))
                .bind(QStringLiteral("RN"), TextOrNull(refNu))
                .bind(QStringLiteral("RT"), TextOrNull(refNote))
                .bind(QStringLiteral("San"),
                      withVoucher ? Value(sanadA) : Value::null(Value::Type::Integer))
                .bind(QStringLiteral("Src"),
                      copied ? Value(source) : Value::null(Value::Type::Integer))
                .bind(QStringLiteral("Back"), paysOut ? 1 : 0);
            if (!q.first()) {
                c.refuse(Answer::Failed);
                return;
            }
            headerId = q.at(0).toInt64();
        }
        // All lines are written, stocked or not, under the number of the return and not under
        // `Id_BFO`. The default warehouse passed is the same one the movements used.
        tavrik::database::WriteDocumentLines(
            db,
            QStringLiteral("INSERT INTO D_BFO (NuBFO, A_Code, K_Code, K_Kind, K_Qty1, K_Qty2, "
                           "Price, Sum_BFO, Sum_Takhfif, Tax, Duty, K_Profit, K_Desc) VALUES (:N, "
                           ":A, :K, :Kind, :Q1, :Q2, :P, :SP, :T, :Tax, :Duty, :Pr, :Desc)"),
            nuBfo, lines, defaultWarehouse, true);
        PostStockMovements(db, date, moves);
        // The payout row names the cash box, while the voucher above credits the cashier's
        // account; the two differ when a cash box is set in `Options_Store`. The row points to the
        // header by its id, so it can only be written after the header.
        if (paysOut)
            Query(db, QStringLiteral("INSERT INTO Pos_BVajh (PSh_ID, HBFO_Id, PBV_Cash_Code, "
                                     "PBV_Cashier_Code, PBV_Price, PBV_DtAcc, PBV_Date, "
                                     "PBV_ShDate, PBV_Desc) VALUES (:Sh, :H, :Ch, :Chr, :P, :Acc, "
                                     ":D, :SD, :Desc)"))
                .bind(QStringLiteral("Sh"), shift)
                .bind(QStringLiteral("H"), qlonglong(headerId))
                .bind(QStringLiteral("Ch"), TextOrNull(cashCode))
                .bind(QStringLiteral("Chr"), TextOrNull(cashierCode))
                .bind(QStringLiteral("P"), total)
                .bind(QStringLiteral("Acc"), cashBox)
                .bind(QStringLiteral("D"), now)
                .bind(QStringLiteral("SD"), tavrik::DateTimeToSolarText(now.date()))
                .bind(QStringLiteral("Desc"), QStringLiteral("برگشت از فروش شماره %1").arg(nuBfo))
                .exec();

        // The working rows are consumed with the return (the header's trigger takes its lines).
        Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
            .bind(QStringLiteral("F"), qlonglong(F))
            .exec();

        // The output and the return value carry the same voucher number; both are 0 for a return
        // stored without a voucher.
        c.out(QStringLiteral("Sg_NuSanad"), Value(sanadNum));
        c.setReturn(sanadNum);
    });
