#pragma once

// The stock limits of goods in warehouses: the list of stock rows with their minimum and
// maximum (every row, those below their minimum, or those above a maximum that is set), the
// same list as one statement for the limits report, and the writing of one row's limit.

#include "common/Money.h"
#include "goods/warehouses/Warehouses.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QStringList>
#include <optional>

namespace tavrik::goods {

enum class LimitsMode
{
    AllGoods, // F5
    BelowMin, // F7: kala_Min > Mojodi
    AboveMax, // F6: Kala_Max < Mojodi and Kala_Max <> 0 (0 is no maximum)
};

struct LimitsRequest
{
    LimitsMode mode = LimitsMode::AllGoods;
    QString warehouse; // empty: every warehouse
    WarehouseVisibility warehouses;
    std::optional<QStringList> visibleGoods; // none: every goods item
};

// The list, paged in the window (key: the stock row).
tavrik::ui::GridSource LimitsSource(db::Engine engine, const LimitsRequest& r);

// The same rows as one statement in warehouse and goods order, for the report's data set.
struct LimitsStatement
{
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
};
LimitsStatement LimitsReportStatement(const LimitsRequest& r);

// The largest limit the number box takes.
inline constexpr double kMaxLimit = 2147483647.0;

enum class LimitKind
{
    Minimum,
    Maximum
};
// Writes one row's limit in one transaction; false when the row is gone or the value is
// outside 0..kMaxLimit (nothing written then).
bool SetStockLimit(db::Connection& c, const QString& warehouse, const QString& goods,
                   LimitKind kind, Quantity value);

namespace LimitTexts {
inline const QString Caption = QStringLiteral("حداقل و حداکثر موجودي کالا");
inline const QString MaxCaption = QStringLiteral("تعيين حداکثر مقدار کالا ");
inline const QString MaxPrompt =
    QStringLiteral("حداکثر مقدار کالا را تعيين نماييد\rبا استفاده از گزارش کالاهاي بيشتر از حداکثر "
                   "ميتوانيد از اين مقدار استفاده نماييد");
inline const QString MinCaption = QStringLiteral("تعيين حداقل مقدار کالا ");
inline const QString MinPrompt =
    QStringLiteral("حداقل مقدار کالا را تعيين نماييد\rبا استفاده از گزارش کالاهاي کمتر از حداقل "
                   "ميتوانيد از اين مقدار استفاده نماييد");
inline const QString Saved = QStringLiteral("مقدار مورد نظر به درستي ثبت شد");
inline const QString NothingToPrint = QStringLiteral("مقداري براي چاپ وجود ندارد");
inline const QString ReportName = QStringLiteral("RepKala_Min_Max");
} // namespace LimitTexts

} // namespace tavrik::goods
