// The sales return of the counter on the server: an issued invoice copied into a new working
// invoice (`createtmpFromFactor`), and the working invoice stored as a return
// (`Sodore_Bfo_Store`): its header and lines in H_BFO and D_BFO, the goods back into their
// warehouses, the refund paid out at the station when asked, and its voucher (the mirror of a
// sale's), in one transaction; the working rows are consumed.
//
// The numbering row is updated first, before anything is read, as the issue of a sale does: on
// PostgreSQL it orders two stations issuing returns at once, on SQLite it takes the write lock.
#include "retail/procedures/retail_return.h"

#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_invoice.h"
#include "database/procedures/posting_stock.h"
#include "database/procedures/posting_tracking.h"
#include "database/procedures/retail_stock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/procedures/retail_post.h"

#include <QHash>
#include <limits>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;
namespace Copy = tavrik::database::CopyAnswer;
namespace ReturnAnswer = tavrik::database::ReturnAnswer;

namespace {

using Line = tavrik::database::WorkingLine;
using Item = tavrik::database::WorkingItem;

QString firstText(tavrik::db::Connection& c, const QString& sql, const QString& bindName = {},
                  const QString& bindValue = {})
{
    Query q(c, sql);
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
                       c.out(QStringLiteral("TmpFactorID"), Value(qlonglong(0)));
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
                       if (ch.isEmpty())
                           ch = h[u"Cash_Code"].toString().trimmed();
                       if (chr.isEmpty())
                           chr = h[u"Cashier_Code"].toString().trimmed();
                       h.close();
                       if (!Query::scalar(db,
                                          QStringLiteral("SELECT COUNT(*) FROM D_Retail WHERE "
                                                         "R_Nu = :N"),
                                          {{QStringLiteral("N"), Value(nu)}})
                                .toInt()) {
                           c.refuse(Copy::Failed);
                           return;
                       }
                       const QDateTime now = Clock::now();
                       Query ins(db, QStringLiteral("INSERT INTO TmpHFactor (Ch_Code, Chr_Code, "
                                                    "Tarikh_faktor, TmpH_Time, BfoSrc_RNu) VALUES "
                                                    "(:Ch, :Chr, :Now, :Now, :N) RETURNING Id"));
                       ins.bind(QStringLiteral("Ch"), tavrik::db::textOrNull(ch.trimmed()))
                           .bind(QStringLiteral("Chr"), tavrik::db::textOrNull(chr.trimmed()))
                           .bind(QStringLiteral("Now"), now)
                           .bind(QStringLiteral("N"), nu);
                       if (!ins.first()) {
                           c.refuse(Copy::Failed);
                           return;
                       }
                       const qint64 id = ins.at(0).toInt64();
                       ins.close();
                       Query(db, QStringLiteral(
                                     "INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, Price, "
                                     "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, K_Kind) "
                                     "SELECT :T, A_Code, K_Code, K_Desc, Price, K_Qty1, K_Qty2, "
                                     "Sum_Takhfif, Tax, Duty, K_Profit, COALESCE(K_Kind, 'F') "
                                     "FROM D_Retail WHERE R_Nu = :N ORDER BY RowId"))
                           .bind(QStringLiteral("T"), qlonglong(id))
                           .bind(QStringLiteral("N"), nu)
                           .exec();
                       tavrik::database::ShareCopiedSale(db, id);
                       c.out(QStringLiteral("TmpFactorID"), Value(qlonglong(id)));
                       c.setReturn(Copy::Copied);
                   });

