#pragma once

// The goods-warehouse links: the goods list the links window searches, the warehouses a goods
// item is not in and those it is in (with its shelf), the reading of the link procedures'
// answers, and a goods item's shelf in a warehouse.

#include "goods/warehouses/Warehouses.h"
#include "platform/db/Connection.h"
#include "platform/ui/GridColumn.h"

#include <QStringList>
#include <optional>

namespace tavrik::goods {

// The goods the user may see (none: every goods item), codes and names searched by the window.
tavrik::ui::GridSource LinkGoodsSource(db::Engine engine,
                                       const std::optional<QStringList>& visibleGoods);
// The visible warehouses (codes below "900") without a row for the goods item, by code.
tavrik::ui::GridSource UnlinkedWarehousesSource(const QString& goods,
                                                const WarehouseVisibility& visible);
// The goods item's rows in the visible warehouses, with the shelf's name, by warehouse code.
tavrik::ui::GridSource LinkedWarehousesSource(const QString& goods,
                                              const WarehouseVisibility& visible);

namespace LinkTexts {
inline const QString Error = QStringLiteral("خطا");
inline const QString AddedMany = QStringLiteral("کالاي مورد نظر در انبار هاي انتخاب شده ايجاد شد.");
inline const QString RemovedMany = QStringLiteral("کالاي مورد نظر از انبار هاي انتخاب شده حذف شد.");
inline const QString ShelfSet = QStringLiteral("قفسه به كالا اختصاص داده شد.");
inline const QString AskShelfRemove = QStringLiteral("آيا مطمئن به حذف قفسه هستيد ?");
inline const QString ShelfRemoved = QStringLiteral("اختصاص قفسه براي كالا حذف شد.");
} // namespace LinkTexts

// AssignKalaToAnbar's answer: the text to show (1: the success text), empty for none.
QString AssignAnswer(int returnValue);
// RemoveKalaFromAnbar's answer, the same way.
QString RemoveAnswer(int returnValue);

// Puts the goods item of a warehouse on a shelf (or a section without shelves) of that
// warehouse, or takes it off (none), in one transaction.
enum class ShelfChange
{
    Done,
    NoRow,      // the goods item has no row in the warehouse
    NotThere,   // the shelf is not one of the warehouse's
    HasShelves, // a section with shelves: one of its shelves is to be chosen
};
ShelfChange SetShelf(db::Connection& c, const QString& warehouse, const QString& goods,
                     std::optional<qint64> shelf);

} // namespace tavrik::goods
