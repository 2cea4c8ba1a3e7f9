/*
 * Turns the sale window's temporary invoice into a stored one by calling Sodore_F_Store on the
 * server. The manual and the automatic path both prepare the temporary header and payment rows
 * first, then meet in IssueInvoice, which copies local rows to the server when there is a local
 * store and hands the answer to refusal or afterIssue. TmpFaktorID and TmpFactorVajhID name the
 * rows being worked on, while the two ids starting with Last name the rows the procedure reads on
 * the server. Both paths ask issuedEarlier before they call IssueInvoice, so that a repeated
 * attempt does not store the invoice twice. A negative answer from the procedure is a refusal;
 * zero or more means the invoice is stored.
 */
#include "retail/IssueInvoice.h"

#include "common/Clock.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "database/procedures/stop_points.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/InvoiceCustomer.h"
#include "retail/LocalCopy.h"
#include "retail/procedures/retail_issue.h"

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::Value;
namespace Answer = database::IssueAnswer;

namespace {

// Puts the title, the driver's own error code and its message on three separate lines of one text,
// for the message box.
QString dbErrorText(const QString& title, const db::DbError& e)
{
    return title + QStringLiteral("\r\n") + e.nativeCode() + QStringLiteral("\r\n") + e.message();
}

// Spaces at the ends are ignored; what remains must be "09" followed by nine more characters. A
// number written with a country code, or without its leading zero, gets no text message and no
// phone book entry.
bool mobileForSms(const QString& mobile)
{
    const QString m = mobile.trimmed();
    return m.size() == 11 && m.startsWith(QStringLiteral("09"));
}

} // namespace

