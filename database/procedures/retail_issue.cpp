// The issue of a counter invoice: the working invoice of the server (header, lines, additions
// and deductions, its temporary payments) becomes a stored invoice in one transaction, with its
// numbers, its warehouse issue document and stock movements, its payments, the hook for
// loyalty points, and its accounting voucher; the working rows are consumed.
//
// The numbering row is updated first, before anything is read: on PostgreSQL it is a row lock
// that orders the stations; on SQLite it takes the write lock at once, so a busy engine meets
// the call before it has done any work and the call is run again whole.
#include "database/procedures/retail_issue.h"

#include "common/Clock.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_invoice.h"
#include "database/procedures/posting_stock.h"
#include "database/procedures/retail_post.h"
#include "database/procedures/stop_points.h"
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
namespace Answer = tavrik::database::IssueAnswer;

namespace tavrik::database {

namespace {
// The hook lives in a function-local static, so it is built on first use and a setter that runs
// during static initialization still finds it constructed. The reference returned is the slot
// itself; SetRetailPointsHook assigns through it.
RetailPointsHook& pointsHook()
{
    static RetailPointsHook hook;
    return hook;
}
} // namespace

// Replaces the one process-wide hook that PostRetailInvoice calls for each posted invoice; an
// empty hook switches the step off. The assignment takes no lock, so set it before invoices are
// being posted on other threads.
void SetRetailPointsHook(RetailPointsHook hook)
{
    pointsHook() = std::move(hook);
}

namespace {
// A separate slot from pointsHook, so that posting and reversal can be set or left empty
// independently.
RetailPointsHook& reversalHook()
{
    static RetailPointsHook hook;
    return hook;
}
} // namespace

void SetRetailPointsReversalHook(RetailPointsHook hook)
{
    reversalHook() = std::move(hook);
}

// Runs on the connection it is given, so whatever the hook writes through it belongs to the
// caller's open transaction. With no hook set it does nothing.
void ReverseRetailPoints(db::Connection& c, const IssuedInvoiceRef& invoice)
{
    if (const RetailPointsHook& hook = reversalHook())
        hook(c, invoice);
}

} // namespace tavrik::database

namespace {

// Turns a missing, empty or blank parameter into a typed null, so the table holds NULL and not an
// empty string. Text with content is stored without its outer spaces.
Value trimmedOrNull(ProcContext& c, const char* name)
{
    const QString s = c.in(name).toString().trimmed();
    return s.isEmpty() ? Value::null(Value::Type::Text) : Value(s);
}

using Line = tavrik::database::WorkingLine;

// One row of TmpDVajh, held in memory because the same payments are used several times: summed,
// checked, turned into voucher articles and stored in Pos_Vajh. Kind "0" is booked to the
// cashier's account; every other kind must carry its own account in dtAcc.
struct Payment
{
    QString kind, no, desc, seAcc, dtAcc;
    QString traceNo, refNo; // a card terminal's numbers
    QDateTime date;
    Currency price;
};

using Item = tavrik::database::WorkingItem;

// Gives the account of a person, or an empty string when the code is blank or has no row in
// Guys_Acc. Callers treat empty as "no account" and decide themselves whether that is a refusal.
QString accountOfPerson(tavrik::db::Connection& c, const QString& guy)
{
    if (guy.trimmed().isEmpty())
        return {};
    // A person may have several accounts; the lowest RowId wins, so the choice is the same on each
    // call.
    Query q(c, QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = :G ORDER BY RowId "
                              "LIMIT 1"));
    q.bind(QStringLiteral("G"), guy.trimmed());
    return q.first() ? q.at(0).toString().trimmed() : QString();
}

// The count of tracking rows chosen for each line must equal its quantity.
bool trackingMatches(tavrik::db::Connection& c, const char* table, qint64 header,
                     const QList<Line>& lines)
{
    // Grouping by line lets one query serve the whole invoice. For example, two tracking rows of
    // quantity 1 and 2 on the same line give 3, which must equal a line quantity of 3.
    Query q(c, QStringLiteral("SELECT TmpDetail_RowId AS R, SUM(Qty) AS Q, COUNT(*) AS N FROM "
                              "&T WHERE TmpHeader_id = :H GROUP BY TmpDetail_RowId"));
    q.macro(QStringLiteral("T"), tavrik::db::SqlFragment::identifier(QString::fromLatin1(table)));
    q.bind(QStringLiteral("H"), qlonglong(header)).exec();
    // Keyed by the line's row id. Key 0 collects tracking rows that point to no line.
    QHash<qint64, Quantity> chosen;
    while (q.next())
        chosen[q[u"R"].toInt64()] += q[u"Q"].toQuantity();
    q.close();
    for (const Line& l : lines) {
        const auto it = chosen.constFind(l.rowId);
        // A line without tracking rows passes, since tracking is compared only where rows were
        // chosen. A line with some rows must match exactly, neither fewer nor more.
        if (it != chosen.constEnd() && *it != l.K_Qty1)
            return false;
    }
    // Quantities chosen under row id 0 belong to no line of the invoice, so they fail the check
    // unless they sum to zero.
    return !chosen.contains(0) || chosen.value(0).isZero();
}

} // namespace

