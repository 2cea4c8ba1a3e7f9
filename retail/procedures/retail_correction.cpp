// The correction and deletion of issued counter invoices: whether an invoice may still be
// changed (CanED_Factor), its working copy (Create_View_Retail), the invoice written again
// from a corrected working copy and a new payment (Correction_F_Store), and its deletion
// (Del_F_Store).
//
// A correction takes the issued invoice back (its stock movements and warehouse document, its
// payments, its card deductions and points) and writes the working copy through the issue's
// own path, keeping the sequence number, the daily number, the link and the voucher's numbers;
// the voucher's articles are written again. A deletion takes the invoice back and deletes its
// voucher. Both first refuse an acting cashier without the capability, a shift that is not
// open, a closed fiscal year, a settled invoice and a registered voucher, before any write;
// each call is one transaction, so an error midway leaves the issued invoice as it was.
#include "retail/procedures/retail_correction.h"

#include "accounting/VoucherPost.h"
#include "common/Clock.h"
#include "database/procedures/posting_tracking.h"
#include "database/procedures/retail_stock.h"
#include "database/procedures/stop_points.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/procedures/retail_issue.h"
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

namespace tavrik::database {

QString ActingRefusalText(int rv, bool deleting)
{
    switch (rv) {
    case ActingAnswer::NoCapability:
        return deleting ? QStringLiteral("كاربر محترم شما مجوز حذف فاکتور را دارا نمي باشيد.")
                        : QStringLiteral("كاربر محترم شما مجوز اصلاح فاکتور را دارا نمي باشيد.");
    case ActingAnswer::ShiftNotOpen:
        return QStringLiteral("کاربر محترم :\nجهت شیفت کاری شما سند اختتام صادر شده است  و دیگر "
                              "نمی توانید در این شیفت فعالیت نمایید\nلطفا جهت تحویل شیفت به "
                              "سوپروایزر مراجعه نمائید.");
    case ActingAnswer::YearClosed:
        return QStringLiteral("کاربر محترم ، براي سال مالي جاري سند اختتاميه صادر شده است\r\nشما "
                              "قادر به اصلاح اطلاعات در اين سال مالي نمي باشيد");
    case CorrectionAnswer::Settled:
        return deleting ? QString()
                        : QStringLiteral(" امکان اصلاح فاکتوري با اين شماره وجود ندارد.\r\nيا "
                                         "وجه فاکتور مورد نظر با صندوقدار تسويه شده است\r\nو يا "
                                         "فاکتوري با اين شماره ثبت نشده است");
    case ReturnedAnswer::HasReturns:
        return QStringLiteral("از اين فاکتور کالا برگشت داده شده است. امکان حذف فاکتور وجود "
                              "ندارد");
    case ReturnedAnswer::BelowReturned:
        return QStringLiteral("مقدار برخي از کالاها کمتر از مقداري است که از اين فاکتور برگشت "
                              "داده شده است. امکان اصلاح فاکتور وجود ندارد");
    default:
        return {};
    }
}

void LockRetailInvoices(db::Connection& c)
{
    Query(c, QStringLiteral("UPDATE Retail_NumLock SET LastNum = LastNum WHERE Id = 1")).exec();
}

std::optional<IssuedRetail> ReadIssuedRetail(db::Connection& c, int rNu)
{
    Query q(c, QStringLiteral("SELECT R_Nu, R_Id, PSh_ID, Cashier_Code, Cash_Code, Guy_Code, "
                              "B_Name, B_Addr, B_Tel, B_Mobile, B_NationalCode, R_NuOnDAte, "
                              "R_DayKey, R_Time, LinkId, Sanad_Num, Hv_Nu, TmpH_Id, IS_Paid, "
                              "Tot_Price FROM H_Retail WHERE R_Nu = :R"));
    q.bind(QStringLiteral("R"), rNu);
    if (!q.first())
        return std::nullopt;
    auto text = [&q](const char16_t* name) {
        const Field f = q[QStringView(name)];
        return tavrik::db::textOrNull(f.isNull() ? QString() : f.toString().trimmed());
    };
    IssuedRetail r;
    r.R_Nu = q[u"R_Nu"].toInt();
    r.R_Id = q[u"R_Id"].isNull() ? r.R_Nu : q[u"R_Id"].toInt64();
    r.shiftId = q[u"PSh_ID"].isNull() ? Value::null(Value::Type::Integer)
                                      : Value(qlonglong(q[u"PSh_ID"].toInt64()));
    r.cashierCode = q[u"Cashier_Code"].toString().trimmed();
    r.cashCode = q[u"Cash_Code"].toString().trimmed();
    r.guyCode = q[u"Guy_Code"].toString().trimmed();
    r.B_Name = text(u"B_Name");
    r.B_Addr = text(u"B_Addr");
    r.B_Tel = text(u"B_Tel");
    r.B_Mobile = text(u"B_Mobile");
    r.B_NationalCode = text(u"B_NationalCode");
    r.daily = q[u"R_NuOnDAte"].toInt();
    r.dayKey = q[u"R_DayKey"].toInt();
    r.rTime = q[u"R_Time"].isNull() ? QDateTime() : q[u"R_Time"].toDateTime();
    r.linkId = q[u"LinkId"].isNull() ? 0 : q[u"LinkId"].toInt64();
    r.sanadA = q[u"Sanad_Num"].isNull() ? 0 : q[u"Sanad_Num"].toInt();
    r.hvNu = q[u"Hv_Nu"].isNull() ? 0 : q[u"Hv_Nu"].toInt();
    r.tmpHId = q[u"TmpH_Id"].isNull() ? 0 : q[u"TmpH_Id"].toInt64();
    r.paid = q[u"IS_Paid"].toInt() == 1;
    r.total = q[u"Tot_Price"].toCurrency();
    q.close();
    // The warehouse document keeps its number when the invoice is written again.
    r.ghabzNu = Query::scalar(c,
                              QStringLiteral("SELECT COALESCE(MAX(NuGhabz), 0) FROM H_Ghabz WHERE "
                                             "Doc_Kind = 'RE' AND Doc_Nu = :R"),
                              {{QStringLiteral("R"), Value(rNu)}})
                    .toInt();
    return r;
}

QHash<QString, Quantity> ReturnedQuantities(db::Connection& c, int rNu)
{
    QHash<QString, Quantity> back;
    Query q(c, QStringLiteral("SELECT D.K_Code, SUM(D.K_Qty1) AS Q FROM D_BFO D JOIN H_BFO H ON "
                              "H.NuBFO = D.NuBFO WHERE H.Src_R_Nu = :N GROUP BY D.K_Code"));
    q.bind(QStringLiteral("N"), rNu).exec();
    while (q.next())
        back[q.at(0).toString().trimmed()] += q.at(1).toQuantity();
    return back;
}

QHash<QString, Quantity> WorkingQuantities(db::Connection& c, qint64 id)
{
    QHash<QString, Quantity> lines;
    Query q(c, QStringLiteral("SELECT K_Code, K_Qty1 FROM TmpDFactor WHERE Id = :F"));
    q.bind(QStringLiteral("F"), qlonglong(id)).exec();
    while (q.next())
        lines[q.at(0).toString().trimmed()] += q.at(1).toQuantity();
    return lines;
}

} // namespace tavrik::database

