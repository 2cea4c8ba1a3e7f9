#pragma once

// The sales return of the counter without its window: the proposed number, the party behind an
// account and its balance, the copy of an issued invoice into a working invoice, the checks
// before the issue, the refund question and the issue with every answer of Sodore_Bfo_Store
// (the print is retail/report/ReturnPrint.h). Messages go through common/Dialogs.h; the window
// acts on what these answer.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "retail/InvoiceCustomer.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

// The next return number: the greatest NuBFO plus 1, or 1.
int ProposeReturnNumber(db::Connection& c);

// A person's balance (usp_Guy_ReView): kind "بد", "بس" or empty, and its amount.
struct PartyBalance
{
    Currency debit, credit;
    QString kind;
    Currency amount;
};
PartyBalance BalanceOf(Currency debit, Currency credit);
// Reads the balance; -1 shows the wrong-code message, any refusal counts as zero; a database
// error shows its message and counts as zero (nullopt).
std::optional<PartyBalance> ReadGuyBalance(db::Connection& c, const QString& guyCode);

// The party behind an account code: a person, personnel, a shareholder or the account itself.
struct ResolvedParty
{
    CT_Type kind = Ct_AccCode;
    QString code;   // empty for an account party
    QString region; // the person's region
};
ResolvedParty ResolveTarafHesab(db::Connection& c, const QString& accCode);

// Copies issued invoice `number` into a new working invoice of the station and cashier.
struct CopyResult
{
    int answer = 0;   // createtmpFromFactor's RETURN_VALUE; 0 after a database error
    qint64 tmpId = 0; // the new working invoice, on success
    bool dbError = false;
};
// Shows the messages of the answers and of a database error (logged under `source`).
CopyResult CopyIssuedInvoice(db::Connection& c, int number, const QString& cashCode,
                             const QString& cashierCode, const QString& source);

// The checks before the issue, in their order; each failure has shown its message.
struct ReturnCheckInput
{
    QString dateText; // the date box
    QDate today;
    QDate yearBegin, yearEnd;
    bool hasLines = false;
    CT_Type party = Ct_NonSelected;
    QString accCode;
    QString numberText;
};
enum class ReturnCheck
{
    Passed,
    Date,    // focus the date box
    NoLines, // focus the scan box
    NoParty, // open the party picker
    Number   // focus the number box
};
ReturnCheck CheckBeforeSodor(const ReturnCheckInput& in);

// The return number typed (Western, Persian or Arabic-Indic digits), or nullopt.
std::optional<int> ReturnNumberOf(const QString& text);

// Whether the refund is paid out with the return: false for the station's default person;
// a debtor is asked (No: false); true otherwise. nullopt when the question was closed without
// an answer: the issue is cancelled.
std::optional<bool> AskRefundToDebtor(db::Connection& c, const QString& guyCode,
                                      const QString& cashDefaultGuyCode, const QString& nameText);

// What the window does after an answer of Sodore_Bfo_Store.
enum class ReturnEffect
{
    Issued,
    NewNumber, // the number was taken: a new one is proposed into the number box
    Close,     // the window closes
    FocusScan,
    FocusGrid,
    FocusNumber,
    Nothing
};
struct ReturnOutcome
{
    ReturnEffect effect = ReturnEffect::Nothing;
    QString message;        // shown first (empty: none)
    QString shortageKind;   // after the shortage question: the list's Less_Type
    int voucher = 0;        // Issued: the voucher number
    int proposedNumber = 0; // NewNumber
};
// The meaning of an answer (no message shown, no database read but for NewNumber's proposal,
// which the caller fills).
ReturnOutcome ReturnAnswerOutcome(int answer);

struct ReturnIssueInput
{
    qint64 tmpId = 0;
    QString dateText, note, numberText;
    QString guyCode, accCode;
    QString cashCode, cashierCode;
    qint64 shiftId = 0;
    QDate serverDate;
    bool refund = false;
};
// Writes the header's date, reference and note, runs Sodore_Bfo_Store and shows its answer's
// messages (the shortage question included; a Yes calls `showShortage` with the kind). A
// database error is logged under `source`, shown, and answers Nothing with no change.
ReturnOutcome IssueReturn(db::Connection& c, const ReturnIssueInput& in, const QString& source,
                          const std::function<void(const QString&)>& showShortage = {});