namespace tavrik::database {

// Works in a fixed order: read the working rows, make every check, take the numbers, post the
// voucher, write the invoice with its stock and payments, then delete the working rows. A non-null
// in.keep means a corrected invoice is written again under its old identity. The function opens no
// transaction and takes no numbering lock; the caller must already hold both.
RetailPostResult PostRetailInvoice(db::Connection& db, const RetailPostInput& in)
{
    using R = RetailRefusal;
    RetailPostResult result;
    // Each refusal leaves through here, so the result carries the reason and no invoice or voucher
    // number is filled in.
    auto refuse = [&result](R r) {
        result.refusal = r;
        return result;
    };
    // The stored identity of the invoice being corrected, or null for a new one. When set, its
    // station, cashier, customer, shift and buyer texts win over the matching fields of in.
    const IssuedRetail* keep = in.keep;
    const qint64 F = in.F;
    const qint64 V = in.V;
    const QString cashCode = keep ? keep->cashCode : in.cashCode;
    const QString cashierCode = keep ? keep->cashierCode : in.cashierCode;

    Query h(db, QStringLiteral("SELECT Tarikh_faktor, Sum_Price, Sum_Takhfif, Un_Takhfif, "
                               "Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, Tot_Price, Note, "
                               "MarketManDesc, MarketManPrice, PCode_MarketMan, "
                               "PCode_Messenger, Src_TmpId FROM TmpHFactor WHERE Id = :F"));
    h.bind(QStringLiteral("F"), qlonglong(F));
    if (!h.first())
        return refuse(R::NoHeader);
    // A working invoice without a date is dated at the moment of issue. This date goes to the
    // invoice, the voucher and the stock movements; the day key and daily number come from the
    // clock instead.
    const QDateTime factorDate =
        h[u"Tarikh_faktor"].isNull() ? Clock::now() : h[u"Tarikh_faktor"].toDateTime();
    const Currency sumPrice = h[u"Sum_Price"].toCurrency();
    const Currency sumTakhfif = h[u"Sum_Takhfif"].toCurrency();
    const Currency unTakhfif = h[u"Un_Takhfif"].toCurrency();
    const Currency sumTax = h[u"Sum_Tax"].toCurrency();
    const Currency kahandeh = h[u"Sum_Kahandeh"].toCurrency();
    const Currency afzayandeh = h[u"Sum_Afzayandeh"].toCurrency();
    const Currency total = h[u"Tot_Price"].toCurrency();
    const QString note = h[u"Note"].toString();
    const QString marketDesc = h[u"MarketManDesc"].toString();
    const Currency marketPrice = h[u"MarketManPrice"].toCurrency();
    const QString marketCode = h[u"PCode_MarketMan"].toString().trimmed();
    const QString messenger = h[u"PCode_Messenger"].toString();
    // The working id remembered on the stored invoice: a correction keeps the one it had,
    // otherwise Src_TmpId is used if present, and F itself if not. For example, F = 12 with
    // Src_TmpId = 5 stores 5, and with a null stores 12.
    const qint64 sourceId = keep                       ? keep->tmpHId
                            : h[u"Src_TmpId"].isNull() ? F
                                                       : h[u"Src_TmpId"].toInt64();
    // All columns have been copied into locals, so the cursor is released before the other
    // statements run on this connection.
    h.close();

    const QList<Line> lines = ReadWorkingLines(db, F);
    if (lines.isEmpty())
        return refuse(R::NoLines);
    for (const Line& l : lines) {
        // Both quantity and price must be above zero, so one free or negative line refuses the
        // whole invoice.
        if (l.K_Qty1 <= Quantity() || l.Price <= Currency())
            return refuse(R::ZeroLine);
    }
    if (!trackingMatches(db, "Tmp_Model", F, lines))
        return refuse(R::ModelCountMismatch);
    if (!trackingMatches(db, "Tmp_Exp", F, lines))
        return refuse(R::ExpiryCountMismatch);

    QString defaultGuy, defaultWarehouse;
    {
        Query q(db, QStringLiteral("SELECT Defult_G_Code, Defult_A_Code FROM Cash WHERE "
                                   "Ch_Code = :C"));
        q.bind(QStringLiteral("C"), cashCode);
        // An unknown station code leaves both defaults empty and ends in the NoDefaultCustomer
        // refusal below. An empty default warehouse alone is not refused here.
        if (q.first()) {
            defaultGuy = q[u"Defult_G_Code"].toString().trimmed();
            defaultWarehouse = q[u"Defult_A_Code"].toString().trimmed();
        }
    }
    if (defaultGuy.isEmpty())
        return refuse(R::NoDefaultCustomer);
    QString cashierAcc;
    {
        Query q(db, QStringLiteral("SELECT Chr_AccCode FROM Cashier WHERE Chr_Code = :C"));
        q.bind(QStringLiteral("C"), cashierCode);
        if (q.first())
            cashierAcc = q.at(0).toString().trimmed();
    }
    QString accFo, accTakhfif, accTax, accHazine;
    {
        Query q(db, QStringLiteral("SELECT Acc_FO, Acc_FO_Takhfif, Acc_FO_Tax, Acc_Hazine "
                                   "FROM AutoCode ORDER BY RowId LIMIT 1"));
        // The store-wide account headings come from the first row only. If there is none, all four
        // stay empty and the sale heading check refuses.
        if (q.first()) {
            accFo = q[u"Acc_FO"].toString().trimmed();
            accTakhfif = q[u"Acc_FO_Takhfif"].toString().trimmed();
            accTax = q[u"Acc_FO_Tax"].toString().trimmed();
            accHazine = q[u"Acc_Hazine"].toString().trimmed();
        }
    }
    if (accFo.isEmpty())
        return refuse(R::NoSaleHeading);
    // A store without its own tax heading books tax to the sale heading, so the voucher's tax
    // article still has an account.
    if (accTax.isEmpty())
        accTax = accFo;
    // Both discounts of the header are booked as one amount. The heading is required only when
    // there is something to book: 30 + 20 needs it, 0 + 0 does not.
    const Currency discount = sumTakhfif + unTakhfif;
    if (!discount.isZero() && accTakhfif.isEmpty())
        return refuse(R::NoDiscountHeading);

    // The payments.
    const QString guy = keep ? keep->guyCode : in.guy.trimmed();
    QString partyAcc;
    QList<Payment> payments;
    // Zero or a negative V means that no temporary payment was made. A new invoice may go on
    // without one, as a credit sale or with a zero total.
    if (V > 0) {
        Query q(db, QStringLiteral("SELECT Acc_TarafHesab FROM TmpHVajh WHERE Id_Vajh = :V"));
        q.bind(QStringLiteral("V"), qlonglong(V));
        if (!q.first())
            return refuse(R::WrongPaymentHeader);
        // An account named on the payment header takes precedence; the customer's own account is
        // looked up later only when this one is empty.
        partyAcc = q.at(0).toString().trimmed();
        q.close();

        Query d(db, QStringLiteral("SELECT V_kind, V_No, V_Price, V_Date, V_Desc, Se_Acc, "
                                   "Dt_Acc, V_TraceNo, V_RefNo FROM TmpDVajh WHERE V_Id = :V "
                                   "ORDER BY V_kind, V_Price"));
        d.bind(QStringLiteral("V"), qlonglong(V)).exec();
        while (d.next()) {
            Payment p;
            p.kind = d[u"V_kind"].toString().trimmed();
            p.no = d[u"V_No"].toString();
            p.price = d[u"V_Price"].toCurrency();
            p.date = d[u"V_Date"].toDateTime();
            p.desc = d[u"V_Desc"].toString();
            p.seAcc = d[u"Se_Acc"].toString().trimmed();
            p.dtAcc = d[u"Dt_Acc"].toString().trimmed();
            p.traceNo = d[u"V_TraceNo"].toString();
            p.refNo = d[u"V_RefNo"].toString();
            // Rows of zero amount are dropped here, so they neither count as a payment for the
            // NoPayments check nor reach Pos_Vajh or the voucher.
            if (!p.price.isZero())
                payments << p;
        }
    } else if (keep) {
        // A correction is always paid again through its own temporary payment.
        return refuse(R::WrongPaymentHeader);
    }
    // The station's default customer stands for a buyer without a file; so does an invoice
    // without any party.
    const bool anonymous = guy == defaultGuy || (guy.isEmpty() && partyAcc.isEmpty());
    Currency paid;
    for (const Payment& p : payments)
        paid += p.price;
    // Tested before the amount check, so a buyer who paid nothing gets a more exact answer than
    // one who paid the wrong sum. An anonymous invoice with a total of zero passes both checks
    // without payments.
    if (anonymous && payments.isEmpty() && !total.isZero())
        return refuse(R::NoPayments);
    // Nobody can owe or be owed the difference on an anonymous sale, so the payments must equal
    // the total exactly: 990 paid on 1000 is refused, and so is 1010.
    if (anonymous && paid != total)
        return refuse(R::CashBuyerNotPaid);
    if (partyAcc.isEmpty())
        partyAcc = accountOfPerson(db, guy);
    // A known customer may pay too little or too much, and the difference goes to the party's
    // account. With a total of 1000 and 600 paid, 400 must be booked there, so the account has to
    // exist.
    if (paid != total && partyAcc.isEmpty())
        return refuse(R::NoPartyAccount);
    if (total < Currency())
        return refuse(R::NegativeTotal);
    // Checked before anything is written, because the voucher articles below take these accounts
    // as they are. Cash needs the cashier's account, other kinds need dtAcc, and negative amounts
    // are refused for both.
    for (const Payment& p : payments) {
        if (p.kind == u"0" && cashierAcc.isEmpty())
            return refuse(R::NoCashierAccount);
        if (p.price < Currency() || (p.kind != u"0" && p.dtAcc.isEmpty()))
            return refuse(R::BadPaymentAccount);
    }

    const std::optional<QList<Item>> readItems = ReadWorkingItems(db, F);
    // An absent optional is a refusal, while an empty list is the normal case of an invoice
    // without additions or deductions.
    if (!readItems)
        return refuse(R::BadItemAccount);
    const QList<Item>& items = *readItems;
    // Commission needs both an amount and a person. With only one of them no commission articles
    // are booked, though the header still stores the values it has.
    const bool withCommission = marketPrice > Currency() && !marketCode.isEmpty();
    const QString marketAcc = withCommission ? accountOfPerson(db, marketCode) : QString();
    // The commission is booked as an expense on one side and to the person's account on the other,
    // so both accounts are needed.
    if (withCommission && (marketAcc.isEmpty() || accHazine.isEmpty()))
        return refuse(R::BadCommissionAccount);

    // Stock: every goods line leaves its warehouse (the station's when the line names none).
    QList<StockMovement> moves;
    for (const Line& l : lines) {
        if (!l.stocked)
            continue;
        StockMovement m;
        // The fallback is settled here so that the shortage check, the warehouse documents and the
        // movements all see the same warehouse code.
        m.A_Code = l.A_Code.isEmpty() ? defaultWarehouse : l.A_Code;
        m.K_Code = l.K_Code;
        m.kind = QStringLiteral("RE");
        m.out = l.K_Qty1;
        m.price = l.Price;
        m.accCode = partyAcc;
        moves << m;
    }
    // The last refusal in the function. Everything after it writes, so a new check belongs above
    // this line.
    if (!StockShortages(db, moves).isEmpty())
        return refuse(R::StockShort);

    // Numbers: a new invoice's sequence and daily number follow what the table holds; a
    // corrected one keeps its own.
    const QDateTime now = Clock::now();
    int rNu = 0, daily = 0, dayKey = 0, hvNu = 0;
    qint64 linkId = 0;
    // A correction replaces this with the original time of issue when that is valid, so writing
    // the invoice again does not move it in time.
    QDateTime rTime = now;
    if (keep) {
        rNu = keep->R_Nu;
        daily = keep->daily;
        dayKey = keep->dayKey;
        linkId = keep->linkId;
        hvNu = keep->hvNu;
        if (keep->rTime.isValid())
            rTime = keep->rTime;
    } else {
        // The day as one whole number, year, month and day in that order, so 5 March ends in 0305.
        // It is taken from the clock and groups the daily numbers.
        dayKey = now.date().toString(QStringLiteral("yyyyMMdd")).toInt();
        // Highest number plus one, so an empty table starts at 1. Two stations would read the same
        // maximum without the numbering lock that Sodore_F_Store takes first; any other caller
        // needs the same protection.
        rNu = Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(R_Nu), 0) + 1 FROM H_Retail"))
                  .toInt();
        daily = Query::scalar(db,
                              QStringLiteral("SELECT COALESCE(MAX(R_NuOnDAte), 0) FROM "
                                             "H_Retail WHERE R_DayKey = :D"),
                              {{QStringLiteral("D"), Value(dayKey)}})
                    .toInt();
        // No numbered invoice today means the day starts from the store's setting. With a setting
        // of 100 the first invoice becomes 101 and the next reads 101 and becomes 102; with 0 the
        // day starts at 1.
        if (daily == 0)
            daily = Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(NuRetailDailyRefrence), "
                                                     "0) FROM Options_Store"))
                        .toInt();
        ++daily;
    }
    // A correction keeps its issue number if it had one. A number is taken only when goods leave a
    // warehouse, for instance when a corrected invoice gains its first goods line.
    if (hvNu == 0 && !moves.isEmpty())
        hvNu = Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(Hv_Nu), 0) + 1 FROM "
                                                "H_Havaleh WHERE Hv_Kind = 'RE'"))
                   .toInt();
    // The movements were built for the shortage check before the invoice had a number, so the
    // number is filled in now, ahead of PostStockMovements.
    for (StockMovement& m : moves)
        m.docNu = rNu;

    // The link number ties the invoice to its voucher and card deductions. A correction reuses its
    // own, and only a missing one is created.
    if (linkId == 0) {
        linkId = NewLinkNumber(db, LinkOf::RetailInvoice, rNu);
    }

    // The voucher: a new invoice gets one when the store posts one with each invoice; a
    // corrected invoice's voucher is written again under its numbers.
    const bool withVoucher =
        keep ? keep->sanadA > 0
             : Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(SodoreWithSanad), 0) FROM "
                                                "Options_Store"))
                       .toInt() == 1;
    // Both stay 0 when no voucher is posted; sanadNum then reaches the caller as 0 and the header
    // stores a null instead of sanadA.
    int sanadNum = 0;
    int sanadA = 0;
    if (withVoucher) {
        const QString text = QStringLiteral("فروش خرده شماره %1").arg(rNu);
        // The flag puts an article on one side or the other. Price 1000, discount 100, tax 90 and
        // total 990 with 600 paid give 600 + 390 + 100 = 1090 on the false side and 1000 + 90 =
        // 1090 on the true side. Commission adds the same amount to both.
        QList<VoucherArticle> articles;
        for (const Payment& p : payments)
            articles << VoucherArticle{p.kind == u"0" ? cashierAcc : p.dtAcc, false, p.price,
                                       p.desc.isEmpty() ? text : p.desc};
        // The unpaid rest is owed by the party, and an overpayment further down is owed to the
        // party. At most one of the two articles is added, and neither when the payments match the
        // total.
        if (paid < total)
            articles << VoucherArticle{partyAcc, false, total - paid, text};
        // The heading can be empty here only when the discount is zero, since the earlier check
        // refuses the other case.
        articles << VoucherArticle{accTakhfif, false, discount, text};
        for (const Item& it : items)
            articles << VoucherArticle{it.accCode, it.kind == 1, it.price,
                                       it.desc.isEmpty() ? text : it.desc};
        articles << VoucherArticle{accFo, true, sumPrice, text};
        articles << VoucherArticle{accTax, true, sumTax, text};
        if (paid > total)
            articles << VoucherArticle{partyAcc, true, paid - total, text};
        if (withCommission) {
            const QString d = marketDesc.isEmpty() ? text : marketDesc;
            articles << VoucherArticle{accHazine, false, marketPrice, d};
            articles << VoucherArticle{marketAcc, true, marketPrice, d};
        }
        PostedVoucher v;
        if (keep) {
            // The old voucher is found by its stored number and its articles are replaced. If it
            // has no mNum, a new one is taken for that part alone and aNum stays as it was.
            v = VoucherNumbers(db, keep->sanadA);
            if (v.mNum == 0)
                v.mNum = NextVoucherNumbers(db).mNum;
            ReplaceAutomaticVoucher(db, v, factorDate, text, articles, linkId);
        } else {
            v = PostAutomaticVoucher(db, factorDate, text, articles, linkId);
        }
        sanadNum = v.mNum;
        sanadA = v.aNum;
    }
    IssueStopPoint("issue-voucher");

    // Buyer details typed at the counter are kept only for an anonymous sale; for a known customer
    // they are stored as null. The national code is the exception and is bound in both cases.
    const Value bName =
        anonymous ? (keep ? keep->B_Name : in.B_Name) : Value::null(Value::Type::Text);
    const Value bAddr =
        anonymous ? (keep ? keep->B_Addr : in.B_Addr) : Value::null(Value::Type::Text);
    const Value bTel = anonymous ? (keep ? keep->B_Tel : in.B_Tel) : Value::null(Value::Type::Text);
    const Value bMobile =
        anonymous ? (keep ? keep->B_Mobile : in.B_Mobile) : Value::null(Value::Type::Text);
    {
        Query q(db, QStringLiteral(
                        "INSERT INTO H_Retail (R_Nu, R_Id, PSh_ID, Cashier_Code, Cash_Code, "
                        "SumPrice, SumTakhfif, UnTakhfif, Tot_Af, Tot_Ka, Sum_Tax, Tot_Price, "
                        "Tot_Paid, WithSaveSanadForosh, Debit_AccCode, R_Date, R_NuOnDAte, "
                        "R_DayKey, R_Time, Guy_Code, B_Name, B_Addr, B_Tel, B_Mobile, "
                        "B_NationalCode, MarketManPrice, MarketManDesc, PCode_MarketMan, "
                        "PCode_Messenger, Note, Sanad_Num, LinkId, Hv_Nu, TmpH_Id, R_FDate, "
                        "IS_Paid) VALUES (:R, :RId, :Sh, :Chr, :Ch, :SP, :ST, :UT, :Af, :Ka, "
                        ":Tax, :Tot, :Paid, :WS, :DA, :D, :Daily, :Day, :Now, :G, :BN, :BA, "
                        ":BT, :BM, :BNC, :MP, :MD, :MC, :Msg, :Note, :San, :Link, :Hv, :Src, "
                        ":FD, 0)"));
        // A new invoice uses its number as R_Id as well, while a correction keeps the R_Id it had.
        // Values that do not apply, such as the voucher or warehouse issue number, are stored as
        // null and not as 0.
        q.bind(QStringLiteral("R"), rNu)
            .bind(QStringLiteral("RId"), keep ? Value(qlonglong(keep->R_Id)) : Value(rNu))
            .bind(QStringLiteral("Sh"), keep ? keep->shiftId : in.shiftId)
            .bind(QStringLiteral("Chr"), cashierCode)
            .bind(QStringLiteral("Ch"), cashCode)
            .bind(QStringLiteral("SP"), sumPrice)
            .bind(QStringLiteral("ST"), sumTakhfif)
            .bind(QStringLiteral("UT"), unTakhfif)
            .bind(QStringLiteral("Af"), afzayandeh)
            .bind(QStringLiteral("Ka"), kahandeh)
            .bind(QStringLiteral("Tax"), sumTax)
            .bind(QStringLiteral("Tot"), total)
            .bind(QStringLiteral("Paid"), paid)
            .bind(QStringLiteral("WS"), withVoucher ? 1 : 0)
            .bind(QStringLiteral("DA"), TextOrNull(partyAcc))
            .bind(QStringLiteral("D"), factorDate)
            .bind(QStringLiteral("Daily"),
                  daily > 0 ? Value(daily) : Value::null(Value::Type::Integer))
            .bind(QStringLiteral("Day"),
                  dayKey > 0 ? Value(dayKey) : Value::null(Value::Type::Integer))
            .bind(QStringLiteral("Now"), rTime)
            .bind(QStringLiteral("G"), anonymous ? defaultGuy : guy)
            .bind(QStringLiteral("BN"), bName)
            .bind(QStringLiteral("BA"), bAddr)
            .bind(QStringLiteral("BT"), bTel)
            .bind(QStringLiteral("BM"), bMobile)
            .bind(QStringLiteral("BNC"), keep ? keep->B_NationalCode : in.B_NationalCode)
            .bind(QStringLiteral("MP"), marketPrice)
            .bind(QStringLiteral("MD"), TextOrNull(marketDesc))
            .bind(QStringLiteral("MC"), TextOrNull(marketCode))
            .bind(QStringLiteral("Msg"), TextOrNull(messenger))
            .bind(QStringLiteral("Note"), TextOrNull(note))
            .bind(QStringLiteral("San"),
                  withVoucher ? Value(sanadA) : Value::null(Value::Type::Integer))
            .bind(QStringLiteral("Link"), qlonglong(linkId))
            .bind(QStringLiteral("Hv"),
                  moves.isEmpty() ? Value::null(Value::Type::Integer) : Value(hvNu))
            .bind(QStringLiteral("Src"),
                  sourceId > 0 ? Value(qlonglong(sourceId)) : Value::null(Value::Type::Integer))
            .bind(QStringLiteral("FD"), tavrik::DateTimeToSolarText(factorDate.date()))
            .exec();
    }
    tavrik::database::WriteDocumentLines(
        db,
        QStringLiteral("INSERT INTO D_Retail (R_Nu, A_Code, K_Code, K_Kind, K_Qty1, K_Qty2, Price, "
                       "Sum_Price, Sum_Takhfif, Tax, Duty, K_Profit, K_Desc) VALUES (:N, :A, :K, "
                       ":Kind, :Q1, :Q2, :P, :SP, :T, :Tax, :Duty, :Pr, :Desc)"),
        rNu, lines, defaultWarehouse, false);
    // The additions and deductions as the working invoice held them, so that a correction
    // starts from them.
    Query(db, QStringLiteral("INSERT INTO D_RetailOU (R_Nu, OU_ID, OU_Price, OU_SanadDesc, "
                             "OU_DefKind, OU_DefValue, OU_Kind, NPointID, SUsedPoint) SELECT :R, "
                             "OU_ID, OU_Price, OU_SanadDesc, OU_DefKind, OU_DefValue, OU_Kind, "
                             "NPointID, SUsedPoint FROM TmpFOU WHERE H_Id = :F"))
        .bind(QStringLiteral("R"), rNu)
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    // The warehouse issue document: one header per warehouse the goods leave.
    {
        // Distinct warehouses in order of first appearance. Goods from warehouses 1, 2 and 1 give
        // two headers, both under the same Hv_Nu. Without goods lines no header is written.
        QStringList warehouses;
        for (const StockMovement& m : moves)
            if (!warehouses.contains(m.A_Code))
                warehouses << m.A_Code;
        Query q(db, QStringLiteral("INSERT INTO H_Havaleh (Hv_Kind, Hv_Nu, Hv_Date, A_Code, "
                                   "Doc_Nu, Note) VALUES ('RE', :N, :D, :A, :R, :Note)"));
        for (const QString& a : warehouses)
            q.bind(QStringLiteral("N"), hvNu)
                .bind(QStringLiteral("D"), factorDate)
                .bind(QStringLiteral("A"), a)
                .bind(QStringLiteral("R"), rNu)
                .bind(QStringLiteral("Note"), QStringLiteral("حواله فروش خرده شماره %1").arg(rNu))
                .exec();
        PostStockMovements(db, factorDate, moves);
    }
    {
        // A cheque's date is its due date and stays as the payment row gives it.
        Query q(db, QStringLiteral("INSERT INTO Pos_Vajh (R_Id, PV_kind, PV_Price, PV_DtAcc, "
                                   "PV_No, PV_Date, PV_ShDate, PV_SeAcc, PV_Desc, PV_TraceNo, "
                                   "PV_RefNo) VALUES (:R, :K, :P, :Dt, :No, :D, :ShD, :Se, :Desc, "
                                   ":Tr, :Rf)"));
        // One prepared statement is bound again for each payment. A payment without a valid date
        // gets the time of issue, in both the timestamp and the solar text, so the two columns
        // agree.
        for (const Payment& p : payments)
            q.bind(QStringLiteral("R"), rNu)
                .bind(QStringLiteral("K"), p.kind.toInt())
                .bind(QStringLiteral("P"), p.price)
                .bind(QStringLiteral("Dt"), TextOrNull(p.dtAcc))
                .bind(QStringLiteral("No"), TextOrNull(p.no))
                .bind(QStringLiteral("D"), p.date.isValid() ? Value(p.date) : Value(now))
                .bind(QStringLiteral("ShD"),
                      tavrik::DateTimeToSolarText((p.date.isValid() ? p.date : now).date()))
                .bind(QStringLiteral("Se"), TextOrNull(p.seAcc))
                .bind(QStringLiteral("Desc"), TextOrNull(p.desc))
                .bind(QStringLiteral("Tr"), TextOrNull(p.traceNo))
                .bind(QStringLiteral("Rf"), TextOrNull(p.refNo))
                .exec();
    }
    // Called after the header, lines, stock and payments are written and before the working rows
    // go, so the hook can read all of them on this connection. The party code is the same one
    // stored in Guy_Code.
    if (const RetailPointsHook& hook = pointsHook())
        hook(db, IssuedInvoiceRef{rNu, keep ? keep->R_Id : rNu, anonymous ? defaultGuy : guy,
                                  anonymous});

    // The card deductions that paid the invoice become final with it (until now they were
    // pending, to be given back if the sale were abandoned), linked to the invoice so that a
    // correction or deletion finds them.
    {
        Query k(db, QStringLiteral("SELECT Ch_UserCode FROM TmpDVajh WHERE V_Id = :V AND "
                                   "V_kind = '4'"));
        k.bind(QStringLiteral("V"), qlonglong(V)).exec();
        // The action numbers are collected first so that the reading cursor is closed before the
        // updates run.
        QList<qlonglong> actions;
        while (k.next()) {
            bool ok = false;
            const qlonglong n = k.at(0).toString().trimmed().toLongLong(&ok);
            // Ch_UserCode is text; a value that is not a whole number names no card action and is
            // passed over.
            if (ok)
                actions << n;
        }
        k.close();
        // The two conditions in the update limit it to pending actions: one already final keeps
        // its existing link, and a cancelled one is not revived.
        for (const qlonglong n : actions)
            Query(db, QStringLiteral("UPDATE GCard_TAction SET TA_IsCommit = 1, LinkID = :L "
                                     "WHERE TA_NU = :N AND TA_IsCommit = 0 AND TA_IsCancel = 0"))
                .bind(QStringLiteral("L"), qlonglong(linkId))
                .bind(QStringLiteral("N"), n)
                .exec();
    }
    // The working rows are consumed with the invoice.
    Query(db, QStringLiteral("DELETE FROM TmpHVajh WHERE Id_Vajh = :V OR TmpHFoID = :F"))
        .bind(QStringLiteral("V"), qlonglong(V))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    // With this row gone, a second call for the same F ends in NoHeader, so one working invoice
    // cannot be issued twice.
    Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    IssueStopPoint("issue-written");

    // The caller receives the voucher's mNum, while the invoice row stores its aNum in Sanad_Num;
    // the two must not be swapped.
    result.R_Nu = rNu;
    result.sanadNum = sanadNum;
    return result;
}

} // namespace tavrik::database