namespace {

using namespace tavrik::database;

// The refusal of the acting cashier, station and shift, or 0: the cashier's group must grant
// the capability at `position`, the shift must be open for this station and cashier (opened
// and neither closed nor closed for them), and the fiscal year must not be closed.
int actingRefusal(ProcContext& c, int position)
{
    auto& db = c.connection();
    const QString cashier = c.in("Cashier_Code").toString().trimmed();
    const QString cash = c.in("Cash_Code").toString().trimmed();
    const Field shift = c.in("ActiveShiftID");
    QString capability;
    {
        Query q(db, QStringLiteral("SELECT G.ChrG_Capability FROM Cashier C JOIN CashierGroup G "
                                   "ON G.ChrG_Id = C.Chr_GroupId WHERE C.Chr_Code = :C"));
        q.bind(QStringLiteral("C"), cashier);
        if (q.first())
            capability = q.at(0).toString();
    }
    if (cashier.isEmpty() || capability.size() < position || capability[position - 1] != u'1')
        return ActingAnswer::NoCapability;
    if (shift.isNull() || cash.isEmpty())
        return ActingAnswer::ShiftNotOpen;
    const int open =
        Query::scalar(db,
                      QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftH H WHERE H.PSh_ID = :S AND "
                                     "H.OpenAtDate IS NOT NULL AND H.CloseAtDate IS NULL AND NOT "
                                     "EXISTS (SELECT 1 FROM Pos_ShiftD D WHERE D.PSH_HID = "
                                     "H.PSh_ID AND D.Ch_Code = :Ch AND D.Chr_Code = :Chr)"),
                      {{QStringLiteral("S"), Value(qlonglong(shift.toInt64()))},
                       {QStringLiteral("Ch"), Value(cash)},
                       {QStringLiteral("Chr"), Value(cashier)}})
            .toInt();
    if (open == 0)
        return ActingAnswer::ShiftNotOpen;
    if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Year_State WHERE Closed = 1"))
            .toInt() > 0)
        return ActingAnswer::YearClosed;
    return 0;
}