namespace {

using namespace tavrik::database;

// What the caller asks of the return.
struct ReturnRequest
{
    qint64 F = 0; // the working invoice
    int nuBfo = 0;
    QString cashCode, cashierCode, guy, creditAcc;
    bool refund = false; // SodoreAutoPVAjh: the payable amount is paid out at the station
    Value shift = Value::null(Value::Type::Integer);
};

ReturnRequest returnRequest(ProcContext& c)
{
    ReturnRequest r;
    r.F = c.in("TmpId").toInt64();
    r.nuBfo = c.in("NuBFO").isNull() ? 0 : c.in("NuBFO").toInt();
    r.cashCode = c.in("Cash_Code").toString().trimmed();
    r.cashierCode = c.in("Cashier_Code").toString().trimmed();
    r.guy = c.in("SC_Code").toString().trimmed();
    r.creditAcc = c.in("Credit_Acc").toString().trimmed();
    r.refund = !c.in("SodoreAutoPVAjh").isNull() && c.in("SodoreAutoPVAjh").toBool();
    const Field shiftField = c.in("ActiveShiftID");
    r.shift = shiftField.isNull() ? Value::null(Value::Type::Integer)
                                  : Value(qlonglong(shiftField.toInt64()));
    return r;
}

// The sums and texts of the working header, and the issued invoice it was copied from.
struct ReturnHeader
{
    QDateTime date;
    Currency sumPrice, sumTakhfif, unTakhfif, sumTax, kahandeh, afzayandeh, total;
    QString note, refNu, refNote;
    bool copied = false;
    int source = 0; // BfoSrc_RNu

    Currency discount() const { return sumTakhfif + unTakhfif; }
};

std::optional<ReturnHeader> readReturnHeader(tavrik::db::Connection& db, qint64 F)
{
    Query h(db, QStringLiteral("SELECT Tarikh_faktor, Sum_Price, Sum_Takhfif, Un_Takhfif, "
                               "Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, Tot_Price, Note, RefNu, "
                               "RefNote, BfoSrc_RNu FROM TmpHFactor WHERE Id = :F"));
    h.bind(QStringLiteral("F"), qlonglong(F));
    if (!h.first())
        return std::nullopt;
    ReturnHeader r;
    r.date = h[u"Tarikh_faktor"].isNull() ? Clock::now() : h[u"Tarikh_faktor"].toDateTime();
    r.sumPrice = h[u"Sum_Price"].toCurrency();
    r.sumTakhfif = h[u"Sum_Takhfif"].toCurrency();
    r.unTakhfif = h[u"Un_Takhfif"].toCurrency();
    r.sumTax = h[u"Sum_Tax"].toCurrency();
    r.kahandeh = h[u"Sum_Kahandeh"].toCurrency();
    r.afzayandeh = h[u"Sum_Afzayandeh"].toCurrency();
    r.total = h[u"Tot_Price"].toCurrency();
    r.note = h[u"Note"].toString();
    r.refNu = h[u"RefNu"].toString();
    r.refNote = h[u"RefNote"].toString();
    r.copied = !h[u"BfoSrc_RNu"].isNull();
    r.source = r.copied ? h[u"BfoSrc_RNu"].toInt() : 0;
    return r;
}

// A copy of an issued invoice gives back at most what the invoice sold of each goods item,
// less what earlier returns of the same invoice gave back.
bool givesBackMoreThanSold(tavrik::db::Connection& db, int source, const QList<Line>& lines)
{
    QHash<QString, Quantity> left;
    Query sold(db, QStringLiteral("SELECT K_Code, SUM(K_Qty1) AS Q FROM D_Retail WHERE "
                                  "R_Nu = :N GROUP BY K_Code"));
    sold.bind(QStringLiteral("N"), source).exec();
    while (sold.next())
        left[sold[u"K_Code"].toString().trimmed()] += sold[u"Q"].toQuantity();
    sold.close();
    const QHash<QString, Quantity> back = ReturnedQuantities(db, source);
    for (auto it = back.cbegin(); it != back.cend(); ++it)
        left[it.key()] -= it.value();
    for (const Line& l : lines)
        left[l.K_Code] -= l.K_Qty1;
    for (auto it = left.cbegin(); it != left.cend(); ++it)
        if (it.value() < Quantity())
            return true;
    return false;
}

// The refusal of the lines, or 0.
int linesRefusal(tavrik::db::Connection& db, const ReturnHeader& h, const QList<Line>& lines)
{
    if (lines.isEmpty())
        return ReturnAnswer::NoLines;
    for (const Line& l : lines) {
        if (l.K_Qty1 <= Quantity() || l.Price <= Currency())
            return ReturnAnswer::ZeroLine;
    }
    if (h.copied && givesBackMoreThanSold(db, h.source, lines))
        return ReturnAnswer::MoreThanSold;
    return 0;
}

// The refusal of the return's number, or 0.
int numberRefusal(tavrik::db::Connection& db, int nuBfo, Currency total)
{
    if (nuBfo <= 0 || total < Currency())
        return ReturnAnswer::Failed;
    if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM H_BFO WHERE NuBFO = :N"),
                      {{QStringLiteral("N"), Value(nuBfo)}})
            .toInt())
        return ReturnAnswer::DuplicateNumber;
    return 0;
}

