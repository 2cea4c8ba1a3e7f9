#pragma once

// The check of an issued invoice before it goes to the tax-reporting middleware: the
// reference invoice of a return, the buyer's taxpayer kind and economic code, a tax
// identifier and a tax unit identifier for every goods item, stored tax and duty that agree
// with the goods' rates, and no money receipt shared with another invoice.

#include "platform/db/Connection.h"

#include <QString>
#include <array>

namespace tavrik::app {

// Findings: rows 1..7, column 1 a label and column 2 a message or a list of goods codes, each
// followed by ", ". Row 0 and column 0 are not used.
using TaxResualtArray = std::array<std::array<QString, 8>, 8>;

// Document kinds: "FO" sale invoice, "BFO" sales return, "RE" retail invoice. The buyer checks
// run only at buyer-check level 1. True when nothing was found.
bool CheckFactorForTaxSend(db::Connection& c, const QString& documentNumber, const QString& kind,
                           int buyerCheckLevel, QString& referenceNumber,
                           TaxResualtArray& findings);

namespace TaxSendTexts {
inline const QString RefLabel = QStringLiteral("شماره مرجع");
inline const QString RefMissing =
    QStringLiteral("شماره فاکتور فروش مرجع انتخاب نشده است ، امکان ارسال وجود ندارد");
inline const QString BuyerKindLabel = QStringLiteral("نوع شخص ");
inline const QString BuyerKindMissing =
    QStringLiteral("نوع   شخص مشخص نیست. امکان ارسال وجود ندارد");
inline const QString EconomicCodeLabel = QStringLiteral("کد اقتصادی");
inline const QString EconomicCodeMissing =
    QStringLiteral("کد اقتصادی طرف حساب وارد نشده است. امکان ارسال وجود ندارد. ");
inline const QString NoTaxCode = QStringLiteral("عدم شناسه کالا");
inline const QString TaxMismatch = QStringLiteral("عدم تطابق مقدار مالیات");
inline const QString NoTaxUnit = QStringLiteral("عدم شناسه واحد کالا");
inline const QString ReceiptLabel = QStringLiteral("عدم ارتباط صحیح فاکتور و وجه");
inline const QString ReceiptShared =
    QStringLiteral("یک رسید وجه نمی تواند به بیش از یک صورتحساب انتساب داده شود.");
inline const QString EditorRefusal =
    QStringLiteral("بعضی از کالاها ، در فاکتور برای ارسال به سامانه مودیان دارای ایراد می باشد ");
} // namespace TaxSendTexts

} // namespace tavrik::app