// The answers of a correction or a deletion for the invoice itself.
struct InvoiceRefusals
{
    int noInvoice, settled, voucherFixed;
};

// What a correction and a deletion check first, before any write, with the numbering lock
// taken: the acting cashier's capability at `position`, then the issued invoice R_Nu, which
// must not be settled with the cashier nor held in a registered voucher. The invoice, or
// std::nullopt once the call is refused.
std::optional<IssuedRetail> invoiceToChange(ProcContext& c, int position,
                                            const InvoiceRefusals& answers)
{
    auto& db = c.connection();
    LockRetailInvoices(db);
    if (const int rv = actingRefusal(c, position)) {
        c.refuse(rv);
        return std::nullopt;
    }
    const Field rNu = c.in("R_Nu");
    std::optional<IssuedRetail> issued =
        rNu.isNull() ? std::nullopt : ReadIssuedRetail(db, rNu.toInt());
    int refusal = 0;
    if (!issued)
        refusal = answers.noInvoice;
    else if (issued->paid)
        refusal = answers.settled;
    else if (issued->sanadA > 0 && VoucherIsFixed(db, issued->sanadA))
        refusal = answers.voucherFixed;
    if (refusal != 0) {
        c.refuse(refusal);
        return std::nullopt;
    }
    return issued;
}

IssuedInvoiceRef invoiceRef(tavrik::db::Connection& db, const IssuedRetail& r)
{
    const QString defaultGuy =
        Query::scalar(db, QStringLiteral("SELECT Defult_G_Code FROM Cash WHERE Ch_Code = :C"),
                      {{QStringLiteral("C"), Value(r.cashCode)}})
            .toString()
            .trimmed();
    return IssuedInvoiceRef{r.R_Nu, r.R_Id, r.guyCode,
                            r.guyCode.isEmpty() || r.guyCode == defaultGuy};
}

// The warehouse documents (H_Havaleh.Hv_Id) of issued counter invoice `rNu`.
QList<qint64> issueDocuments(tavrik::db::Connection& db, int rNu)
{
    QList<qint64> ids;
    Query q(db, QStringLiteral("SELECT Hv_Id FROM H_Havaleh WHERE Hv_Kind = 'RE' AND Doc_Nu = :R "
                               "ORDER BY Hv_Id"));
    q.bind(QStringLiteral("R"), rNu).exec();
    while (q.next())
        ids << q.at(0).toInt64();
    return ids;
}