// The headings the return is posted to and the account that pays it.
struct ReturnAccounts
{
    QString accBfo, accTakhfif, accTax; // AutoCode's
    QString cashBox;                    // where a refund leaves the station
    bool paysOut = false;               // a refund paid out at the station
    QString payingAcc; // the cashier's account for a refund, else the party's (Credit_Acc)
    // A refund to a buyer with a file passes through their account (Credit_Acc), so that their
    // statement lists the return and the money paid back; empty for an anonymous buyer.
    QString refundParty;
};

// The refusal of the accounts, or 0.
int readReturnAccounts(tavrik::db::Connection& db, const ReturnRequest& r, const ReturnHeader& h,
                       ReturnAccounts& a)
{
    {
        Query q(db, QStringLiteral("SELECT Acc_BFO, Acc_FO_Takhfif, Acc_FO_Tax FROM AutoCode "
                                   "ORDER BY RowId LIMIT 1"));
        if (q.first()) {
            a.accBfo = q[u"Acc_BFO"].toString().trimmed();
            a.accTakhfif = q[u"Acc_FO_Takhfif"].toString().trimmed();
            a.accTax = q[u"Acc_FO_Tax"].toString().trimmed();
        }
    }
    if (a.accBfo.isEmpty())
        return ReturnAnswer::NoReturnHeading;
    if (a.accTax.isEmpty())
        a.accTax = a.accBfo;
    if (!h.discount().isZero() && a.accTakhfif.isEmpty())
        return ReturnAnswer::NoDiscountHeading;
    // The refund is paid from the cashier's account, as the cash of a sale is taken into it;
    // the station's cash box is where the shift's count finds it.
    const QString cashierAcc =
        firstText(db, QStringLiteral("SELECT Chr_AccCode FROM Cashier WHERE Chr_Code = :C"),
                  QStringLiteral("C"), r.cashierCode);
    a.cashBox = firstText(db, QStringLiteral("SELECT D_Sandogh FROM Options_Store WHERE "
                                             "D_Sandogh IS NOT NULL ORDER BY 1 LIMIT 1"));
    if (a.cashBox.isEmpty())
        a.cashBox = cashierAcc;
    a.paysOut = r.refund && h.total > Currency();
    a.payingAcc = a.paysOut ? cashierAcc : r.creditAcc;
    if (a.payingAcc.isEmpty() || (a.paysOut && a.cashBox.isEmpty()))
        return ReturnAnswer::Failed;
    const QString defaultGuy =
        firstText(db, QStringLiteral("SELECT Defult_G_Code FROM Cash WHERE Ch_Code = :C"),
                  QStringLiteral("C"), r.cashCode);
    if (a.paysOut && !r.guy.isEmpty() && r.guy != defaultGuy)
        a.refundParty = r.creditAcc;
    return 0;
}

struct ReturnVoucher
{
    bool with = false;
    int sanadNum = 0; // the number users see
    int sanadA = 0;   // the number H_BFO keeps
};

