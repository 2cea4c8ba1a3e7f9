#pragma once

// The money of one retail invoice before it is issued: the rows the money goes to (the
// default cash box first, then the other cash boxes and the accounts behind card terminals),
// the additions and deductions of the invoice, the discount, cheques, card deductions and the
// points discount, and the rules the payment window runs over them. Everything here is pure
// arithmetic and decisions; the window shows the figures and the database half lives in
// PaymentStore.h.

#include "common/Money.h"
#include "rules/InvoiceAdditions.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavrik::retail {

// One place the money goes.
struct MoneyRow
{
    Currency ViewPrice;          // amount received into this row
    QString ViewSc_Name;         // cash box or account name
    QString ViewCsCode;          // its account code
    bool TableViewcheck = false; // a card terminal approved the amount
    // The approving terminal's trace and reference numbers, kept with the payment line.
    QString traceNumber, referenceNumber;
};

struct PaymentFigures
{
    Currency goodsSum; // Ed_TotKalaPrice
    Currency discount; // Ed_Takhfif
    QList<MoneyRow> money;
    QList<OURow> items;
    Currency chequeSum, cardSum, pointsDiscount;

    static constexpr int DefaultCashRowIndex = 0;

    Currency sumOfAllPrice() const;      // footer of the money grid
    Currency sumOfEzafatFactor() const;  // additions above 0
    Currency sumOfKosoratFactor() const; // deductions above 0
    Currency payable() const;            // Cx_Koll
    Currency remainder() const;          // Ed_Mandeh
    Currency cashRow() const { return money.isEmpty() ? Currency() : money.first().ViewPrice; }
};

// "+" in a money cell: the row takes the remainder (or gives back the overpayment when it
// holds at least that much). False when nothing changed.
bool ApplyPlusKey(PaymentFigures& f, int row);

enum class DiscountOutcome
{
    Applied,         // the cash row moved (or there were no money rows)
    NegativePayable, // the discount was set back to 0
    CashRowTooSmall, // money sits in other rows and the cash row holds less than the discount
};
// After a change of the discount or the goods sum.
DiscountOutcome ApplyInvoiceDiscount(PaymentFigures& f);

// percent x base / 100 in whole rials, banker's rounding; 0 for a percent of 0.
Currency PercentEven(Currency base, Currency percent);
// percent x (goods - discount) / 100, whole rials, banker's rounding; 0 unless the goods sum
// and the percent are above 0.
Currency MarketerCommission(Currency goodsSum, Currency discount, Currency percent);

// The parts of the confirmation that talk to the cashier or the database.
struct PaymentCheckContext
{
    bool defaultCustomer = false;  // FR_GuyCode is the station's default customer
    bool taxSystemActive = false;  // tax reporting active
    Currency guyEtebar;            // the customer's credit limit; 0 switches the check off
    bool partyIsPerson = true;     // CodeTarafHesabType is Ct_GuyCode
    QString actionOnIllegalCredit; // P_ActionOnIllegalCreadit
    // dbo.G_HaveCredit for the remainder: 0 no credit, 1 credit, 2 not computable. Throws
    // DbError.
    std::function<int(Currency newBedeh)> haveCredit;
    std::function<void()> beep;
};

// Where the window puts the focus after a refusal.
enum class PaymentFocus
{
    None,
    MoneyGrid,
};

struct PaymentCheck
{
    bool ok = false;
    PaymentFocus focus = PaymentFocus::None;
};

// The confirmation's checks in their order; messages go through common/Dialogs.h. A change
// given back to the default customer lowers the cash row in `f`.
PaymentCheck CheckPaymentBeforeSave(PaymentFigures& f, const PaymentCheckContext& ctx);
// A sale to the default customer cannot leave a remainder on account.
PaymentCheck CheckChangeForDefaultGuy(PaymentFigures& f, const PaymentCheckContext& ctx);
bool CheckGuyCredit(const PaymentFigures& f, const PaymentCheckContext& ctx);