// Takes the issued invoice back: its stock returns to the warehouses, its warehouse document,
// payments, lines, additions and deductions go, its card deductions are given back to the
// cards and its points are taken back; the header goes last. The voucher and the link are
// the caller's.
void takeBack(tavrik::db::Connection& db, const IssuedRetail& r)
{
    // The points go back first, while the additions and deductions that say what was used are
    // still there.
    ReverseRetailPoints(db, invoiceRef(db, r));
    tavrik::database::UnpostTracking(db, issueDocuments(db, r.R_Nu),
                                     tavrik::database::TrackingSide::Issue);
    UnpostRetailStock(db, r.R_Nu);
    const Value rNu(r.R_Nu);
    for (const char* sql :
         {"DELETE FROM Pos_Vajh WHERE R_Id = :R", "DELETE FROM D_Retail WHERE R_Nu = :R",
          "DELETE FROM D_RetailOU WHERE R_Nu = :R"})
        Query(db, QString::fromLatin1(sql)).bind(QStringLiteral("R"), rNu).exec();
    if (r.linkId > 0) {
        struct Action
        {
            qlonglong nu;
            QString card;
            Currency value;
        };
        QList<Action> actions;
        {
            Query q(db, QStringLiteral("SELECT TA_NU, CardSN, TA_Value FROM GCard_TAction WHERE "
                                       "LinkID = :L AND TA_ActionKind = 'F' AND TA_IsCommit = 1 "
                                       "AND TA_IsCancel = 0 ORDER BY TA_NU"));
            q.bind(QStringLiteral("L"), qlonglong(r.linkId)).exec();
            while (q.next())
                actions << Action{q.at(0).toInt64(), q.at(1).toString(), q.at(2).toCurrency()};
        }
        for (const Action& a : actions) {
            Query(db, QStringLiteral("UPDATE GCard_TAction SET TA_IsCancel = 1 WHERE TA_NU = :N"))
                .bind(QStringLiteral("N"), a.nu)
                .exec();
            Query(db, QStringLiteral("UPDATE GCard SET LastValue = LastValue + :V WHERE CardSN "
                                     "= :S"))
                .bind(QStringLiteral("V"), a.value)
                .bind(QStringLiteral("S"), a.card)
                .exec();
        }
    }
    Query(db, QStringLiteral("DELETE FROM H_Retail WHERE R_Nu = :R"))
        .bind(QStringLiteral("R"), rNu)
        .exec();
}

// Whether the working copy sells more of a goods item than an active sale condition allows at
// the copy's date (the condition line's SCD_MaxQty; 0 sets no limit).
bool saleConditionExceeded(tavrik::db::Connection& db, qint64 F)
{
    const QHash<QString, Quantity> sold = WorkingQuantities(db, F);
    const Field date = Query::scalar(db,
                                     QStringLiteral("SELECT Tarikh_faktor FROM TmpHFactor "
                                                    "WHERE Id = :F"),
                                     {{QStringLiteral("F"), Value(qlonglong(F))}});
    Query q(db, QStringLiteral("SELECT d.K_Code, d.SCD_MaxQty FROM SaleCondition_D d JOIN "
                               "SaleCondition_H h ON h.SCH_ID = d.HID WHERE h.SCh_Active = 1 AND "
                               "h.SCH_AzDate <= :D AND d.SCD_MaxQty > 0"));
    q.bind(QStringLiteral("D"), date.isNull() ? Clock::now() : date.toDateTime()).exec();
    while (q.next()) {
        const auto it = sold.constFind(q.at(0).toString().trimmed());
        if (it != sold.constEnd() && *it > q.at(1).toQuantity())
            return true;
    }
    return false;
}