namespace {

// Translates the posting result into the procedure's answer codes, which callers depend on. The
// switch has no default, so a compiler that warns about unhandled enum values can point out a new
// refusal missing here.
int issueAnswer(tavrik::database::RetailRefusal r)
{
    using R = tavrik::database::RetailRefusal;
    switch (r) {
    case R::None:
        return 0;
    case R::NoHeader:
        return Answer::NoHeader;
    case R::NoLines:
        return Answer::NoLines;
    case R::ZeroLine:
        return Answer::ZeroLine;
    case R::ModelCountMismatch:
        return Answer::ModelCountMismatch;
    case R::ExpiryCountMismatch:
        return Answer::ExpiryCountMismatch;
    case R::NoDefaultCustomer:
        return Answer::NoDefaultCustomer;
    case R::NoSaleHeading:
        return Answer::NoSaleHeading;
    case R::NoDiscountHeading:
        return Answer::NoDiscountHeading;
    case R::WrongPaymentHeader:
        return Answer::WrongPaymentHeader;
    case R::NoPayments:
        return Answer::NoPayments;
    case R::CashBuyerNotPaid:
        return Answer::CashBuyerNotPaid;
    case R::NoPartyAccount:
        return Answer::NoPartyAccount;
    case R::NoCashierAccount:
        return Answer::NoCashierAccounts;
    case R::StockShort:
        return Answer::StockShort;
    // These four have no answer code of their own, so the caller learns only that the issue
    // failed.
    case R::NegativeTotal:
    case R::BadPaymentAccount:
    case R::BadItemAccount:
    case R::BadCommissionAccount:
        return Answer::Failed;
    }
    // Reached only by a value outside the listed ones, which is still answered as a failure and
    // never as success.
    return Answer::Failed;
}

} // namespace