// Whole rials with thousands separators, as the payment window shows amounts.
QString PaymentAmountText(Currency v);

namespace PaymentTexts {
inline const QString Caption = QStringLiteral("وجه فاکتور");
inline const QString NegativePayable =
    QStringLiteral("مبالغ دریافتی بصورت وارد شده اند که مبلغ قابل دریافت کمتر از صفر می باشد\r\n"
                   "لطفاً مبالغ دریافتی را اصلاح نمایید");
inline const QString DiscountTooLarge =
    QStringLiteral("در انتخاب مبلغ تخفیف دقت فرمایید\r\nمبلغ قابل دریافت کمتر نمی توان کمتر از "
                   "صفر باشد");
inline const QString DiscountCashRow =
    QStringLiteral("با توجه به لحاظ شدن مبلغ تخفیف لطفاً در ورود مبالغ دریافتی فاکتور دقت فرمایید");
inline const QString TaxSystemNoCredit =
    QStringLiteral("به دلیل فعال بودن سامانه مودیان در نرم افزار ، امکان صدور فاکتور نسیه وجود "
                   "ندارد ");
inline const QString AskRemainderToAccount =
    QStringLiteral("آیا می خواهید مانده فاکتور به حساب شخص منظور گردد؟");
inline const QString RemainderPrefix = QStringLiteral("مانده مورد نظر ، يعني مقدار ");
inline const QString RemainderDebtor = QStringLiteral(" به حساب  بدهکاري شخص منظور مي گردد.");
inline const QString RemainderCreditor = QStringLiteral(" به حساب  طلبکاري شخص منظور مي گردد.");
inline const QString DefaultGuyShort =
    QStringLiteral("مبلغ وارد شده به عنوان وجه فاکتور با مبلغ کالاها برابري ندارد\r\n\r\n\r\n"
                   "مبلغ دريافتي بايد  ");
inline const QString DefaultGuyShortEnd = QStringLiteral("  ريال باشد .");
inline const QString ChangePrefix = QStringLiteral("مبلغ قابل برگشت : ");
inline const QString AskGiveChange = QStringLiteral("آيا ميخواهيد وجه صادر شود؟");
inline const QString ChangeTooLarge = QStringLiteral("لطفاً مبلغ دريافتي را بصورت صحيح وارد نماييد");
inline const QString CreditNotComputable =
    QStringLiteral("خطا در محاسبه اعتبار اشخاص\rبخاطر رويکرد خطا در محاسبه اعتبار ، شخص با اعتبار "
                   "در نظر گرفته ميشود");
inline const QString CreditRefused =
    QStringLiteral(" اعتبار شخص مورد نظر کمتر از مبلغ بدهی او پس از ثبت این فاکتور است\rامکان ثبت "
                   "این فاکتور وجود ندارد");
inline const QString CreditAsk =
    QStringLiteral("اعتبار شخص مورد نظر کمتر از مبلغ بدهي او پس از ثبت اين فاکتور است\rايا هنوز "
                   "هم مايل به ثبت فاکتور هستيد");
inline const QString InvalidEntry = QStringLiteral("خطا در ورود داده");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString SaveFailed = QStringLiteral("خطا در ثبت وجه ");
inline const QString CashLinePrefix = QStringLiteral("دريافت نقدي از ");
inline const QString CashLineDate = QStringLiteral("در تاريخ (");
inline const QString BalanceError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString NoSuchGuy = QStringLiteral("کد شخص يا شرکت مورد نظر صحيح نمي باشد");
inline const QString NoChequeAccount =
    QStringLiteral("حساب اسناد دریافتی در تنظیمات نرم افزار انتخاب نشده است\r\nشما نمی توانید از "
                   "قسمت از نرم افزار استفاده نمایید");
inline const QString Addition = QStringLiteral("اضافه");
inline const QString Deduction = QStringLiteral("کسر");
inline const QString Debtor = QStringLiteral("بد");
inline const QString Creditor = QStringLiteral("بس");
} // namespace PaymentTexts

} // namespace tavrik::retail