// Whether the working copy keeps less of a goods item than the returns copied from invoice
// `rNu` took back.
bool belowReturned(tavrik::db::Connection& db, qint64 F, int rNu)
{
    const QHash<QString, Quantity> back = ReturnedQuantities(db, rNu);
    if (back.isEmpty())
        return false;
    const QHash<QString, Quantity> kept = WorkingQuantities(db, F);
    for (auto it = back.cbegin(); it != back.cend(); ++it)
        if (kept.value(it.key()) < it.value())
            return true;
    return false;
}

int correctionAnswer(RetailRefusal r)
{
    using R = RetailRefusal;
    switch (r) {
    case R::None:
        return 0;
    case R::NoHeader:
    case R::NoLines:
        return CorrectionAnswer::NothingToIssue;
    case R::ZeroLine:
        return CorrectionAnswer::ZeroLine;
    case R::ModelCountMismatch:
        return CorrectionAnswer::ModelCountMismatch;
    case R::ExpiryCountMismatch:
        return CorrectionAnswer::ExpiryCountMismatch;
    case R::SerialCountMismatch:
        return CorrectionAnswer::SerialCountMismatch;
    case R::SerialShort:
        return CorrectionAnswer::SerialShort;
    case R::ExpiryShort:
        return CorrectionAnswer::ExpiryShort;
    case R::ModelShort:
        return CorrectionAnswer::ModelShort;
    case R::ColourShort:
        return CorrectionAnswer::ColourShort;
    case R::NoSaleHeading:
        return CorrectionAnswer::NoSaleHeading;
    case R::NoDiscountHeading:
        return CorrectionAnswer::NoDiscountHeading;
    case R::WrongPaymentHeader:
        return CorrectionAnswer::WrongPaymentHeader;
    case R::NoPayments:
    case R::CashBuyerNotPaid:
    case R::NoPartyAccount:
        return CorrectionAnswer::NoParty;
    case R::NoCashierAccount:
    case R::BadPaymentAccount:
    case R::BadItemAccount:
    case R::BadCommissionAccount:
        return CorrectionAnswer::WrongAccounts;
    case R::StockShort:
        return CorrectionAnswer::StockShort;
    case R::NoDefaultCustomer:
    case R::NegativeTotal:
        return CorrectionAnswer::Failed;
    }
    return CorrectionAnswer::Failed;
}

// RETURN_VALUE is a 32-bit integer as the callers read it.
bool fitsReturn(qint64 id)
{
    return id > 0 && id <= std::numeric_limits<int>::max();
}

} // namespace

// Whether an invoice may still be corrected or deleted. CanED true with RETURN_VALUE 0; false
// with the reason: -3 its voucher is registered, -1 no such invoice (or a kind this database
// does not hold). -4 (the reference of a branch send or return) and -2 (its commissions are
// registered) are answered once those documents are kept. The goods invoices (kinds 0 to 3)
// keep their voucher in S_A_Num of their own header.
REGISTER_PROCEDURE(
    CanED_Factor, {{"F_Kind", In, Int}, {"Nu_factor", In, Int}, {"CanED", Out, Bool}},
    [](ProcContext& c) {
        c.out(QStringLiteral("CanED"), Value(false));
        const int kind = c.in("F_Kind").toInt();
        if (c.in("Nu_factor").isNull() || kind < InvoiceKind::Purchase ||
            kind > InvoiceKind::Retail) {
            c.setReturn(CanEditAnswer::NoInvoice);
            return;
        }
        static const char* const headers[4][2] = {
            {"H_KH", "NuKH"}, {"H_FO", "NuFO"}, {"H_BKH", "NuBKH"}, {"H_BFO", "NuBFO"}};
        const QString sql = kind == InvoiceKind::Retail
                                ? QStringLiteral("SELECT Sanad_Num FROM H_Retail WHERE R_Nu = :R")
                                : QStringLiteral("SELECT S_A_Num FROM %1 WHERE %2 = :R")
                                      .arg(QString::fromLatin1(headers[kind][0]),
                                           QString::fromLatin1(headers[kind][1]));
        // A database without the goods invoices' own documents holds no such invoice.
        if (kind != InvoiceKind::Retail &&
            !tavrik::db::columnExists(c.connection(), QString::fromLatin1(headers[kind][0]),
                                      QStringLiteral("S_A_Num"))) {
            c.setReturn(CanEditAnswer::NoInvoice);
            return;
        }
        Query q(c.connection(), sql);
        q.bind(QStringLiteral("R"), c.in("Nu_factor").toInt());
        if (!q.first()) {
            c.setReturn(CanEditAnswer::NoInvoice);
            return;
        }
        const int sanad = q.at(0).isNull() ? 0 : q.at(0).toInt();
        q.close();
        if (sanad > 0 && VoucherIsFixed(c.connection(), sanad)) {
            c.setReturn(CanEditAnswer::VoucherFixed);
            return;
        }
        c.out(QStringLiteral("CanED"), Value(true));
        c.setReturn(0);
    });

