// The documents that bring goods in from a supplier or send them back, and the shortage
// document of a stock taking, issued from a working invoice (TmpHFactor, TmpDFactor) in one
// transaction each: the header and lines (H_KH/D_KH, H_BKH/D_BKH, H_FZ/D_FZ), the operation
// link, the stock movements with their warehouse document, and a balanced voucher; the working
// rows are consumed. The deletions take all of it back, refusing when the stock the document
// brought in has been issued since (a controlled goods item would fall below zero).
//
// Answers of the issues (the numbers the branch engine and the editors read): the voucher's
// number (above 0); -1 the number is taken, -2 no working invoice, -3 no goods line, -4 stock
// short, -10 a heading or party account missing, -12 a line without quantity or price, -17 no
// discount heading.
#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_invoice.h"
#include "database/procedures/posting_stock.h"
#include "database/procedures/retail_stock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <optional>
#include <utility>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::Rounding;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

using namespace tavrik::database;

// The side steers the shared code below: tablesOf turns it into table, column and kind names,
// purchaseArticles into the debit or credit side of each article, and storePurchaseSide into the
// headings it looks up and the header layout it writes. A new side needs its own case in tablesOf,
// because a value without one gets the H_FZ set.
enum class PurchaseSide
{
    Purchase,       // H_KH: goods in, owed to the supplier
    PurchaseReturn, // H_BKH: goods out, the supplier owes them back
    Shortage,       // H_FZ: goods out to the missing-goods account
};

// What differs between the three documents, so that one issue routine and one delete routine can
// serve them. tablesOf fills it by position: a field added or moved here must be added or moved in
// each of its returns, and neighbouring strings swapped by mistake would still compile.
struct SideTables
{
    // Apart from `kind`, these are table and column names placed into the SQL text, since a name
    // cannot be a bound parameter; they must stay fixed literals. `link` is a column of
    // LinkNumber, while `number`, `date` and `party` are columns of the header table. `kind` is a
    // value: it is bound as Doc_Kind and handed to the stock functions.
    QString header, lines, number, lineSum, date, party, kind, link;
    int ghabzKind;
    // Gives the movements their direction, chooses between a receipt and an issue, and decides
    // whether the stock is checked for shortages before posting.
    bool intoWarehouse;
    QString text; // the voucher's and warehouse document's text, %1 the number
};

// The names come back by value and are looked up afresh on each call; nothing is cached or shared.
SideTables tablesOf(PurchaseSide s)
{
    switch (s) {
    case PurchaseSide::Purchase:
        return {QStringLiteral("H_KH"),
                QStringLiteral("D_KH"),
                QStringLiteral("NuKH"),
                QStringLiteral("Sum_KH"),
                QStringLiteral("KH_Date"),
                QStringLiteral("Credit_AccCode"),
                StockDocKind::Purchase,
                QStringLiteral("NuKH"),
                GhabzKind::Purchase,
                true,
                QStringLiteral("فاکتور خرید شماره %1")};
    case PurchaseSide::PurchaseReturn:
        return {QStringLiteral("H_BKH"),
                QStringLiteral("D_BKH"),
                QStringLiteral("NuBKH"),
                QStringLiteral("Sum_BKH"),
                QStringLiteral("BKH_Date"),
                QStringLiteral("Debit_AccCode"),
                StockDocKind::PurchaseReturn,
                QStringLiteral("NuBKH"),
                GhabzKind::PurchaseReturn,
                false,
                QStringLiteral("برگشت از خرید شماره %1")};
    // Leaves the switch for the return below it, so the function ends in a return whatever value
    // it is given.
    case PurchaseSide::Shortage:
        break;
    }
    return {QStringLiteral("H_FZ"),
            QStringLiteral("D_FZ"),
            QStringLiteral("NuFZ"),
            QStringLiteral("Sum_FZ"),
            QStringLiteral("FZ_Date"),
            QStringLiteral("Debit_AccCode"),
            StockDocKind::Shortage,
            QStringLiteral("NuFZ"),
            GhabzKind::Shortage,
            false,
            QStringLiteral("کسری انبار شماره %1")};
}