// The mirror of the sale's voucher, when the store posts one with each invoice: the return and
// its tax are debited, the discounts and deductions credited back, and the payable amount is
// owed to the party or paid out of the cashier's account.
ReturnVoucher postReturnVoucher(tavrik::db::Connection& db, int nuBfo, const ReturnHeader& h,
                                const ReturnAccounts& a, const QList<Item>& items, qint64 linkId)
{
    ReturnVoucher v;
    v.with = Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(SodoreWithSanad), 0) FROM "
                                              "Options_Store"))
                 .toInt() == 1;
    if (!v.with)
        return v;
    const QString text = QStringLiteral("برگشت از فروش خرده شماره %1").arg(nuBfo);
    QList<VoucherArticle> articles;
    articles << VoucherArticle{a.accBfo, false, h.sumPrice, text};
    articles << VoucherArticle{a.accTax, false, h.sumTax, text};
    for (const Item& it : items)
        articles << VoucherArticle{it.accCode, it.kind != 1, it.price,
                                   it.desc.isEmpty() ? text : it.desc};
    articles << VoucherArticle{a.accTakhfif, true, h.discount(), text};
    if (!a.refundParty.isEmpty()) {
        articles << VoucherArticle{a.refundParty, true, h.total, text};
        articles << VoucherArticle{a.refundParty, false, h.total, text};
    }
    articles << VoucherArticle{a.payingAcc, true, h.total, text};
    const PostedVoucher posted = PostAutomaticVoucher(db, h.date, text, articles, linkId);
    v.sanadNum = posted.mNum;
    v.sanadA = posted.aNum;
    return v;
}