// The working copy of an issued invoice for the acting station and cashier: its header with
// the invoice's date, discount, marketer, messenger and note (NuFactor holds the sequence
// number), its lines and its additions and deductions. RETURN_VALUE the copy's id, or -1 no
// such invoice, -2 the invoice has no lines, -3 it is settled with the cashier, -5 the copy
// could not be made.
REGISTER_PROCEDURE(
    Create_View_Retail,
    {{"R_Nu", In, Int}, {"Ch_Code", In, Text}, {"Chr_Code", In, Text}, {"CallForBfo", In, Int}},
    [](ProcContext& c) {
        auto& db = c.connection();
        const Field rNuParam = c.in("R_Nu");
        if (rNuParam.isNull()) {
            c.refuse(ViewAnswer::NoInvoice);
            return;
        }
        const int rNu = rNuParam.toInt();
        Query h(db, QStringLiteral("SELECT R_Date, UnTakhfif, Note, MarketManDesc, "
                                   "MarketManPrice, PCode_MarketMan, PCode_Messenger, Hv_Nu, "
                                   "Sanad_Num, IS_Paid FROM H_Retail WHERE R_Nu = :R"));
        h.bind(QStringLiteral("R"), rNu);
        if (!h.first()) {
            c.refuse(ViewAnswer::NoInvoice);
            return;
        }
        if (h[u"IS_Paid"].toInt() == 1) {
            c.refuse(ViewAnswer::Settled);
            return;
        }
        const Value date =
            h[u"R_Date"].isNull() ? Value(Clock::now()) : Value(h[u"R_Date"].toDateTime());
        auto textOf = [&h](const char16_t* name) {
            return tavrik::db::textOrNull(h[QStringView(name)]);
        };
        auto intOf = [&h](const char16_t* name) {
            const Field f = h[QStringView(name)];
            return f.isNull() ? Value::null(Value::Type::Integer) : Value(f.toInt());
        };
        const Currency unTakhfif = h[u"UnTakhfif"].toCurrency();
        const Currency marketPrice = h[u"MarketManPrice"].toCurrency();
        const Value note = textOf(u"Note"), marketDesc = textOf(u"MarketManDesc"),
                    marketCode = textOf(u"PCode_MarketMan"), messenger = textOf(u"PCode_Messenger"),
                    hvNu = intOf(u"Hv_Nu"), sanad = intOf(u"Sanad_Num");
        h.close();
        if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM D_Retail WHERE R_Nu = :R"),
                          {{QStringLiteral("R"), Value(rNu)}})
                .toInt() == 0) {
            c.refuse(ViewAnswer::NoLines);
            return;
        }

        const auto textParam = [&c](const char* name) {
            return tavrik::db::textOrNull(c.in(name).toString().trimmed());
        };
        Query ins(db, QStringLiteral(
                          "INSERT INTO TmpHFactor (Ch_Code, Chr_Code, Tarikh_faktor, TmpH_Time, "
                          "Un_Takhfif, Note, MarketManDesc, MarketManPrice, PCode_MarketMan, "
                          "PCode_Messenger, NuFactor, NuGhabz, S_A_Num) VALUES (:Ch, :Chr, :D, "
                          ":Now, :UT, :Note, :MD, :MP, :MC, :Msg, :R, :Hv, :San) RETURNING Id"));
        ins.bind(QStringLiteral("Ch"), textParam("Ch_Code"))
            .bind(QStringLiteral("Chr"), textParam("Chr_Code"))
            .bind(QStringLiteral("D"), date)
            .bind(QStringLiteral("Now"), Clock::now())
            .bind(QStringLiteral("UT"), unTakhfif)
            .bind(QStringLiteral("Note"), note)
            .bind(QStringLiteral("MD"), marketDesc)
            .bind(QStringLiteral("MP"), marketPrice)
            .bind(QStringLiteral("MC"), marketCode)
            .bind(QStringLiteral("Msg"), messenger)
            .bind(QStringLiteral("R"), rNu)
            .bind(QStringLiteral("Hv"), hvNu)
            .bind(QStringLiteral("San"), sanad);
        if (!ins.first()) {
            c.refuse(ViewAnswer::Failed);
            return;
        }
        const qint64 id = ins.at(0).toInt64();
        ins.close();
        if (!fitsReturn(id)) {
            c.refuse(ViewAnswer::Failed);
            return;
        }
        Query(db, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Desc, Price, "
                                 "K_Qty1, K_Qty2, Takhfif, K_Tax, K_Duty, K_Profit, K_Kind, "
                                 "CtrMojodi) SELECT :Id, D.A_Code, D.K_Code, D.K_Desc, D.Price, "
                                 "D.K_Qty1, D.K_Qty2, D.Sum_Takhfif, D.Tax, D.Duty, D.K_Profit, "
                                 "COALESCE(D.K_Kind, 'F'), COALESCE(K.CtrMojodi, 0) FROM D_Retail "
                                 "D LEFT JOIN KalaId K ON K.K_Code = D.K_Code WHERE D.R_Nu = :R "
                                 "ORDER BY D.RowId"))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("R"), rNu)
            .exec();
        // The lines keep the serials, batches, models and colours they were issued with.
        {
            const QList<qint64> docRows = [&] {
                QList<qint64> rows;
                Query q(db, QStringLiteral("SELECT RowId FROM D_Retail WHERE R_Nu = :R ORDER BY "
                                           "RowId"));
                q.bind(QStringLiteral("R"), rNu).exec();
                while (q.next())
                    rows << q.at(0).toInt64();
                return rows;
            }();
            QHash<qint64, qint64> docRowToWork;
            Query q(db, QStringLiteral("SELECT RowID FROM TmpDFactor WHERE Id = :Id ORDER BY "
                                       "RowID"));
            q.bind(QStringLiteral("Id"), qlonglong(id)).exec();
            for (int i = 0; q.next() && i < docRows.size(); ++i)
                docRowToWork.insert(docRows.at(i), q.at(0).toInt64());
            q.close();
            tavrik::database::CopyTrackingToWorking(db, issueDocuments(db, rNu),
                                                    tavrik::database::TrackingSide::Issue, id,
                                                    docRowToWork);
        }
        Query(db, QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_SanadDesc, "
                                 "OU_DefKind, OU_DefValue, OU_Kind, NPointID, SUsedPoint) SELECT "
                                 ":Id, OU_ID, OU_Price, OU_SanadDesc, OU_DefKind, OU_DefValue, "
                                 "OU_Kind, NPointID, SUsedPoint FROM D_RetailOU WHERE R_Nu = :R "
                                 "ORDER BY RowId"))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("R"), rNu)
            .exec();
        c.setReturn(int(id));
    });