// Reads one heading account from the first AutoCode row; later rows are ignored. The result is
// empty when the table has no row or the account is blank, and callers must test for that before
// posting. `column` goes into the SQL text, so pass a literal name.
QString firstAccount(tavrik::db::Connection& db, const QString& column)
{
    Query q(db, QStringLiteral("SELECT %1 FROM AutoCode ORDER BY RowId LIMIT 1").arg(column));
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// The amounts of the working invoice as they were stored, copied out so that they outlive the
// query and the later deletion of the working rows. Nothing here recomputes them from the lines.
struct WorkingHeader
{
    QDateTime date;
    Currency sumPrice, sumTakhfif, unTakhfif, sumTax, kahandeh, afzayandeh, total;
    QString note;
    // The voucher carries both discounts as one article, while the document header keeps them in
    // separate columns.
    Currency discount() const { return sumTakhfif + unTakhfif; }
};

// An empty result means there is no header row for `F`, which the caller answers with -2; a row
// with missing values still counts as a header.
std::optional<WorkingHeader> readWorkingHeader(tavrik::db::Connection& db, qint64 F)
{
    Query h(db, QStringLiteral("SELECT Tarikh_faktor, Sum_Price, Sum_Takhfif, Un_Takhfif, "
                               "Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, Tot_Price, Note FROM "
                               "TmpHFactor WHERE Id = :F"));
    h.bind(QStringLiteral("F"), qlonglong(F));
    if (!h.first())
        return std::nullopt;
    WorkingHeader r;
    // An undated invoice takes the present moment. The voucher, the stock movements, the warehouse
    // document and the header all use this one value, so they cannot fall on different dates.
    r.date = h[u"Tarikh_faktor"].isNull() ? Clock::now() : h[u"Tarikh_faktor"].toDateTime();
    r.sumPrice = h[u"Sum_Price"].toCurrency();
    r.sumTakhfif = h[u"Sum_Takhfif"].toCurrency();
    r.unTakhfif = h[u"Un_Takhfif"].toCurrency();
    r.sumTax = h[u"Sum_Tax"].toCurrency();
    r.kahandeh = h[u"Sum_Kahandeh"].toCurrency();
    r.afzayandeh = h[u"Sum_Afzayandeh"].toCurrency();
    r.total = h[u"Tot_Price"].toCurrency();
    r.note = h[u"Note"].toString();
    return r;
}

// The articles: the goods side (the purchases heading, or the missing-goods account of a
// shortage) against the party, with the discounts, tax and additions beside them. A purchase
// debits the goods and credits the party; a return and a shortage the other way round.
QList<VoucherArticle> purchaseArticles(PurchaseSide side, const WorkingHeader& h,
                                       const QString& goodsAcc, const QString& discountAcc,
                                       const QString& partyAcc, const QList<WorkingItem>& items,
                                       const QString& text)
{
    // The flag in each article is true for credit and false for debit. `in` is therefore the flag
    // of the party, and its opposite that of the goods.
    const bool in = side == PurchaseSide::Purchase;
    QList<VoucherArticle> a;
    // A shortage posts the price sum alone, the same amount on both sides. Discounts, tax and the
    // extra items of the working invoice do not enter its voucher.
    if (side == PurchaseSide::Shortage) {
        a << VoucherArticle{goodsAcc, true, h.sumPrice, text};
        a << VoucherArticle{partyAcc, false, h.sumPrice, text};
        return a;
    }
    // Example for a purchase: price 1000, tax 90, discount 50, a kind 1 item of 20, another item
    // of 10 and total 1050. Goods 1090 and the item of 20 are debited, 1110 in all; discount 50,
    // the item of 10 and the party's 1050 are credited, also 1110. The two sides agree only while
    // Tot_Price is made up this way, as it is taken from the header unchanged.
    a << VoucherArticle{goodsAcc, !in, h.sumPrice + h.sumTax, text};
    // Kind 1 falls on the same side as the goods and every other kind on the side of the party: on
    // a purchase a kind 1 item is debited and the rest credited, on a return the reverse. An item
    // without its own description takes the voucher text.
    for (const WorkingItem& it : items)
        a << VoucherArticle{it.accCode, (it.kind == 1) != in, it.price,
                            it.desc.isEmpty() ? text : it.desc};
    // `discountAcc` can be empty here only when the discount is zero; storePurchaseSide refuses
    // the other case with -17 beforehand.
    a << VoucherArticle{discountAcc, in, h.discount(), text};
    a << VoucherArticle{partyAcc, in, h.total, text};
    return a;
}

void storePurchaseSide(ProcContext& c, PurchaseSide side, const QString& numberParam,
                       const QString& partyParam)
{
    // The refusals come first and the writes after them, so a refused document has changed
    // nothing. The writes follow their dependencies: the link comes before the voucher that takes
    // its id, and the header comes after the voucher, the link and the warehouse document because
    // it stores the numbers of all three.
    auto& db = c.connection();
    const SideTables t = tablesOf(side);
    // Both outputs start at zero, so a refusal further down leaves no earlier number in them.
    c.out(QStringLiteral("NuSanad"), Value(0));
    c.out(QStringLiteral("NuGhabz"), Value(0));
    const qint64 F = c.in("TmpId").toInt64();
    // A null number becomes 0 and is refused with -10 below. The working invoice and its lines are
    // checked before that, so their answers come first.
    const int number = c.in(numberParam).isNull() ? 0 : c.in(numberParam).toInt();
    const QString party = c.in(partyParam).toString().trimmed();

    const std::optional<WorkingHeader> header = readWorkingHeader(db, F);
    if (!header) {
        c.refuse(-2);
        return;
    }
    const WorkingHeader& h = *header;
    // Every line is a goods item of a warehouse: a code the goods do not know (a document
    // from the centre names goods this branch lacks) refuses the whole document.
    const QList<WorkingLine> lines = ReadWorkingLines(db, F);
    if (lines.isEmpty()) {
        c.refuse(-3);
        return;
    }
    // A single bad line refuses the document, before any line is written. Zero fails like a
    // negative value: a line of quantity 0, or of price 0, gives -12, and so does a line without a
    // warehouse code.
    for (const WorkingLine& l : lines)
        if (!l.stocked || l.K_Qty1 <= Quantity() || l.Price <= Currency() || l.A_Code.isEmpty()) {
            c.refuse(-12);
            return;
        }
    // Numbers start at 1 and are chosen by the caller; none is assigned here. A total of zero
    // passes, a negative one does not.
    if (number <= 0 || h.total < Currency()) {
        c.refuse(-10);
        return;
    }
    // The number has to be free only within this side's own header table, so a purchase 12 and a
    // return 12 can exist together.
    if (Query::scalar(
            db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :N").arg(t.header, t.number),
            {{QStringLiteral("N"), Value(number)}})
            .toInt()) {
        c.refuse(-1);
        return;
    }
    QString goodsAcc, discountAcc;
    // Here goodsAcc is the account credited and the party the one debited. discountAcc stays
    // empty, as the articles of a shortage do not use it.
    if (side == PurchaseSide::Shortage) {
        // The missing-goods account (the party) is debited, the purchases heading credited.
        goodsAcc = firstAccount(db, QStringLiteral("Acc_KH"));
        if (goodsAcc.isEmpty() || party.isEmpty()) {
            c.refuse(-10);
            return;
        }
    } else {
        // A return prefers its own heading and falls back to the purchases heading when that is
        // blank. For a purchase the second lookup asks for the same column again, so the answer
        // stays empty and is refused.
        goodsAcc = firstAccount(db, side == PurchaseSide::Purchase ? QStringLiteral("Acc_KH")
                                                                   : QStringLiteral("Acc_BKH"));
        if (goodsAcc.isEmpty())
            goodsAcc = firstAccount(db, QStringLiteral("Acc_KH"));
        discountAcc = firstAccount(db, QStringLiteral("Acc_KH_Tkhafif"));
        if (goodsAcc.isEmpty() || party.isEmpty()) {
            c.refuse(-10);
            return;
        }
        // The discount heading is required only when there is a discount to post, so a branch
        // without that heading can still issue undiscounted documents.
        if (!h.discount().isZero() && discountAcc.isEmpty()) {
            c.refuse(-17);
            return;
        }
    }
    // No result at all is a refusal, which is different from an empty list: an invoice without
    // extra items goes on with nothing to add.
    const std::optional<QList<WorkingItem>> items = ReadWorkingItems(db, F);
    if (!items) {
        c.refuse(-10);
        return;
    }
    // One list of movements serves the shortage check, the stock posting and the warehouse
    // document, which keeps the three in agreement on goods, warehouses and quantities.
    const QList<StockMovement> moves =
        WorkingLineMovements(lines, {}, LineMovement{t.kind, t.intoWarehouse, party, number});
    // Asked only when goods leave, and before PostStockMovements, because afterwards the stock
    // would already have been reduced by this very document.
    if (!t.intoWarehouse && !StockShortages(db, moves).isEmpty()) {
        c.refuse(-4);
        return;
    }

    const QString text = t.text.arg(number);
    // The lambda limits the life of the query to this step, and RETURNING gives the new row's id
    // without a second lookup. The number goes into the column belonging to this side, so the link
    // row also shows which document it stands for.
    const qint64 linkId = [&] {
        Query q(
            db,
            QStringLiteral("INSERT INTO LinkNumber (%1) VALUES (:N) RETURNING LinkId").arg(t.link));
        q.bind(QStringLiteral("N"), number).first();
        return q.at(0).toInt64();
    }();
    const QList<VoucherArticle> articles =
        purchaseArticles(side, h, goodsAcc, discountAcc, party, *items, text);
    // The voucher has two numbers: aNum is stored in Sanad_Num, where the deletion finds it, and
    // mNum is the one answered to the caller. Exchanging them would make a later deletion address
    // a different voucher.
    const PostedVoucher voucher = PostAutomaticVoucher(db, h.date, text, articles, linkId);

    PostStockMovements(db, h.date, moves);
    WriteStockDocument(db, t.intoWarehouse ? GhabzType::Receipt : GhabzType::Issue, t.ghabzKind,
                       t.kind, number, h.date, moves, text);
    // The warehouse document's number is read back by kind and document number. Should several
    // rows match, the highest is kept; if none does, the number is 0. It can only be read once
    // WriteStockDocument has run.
    const int ghabz =
        Query::scalar(db,
                      QStringLiteral("SELECT COALESCE(MAX(NuGhabz), 0) FROM H_Ghabz "
                                     "WHERE Doc_Kind = :K AND Doc_Nu = :N"),
                      {{QStringLiteral("K"), Value(t.kind)}, {QStringLiteral("N"), Value(number)}})
            .toInt();

    // H_FZ is written with its own statement because it takes fewer columns than the other two
    // headers: no discounts, tax, additions, total, note or solar date.
    if (side == PurchaseSide::Shortage) {
        Query(db, QStringLiteral("INSERT INTO H_FZ (NuFZ, FZ_Date, Debit_AccCode, IdLinkNumber, "
                                 "SumPrice, Sanad_Num, NuGhabz) VALUES (:N, :D, :Acc, :Link, :SP, "
                                 ":San, :G)"))
            .bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("D"), h.date)
            .bind(QStringLiteral("Acc"), party)
            .bind(QStringLiteral("Link"), qlonglong(linkId))
            .bind(QStringLiteral("SP"), h.sumPrice)
            .bind(QStringLiteral("San"), voucher.aNum)
            .bind(QStringLiteral("G"), ghabz)
            .exec();
        // One statement is reused for all lines. All six values are bound anew on each pass, so
        // nothing carries over from the line before.
        Query ins(db, QStringLiteral("INSERT INTO D_FZ (NuFZ, A_Code, K_Code, K_Qty1, Price, "
                                     "Sum_FZ) VALUES (:N, :A, :K, :Q, :P, :S)"));
        for (const WorkingLine& l : lines)
            ins.bind(QStringLiteral("N"), number)
                .bind(QStringLiteral("A"), l.A_Code)
                .bind(QStringLiteral("K"), l.K_Code)
                .bind(QStringLiteral("Q"), l.K_Qty1)
                .bind(QStringLiteral("P"), l.Price)
                .bind(QStringLiteral("S"), l.Sum_Price)
                .exec();
    } else {
        // The two header tables share this layout and differ only in the names filled in. The date
        // is stored twice, as a date and as solar text, both from h.date; a change to one must be
        // made to the other. The values are bound, and only the names are put into the text.
        Query(db, QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, IdLinkNumber, SumPrice, "
                                 "UnTakhfif, SumTakhfif, Sum_Tax, Tot_Af, Tot_Ka, Tot_Price, "
                                 "Sanad_Num, NuGhabz, Note) VALUES (:N, :D, :SD, :Acc, :Link, :SP, "
                                 ":UT, :ST, :Tax, :Af, :Ka, :Tot, :San, :G, :Note)")
                      .arg(t.header, t.number, t.date,
                           side == PurchaseSide::Purchase ? QStringLiteral("KH_ShDate")
                                                          : QStringLiteral("BKH_ShDate"),
                           t.party))
            .bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("D"), h.date)
            .bind(QStringLiteral("SD"), tavrik::DateTimeToSolarText(h.date.date()))
            .bind(QStringLiteral("Acc"), party)
            .bind(QStringLiteral("Link"), qlonglong(linkId))
            .bind(QStringLiteral("SP"), h.sumPrice)
            .bind(QStringLiteral("UT"), h.unTakhfif)
            .bind(QStringLiteral("ST"), h.sumTakhfif)
            .bind(QStringLiteral("Tax"), h.sumTax)
            .bind(QStringLiteral("Af"), h.afzayandeh)
            .bind(QStringLiteral("Ka"), h.kahandeh)
            .bind(QStringLiteral("Tot"), h.total)
            .bind(QStringLiteral("San"), voucher.aNum)
            .bind(QStringLiteral("G"), ghabz)
            .bind(QStringLiteral("Note"), tavrik::db::textOrNull(h.note.trimmed()))
            .exec();
        // The line table's name, its number column and its sum column are filled in here; the
        // values stay as named parameters for WriteDocumentLines. The names after the colons are
        // therefore a contract with that function and cannot be changed on this side alone.
        WriteDocumentLines(db,
                           QStringLiteral("INSERT INTO %1 (%2, A_Code, K_Code, K_Kind, K_Qty1, "
                                          "K_Qty2, Price, %3, Sum_Takhfif, Tax, Duty, K_Profit, "
                                          "K_Desc) VALUES (:N, :A, :K, :Kind, :Q1, :Q2, :P, :SP, "
                                          ":T, :Tax, :Duty, :Pr, :Desc)")
                               .arg(t.lines, t.number, t.lineSum),
                           number, lines, {}, false);
    }
    // This table refers to the working invoice by H_Id, whereas the two tables below use Id, so it
    // needs its own statement. It must come after ReadWorkingItems and the writing of the
    // document, since the working data is gone from here on.
    for (const char* tmp : {"TmpFOU"})
        Query(db, QStringLiteral("DELETE FROM %1 WHERE H_Id = :F").arg(QLatin1String(tmp)))
            .bind(QStringLiteral("F"), qlonglong(F))
            .exec();
    Query(db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    // The header goes last, after the rows that belong to it. A second call with the same TmpId
    // then finds no header and is answered with -2.
    Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    // The outputs are filled only once everything has been written, so a number above zero means
    // that the document was issued.
    c.out(QStringLiteral("NuSanad"), Value(voucher.mNum));
    c.out(QStringLiteral("NuGhabz"), Value(ghabz));
    c.setReturn(voucher.mNum);
}

