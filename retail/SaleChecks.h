#pragma once

// The checks a counter invoice must pass before it is issued, without a window: every commission
// goods line has its seller, then the header (date, lines, party, number, person, sale
// conditions, unrecognised barcodes, the cashier's shift), in that order. A refusal shows its
// message, writes nothing and says where the cashier is to correct it.

#include "retail/InvoiceCustomer.h"
#include "rules/WorkingInvoice.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <functional>

namespace tavrik::retail {

// The first refusal of the checks, or Passed.
enum class IssueCheck
{
    Passed,
    SellerMissing,     // a commission line has no seller: `sellerRowId` is that line
    DateBeforeYear,    // focus: the scan box
    NoLines,           // focus: the scan box
    NoParty,           // focus: the name box, and the party picker opens
    NoNumber,          // focus: the invoice-number box
    NumberNotPositive, // focus: the invoice-number box
    NotAPerson,        // focus: the name box, and the party picker opens
    NationalCodeEmpty, // focus: the national-code box
    NationalCodeWrong, // focus: the national-code box
    BuyerNameMissing,  // focus: the name box
    MobileEmpty,       // focus: the mobile box
    OverConditionQty,  // the server's -4
    ConditionTooSoon,  // the server's -3
    UnknownBarcodes,   // the barcode panel with the unrecognised codes is shown
    ShiftOver,         // the cashier may no longer issue
};

// What the checks read of the sale window.
struct IssueCheckInput
{
    WorkingInvoiceStore* store = nullptr;
    qint64 TmpFaktorID = 0;
    const InvoiceCustomer* customer = nullptr;
    QDate invoiceDate;        // the date box
    QString invoiceNumber;    // the invoice-number box, as typed
    QStringList unrecognised; // scanned codes that were not recognised
    QString cashDefaultGuyCode;
    QDateTime yearBegin;
    QDate serverDate;
    // The point-of-sale module's shift check (it shows its own reason); true when not given.
    std::function<bool()> shiftStillOpen;
};

struct IssueCheckAnswer
{
    IssueCheck result = IssueCheck::Passed;
    QString KCodeWithoutDesc; // goods code of the first commission line without a seller
    qint64 sellerRowId = 0;
    explicit operator bool() const { return result == IssueCheck::Passed; }
};

// Every commission goods line (KalaId.Karmozd_Per = 1) of a server working invoice has a seller
// in K_Desc; lines of the local store carry no seller and always pass. On a refusal its
// message names the goods.
IssueCheckAnswer CheckCommissionSellers(WorkingInvoiceStore& store, qint64 tmpFaktorId);

// Goods sold under conditions: the buyer data the conditions need, then CheckConditionSale on
// the server with the invoice's goods. A database error of the server check is logged and
// shown, and the check passes (the issue makes its own).
IssueCheck CheckSaleConditions(const IssueCheckInput& in);

// The header checks in their order; the first refusal is answered.
IssueCheck ValidateInvoiceHeader(const IssueCheckInput& in);

// The one entry the issue step calls before it issues: the commission sellers, then the header.
// Passed means the invoice may be issued; any other answer has shown its message and the window
// moves the focus by the answer (see IssueCheck). Nothing is written either way.
IssueCheckAnswer RunChecksBeforeIssue(const IssueCheckInput& in);

namespace CheckTexts {
inline const QString SellerMissing =
    QStringLiteral("کالایی وجود دارد که پرسنل مربوطه برای آن مشخص نشده است.\rنام کالا :");
inline const QString DateBeforeYear =
    QStringLiteral("تاريخ فاکتور نميتوان قبل از تاريخ شروع سال مالي باشد");
inline const QString NoLines = QStringLiteral("هيچ مقداري براي صدور وجود ندارد");
inline const QString NoParty = QStringLiteral("لطفا\" طرف حساب فاکتور را انتخاب نماييد");
inline const QString NoNumber = QStringLiteral("لطفا\" شماره فاکتور را وارد نماييد");
inline const QString NumberNotPositive = QStringLiteral(
    "همينطوريش هم دو ميليارد و خرده اي شماره فاکتور مثبت براي انتخاب وجود دارد\rميشه بي خيال "
    "شماره فاکتور کوچکتر از صفر بشين");
inline const QString NotAPerson =
    QStringLiteral("مشتري فاکتور خرده فروشي حتماً بايد يک شخص يا شرکت باشد.");
inline const QString NationalCodeEmpty = QStringLiteral("لطفا کد ملی را وارد نمایید.");
inline const QString NationalCodeWrong = QStringLiteral("کد ملی وارد شده اشتباه می باشد.");
inline const QString BuyerNameMissing = QStringLiteral("نام خریدار روزانه را وارد نمایید.");
inline const QString MobileEmpty = QStringLiteral("تلفن همراه را وارد نمایید.");
inline const QString OverConditionQty =
    QStringLiteral("تعداد کالای دارای شرایط فروش بیش از مقدار تعیین شده است. ");
inline const QString ConditionTooSoon = QStringLiteral(
    "با کد ملی وارد شده در کمتر از بازه ی زمانی تعیین شده کالای دارای شرایط فروش ، فاکتور ثبت شده "
    "است");
inline const QString UnknownBarcodes = QStringLiteral(
    "تعدادي از کالاهاي وارد شده با بارکد، در سيستم شناسايي نشده است . امکان صدور وجود ندارد.");
inline const QString ShiftOver = QStringLiteral(
    "کاربر محترم !\r\nشما ديگر شرايط صدور فاکتور را دارا نمي باشيد\r\nلطفاً جهت تحويل شيفت به "
    "سوپروايزر مراجعه نماييد");
} // namespace CheckTexts

} // namespace tavrik::retail