// Writes H_BFO; its Id_BFO, or std::nullopt when the engine gave none back.
std::optional<qint64> writeReturnHeader(tavrik::db::Connection& db, const ReturnRequest& r,
                                        const ReturnHeader& h, const ReturnAccounts& a,
                                        qint64 linkId, const ReturnVoucher& v, const QDateTime& now)
{
    Query q(db, QStringLiteral("INSERT INTO H_BFO (NuBFO, BFO_Date, BFO_ShDate, BFO_Time, "
                               "Credit_AccCode, IdLinkNumber, SumPrice, UnTakhfif, SumTakhfif, "
                               "Sum_Tax, Tot_Af, Tot_Ka, Tot_Price, Guy_Code, Cash_Code, "
                               "Cashier_Code, PSh_ID, Note, RefNu, RefNote, Sanad_Num, Src_R_Nu, "
                               "PayBack) VALUES (:N, :D, :FD, :Now, :Acc, :Link, :SP, :UT, :ST, "
                               ":Tax, :Af, :Ka, :Tot, :G, :Ch, :Chr, :Sh, :Note, :RN, :RT, :San, "
                               ":Src, :Back) RETURNING Id_BFO"));
    q.bind(QStringLiteral("N"), r.nuBfo)
        .bind(QStringLiteral("D"), h.date)
        .bind(QStringLiteral("FD"), tavrik::DateTimeToSolarText(h.date.date()))
        .bind(QStringLiteral("Now"), now)
        .bind(QStringLiteral("Acc"), tavrik::db::textOrNull(r.creditAcc.trimmed()))
        .bind(QStringLiteral("Link"), qlonglong(linkId))
        .bind(QStringLiteral("SP"), h.sumPrice)
        .bind(QStringLiteral("UT"), h.unTakhfif)
        .bind(QStringLiteral("ST"), h.sumTakhfif)
        .bind(QStringLiteral("Tax"), h.sumTax)
        .bind(QStringLiteral("Af"), h.afzayandeh)
        .bind(QStringLiteral("Ka"), h.kahandeh)
        .bind(QStringLiteral("Tot"), h.total)
        .bind(QStringLiteral("G"), tavrik::db::textOrNull(r.guy.trimmed()))
        .bind(QStringLiteral("Ch"), tavrik::db::textOrNull(r.cashCode.trimmed()))
        .bind(QStringLiteral("Chr"), tavrik::db::textOrNull(r.cashierCode.trimmed()))
        .bind(QStringLiteral("Sh"), r.shift)
        .bind(QStringLiteral("Note"), tavrik::db::textOrNull(h.note.trimmed()))
        .bind(QStringLiteral("RN"), tavrik::db::textOrNull(h.refNu.trimmed()))
        .bind(QStringLiteral("RT"), tavrik::db::textOrNull(h.refNote.trimmed()))
        .bind(QStringLiteral("San"), v.with ? Value(v.sanadA) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Src"), h.copied ? Value(h.source) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("Back"), a.paysOut ? 1 : 0);
    if (!q.first())
        return std::nullopt;
    return q.at(0).toInt64();
}

// The refund paid out at the station, where the shift's count finds it.
void writeRefund(tavrik::db::Connection& db, const ReturnRequest& r, qint64 headerId,
                 Currency total, const QString& cashBox, const QDateTime& now)
{
    Query(db, QStringLiteral("INSERT INTO Pos_BVajh (PSh_ID, HBFO_Id, PBV_Cash_Code, "
                             "PBV_Cashier_Code, PBV_Price, PBV_DtAcc, PBV_Date, PBV_ShDate, "
                             "PBV_Desc) VALUES (:Sh, :H, :Ch, :Chr, :P, :Acc, :D, :SD, :Desc)"))
        .bind(QStringLiteral("Sh"), r.shift)
        .bind(QStringLiteral("H"), qlonglong(headerId))
        .bind(QStringLiteral("Ch"), tavrik::db::textOrNull(r.cashCode.trimmed()))
        .bind(QStringLiteral("Chr"), tavrik::db::textOrNull(r.cashierCode.trimmed()))
        .bind(QStringLiteral("P"), total)
        .bind(QStringLiteral("Acc"), cashBox)
        .bind(QStringLiteral("D"), now)
        .bind(QStringLiteral("SD"), tavrik::DateTimeToSolarText(now.date()))
        .bind(QStringLiteral("Desc"), QStringLiteral("برگشت از فروش شماره %1").arg(r.nuBfo))
        .exec();
}

// Sodore_Bfo_Store: every refusal comes before the first write after the numbering lock.
void storeSalesReturn(ProcContext& c)
{
    auto& db = c.connection();
    c.out(QStringLiteral("Sg_NuSanad"), Value(0));
    Query(db, QStringLiteral("UPDATE Bfo_NumLock SET LastNum = LastNum + 1 WHERE Id = 1")).exec();
    const ReturnRequest r = returnRequest(c);
    // A copy gives back what the sale was paid, whatever its window last computed.
    ShareCopiedSale(db, r.F);

    const std::optional<ReturnHeader> header = readReturnHeader(db, r.F);
    if (!header) {
        c.refuse(ReturnAnswer::NoHeader);
        return;
    }
    const ReturnHeader& h = *header;
    const QList<Line> lines = ReadWorkingLines(db, r.F);
    if (const int rv = linesRefusal(db, h, lines)) {
        c.refuse(rv);
        return;
    }
    if (const int rv = numberRefusal(db, r.nuBfo, h.total)) {
        c.refuse(rv);
        return;
    }
    ReturnAccounts accounts;
    if (const int rv = readReturnAccounts(db, r, h, accounts)) {
        c.refuse(rv);
        return;
    }
    const std::optional<QList<Item>> items = ReadWorkingItems(db, r.F);
    if (!items) {
        c.refuse(ReturnAnswer::Failed);
        return;
    }
    const QString defaultWarehouse =
        firstText(db, QStringLiteral("SELECT Defult_A_Code FROM Cash WHERE Ch_Code = :C"),
                  QStringLiteral("C"), r.cashCode);
    // The goods come back into the warehouses the lines name. A return never runs short.
    const QList<StockMovement> moves = WorkingLineMovements(
        lines, defaultWarehouse, LineMovement{QStringLiteral("BFO"), true, r.creditAcc, r.nuBfo});
    for (const StockMovement& m : moves) {
        if (m.A_Code.isEmpty()) {
            c.refuse(ReturnAnswer::Failed);
            return;
        }
    }
    {
        QList<TrackedLine> tracked;
        for (const Line& l : lines) {
            if (!l.stocked)
                continue;
            TrackedLine t;
            t.workRowId = l.rowId;
            t.A_Code = l.A_Code.isEmpty() ? defaultWarehouse : l.A_Code;
            t.K_Code = l.K_Code;
            t.qty = l.K_Qty1;
            tracked << t;
        }
        switch (CheckTracking(db, r.F, tracked, TrackingSide::Receipt)) {
        case TrackingRefusal::None:
            break;
        case TrackingRefusal::SerialCount:
            c.refuse(ReturnAnswer::SerialCountMismatch);
            return;
        default:
            c.refuse(ReturnAnswer::SerialNotSold);
            return;
        }
    }

    const qint64 linkId = NewLinkNumber(db, LinkOf::SalesReturn, r.nuBfo);
    const ReturnVoucher voucher = postReturnVoucher(db, r.nuBfo, h, accounts, *items, linkId);
    const QDateTime now = Clock::now();
    const std::optional<qint64> headerId =
        writeReturnHeader(db, r, h, accounts, linkId, voucher, now);
    if (!headerId) {
        c.refuse(ReturnAnswer::Failed);
        return;
    }
    WriteDocumentLines(
        db,
        QStringLiteral("INSERT INTO D_BFO (NuBFO, A_Code, K_Code, K_Kind, K_Qty1, K_Qty2, "
                       "Price, Sum_BFO, Sum_Takhfif, Tax, Duty, K_Profit, K_Desc) VALUES (:N, "
                       ":A, :K, :Kind, :Q1, :Q2, :P, :SP, :T, :Tax, :Duty, :Pr, :Desc)"),
        r.nuBfo, lines, defaultWarehouse, true);
    PostStockMovements(db, h.date, moves);
    tavrik::database::WriteStockDocument(
        db, tavrik::database::GhabzType::Receipt, tavrik::database::GhabzKind::SalesReturn,
        QStringLiteral("BFO"), r.nuBfo, h.date, moves,
        QStringLiteral("رسيد برگشت از فروش شماره %1").arg(r.nuBfo));
    // The serials, batches, models and colours come back with the goods.
    const QList<TrackedLine> returned =
        PairTrackedLines(db, r.F, QStringLiteral("D_BFO"), QStringLiteral("NuBFO"), r.nuBfo,
                         [&headerId](const QString&) { return *headerId; });
    PostTracking(db, r.F, returned, TrackingSide::Receipt);
    tavrik::database::LinkGhabzTracking(db, QStringLiteral("BFO"), r.nuBfo,
                                        tavrik::database::StockedLineKeys(lines, returned));
    if (accounts.paysOut)
        writeRefund(db, r, *headerId, h.total, accounts.cashBox, now);

    // The working rows are consumed with the return (the header's trigger takes its lines).
    Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(r.F))
        .exec();

    c.out(QStringLiteral("Sg_NuSanad"), Value(voucher.sanadNum));
    c.setReturn(voucher.sanadNum);
}

} // namespace

REGISTER_PROCEDURE(Sodore_Bfo_Store,
                   {{"SC_Code", In, Text},
                    {"TmpId", In, Int64},
                    {"NuBFO", In, Int},
                    {"Credit_Acc", In, Text},
                    {"Cashier_Code", In, Text},
                    {"Cash_Code", In, Text},
                    {"ActiveShiftID", In, Int64},
                    {"SodoreAutoPVAjh", In, Bool},
                    {"Sg_NuSanad", InOut, Int}},
                   [](ProcContext& c) { storeSalesReturn(c); });