// Deletes an issued purchase or purchase return: 1 deleted; -1 no such document, -2 its voucher
// is registered, -4 goods it brought in have left since (their stock would fall below zero).
void deletePurchaseSide(ProcContext& c, PurchaseSide side, const QString& numberParam)
{
    // Undoes what storePurchaseSide wrote, using the header row to find the voucher and the link,
    // and the kind with the number to find the warehouse side. The header must therefore be read
    // before anything is deleted.
    auto& db = c.connection();
    const SideTables t = tablesOf(side);
    const int number = c.in(numberParam).isNull() ? 0 : c.in(numberParam).toInt();
    Query h(db, QStringLiteral("SELECT IdLinkNumber, Sanad_Num FROM %1 WHERE %2 = :N")
                    .arg(t.header, t.number));
    h.bind(QStringLiteral("N"), number);
    if (!h.first()) {
        c.refuse(-1);
        return;
    }
    // A null link or voucher number becomes 0, which means there is none to remove; the matching
    // deletion is then skipped.
    const qint64 linkId = h[u"IdLinkNumber"].isNull() ? 0 : h[u"IdLinkNumber"].toInt64();
    const int sanadA = h[u"Sanad_Num"].isNull() ? 0 : h[u"Sanad_Num"].toInt();
    // Both values have been copied out by now. Closing the query ends the read of the header table
    // before rows are deleted from it.
    h.close();
    // Tested before the stock is touched, so a document with a registered voucher keeps its
    // movements as well as its rows.
    if (sanadA && VoucherIsFixed(db, sanadA)) {
        c.refuse(-2);
        return;
    }
    // Taking the document back moves its goods the other way.
    QList<StockMovement> undone = UnpostStockDocument(db, t.kind, number);
    // The list describes the movements as the document made them. For a purchase of 5, in 5 and
    // out 0 become in 0 and out 5, which is the effect of the deletion and what the check below
    // has to judge. The swapped list is used for that check only.
    for (StockMovement& m : undone)
        std::swap(m.in, m.out);
    if (!NegativeControlledStock(db, undone).isEmpty()) {
        c.refuse(-4);
        return;
    }
    // The warehouse document is found by the same kind and number under which it was written, so
    // both have to match those used at issue.
    DeleteGhabzOf(db, t.kind, number);
    if (sanadA)
        DeleteVoucher(db, sanadA);
    // Lines go before their header. Both tables hold the number in a column of the same name,
    // which lets one statement serve them.
    for (const QString& table : {t.lines, t.header})
        Query(db, QStringLiteral("DELETE FROM %1 WHERE %2 = :N").arg(table, t.number))
            .bind(QStringLiteral("N"), number)
            .exec();
    if (linkId)
        Query(db, QStringLiteral("DELETE FROM LinkNumber WHERE LinkId = :L"))
            .bind(QStringLiteral("L"), qlonglong(linkId))
            .exec();
    c.setReturn(1);
}

} // namespace