// The issued message: number and voucher.
QString IssuedMessage(const QString& numberText, int voucher);

namespace ReturnTexts {
inline const QString Caption = QStringLiteral("ثبت و صدور فاکتور برگشت از فروش");
inline const QString KindLabel = QStringLiteral("ف.برگشت از فروش");
inline const QString ChooseBuyer = QStringLiteral("انتخاب خريدار");
inline const QString CopyButton = QStringLiteral("فراخوانی از فاکتورهای صادر شده");
inline const QString RefNote = QStringLiteral("برگشت از فروش خرده فروشی");
inline const QString DbError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString WrongGuy = QStringLiteral("کد شخص يا شرکت مورد نظر صحيح نمي باشد");
inline const QString CopyFailed = QStringLiteral("خطا در انتقال اطلاعات از  فاکتور ");
inline const QString WrongInvoice = QStringLiteral("شماره فاكتور اشتباه است");
inline const QString Copied =
    QStringLiteral("اطلاعات مورد نظر به درستي انتقال داده شد\rهم اکنون شما ميتوانيد تغييرات "
                   "دلخواه را اعمال نموده و آن را صادر نماييد");
inline const QString FutureDate = QStringLiteral(
    "شما تاريخ بزرگتر از امروز را وارد نموده ايد. \r\nآيا مي خواهيد تاريخ را تصحيح نماييد؟");
inline const QString BeforeYear =
    QStringLiteral("تاريخ فاکتور نميتوان قبل از تاريخ شروع سال مالي باشد");
inline const QString AfterYear =
    QStringLiteral("تاريخ فاکتور نميتوان بزرگتر از تاريخ پايان سال مالي باشد");
inline const QString NothingToIssue = QStringLiteral("هيچ مقداري براي صدور وجود ندارد");
inline const QString ChooseParty = QStringLiteral("لطفا\" طرف حساب فاکتور را انتخاب نماييد");
inline const QString EnterNumber = QStringLiteral("لطفا\" شماره فاکتور را وارد نماييد");
inline const QString PositiveNumber = QStringLiteral(
    "همينطوريش هم دو ميليارد و خرده اي شماره فاکتور مثبت براي انتخاب وجود دارد\rميشه بي خيال "
    "شماره فاکتور کوچکتر از صفر بشين");
inline const QString BadDate = QStringLiteral("تاريخ را بصورت صحيح وارد نمائيد");
inline const QString RefundQuestion = QStringLiteral(
    "با توجه به اینکه مشتری مورد نظر (%1) دارای مانده بدهی\r\nبه مبلغ %2 ریال می باشد، آیا بابت "
    "فاکتور برگشتی وجه \r\nفاکتور به ایشان عودت می شود؟");
inline const QString Duplicate = QStringLiteral(
    "شماره فاکتور تکراري است. لطفا\" شماره ديگري انتخاب نماييد\rشماره پيشنهادي سيستم  :  ");
inline const QString Issued = QStringLiteral("فاکتور مورد نظر صادر شد\rشماره فاکتور = ");
inline const QString IssuedVoucher = QStringLiteral("شماره سند  = ");
inline const QString ShortageQuestion = QStringLiteral("آيا مايل به مشاهده کسري موجودي هستيد؟");
inline const QString MoreThanSold = QStringLiteral(
    "مقدار برگشتی برخی از کالاها بیشتر از مقدار فروخته شده در فاکتور اصلی است\rمقدار آنها را "
    "اصلاح نمایید");
inline const QString CloseQuestion =
    QStringLiteral("فاکتور شما ذخيره نشده. می خواهید از فاکتور خارج شوید؟");
inline const QString ReferenceNumber = QStringLiteral("شماره فاکتور مرجع");
inline const QString ReportName = QStringLiteral("F_BFO_Pos");
inline const QString PrintFailed = QStringLiteral("پروسه چاپ به درستي انجام نشد");
inline const QString NotAnInteger = QStringLiteral("'%1' is not a valid integer value");
} // namespace ReturnTexts

} // namespace tavrik::retail