// Each text can be shown as it stands except the one for -1, which refusal completes with a
// number. The function reads no state, so it can be called with any code.
QString IssueRefusalText(int rv)
{
    switch (rv) {
    // Named answers and bare numbers share one switch, so a constant given a value that is already
    // listed here would stop the build.
    case database::IssueAnswer::BuyerTextTooLong:
        return QStringLiteral("نام، آدرس، تلفن، موبایل یا کد ملی خریدار از اندازه مجاز بلندتر است");
    case -40:
        return QStringLiteral("در لیست کالاهای شما کالایی وجود دارد که دارای منبع تامین خارجی می "
                              "باشد ولی قرارداد ندارد.");
    case -36:
        return QStringLiteral("در فاکتور شما کالایی وجود دارد ک دارای شرایط فروش است ، ولی کد ملی "
                              "خریدار تعیین نشده است.");
    case -35:
        return QStringLiteral("تعداد کالای دارای شرایط فروش بیش از مقدار تعیین شده است. ");
    case -34:
        return QStringLiteral("با کد ملی وارد شده در کمتر از بازه ی زمانی تعیین شده کالای دارای "
                              "شرایط فروش ، فاکتور ثبت شده است");
    case -32:
        return QStringLiteral("این فاکتور برای خریدار نقدی صادر می شود ولی مبلغ فاکتور با مبلغ "
                              "دریافت وجه یکسان نمی باشد");
    case -31:
        return QStringLiteral("كد هاي حسابداري لازم براي صندوقدار انتخاب شده وجود ندارد");
    case -30:
        return QStringLiteral("در تنظيمات برنامه كد مشتري روزانه بدون پرونده تعريف نشده است");
    case -25:
        return QStringLiteral("كد طرف حساب در جدول موقت وجود ندارد");
    case -23:
        return QStringLiteral("هيچ ركوردي در جدول دريافت وجه وجود ندارد");
    case -22:
        return QStringLiteral("شماره موقت جدول دريافت وجه اشتباه است");
    case database::IssueAnswer::SerialCountMismatch:
        return QStringLiteral("تعداد کالاي انتخاب شده با تعداد سريال هاي انتخاب شده همخواني ندارد");
    case database::IssueAnswer::SerialShort:
        return QStringLiteral("برخي از سريال هايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -17:
        return QStringLiteral("حساب تخفيف کلي فاکتور تعريف نشده است");
    case -15:
        return QStringLiteral("برخي از تاريخ انقضا هايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -14:
        return QStringLiteral(
            "تعداد کالاي انتخاب شده با تعداد تاريخ انقضاي انتخاب  شده همخواني ندارد ");
    case -12:
        return QStringLiteral("کالايي در فاکتور وجود دارد که مقدار يا مبلغ آن صفر است!\rبراي صدور "
                              "فاکتور تمامي کالاها بايد داراي مقدار و مبلغ بزرگتر از صفر باشند");
    case -10:
        return QStringLiteral("خطا در هنگام صدور فاکتور");
    case -8:
        return QStringLiteral("برخي از رنگ کالاهايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -7:
        return QStringLiteral("تعداد طرح کالاي انتخاب شده با تعداد کالا همخواني ندارد ");
    case -6:
        return QStringLiteral("برخي از طرح کالاهايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -5:
        // Both %1 marks are filled by the single arg call, because Qt replaces every occurrence of
        // the lowest-numbered mark.
        return QStringLiteral("سرفصل %1 در جدول کدهاي اطلاعاتي تعريف نشده است\r\n ابتدا بايد از "
                              "طريق فرم تنظيمات برنامه سرفصل %1 را به برنامه معرفي نماييد")
            .arg(QStringLiteral("فاکتور فروش"));
    case -4:
        return QStringLiteral("برخي از کالاهاي به مقدار کافي موجودي ندارند");
    case -3:
        return QStringLiteral("هيچ موردي براي صدور وجود ندارد");
    case -2:
        return QStringLiteral("شماره هدر اشتباه است و هيچ هدري با اين شماره وجود ندارد");
    case -1:
        // The text ends in a colon on purpose: refusal appends the suggested number straight after
        // it.
        return QStringLiteral("شماره فاکتور تکراري است. لطفا\" شماره ديگري انتخاب نماييد\rشماره "
                              "پيشنهادي سيستم  :  ");
    default:
        // An answer without a text of its own still shows its number, so that the cashier can
        // report it.
        return QStringLiteral("وقوع خطا مدیریت نشده در هنگام صدور فاکتور\r\n") +
               QString::number(rv);
    }
}

// Stands in for the payment window and returns the same kind of answer. The marketer code and
// commission stay empty, so IssueAfterPayment will clear the marketer's columns. The payment
// header must exist already, since the rows are cleared and added under its id.
PaymentChoice PayRemainderInCash(InvoiceIssue& issue)
{
    PaymentChoice c;
    // IssueAfterPayment writes the discount of the choice even when it is 0, so the header's
    // present discount has to be carried along or it would be wiped out.
    c.discount = issue.invoiceDiscount();
    // Clearing comes before adding so that a repeat does not pay twice: with 500000 payable, a
    // second try without it would leave two rows adding up to 1000000.
    issue.ClearTempPaymentLines(issue.TmpFactorVajhID);
    c.ok = issue.AddAutoCashPayment();
    return c;
}

// The local connection is kept only while the store is local. Later code tests just m_local to
// choose between the two databases, so a caller may pass the scratch database in either case.
// Store and connection are not owned and must outlive this object.
InvoiceIssue::InvoiceIssue(WorkingInvoiceStore& store, db::Connection* local)
    : m_store(store), m_local(store.isLocal() ? local : nullptr)
{
}

// Reads through the store's line connection, the same one UpdateTempHeader writes through, so it
// sees the value written last.
Currency InvoiceIssue::invoiceDiscount()
{
    return Query::scalar(m_store.lineConnection(),
                         QStringLiteral("SELECT Un_Takhfif FROM TmpHFactor WHERE Id = :Id"),
                         {{QStringLiteral("Id"), Value(qlonglong(TmpFaktorID))}})
        .toCurrency();
}

// Joins the solar date of the date box with the present time of day. Text that is no valid date
// gives a null QDateTime, which the callers bind as NULL so that the stored date stays.
QDateTime InvoiceIssue::invoiceDate() const
{
    CalendarWord y = 0, m = 0, d = 0;
    // The order matters: the text is split only after it has passed the check, and y, m and d are
    // used only when both succeed.
    if (!IsValidSolarDateText(invoiceDateText) || !SplitDateText(invoiceDateText, y, m, d))
        return {};
    const QDate date = SolarToDateTime(y, m, d);
    return date.isValid() ? QDateTime(date, Clock::now().time()) : QDateTime();
}

// Needs TmpFaktorID to be set, because the new header is tied to that invoice. Afterwards
// TmpFactorVajhID holds the new id, and payment rows must be added under that one.
void InvoiceIssue::NewTempPaymentHeader()
{
    // A payment header left by an attempt this window no longer knows of (the program stopped
    // meanwhile) is replaced, so that the invoice has one.
    Query(workConnection(), QStringLiteral("DELETE FROM TmpHVajh WHERE TmpHFoID = :F"))
        .bind(QStringLiteral("F"), qlonglong(TmpFaktorID))
        .exec();
    StoredProc sp(workConnection(), QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
    sp.param(QStringLiteral("TmpHFoID")) = qlonglong(TmpFaktorID);
    sp.param(QStringLiteral("Ch_Code")) = station.cashCode;
    sp.param(QStringLiteral("Chr_Code")) = station.cashierCode;
    sp.execProc();
    // The procedure hands back the new header's id as its return value, not as a result row.
    TmpFactorVajhID = sp.returnValue();
}

// Removes the payment rows but leaves their header, so the same id can take new rows at once.
void InvoiceIssue::ClearTempPaymentLines(qint64 vajhId)
{
    Query(workConnection(), QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id = :V"))
        .bind(QStringLiteral("V"), qlonglong(vajhId))
        .exec();
}

// Adds one cash row for the whole of payable under the current payment header. Database errors are
// caught and shown here, so the callers only have to stop when the result is false.
bool InvoiceIssue::AddAutoCashPayment()
{
    int rv = 0;
    try {
        StoredProc sp(workConnection(), QStringLiteral("N_TmpVajh_Record;1"));
        sp.param(QStringLiteral("V_Id")) = qlonglong(TmpFactorVajhID);
        sp.param(QStringLiteral("V_kind")) = QStringLiteral("0");
        // The amount goes in without a fraction, halves moving away from zero: 1250.5 becomes
        // 1251. The discount and the commission are rounded the same way before they are written.
        sp.param(QStringLiteral("V_Price")) = payable.rounded(0, Rounding::HalfAwayFromZero);
        sp.param(QStringLiteral("V_Desc")) =
            QString(QStringLiteral(" دريافت نقدي  ") + invoiceNumberText + QStringLiteral(" ") +
                    QStringLiteral(" تاريخ (") + station.serverShDate + QStringLiteral(")"));
        // The server's date is preferred so that a wrong clock at the station does not date the
        // payment; the clock is used only when no valid server date was filled in. The time of day
        // is dropped.
        sp.param(QStringLiteral("V_Date")) =
            (station.serverDate.isValid() ? station.serverDate : Clock::today()).startOfDay();
        sp.param(QStringLiteral("Se_Acc")) = customer.bestanAcc;
        sp.param(QStringLiteral("Dt_Acc")) = station.D_Sandogh;
        sp.execProc();
        rv = sp.returnValue();
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        ShowInfoMessage(dbErrorText(IssueTexts::InsertDbError, e));
        return false;
    }
    if (rv == -1) {
        ShowInfoMessage(IssueTexts::CashRowFailed);
        return false;
    }
    // Only 1 counts as success; any other answer stops the issue just as -1 does.
    return rv == 1;
}

// Builds one UPDATE from optional parts. With onlyDate set, the date alone can change and the
// other arguments are ignored; without it, the discount and the marketer's columns are written as
// well.
void InvoiceIssue::UpdateTempHeader(bool onlyDate, const QString& marketDesc, Currency discount,
                                    Currency commission, const QString& marketCode)
{
    // The payment window's discount is written as it stands, also when it is 0, so that a
    // discount taken back to nothing does not stay on the invoice; without a marketer the
    // marketer's columns are cleared the same way. Under the rule of the whole invoice ("A")
    // the window starts from the invoice's own discount, so that is what is written.
    const QDateTime date = invoiceDate();
    // COALESCE keeps the date already in the row when the date box holds no valid date and :D is
    // bound as NULL.
    QString sql = QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = COALESCE(:D, "
                                 "Tarikh_faktor)");
    const bool writeDiscount = !onlyDate;
    const bool writeMarket = !onlyDate && !marketCode.trimmed().isEmpty();
    if (writeDiscount)
        sql += QStringLiteral(", Un_Takhfif = :U");
    if (writeMarket)
        sql += QStringLiteral(", MarketManDesc = :MD, MarketManPrice = :MP, PCode_MarketMan = :MC");
    else if (!onlyDate)
        sql += QStringLiteral(", MarketManDesc = NULL, MarketManPrice = 0, PCode_MarketMan = NULL");
    sql += QStringLiteral(" WHERE Id = :Id");
    Query q(m_store.lineConnection(), sql);
    q.bind(QStringLiteral("D"), date.isValid() ? Value(date) : Value::null(Value::Type::DateTime))
        .bind(QStringLiteral("Id"), qlonglong(TmpFaktorID));
    // The flags that added a placeholder to the text also decide whether it is bound. A new column
    // needs both places changed under the same condition, or the names will not match.
    if (writeDiscount)
        q.bind(QStringLiteral("U"), discount);
    if (writeMarket)
        q.bind(QStringLiteral("MD"), marketDesc)
            .bind(QStringLiteral("MP"), commission)
            .bind(QStringLiteral("MC"), marketCode.trimmed());
    q.exec();
}

// Writes the party account, the date and the note to the payment header, making a new header first
// when there is none. TmpFactorVajhID can therefore change during this call.
void InvoiceIssue::UpdateTempPaymentHeader()
{
    // An id of 0 or less is settled without a query. A positive id is looked up, because its row
    // may be gone, and the UPDATE below would then change nothing without raising an error.
    if (TmpFactorVajhID <= 0 ||
        Query::scalar(workConnection(),
                      QStringLiteral("SELECT COUNT(*) FROM TmpHVajh WHERE Id_Vajh = :V"),
                      {{QStringLiteral("V"), Value(qlonglong(TmpFactorVajhID))}})
                .toInt() == 0)
        NewTempPaymentHeader();
    const QDateTime date = invoiceDate();
    Query(workConnection(),
          QStringLiteral("UPDATE TmpHVajh SET Acc_TarafHesab = :A, Tarikh_Vajh = COALESCE(:D, "
                         "Tarikh_Vajh), Note_Vajh = :N WHERE Id_Vajh = :V"))
        .bind(QStringLiteral("A"), customer.bestanAcc.trimmed())
        .bind(QStringLiteral("D"),
              date.isValid() ? Value(date) : Value::null(Value::Type::DateTime))
        .bind(QStringLiteral("N"), QString(IssueTexts::PaymentNote + invoiceNumberText.trimmed()))
        .bind(QStringLiteral("V"), qlonglong(TmpFactorVajhID))
        .exec();
}

// The order is checks, payment header, cash row, then the steps shared with the sale window's own
// payment window. When the checks turn the invoice down, nothing has been written yet.
bool InvoiceIssue::ManualIssue(bool print)
{
    if (checkBeforeIssue && !checkBeforeIssue())
        return false;
    // -1 is the starting value and means that no header was made yet. The cash row is stored under
    // the header's id, so the header has to come first.
    if (TmpFactorVajhID == -1)
        NewTempPaymentHeader();
    const PaymentChoice choice = PayRemainderInCash(*this);
    if (!choice.ok) {
        // By now the earlier payment rows have been deleted, so the window's totals are worked out
        // again before the cashier goes on.
        if (recomputeTotals)
            recomputeTotals();
        return false;
    }
    return IssueAfterPayment(choice, print);
}

// Also entered directly by the sale window, so it does not run checkBeforeIssue itself. True means
// that the invoice is stored, either by this call or by an earlier attempt; in the second case
// nothing is printed.
bool InvoiceIssue::IssueAfterPayment(const PaymentChoice& choice, bool print)
{
    bool failed = false;
    if (issuedEarlier(failed))
        return true;
    if (failed)
        return false;
    const Currency discount = choice.discount.rounded(0, Rounding::HalfAwayFromZero);
    // A marketer counts only with both a code and a commission above zero. A code with commission
    // 0 is passed on as no marketer, and UpdateTempHeader then clears the columns.
    const bool market = !choice.marketCode.trimmed().isEmpty() && choice.commission > Currency();
    UpdateTempHeader(false, market ? IssueTexts::MarketDesc + invoiceNumberText : QString(),
                     discount,
                     market ? choice.commission.rounded(0, Rounding::HalfAwayFromZero) : Currency(),
                     market ? choice.marketCode : QString());
    UpdateTempPaymentHeader();
    if (!IssueInvoice(print)) {
        // When the outcome is unknown the cashier has been told so already, and a message that the
        // issue failed would contradict it. After a refusal this general text follows the specific
        // one.
        if (!outcomeUnknown)
            ShowInfoMessage(IssueTexts::Failed);
        return false;
    }
    return true;
}

// There are three outcomes: true for an invoice already stored, false with failed unset to go on,
// and false with failed set when the question itself broke off. Callers must look at failed before
// they go on, or a lost connection would pass for an invoice not yet stored.
bool InvoiceIssue::issuedEarlier(bool& failed)
{
    failed = false;
    issuedBefore = outcomeUnknown = false;
    try {
        return FindIssuedInvoice(*this, m_local);
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        ShowInfoMessage(dbErrorText(IssueTexts::OperationDbError, e));
        failed = true;
        return false;
    }
}

// Issues without a payment window, with a single cash row for the full amount. The discount and
// the marketer already on the header stay as they are.
bool InvoiceIssue::AutoIssue(bool print)
{
    // A repeat after an answer that was lost finds the invoice stored and stops there.
    bool failed = false;
    if (issuedEarlier(failed))
        return true;
    if (failed)
        return false;
    if (checkBeforeIssue && !checkBeforeIssue())
        return false;
    // Tested before any row is written, because the cash row below is booked with this account.
    if (station.D_Sandogh.trimmed().isEmpty()) {
        ShowInfoMessage(IssueTexts::NoCashBox);
        return false;
    }
    if (TmpFactorVajhID == -1)
        NewTempPaymentHeader();
    ClearTempPaymentLines(TmpFactorVajhID);
    // The first argument limits the update to the date, so the empty values after it are never
    // written.
    UpdateTempHeader(true, QString(), Currency(), Currency(), QString());
    // Has to come before the cash row: if the payment header must be made anew here, its id
    // changes, and the row has to go under the new one.
    UpdateTempPaymentHeader();
    if (!AddAutoCashPayment())
        return false;
    if (!IssueInvoice(print)) {
        if (!outcomeUnknown)
            ShowInfoMessage(IssueTexts::Failed);
        return false;
    }
    return true;
}

// Expects the temporary header and payment rows to be complete. R_Nu and sanadNumber change only
// when the procedure accepts the invoice; after a refusal they still hold the previous invoice's
// values.
bool InvoiceIssue::IssueInvoice(bool print)
{
    // Cleared here again because this method can also be called directly, and the copy step below
    // reports an invoice already stored through issuedBefore.
    issuedBefore = outcomeUnknown = false;
    if (m_local) {
        // A failed copy leaves nothing on the server and stops the issue; an invoice found
        // stored already is an issue done.
        if (!CopyLocalInvoiceToServer(*this, *m_local))
            return issuedBefore;
    } else {
        // The procedure is always given the two Last ids. Without a local store the working rows
        // are on the server already, so their own ids are taken over.
        LastTmpFactorVajhID = TmpFactorVajhID;
        LastSErverTmpFactorID = TmpFaktorID;
    }
    database::IssueStopPoint("issue-copied");
    // Typed name, address and phones are sent only for the station's default customer. For other
    // customers these parameters are NULL.
    const bool anonymous = customer.guyCode.trimmed() == station.defaultGuy;
    int rv = 0;
    try {
        StoredProc sp(server(), QStringLiteral("Sodore_F_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = customer.guyCode;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(LastSErverTmpFactorID);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(LastTmpFactorVajhID);
        sp.param(QStringLiteral("Cashier_Code")) = station.cashierCode;
        sp.param(QStringLiteral("Cash_Code")) = station.cashCode;
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(station.shiftId);
        const QString name = customer.name.trimmed();
        // The name is sent only when the cashier really changed it: an empty name, or one equal to
        // beforeChangeName, goes as NULL.
        sp.param(QStringLiteral("B_Name")) =
            anonymous && !name.isEmpty() && name != customer.beforeChangeName.trimmed()
                ? Value(name)
                : Value::null(Value::Type::Text);
        sp.param(QStringLiteral("B_Addr")) =
            anonymous ? db::textOrNull(customer.addr.trimmed()) : Value::null(Value::Type::Text);
        sp.param(QStringLiteral("B_Tel")) =
            anonymous ? db::textOrNull(customer.tel.trimmed()) : Value::null(Value::Type::Text);
        sp.param(QStringLiteral("B_Mobile")) =
            anonymous ? db::textOrNull(customer.mobile.trimmed()) : Value::null(Value::Type::Text);
        // Unlike the other buyer details, the national code is sent for known customers too;
        // refusals -36 and -34 speak of it for goods with sale conditions.
        sp.param(QStringLiteral("B_NationalCode")) =
            db::textOrNull(customer.nationalCode.trimmed());
        sp.param(QStringLiteral("Sg_NuSanad")) = 0;
        sp.param(QStringLiteral("R_Nu")) = 0;
        sp.execProc();
        rv = sp.returnValue();
        // The return value has two uses: below zero it is a refusal code, otherwise it is the
        // document number. An answer of 0 is therefore a stored invoice. R_Nu comes back through
        // the parameter that was sent in as 0.
        if (rv >= 0) {
            R_Nu = sp.param(QStringLiteral("R_Nu")).asInteger();
            sanadNumber = rv;
        }
    } catch (const db::DbError& e) {
        app::LogFormError(QStringLiteral("FRetail"), e.message());
        // The commit may have reached the server: neither done nor failed, and never
        // repeated here; the cashier's repeat finds a stored invoice and says so.
        if (e.outcomeUnknown()) {
            // The callers read this flag to hold back their general failure message.
            outcomeUnknown = true;
            ShowInfoMessage(IssueTexts::OutcomeUnknown);
            return false;
        }
        ShowInfoMessage(dbErrorText(IssueTexts::OperationDbError, e));
        return false;
    }
    if (rv < 0)
        return refusal(rv);
    afterIssue(print);
    return true;
}

// Always returns false, so that IssueInvoice can pass the result straight on. The window's part is
// done through function objects that may be unset, so each is tested before its call.
bool InvoiceIssue::refusal(int rv)
{
    // For these answers the rows the procedure was given are written to the log, so that the cause
    // can be looked up later.
    if (rv == -40 || rv == -36 || rv == -35 || rv == -34 || rv == -32)
        LogTempInvoiceRows();
    if (rv == Answer::DuplicateDailyNumber) {
        // Takes the highest daily number stored under today's key and adds one: after 57 it
        // suggests 58, and on a day without invoices COALESCE turns the NULL into 0 and the result
        // is 1. The key is the date as a whole number, for example 20240315.
        const int next =
            Query::scalar(server(),
                          QStringLiteral("SELECT COALESCE(MAX(R_NuOnDAte), 0) + 1 "
                                         "FROM H_Retail WHERE R_DayKey = :D"),
                          {{QStringLiteral("D"),
                            Value(Clock::today().toString(QStringLiteral("yyyyMMdd")).toInt())}})
                .toInt();
        ShowInfoMessage(IssueRefusalText(rv) + QString::number(next));
        if (suggestNumber)
            suggestNumber(next);
        return false;
    }
    ShowInfoMessage(IssueRefusalText(rv));
    // A missing account heading cannot be put right in this window, so it is closed. The return
    // that follows keeps the shortage question and the focus change from reaching a closing
    // window.
    if (rv == Answer::NoSaleHeading) {
        ShowInfoMessage(QStringLiteral("شما نمي توانيد فاکتور را صادر نماييد"));
        if (closeWindow)
            closeWindow();
        return false;
    }
    // Only refusals about missing stock have a list: -15, for instance, gives LE_OnForosh, while
    // -12 gives null and no question is asked.
    const char* list = rv == -4                    ? "LK_OnForosh"
                       : rv == -15                 ? "LE_OnForosh"
                       : rv == -8                  ? "LC_OnForosh"
                       : rv == -6                  ? "LM_OnForosh"
                       : rv == Answer::SerialShort ? "LS_OnForosh"
                                                   : nullptr;
    if (list && ShowQuestionMessage(IssueTexts::AskShortage) == mrYes && showShortageList)
        showShortageList(QString::fromLatin1(list), LastSErverTmpFactorID);
    // Refusals the cashier mends in the invoice lines send the focus there, others to the scan
    // box: -12 gives true, -3 gives false. After -4 and -2 the focus is left where it is.
    const bool toLines = rv == -17 || rv == -15 || rv == -14 || rv == -12 || rv == -8 || rv == -7 ||
                         rv == -6 || rv == Answer::SerialShort || rv == Answer::SerialCountMismatch;
    if (rv != -4 && rv != -2 && focusAfterRefusal)
        focusAfterRefusal(toLines);
    return false;
}

// The invoice is stored by now, so errors while texting or printing are logged and shown but do
// not turn the issue into a failure.
void InvoiceIssue::afterIssue(bool print)
{
    {
        // The daily number and the total are read back from the stored row, because the number in
        // the box may differ from the one stored. The braces end the query before the later steps
        // use this connection.
        Query q(server(), QStringLiteral("SELECT R_NuOnDAte, Tot_Price FROM H_Retail WHERE R_Nu "
                                         "= :R"));
        q.bind(QStringLiteral("R"), R_Nu);
        if (q.first()) {
            dailyNumber = q[u"R_NuOnDAte"].toInt();
            totPrice = q[u"Tot_Price"].toCurrency();
        }
    }
    // The box shows the number the invoice was stored with.
    invoiceNumberText = QString::number(dailyNumber);
    ShowInfoMessage(QStringLiteral("فاکتور مورد نظر صادر شد\rشماره فاکتور = ") + invoiceNumberText +
                    QStringLiteral("\r") + QStringLiteral("شماره توالي=") + QString::number(R_Nu) +
                    QStringLiteral("\r") + QStringLiteral("شماره سند  = ") +
                    QString::number(sanadNumber));
    // The local rows are removed only now, after the server has stored the invoice; until then
    // they are what a repeat would be made from. One transaction keeps a half-deleted invoice from
    // staying behind.
    if (m_local) {
        const qint64 id = TmpFaktorID, vajh = TmpFactorVajhID;
        InOneTransaction(*m_local, [&] {
            auto del = [&](const char* sql, qint64 key) {
                Query(*m_local, QString::fromLatin1(sql))
                    .bind(QStringLiteral("Id"), qlonglong(key))
                    .exec();
            };
            del("DELETE FROM TmpDFactor WHERE Id = :Id", id);
            del("DELETE FROM TmpFOU WHERE H_Id = :Id", id);
            del("DELETE FROM TmpHFactor WHERE Id = :Id", id);
            del("DELETE FROM TmpDVajh WHERE V_Id = :Id", vajh);
            del("DELETE FROM TmpHVajh WHERE Id_vajh = :Id", vajh);
            // Deletes by invoice id as well, which catches a payment header of this invoice that
            // has another id than the current one.
            del("DELETE FROM TmpHVajh WHERE TmpHFoID = :Id", id);
        });
    }
    const QString guy = customer.guyCode.trimmed();
    // Both flags require a party chosen by customer code, so the other party types get no text
    // message.
    const bool known = customer.type == PartyType::GuyCode && guy != station.defaultGuy;
    const bool anonymousGuy = customer.type == PartyType::GuyCode && guy == station.defaultGuy;
    try {
        // A known customer is passed by code alone, with mobile and name empty. The default
        // customer's code stands for many buyers, so there the typed mobile and name must go
        // along.
        if (station.smsAutoSend && known && composeAutoSmsText)
            composeAutoSmsText(2, guy, R_Nu, QString(), QString());
        if (station.smsAutoSend && anonymousGuy && mobileForSms(customer.mobile) &&
            composeAutoSmsText)
            composeAutoSmsText(2, guy, R_Nu, customer.mobile.trimmed(), customer.name.trimmed());
    } catch (const std::exception&) {
        app::LogMessage(QStringLiteral("Fretail_NE"), QStringLiteral("Erro in SendSms"));
        ShowInfoMessage(IssueTexts::SmsFailed);
    }
    // An anonymous buyer's mobile goes into the phone book, as the customer panel shows it.
    if (guy == station.defaultGuy && station.saveAnonymousGuys && mobileForSms(customer.mobile))
        AddPhoneBookEntry(server(), guy, customer.name.trimmed(), QString(), QString(),
                          customer.mobile.trimmed(), customer.addr.trimmed(), QString(),
                          customer.tel.trimmed());
    // A separate try, so that an error in the first message does not keep this one from being
    // sent.
    try {
        // The tests run from left to right: the count is asked only once the table is known to
        // exist, since the query would fail on a database without it.
        if (known && station.smsPointAutoSend && composeAutoSmsText &&
            db::tableExists(server(), QStringLiteral("LuEarnPoint")) &&
            Query::scalar(server(),
                          QStringLiteral("SELECT COUNT(*) FROM LuEarnPoint WHERE EPointIDRetail "
                                         "= :R"),
                          {{QStringLiteral("R"), Value(R_Nu)}})
                    .toInt() > 0)
            composeAutoSmsText(6, guy, R_Nu, QString(), QString());
    } catch (const std::exception&) {
        app::LogMessage(QStringLiteral("Fretail_NE"), QStringLiteral("Erro in SendSms"));
        ShowInfoMessage(IssueTexts::SmsFailed);
    }
    // Printing comes last, so an error there holds up no other step. The receipt is found by R_Nu,
    // not by the daily number shown in the box.
    if (print && printInvoice) {
        try {
            database::IssueStopPoint("issue-printing");
            printInvoice(QString::number(R_Nu), false);
        } catch (const std::exception&) {
            app::LogMessage(QStringLiteral("Fretail_NE"), QStringLiteral("Erro in Chap"));
            ShowInfoMessage(IssueTexts::PrintFailed);
        }
    }
}

// Logs the header, the lines, the payment header and the payment rows as they stand on the server.
// The tags say -32 for each of the refusals that are logged, not for -32 alone.
void InvoiceIssue::LogTempInvoiceRows()
{
    try {
        db::Connection& c = server();
        Query h(c, QStringLiteral("SELECT Id, Items, Tarikh_faktor, Tot_Price, TmpH_Time, Ch_Code, "
                                  "Chr_Code FROM TmpHFactor WHERE Id = :Id"));
        h.bind(QStringLiteral("Id"), qlonglong(LastSErverTmpFactorID));
        if (h.first())
            app::LogMessage(QStringLiteral("(-32 Header)"),
                            QStringLiteral(" id = ") + h[u"Id"].toString() +
                                QStringLiteral(" items = ") + h[u"Items"].toString() +
                                QStringLiteral(" Date = ") + h[u"Tarikh_faktor"].toString() +
                                QStringLiteral(" Price = ") + h[u"Tot_Price"].toString() +
                                QStringLiteral(" Time = ") + h[u"TmpH_Time"].toString() +
                                QStringLiteral(" ChCode = ") + h[u"Ch_Code"].toString() +
                                QStringLiteral(" ChrCode = ") + h[u"Chr_Code"].toString());
        h.close();
        // In this table Id is the invoice's id and is shared by all its lines, so the query
        // returns one row for each line.
        Query d(c, QStringLiteral("SELECT Id, A_Code, K_Code, K_Qty1, Price, Takhfif, Sum_Price "
                                  "FROM TmpDFactor WHERE Id = :Id ORDER BY RowID"));
        d.bind(QStringLiteral("Id"), qlonglong(LastSErverTmpFactorID)).exec();
        while (d.next())
            app::LogMessage(QStringLiteral("(-32 Detail)"),
                            QStringLiteral(" id = ") + d[u"Id"].toString() +
                                QStringLiteral(" A_Code = ") + d[u"A_Code"].toString() +
                                QStringLiteral(" K_Code = ") + d[u"K_Code"].toString() +
                                QStringLiteral(" K_Qty1 = ") + d[u"K_Qty1"].toString() +
                                QStringLiteral(" Price = ") + d[u"Price"].toString() +
                                QStringLiteral(" Takhfif = ") + d[u"Takhfif"].toString() +
                                QStringLiteral(" Sum_Price = ") + d[u"Sum_Price"].toString() +
                                QStringLiteral("//"));
        d.close();
        Query hv(c,
                 QStringLiteral("SELECT Id_Vajh, Items_Vajh, Tarikh_Vajh, Tot_Vajh FROM TmpHVajh "
                                "WHERE Id_Vajh = :Id"));
        hv.bind(QStringLiteral("Id"), qlonglong(LastTmpFactorVajhID));
        if (hv.first())
            app::LogMessage(QStringLiteral("(-32 HVajh)"),
                            QStringLiteral(" id = ") + hv[u"Id_Vajh"].toString() +
                                QStringLiteral(" Items = ") + hv[u"Items_Vajh"].toString() +
                                QStringLiteral(" Tarikh = ") + hv[u"Tarikh_Vajh"].toString() +
                                QStringLiteral(" Tot_Vajh = ") + hv[u"Tot_Vajh"].toString());
        hv.close();
        Query dv(c, QStringLiteral("SELECT V_Id, V_Price, V_Date FROM TmpDVajh WHERE V_Id = :Id "
                                   "ORDER BY V_kind, V_Price"));
        dv.bind(QStringLiteral("Id"), qlonglong(LastTmpFactorVajhID)).exec();
        while (dv.next())
            app::LogMessage(QStringLiteral("(-32 DVajh)"),
                            QStringLiteral(" id = ") + dv[u"V_Id"].toString() +
                                QStringLiteral(" V_Price = ") + dv[u"V_Price"].toString() +
                                QStringLiteral(" V_Date = ") + dv[u"V_Date"].toString() +
                                QStringLiteral("//"));
    } catch (const db::DbError& e) {
        // The error is only logged, so that refusal can still show the cashier why the invoice was
        // turned down.
        app::LogFormError(QStringLiteral("FRetail"), e.message());
    }
}

} // namespace tavrik::retail