REGISTER_PROCEDURE(Sodore_F_KH,
                   {{"TmpId", In, Int64},
                    {"NuKH", In, Int},
                    {"Credit_Acc", In, Text},
                    {"NuSanad", InOut, Int},
                    {"NuGhabz", InOut, Int}},
                   [](ProcContext& c) {
                       // The two names must match the parameters declared above, since
                       // storePurchaseSide reads its inputs through them. The supplier is the
                       // party and is credited.
                       storePurchaseSide(c, PurchaseSide::Purchase, QStringLiteral("NuKH"),
                                         QStringLiteral("Credit_Acc"));
                   });

REGISTER_PROCEDURE(Sodore_F_BKH,
                   {{"TmpId", In, Int64},
                    {"NuBKH", In, Int},
                    {"Debit_Acc", In, Text},
                    {"NuSanad", InOut, Int},
                    {"NuGhabz", InOut, Int}},
                   [](ProcContext& c) {
                       // Same path as a purchase, with the supplier debited and the goods going
                       // out, so this one can also answer -4 when stock is short.
                       storePurchaseSide(c, PurchaseSide::PurchaseReturn, QStringLiteral("NuBKH"),
                                         QStringLiteral("Debit_Acc"));
                   });

// The shortage of a stock taking; the account of missing goods is debited.
REGISTER_PROCEDURE(Sodore_Fz_Mafghod,
                   {{"Acc_Haz_Mafghod", In, Text},
                    {"TmpId", In, Int64},
                    {"NuFz", In, Int},
                    {"NuSanad", InOut, Int},
                    {"NuGhabz", InOut, Int}},
                   [](ProcContext& c) {
                       // The account of missing goods takes the place of the party. The parameter
                       // is spelled NuFz while the column is NuFZ; the first is used to read the
                       // input, the second comes from tablesOf.
                       storePurchaseSide(c, PurchaseSide::Shortage, QStringLiteral("NuFz"),
                                         QStringLiteral("Acc_Haz_Mafghod"));
                   });