// The issued invoice R_Nu written again from the working copy F_TmpID and the temporary
// payment V_TmpID. RETURN_VALUE the voucher number (0 without a voucher) or a refusal of
// CorrectionAnswer.
REGISTER_PROCEDURE(Correction_F_Store,
                   {{"R_Nu", In, Int},
                    {"F_TmpID", In, Int64},
                    {"V_TmpID", In, Int64},
                    {"Cashier_Code", In, Text},
                    {"Cash_Code", In, Text},
                    {"ActiveShiftID", In, Int64}},
                   [](ProcContext& c) {
                       auto& db = c.connection();
                       const std::optional<IssuedRetail> issued =
                           invoiceToChange(c, CapabilityCorrectInvoice,
                                           {CorrectionAnswer::NoInvoice, CorrectionAnswer::Settled,
                                            CorrectionAnswer::VoucherFixed});
                       if (!issued)
                           return;
                       // The working copy must be this invoice's.
                       const qint64 F = c.in("F_TmpID").isNull() ? 0 : c.in("F_TmpID").toInt64();
                       Query w(db, QStringLiteral("SELECT NuFactor FROM TmpHFactor WHERE Id = :F"));
                       w.bind(QStringLiteral("F"), qlonglong(F));
                       if (!w.first()) {
                           c.refuse(CorrectionAnswer::NothingToIssue);
                           return;
                       }
                       const bool ofThisInvoice =
                           !w.at(0).isNull() && w.at(0).toInt() == issued->R_Nu;
                       w.close();
                       if (!ofThisInvoice) {
                           c.refuse(CorrectionAnswer::NoInvoice);
                           return;
                       }

                       if (belowReturned(db, F, issued->R_Nu)) {
                           c.refuse(CorrectionAnswer::BelowReturned);
                           return;
                       }
                       if (saleConditionExceeded(db, F)) {
                           c.refuse(CorrectionAnswer::SaleConditionExceeded);
                           return;
                       }
                       takeBack(db, *issued);
                       IssueStopPoint("correction-taken-back");

                       RetailPostInput input;
                       input.F = F;
                       input.V = c.in("V_TmpID").isNull() ? -1 : c.in("V_TmpID").toInt64();
                       input.keep = &*issued;
                       const RetailPostResult r = PostRetailInvoice(db, input);
                       if (r.refusal != RetailRefusal::None) {
                           c.refuse(correctionAnswer(r.refusal));
                           return;
                       }
                       c.setReturn(r.sanadNum);
                   });

