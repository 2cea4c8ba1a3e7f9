#pragma once

// Changing the lines of a working invoice: the quantity shorthand of the scan box ("+n" sets
// the quantity, "-n" takes n off, "/n" adds n), the one-more and one-less buttons, an update
// with the rule discount and tax recomputed, and a goods added by its code.

#include "common/Money.h"
#include "retail/InvoiceTotals.h"
#include "retail/WorkingInvoice.h"

#include <QString>
#include <optional>

namespace tavrik::retail {

struct QuantityChange
{
    QChar sign; // '+', '-' or '/'
    Quantity n;
};

// "+2", "-1", "/1.5", with Western, Persian or Arabic-Indic digits; nullopt for anything else.
std::optional<QuantityChange> ParseQuantityChange(const QString& text);

// The new quantity, rounded to a whole number (by `whole`: halves to even on the sale counter)
// unless the goods is weighed; nullopt when it is not above 0.
std::optional<Quantity> NewLineQuantity(const QuantityChange& change, Quantity old, bool weighed,
                                        Rounding whole = Rounding::HalfToEven);

// Packages of a quantity: q / pieces per package, two decimals (by `mode`: halves to even on
// the sale counter); 0 without a package size.
Quantity PackagesOf(Quantity q, Quantity nuInBox, Rounding mode = Rounding::HalfToEven);

// What the one-more and one-less buttons put in the scan box; empty with OneLessRefused when
// the line holds exactly one.
QString LineButtonText(int button, Quantity qty);

// The settings a line operation reads.
struct LineContext
{
    WorkingInvoiceStore* store = nullptr;
    qint64 id = 0;
    DiscountRule rule;
    bool CalcTaxIsEnable = false;
    QString PosPriceField = QStringLiteral("List_PrRe");
};

// Writes a line's values; with `recalc` the rule discount (kind "L": RetailDiscountOf; any
// rule: that discount, so 0 under "A") and, with CalcTaxIsEnable, tax and duty are computed.
// False when the line no longer exists.
bool UpdateTempLine(LineContext& ctx, const QString& K_Code, bool recalc, LineValues v,
                    qint64 rowId);

enum class QuantityResult
{
    Changed,
    NotANumber,   // the text is no shorthand
    Tracked,      // the goods keeps serials, expiry dates or models
    NotPositive,  // the new quantity is not above 0
    LineVanished, // the line is no longer there
};
QuantityResult ChangeLineQuantity(LineContext& ctx, qint64 rowId, const QuantityChange& change);

// A plain code typed in the scan box: the goods in the warehouse through uspLockUpKala, one
// piece at its sale price; the new line's RowID, or nullopt when no goods answers.
std::optional<qint64> AddGoodsByCode(LineContext& ctx, const QString& A_Code, const QString& code);

// The goods column behind a sale price field name.
QString GoodsPriceColumn(const QString& posPriceField);

namespace LineTexts {
inline const QString Tracked = QStringLiteral(
    "چون کالای شما دارای ویژگی خاص می باشد بنا براین نمی توان \r\nاز کاراکتر های خاص جهت اضافه "
    "و یا کسر کردن مقدار کالا استفاده نمود");
inline const QString NotPositive = QStringLiteral("با اعمال عدد وارد شده تعداد کالا صحيح نمي باشد");
inline const QString OneLessRefused = QStringLiteral("تعداد کالا نمیتواند صفر باشد.");
} // namespace LineTexts

} // namespace tavrik::retail