REGISTER_PROCEDURE(Del_F_KH,
                   {{"NuKH", In, Int}, {"SaveDelFactor", In, Bool}, {"CHK_Ctrl", In, Bool}},
                   [](ProcContext& c) {
                       deletePurchaseSide(c, PurchaseSide::Purchase, QStringLiteral("NuKH"));
                   });

REGISTER_PROCEDURE(Del_F_BKH, {{"NuBKH", In, Int}, {"SaveDelFactor", In, Bool}},
                   [](ProcContext& c) {
                       deletePurchaseSide(c, PurchaseSide::PurchaseReturn, QStringLiteral("NuBKH"));
                   });

// Values the differences of a stock taking at `inDate`: each line's kind (K counted less than
// the book, E more, N equal), the difference, the unit value (the warehouse's last purchase
// price, else the goods' purchase price) and the difference's value. 1 valued; -1 no such
// stock taking.
REGISTER_PROCEDURE(
    CalcArzesh_DStocking, {{"StID", In, Int64}, {"inDate", In, DateTime}}, [](ProcContext& c) {
        // Only the existence of the stock taking is tested. One without lines is still answered
        // with 1, with nothing to update.
        auto& db = c.connection();
        const qint64 id = c.in("StID").toInt64();
        if (!Query::scalar(db,
                           QStringLiteral("SELECT COUNT(*) FROM H_StockTaking "
                                          "WHERE ST_Id = :I"),
                           {{QStringLiteral("I"), Value(qlonglong(id))}})
                 .toInt()) {
            c.refuse(-1);
            return;
        }
        // Holds one line's result between the reading pass and the writing pass. `diff` is a size
        // without sign; `kind` tells its direction.
        struct Valued
        {
            qint64 row;
            QString kind;
            Quantity diff;
            Currency unit;
        };
        QList<Valued> rows;
        // A last purchase price of 0 counts as missing and gives way to the goods' own purchase
        // price, and failing that to 0. For example, 0 and 2500 give 2500. The outer joins keep
        // lines whose goods have no stock row or no goods row, so these are valued too, at 0 if no
        // price is found.
        Query q(db, QStringLiteral("SELECT D.RowID, D.RealMojodi, D.Count1, "
                                   "COALESCE(NULLIF(I.L_P_Kharid, 0), K.K_PrKH, 0) AS U FROM "
                                   "D_StockTaking D LEFT JOIN Inventory I ON I.A_Code = "
                                   "D.A_Code AND I.K_Code = D.K_Code LEFT JOIN KalaId K ON "
                                   "K.K_Code = D.K_Code WHERE D.St_ID = :I ORDER BY D.RowID"));
        q.bind(QStringLiteral("I"), qlonglong(id)).exec();
        while (q.next()) {
            // Book 10 and count 7 give K with a difference of 3; book 10 and count 12 give E with
            // 2; equal figures give N with 0. Subtracting the smaller from the larger keeps the
            // difference from going negative.
            const Quantity book = q[u"RealMojodi"].toQuantity();
            const Quantity counted = q[u"Count1"].toQuantity();
            const QString kind = counted < book   ? QStringLiteral("K")
                                 : counted > book ? QStringLiteral("E")
                                                  : QStringLiteral("N");
            rows << Valued{q[u"RowID"].toInt64(), kind,
                           counted < book ? book - counted : counted - book,
                           q[u"U"].isNull() ? Currency() : q[u"U"].toCurrency()};
        }
        // The rows are collected and the read closed before the updates begin, because they change
        // the very table being read.
        q.close();
        // Quantity times unit value is rounded to the even neighbour on a tie: 3 missing at 2500
        // store a value of 7500. The value has no sign either, so DifKind is needed to tell a loss
        // from a surplus. Running the procedure again simply overwrites these columns.
        Query u(db, QStringLiteral("UPDATE D_StockTaking SET DifKind = :K, "
                                   "Difrrence = :D, K_Arzesh = :U, DiffPrice = :P "
                                   "WHERE RowID = :R"));
        for (const Valued& v : rows)
            u.bind(QStringLiteral("K"), v.kind)
                .bind(QStringLiteral("D"), v.diff)
                .bind(QStringLiteral("U"), v.unit)
                .bind(QStringLiteral("P"), v.unit.times(v.diff, Rounding::HalfToEven))
                .bind(QStringLiteral("R"), qlonglong(v.row))
                .exec();
        c.setReturn(1);
    });

