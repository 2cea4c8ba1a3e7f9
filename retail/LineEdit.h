#pragma once

// Changing the lines of a working invoice: the quantity shorthand of the scan box ("+n" sets
// the quantity, "-n" takes n off, "/n" adds n), the one-more and one-less buttons, an update
// with the rule discount and tax recomputed, and a goods added by its code.

#include "common/Money.h"
#include "rules/InvoiceTotals.h"
#include "rules/WorkingInvoice.h"

#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

struct GoodsRow;
struct DialogLine;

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

// The line edit (F4) of a working invoice line: the goods-line dialog shows the line (its
// warehouse's goods row, quantity, price and discount, and on the server store its
// description); its OK writes quantity, packages, price, discount and, on the server store,
// the description, with the rule discount and tax recomputed. `dialog` shows the dialog and
// answers true on OK; `written` runs inside the write's transaction (the window's lines and
// totals). Messages are shown after the transaction.
enum class LineEditResult
{
    Changed,
    Cancelled,
    NoLine,       // no such line of the invoice
    GoodsRemoved, // the goods row no longer comes back
    PackingError, // the dialog left no packing
    LineVanished, // the line went while the dialog was open
};
using LineDialogFunction = std::function<bool(const GoodsRow&, DialogLine&)>;
LineEditResult EditLine(LineContext& ctx, qint64 rowId, const LineDialogFunction& dialog,
                        const std::function<void(qint64 rowId)>& written);
// The dialog's preset for a line of a goods (RecordId only for tracked goods, whose tracked
// rows hang on the line).
DialogLine LineEditPreset(const InvoiceLine& line, const GoodsRow& g, bool serverStore);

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
inline const QString GoodsRemoved =
    QStringLiteral("کالایی را که می خواهید مقادیر آن رااصلاح کنید از سرور حذف شده است");
} // namespace LineTexts

} // namespace tavrik::retail