// The entry point for new invoices. It takes the lock, gathers and checks the parameters, and
// leaves the work to PostRetailInvoice; input.keep is not set here, so this path takes new
// numbers.
REGISTER_PROCEDURE("Sodore_F_Store",
                   {{"SC_Code", In, Text},
                    {"F_TmpID", In, Int64},
                    {"V_TmpID", In, Int64},
                    {"Cashier_Code", In, Text},
                    {"Cash_Code", In, Text},
                    {"ActiveShiftID", In, Int64},
                    {"B_Name", In, Text},
                    {"B_Addr", In, Text},
                    {"B_Tel", In, Text},
                    {"B_Mobile", In, Text},
                    {"B_NationalCode", In, Text},
                    {"Sg_NuSanad", InOut, Int},
                    {"R_Nu", InOut, Int}},
                   [](ProcContext& c) {
                       using namespace tavrik::database;
                       auto& db = c.connection();
                       // The outputs are zeroed first, so that a refusal further down leaves no
                       // number from the caller's own InOut values.
                       c.out(QStringLiteral("Sg_NuSanad"), Value(0));
                       c.out(QStringLiteral("R_Nu"), Value(0));
                       // The numbering lock, before anything is read.
                       Query(db,
                             QStringLiteral(
                                 "UPDATE Retail_NumLock SET LastNum = LastNum + 1 WHERE Id = 1"))
                           .exec();
                       IssueStopPoint("issue-locked");

                       RetailPostInput input;
                       input.F = c.in("F_TmpID").toInt64();
                       // A null becomes -1, which PostRetailInvoice treats as no temporary
                       // payment.
                       input.V = c.in("V_TmpID").isNull() ? -1 : c.in("V_TmpID").toInt64();
                       input.cashCode = c.in("Cash_Code").toString().trimmed();
                       input.cashierCode = c.in("Cashier_Code").toString().trimmed();
                       input.guy = c.in("SC_Code").toString().trimmed();
                       // A missing shift stays null in the invoice; reading it straight as a
                       // number would lose the difference from shift 0.
                       input.shiftId = c.in("ActiveShiftID").isNull()
                                           ? Value::null(Value::Type::Integer)
                                           : Value(qlonglong(c.in("ActiveShiftID").toInt64()));
                       input.B_Name = trimmedOrNull(c, "B_Name");
                       input.B_Addr = trimmedOrNull(c, "B_Addr");
                       input.B_Tel = trimmedOrNull(c, "B_Tel");
                       input.B_Mobile = trimmedOrNull(c, "B_Mobile");
                       input.B_NationalCode = trimmedOrNull(c, "B_NationalCode");
                       // Lengths are measured after trimming, as the texts are stored, so outer
                       // spaces do not count against the column width. The check runs for known
                       // customers too, although most of these texts are then not kept.
                       for (const BuyerColumn& col : BuyerColumns) {
                           if (c.in(col.name).toString().trimmed().size() > col.width) {
                               c.refuse(Answer::BuyerTextTooLong);
                               return;
                           }
                       }
                       const RetailPostResult r = PostRetailInvoice(db, input);
                       if (r.refusal != RetailRefusal::None) {
                           c.refuse(issueAnswer(r.refusal));
                           return;
                       }
                       // Set only after success. The voucher number is given twice, as an output
                       // and as the return value, and is 0 when the store posts no voucher with
                       // the invoice.
                       c.out(QStringLiteral("Sg_NuSanad"), Value(r.sanadNum));
                       c.out(QStringLiteral("R_Nu"), Value(r.R_Nu));
                       c.setReturn(r.sanadNum);
                   });