// Applies an approved price change of the centre from a working invoice (a line per goods item,
// its new retail price as the price, the centre's line id in K_Num when given): each goods
// item's retail price is changed, its old prices kept in the price history, and the approval
// recorded with the stock it touched. 0 applied, the action id in BrActID; -1 nothing to apply,
// -2 no working invoice, -123 the approval was applied before or names goods this branch lacks.
REGISTER_PROCEDURE(Sodore_BrRecipeChangePrice,
                   {{"TmpId", In, Int64},
                    {"BrApproveID", In, Int},
                    {"AppDesc", In, Text},
                    {"BrActID", InOut, Int64}},
                   [](ProcContext& c) {
                       auto& db = c.connection();
                       // Set to zero first, so the caller gets no action id when the change is
                       // refused.
                       c.out(QStringLiteral("BrActID"), Value(qlonglong(0)));
                       const qint64 F = c.in("TmpId").toInt64();
                       const int approval = c.in("BrApproveID").toInt();
                       if (!Query::scalar(db,
                                          QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE "
                                                         "Id = :F"),
                                          {{QStringLiteral("F"), Value(qlonglong(F))}})
                                .toInt()) {
                           c.refuse(-2);
                           return;
                       }
                       // An approval counts as applied while it has a row in BrRecipeChangePr_H.
                       // This is what stops a second run; Del_BrRecipeChangePrice removes that
                       // row, after which the approval can be applied again.
                       if (Query::scalar(db,
                                         QStringLiteral("SELECT COUNT(*) FROM "
                                                        "BrRecipeChangePr_H WHERE RecipeID = "
                                                        ":A"),
                                         {{QStringLiteral("A"), Value(approval)}})
                               .toInt()) {
                           c.refuse(-123);
                           return;
                       }
                       const QList<WorkingLine> lines = ReadWorkingLines(db, F);
                       if (lines.isEmpty()) {
                           c.refuse(-1);
                           return;
                       }
                       // All lines are checked before the first write, so one unknown goods item
                       // leaves every price as it was. Unlike the purchase documents, a price of 0
                       // is accepted here; only a negative one is refused.
                       for (const WorkingLine& l : lines)
                           if (!l.stocked || l.Price < Currency()) {
                               c.refuse(-123);
                               return;
                           }
                       // The next action id is one above the highest recorded: 1 on an empty
                       // table, 42 after 41.
                       const qint64 act =
                           Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(brActID), 0) + 1 "
                                                            "FROM BrRecipeChangePr_H"))
                               .toInt64();
                       Query(db, QStringLiteral("INSERT INTO BrRecipeChangePr_H (RecipeID, "
                                                "brActID, AppDesc, R_Date) VALUES (:A, :Act, :D, "
                                                ":T)"))
                           .bind(QStringLiteral("A"), approval)
                           .bind(QStringLiteral("Act"), qlonglong(act))
                           .bind(QStringLiteral("D"), tavrik::db::textOrNull(c.in("AppDesc")))
                           .bind(QStringLiteral("T"), Clock::now())
                           .exec();
                       for (const WorkingLine& l : lines) {
                           // Read before the update below, as it supplies the old prices for the
                           // history and the approval. The last column is the goods' stock summed
                           // over all its Inventory rows, 0 when there are none.
                           Query old(db, QStringLiteral("SELECT K_PrKH, K_PrFo, K_PrRe, P_Fo2, "
                                                        "P_Fo3, P_Fo4, P_Fo5, (SELECT "
                                                        "COALESCE(SUM(Mojodi), 0) FROM Inventory I "
                                                        "WHERE I.K_Code = K.K_Code) FROM KalaId K "
                                                        "WHERE K_Code = :K"));
                           old.bind(QStringLiteral("K"), l.K_Code).first();
                           // The order follows the select: index 0 is K_PrKH, 1 is K_PrFo, 2 is
                           // K_PrRe, and 3 to 6 are P_Fo2 to P_Fo5. The history insert and the
                           // OldPrice below rely on these positions. A null price is kept as zero.
                           Currency prices[7];
                           for (int i = 0; i < 7; ++i)
                               prices[i] = old.at(i).isNull() ? Currency() : old.at(i).toCurrency();
                           const Quantity stock = old.at(7).toQuantity();
                           old.close();
                           Query(db, QStringLiteral("INSERT INTO Pr_History (K_Code, OldPrKh, "
                                                    "OldPrFo, OldPrRe, OldPrF2, OldPrF3, OldPrF4, "
                                                    "OldPrF5, H_Date) VALUES (:K, :P0, :P1, :P2, "
                                                    ":P3, :P4, :P5, :P6, :T)"))
                               .bind(QStringLiteral("K"), l.K_Code)
                               .bind(QStringLiteral("P0"), prices[0])
                               .bind(QStringLiteral("P1"), prices[1])
                               .bind(QStringLiteral("P2"), prices[2])
                               .bind(QStringLiteral("P3"), prices[3])
                               .bind(QStringLiteral("P4"), prices[4])
                               .bind(QStringLiteral("P5"), prices[5])
                               .bind(QStringLiteral("P6"), prices[6])
                               .bind(QStringLiteral("T"), Clock::now())
                               .exec();
                           // Only the retail price changes; the other six are saved in the history
                           // but left as they are.
                           Query(db, QStringLiteral("UPDATE KalaId SET K_PrRe = :P WHERE K_Code "
                                                    "= :K"))
                               .bind(QStringLiteral("P"), l.Price)
                               .bind(QStringLiteral("K"), l.K_Code)
                               .exec();
                           // OldPrice takes index 2, the retail price before this change.
                           // Del_BrRecipeChangePrice restores from this row and not from
                           // Pr_History, so without it the change could not be taken back.
                           Query(db, QStringLiteral("INSERT INTO BrRecipeChangePr_R (RecipeID, "
                                                    "K_Code, EffectedQty, OldPrice, NewPrice) "
                                                    "VALUES (:A, :K, :Q, :O, :N)"))
                               .bind(QStringLiteral("A"), approval)
                               .bind(QStringLiteral("K"), l.K_Code)
                               .bind(QStringLiteral("Q"), stock)
                               .bind(QStringLiteral("O"), prices[2])
                               .bind(QStringLiteral("N"), l.Price)
                               .exec();
                       }
                       // The working invoice is used up once all its lines are applied, lines
                       // first and then the header.
                       Query(db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :F"))
                           .bind(QStringLiteral("F"), qlonglong(F))
                           .exec();
                       Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
                           .bind(QStringLiteral("F"), qlonglong(F))
                           .exec();
                       c.out(QStringLiteral("BrActID"), Value(qlonglong(act)));
                       c.setReturn(0);
                   });