// Deletes the issued invoice R_Nu with its voucher. RETURN_VALUE 1, or a refusal of
// DeleteAnswer.
REGISTER_PROCEDURE(Del_F_Store,
                   {{"R_Nu", In, Int},
                    {"Cashier_Code", In, Text},
                    {"Cash_Code", In, Text},
                    {"ActiveShiftID", In, Int64}},
                   [](ProcContext& c) {
                       auto& db = c.connection();
                       const std::optional<IssuedRetail> issued =
                           invoiceToChange(c, CapabilityDeleteInvoice,
                                           {DeleteAnswer::NoInvoice, DeleteAnswer::Settled,
                                            DeleteAnswer::VoucherFixed});
                       if (!issued)
                           return;
                       if (!ReturnedQuantities(db, issued->R_Nu).isEmpty()) {
                           c.refuse(DeleteAnswer::HasReturns);
                           return;
                       }
                       takeBack(db, *issued);
                       IssueStopPoint("deletion-taken-back");
                       if (issued->sanadA > 0)
                           DeleteVoucher(db, issued->sanadA);
                       if (issued->linkId > 0)
                           Query(db, QStringLiteral("DELETE FROM LinkNumber WHERE LinkId = :L"))
                               .bind(QStringLiteral("L"), qlonglong(issued->linkId))
                               .exec();
                       c.setReturn(DeleteAnswer::Deleted);
                   });
