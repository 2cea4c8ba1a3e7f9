#pragma once

// The arithmetic every invoice line goes through: tax and duty of goods and service lines,
// the retail discount, the customer price, the rate and price of a line, profit against the
// last purchase price, the unit cost from the stock value, a goods item's data for an
// invoice row, price changes with their history, the branches' notice of a goods change and
// the recomputation of a working invoice. Money is exact throughout: quantities are exact
// decimals and each rounding is named where it happens.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>

namespace tavrik::app {

// Invoice kinds of the rate and row routines.
enum InvoiceKind
{
    IK_Sale = 0,
    IK_Purchase = 1,
    IK_SaleReturn = 2,
    IK_PurchaseReturn = 3
};

struct TaxDuty
{
    Currency tax;
    Currency duty;
    bool operator==(const TaxDuty&) const = default;
};

// Pure rules.
// A goods line: no tax and no duty without HasTax or with a zero tax rate; the base is
// quantity x price (to four places, upward) less the discount; tax and duty are the rates'
// percentages of it, truncated to whole rials.
TaxDuty GoodsLineTaxDuty(bool hasTax, Currency taxRate, Currency dutyRate, Quantity qty,
                         Currency price, Currency discount);
// A service line: the same, but the base is first truncated to whole rials.
TaxDuty ServiceLineTaxDuty(bool hasTax, Currency taxRate, Currency dutyRate, Quantity qty,
                           Currency price, Currency discount);
// base x rate / 100 truncated to whole rials: the tax or duty of a goods line's base.
Currency TruncatedPercentOf(Currency base, Currency rate);
// Profit of a line against a last purchase price: 0 when that price is not positive;
// otherwise quantity x price in whole rials (half away from zero) less quantity x purchase
// price (to four places, upward) less both deductions.
Currency LineProfit(Quantity qty, Currency price, Currency lastPurchasePrice, Currency deduction1,
                    Currency deduction2);
// The cost of one unit: a positive stock value over the quantity, half to even to whole
// rials; a value that is not positive as it is.
Currency UnitCostOf(Currency stockValue, Quantity qty);

// Rules that read the company-year database.
void KalaTaxAmounts(db::Connection& c, const QString& K_Code, Quantity qty, Currency price,
                    Currency discount, Currency& tax, Currency& duty);
void ServiceTaxAmounts(db::Connection& c, const QString& KS_Code, Quantity qty, Currency price,
                       Currency discount, Currency& tax, Currency& duty);
Currency RetailDiscountOf(db::Connection& c, const QString& K_Code, Currency price, Quantity qty);
// The person's own price of a goods item, 0 when none; a database error shows the shared
// database-error text and answers 0.
Currency PriceForCustomer(db::Connection& c, const QString& personCode, const QString& K_Code);
// The rate of the goods for the account and kind ("foR" in the SUNDAL edition); 0 when the
// server has none or the call fails.
Currency GetKalaRate(db::Connection& c, const QString& K_Code, const QString& accountCode,
                     int invoiceKind);
Currency KalaRowProfit(db::Connection& c, const QString& K_Code, Quantity qty, Currency price,
                       const QDate& date, Currency deduction1, Currency deduction2);
Currency KalaUnitCost(db::Connection& c, const QString& K_Code, Quantity qty);

struct TKalaRowInfo
{
    bool HasDimension = false;
    bool ModelFlag = false;
    bool PointFlag = false;
    bool ExpFlag = false;
    bool SerialFlag = false;
    Currency UnitPrice;
    Currency LastSalePrice;
    Currency LastPurchasePrice;
    Quantity Thickness;
    Quantity NuInBox;
    Quantity Stock;
    QString Name;
};
// False when the goods item is not active in that warehouse (or does not exist).
bool GetKalaRowInfo(db::Connection& c, const QString& A_Code, const QString& K_Code,
                    const QString& accountCode, int invoiceKind, TKalaRowInfo& info);

struct TLinePrice
{
    QString K_Code;
    Currency Price;
};
// Sets the price of every line by the edition and price settings. `priceField` is one of
// List_PrFo, List_PrRe, P_Fo2..P_Fo5 or empty; `invoiceKind` is the company-year module's
// current invoice kind, used by the "LA" setting.
void SetQueryLinePrices(db::Connection& c, QList<TLinePrice>& lines, const QString& customerCode,
                        const QString& priceField, int customerGroup, int invoiceKind = IK_Sale);

// Changes a goods item's prices (-1 leaves one as it is) with the old prices to the price
// history and the change to the activity log. False, with the message shown, when the server
// refuses; false, logged, when anything fails.
bool UpdateKalaPrices(db::Connection& c, const QString& K_Code, Currency newPrKh, Currency newPrFo,
                      Currency newPrRe, Currency newPrF2, Currency newPrF3, Currency newPrF4,
                      Currency newPrF5);

void NotifyBranchesKalaEdited(db::Connection& c, const QString& K_Code);

// The profit, and the tax and duty, of every goods line of a working invoice on the server.
void RecalcTmpFactorProfit(db::Connection& c, std::int64_t tmpFactorId);
void RecalcTmpFactorTaxDuty(db::Connection& c, std::int64_t tmpFactorId);

namespace RuleTexts {
inline const QString DatabaseError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString PriceChangeFailed = QStringLiteral("وقوع خطا در تغییر قیمت کالا");
inline const QString PriceHistoryFailed = QStringLiteral("خطا در ثبت تغییر در قیمتها : ");
inline const QString PriceChangeActivity = QStringLiteral("اصلاح کالاNewPF=");
inline const QString GeneralUnit = QStringLiteral("General Unit");
} // namespace RuleTexts

} // namespace tavrik::app