// Takes an applied price change back: the old retail prices return; 123 taken back, 0 when the
// approval was not applied.
REGISTER_PROCEDURE(Del_BrRecipeChangePrice, {{"RecipeID", In, Int}}, [](ProcContext& c) {
    auto& db = c.connection();
    const int approval = c.in("RecipeID").toInt();
    // An approval that was never applied, or was already taken back, ends here with 0 before
    // anything is written.
    if (!Query::scalar(
             db, QStringLiteral("SELECT COUNT(*) FROM BrRecipeChangePr_H WHERE RecipeID = :A"),
             {{QStringLiteral("A"), Value(approval)}})
             .toInt()) {
        c.setReturn(0);
        return;
    }
    // The WHERE clause limits the update to goods named by the approval; without it the subquery
    // would find no row for the others and set their price to null. MIN makes the subquery yield a
    // single value, which is simply the old price when the goods item has one row.
    Query(db,
          QStringLiteral("UPDATE KalaId SET K_PrRe = (SELECT MIN(R.OldPrice) FROM "
                         "BrRecipeChangePr_R R WHERE R.RecipeID = :A AND R.K_Code = "
                         "KalaId.K_Code) WHERE K_Code IN (SELECT K_Code FROM BrRecipeChangePr_R "
                         "WHERE RecipeID = :A)"))
        .bind(QStringLiteral("A"), approval)
        .exec();
    // These rows go only after the update, which reads the old prices from them. The entries made
    // in Pr_History stay.
    for (const char* t : {"BrRecipeChangePr_R", "BrRecipeChangePr_H"})
        Query(db, QStringLiteral("DELETE FROM %1 WHERE RecipeID = :A").arg(QLatin1String(t)))
            .bind(QStringLiteral("A"), approval)
            .exec();
    c.setReturn(123);
});
