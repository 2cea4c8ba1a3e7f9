#pragma once

// The issue of the sale window's working invoice: the temporary payment header, the one cash
// row of the automatic issue, the copy of a local invoice to the server, the call of
// Sodore_F_Store with every answer, and the steps after a stored invoice. The window fills the
// station, customer and box values, and either opens its payment window and goes on with
// IssueAfterPayment or calls AutoIssue; what belongs to other windows (the checks before
// issue, the shortage list, the receipt, the messages to the customer) comes through
// replaceable function objects, so the rules run and are tested without any window.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "rules/WorkingInvoice.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace tavrik::retail {

// The kind of the invoice's party.
enum class PartyType
{
    GuyCode,
    AccCode,
    NonSelected,
    PersonnelCode
};

struct IssueStation
{
    QString cashCode, cashierCode;
    qint64 shiftId = 0;
    QString defaultGuy; // the station's default customer, who stands for an anonymous buyer
    QString D_Sandogh;  // the default cash box of the automatic issue
    QString serverShDate;
    QDate serverDate;
    bool smsAutoSend = false, smsPointAutoSend = false, saveAnonymousGuys = false;
};

struct IssueCustomer
{
    PartyType type = PartyType::GuyCode;
    QString guyCode;   // GuyCodeTarafHesab
    QString bestanAcc; // BestanCodeTarafHesab: the payment rows' party account
    QString name, beforeChangeName, addr, tel, mobile, nationalCode;
};

// What the payment window answers: OK with its discount and marketer, or anything else.
struct PaymentChoice
{
    bool ok = false;
    Currency discount;   // Ed_Takhfif in whole rials
    QString marketCode;  // Co_MarketMan, empty when none
    Currency commission; // Cx_PorsantPrice
};

class InvoiceIssue
{
public:
    // `local` is the scratch database while the store is the local one, else null.
    InvoiceIssue(WorkingInvoiceStore& store, db::Connection* local);

    IssueStation station;
    IssueCustomer customer;
    qint64 TmpFaktorID = -1, TmpFactorVajhID = -1;
    qint64 LastSErverTmpFactorID = -1, LastTmpFactorVajhID = -1;
    QString invoiceNumberText; // the invoice-number box
    QString invoiceDateText;   // the date box (solar text)
    Currency payable;          // cxTotPrice

    // The answers of the last stored invoice.
    int R_Nu = 0, sanadNumber = 0, dailyNumber = 0;
    Currency totPrice;
    // Of the last attempt: the invoice was found stored by an earlier one (only "already
    // issued" was shown, nothing printed or sent again), or the connection was lost while the
    // issue committed, so that whether it is stored is not known (the cashier was told so).
    bool issuedBefore = false;
    bool outcomeUnknown = false;

    // The checks before issue (commission sellers, header, sale conditions); none by default.
    std::function<bool()> checkBeforeIssue;
    // Header totals recomputed after a cancelled payment window.
    std::function<void()> recomputeTotals;
    // The stock shortage list of a refusal (kind LK_OnForosh, LE_OnForosh...).
    std::function<void(const QString& kind, qint64 tempId)> showShortageList;
    // Where the focus goes after a refusal: true the lines, false the scan box.
    std::function<void(bool lines)> focusAfterRefusal;
    // -5: the window's return action.
    std::function<void()> closeWindow;
    // -1: the suggested daily number for the invoice-number box.
    std::function<void(int)> suggestNumber;
    // After a stored invoice: the texts to the customer (queued; the sale window installs
    // persons::sms::ComposeAutoSmsText) and the print.
    std::function<void(int kind, const QString& guy, int rNu, const QString& mobile,
                       const QString& name)>
        composeAutoSmsText;
    std::function<void(const QString& rNu, bool repeated)> printInvoice;

    // The issue by hand without a payment window: the whole remainder in cash. The sale window
    // opens its payment window itself and goes on with IssueAfterPayment.
    bool ManualIssue(bool print);
    // The steps of the issue by hand after the payment window answered OK.
    bool IssueAfterPayment(const PaymentChoice& choice, bool print);
    bool AutoIssue(bool print);
    bool IssueInvoice(bool print);

    void NewTempPaymentHeader();
    void ClearTempPaymentLines(qint64 vajhId);
    bool AddAutoCashPayment();
    void UpdateTempHeader(bool onlyDate, const QString& marketDesc, Currency discount,
                          Currency commission, const QString& marketCode);
    void UpdateTempPaymentHeader();
    void LogTempInvoiceRows();
    // The invoice discount the working header holds now.
    Currency invoiceDiscount();

    db::Connection& server() { return m_store.serverConnection(); }
    db::Connection& workConnection() { return m_local ? *m_local : server(); }

private:
    bool refusal(int rv);
    // Before an attempt: true when the invoice is stored already (see FindIssuedInvoice);
    // `failed` when the server could not be asked (the message is shown).
    bool issuedEarlier(bool& failed);
    void afterIssue(bool print);
    QDateTime invoiceDate() const;

    WorkingInvoiceStore& m_store;
    db::Connection* m_local;
};

// The payment step without a payment window: the earlier rows are cleared and the whole
// payable amount is paid in cash into the station's cash box; the invoice keeps its discount.
PaymentChoice PayRemainderInCash(InvoiceIssue& issue);

// The message of a refusal of Sodore_F_Store.
QString IssueRefusalText(int rv);

namespace IssueTexts {
inline const QString Failed = QStringLiteral("صدور فاکتور با خطا مواجه شد");
inline const QString NoCashBox =
    QStringLiteral("براي صدور خودكار فروش، حتماً بايد صندوق پيش فرض را براي سيستم خود تعيين نماييد");
inline const QString CashRowFailed = QStringLiteral("خطا در ثبت وجه نقد");
inline const QString InsertDbError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString OperationDbError =
    QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString AskShortage = QStringLiteral("آيا مايل به مشاهده کسري موجودي هستيد؟");
inline const QString SmsFailed = QStringLiteral("خطا در ارسال پیامک");
inline const QString PrintFailed = QStringLiteral("خطا در چاپ فاکتور");
inline const QString MarketDesc = QStringLiteral("حق العمل بازاريابي - فروش خرده ");
inline const QString PaymentNote = QStringLiteral("وجه فاکتور خرده فروشي شماره ");
inline const QString OutcomeUnknown = QStringLiteral(
    "ارتباط با بانک اطلاعاتي در هنگام صدور فاکتور قطع شد و معلوم نيست فاکتور صادر شده است يا "
    "خير.\rپس از برقراري ارتباط، صدور را تکرار نماييد؛ فاکتوري که صادر شده باشد دوباره صادر "
    "نمي شود.");
inline const QString Recalled =
    QStringLiteral("اطلاعات مورد نظر به درستي انتقال داده شد\rهم اکنون شما ميتوانيد تغييرات "
                   "دلخواه را اعمال نموده و آن را صادر نماييد");
} // namespace IssueTexts

} // namespace tavrik::retail
