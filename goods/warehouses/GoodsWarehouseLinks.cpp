/*
 * Describes the grids that link a goods item to warehouses, turns two sets of numeric answers into
 * texts, and changes the shelf stored on one stock row. The three source functions run no query:
 * each returns a GridSource holding the FROM text, filter, row key, columns and, for the warehouse
 * grids, the goods code as a bound value. Those two grids divide the warehouses by whether an
 * Inventory row exists for the goods item, so adding or removing that row moves a warehouse from
 * one to the other. SetShelf is the one function here that reads and writes through a connection.
 */
#include "goods/warehouses/GoodsWarehouseLinks.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace tavrik::goods {

using db::Query;
using db::SqlFragment;
using tavrik::ui::ColumnKind;
using tavrik::ui::GridColumn;
using tavrik::ui::GridSource;

namespace {

GridColumn col(const char* name, const QString& title, SqlFragment expr, ColumnKind kind, int width,
               bool notNull = false)
{
    GridColumn c = GridColumn::of(name, title, expr, kind, notNull);
    c.width = width;
    return c;
}

} // namespace

tavrik::ui::GridSource LinkGoodsSource(db::Engine engine,
                                       const std::optional<QStringList>& visibleGoods)
{
    GridSource g;
    g.from = "KalaId K";
    // PostgreSQL uses the table's own K_RowId column as the row key; the other branch relies on
    // the implicit rowid.
    g.key = engine == db::Engine::PostgreSQL ? SqlFragment("K.K_RowId") : SqlFragment("K.rowid");
    // No list adds no filter, while an empty list must match nothing. It becomes 1 = 0 because
    // PostgreSQL rejects an empty IN (). A list of 10 and 12 becomes an IN over those two quoted
    // codes.
    if (visibleGoods)
        g.where = visibleGoods->isEmpty()
                      ? SqlFragment("1 = 0")
                      : SqlFragment("K.K_Code IN (") + SqlFragment::quotedList(*visibleGoods) +
                            SqlFragment(")");
    g.columns = {
        col("Barcode", QStringLiteral("بارکد کالا"), "K.Barcode", ColumnKind::Text, 130),
        col("K_Name1", QStringLiteral("نام کالا"), "K.K_Name1", ColumnKind::Text, 300),
        col("K_Code", QStringLiteral("کد کالا"), "K.K_Code", ColumnKind::Text, 130, true),
    };
    return g;
}

tavrik::ui::GridSource UnlinkedWarehousesSource(const QString& goods,
                                                const WarehouseVisibility& visible)
{
    GridSource g;
    // The row numbers are assigned inside the subselect, before the visibility filter below is
    // applied. With codes 1, 2 and 3 and code 2 hidden, the keys are 1 and 3. They depend on the
    // current rows, so a key must not be kept as a lasting identity of a warehouse.
    g.from = "(SELECT A.A_Code, A.A_Name, A.CtrlMojodi, ROW_NUMBER() OVER (ORDER BY A.A_Code) AS "
             "RowKey FROM AnbarId A WHERE A.A_Code < '900' AND NOT EXISTS (SELECT 1 FROM Inventory "
             "I WHERE I.A_Code = A.A_Code AND I.K_Code = :K)) W";
    g.params = {{QStringLiteral("K"), goods}};
    // The filter sits outside the subselect, where the alias A no longer exists; the column has to
    // be named through W.
    g.where = visible.condition("W.A_Code");
    g.key = "W.RowKey";
    g.columns = {
        col("CtrlMojodi", QStringLiteral("کنترل موجودي"), "W.CtrlMojodi", ColumnKind::Boolean, 90),
        col("A_Name", QStringLiteral("نام انبار"), "W.A_Name", ColumnKind::Text, 150),
        col("A_Code", QStringLiteral("کد انبار"), "W.A_Code", ColumnKind::Text, 70, true),
    };
    return g;
}

tavrik::ui::GridSource LinkedWarehousesSource(const QString& goods,
                                              const WarehouseVisibility& visible)
{
    GridSource g;
    // The LEFT JOIN keeps stock rows without a shelf, whose AP_Name is then NULL; an inner join
    // would drop them from the list.
    g.from =
        "(SELECT I.A_Code, A.A_Name, I.Mojodi, I.AP_ID, P.AP_Name, ROW_NUMBER() OVER (ORDER BY "
        "I.A_Code) AS RowKey FROM Inventory I JOIN AnbarId A ON A.A_Code = I.A_Code LEFT JOIN "
        "AnbarPart P ON P.AP_ID = I.AP_ID WHERE I.K_Code = :K AND I.A_Code < '900') W";
    g.params = {{QStringLiteral("K"), goods}};
    g.where = visible.condition("W.A_Code");
    g.key = "W.RowKey";
    g.columns = {
        col("Mojodi", QStringLiteral("موجودي در انبار"), "W.Mojodi", ColumnKind::Quantity, 100),
        col("AP_Name", QStringLiteral("نام قفسه"), "W.AP_Name", ColumnKind::Text, 100),
        col("A_Name", QStringLiteral("نام انبار"), "W.A_Name", ColumnKind::Text, 125),
        col("A_Code", QStringLiteral("کد انبار"), "W.A_Code", ColumnKind::Text, 60, true),
    };
    return g;
}

// An unlisted number, such as 0 or -4, gives an empty string, so the caller must test for that
// before showing a message.
QString AssignAnswer(int rv)
{
    switch (rv) {
    case 1:
        return QStringLiteral("ايجاد کالا در انبار انجام شد.");
    case -1:
        return QStringLiteral("انباري با شماره مورد نظر در سيستم وجود ندارد");
    case -2:
        return QStringLiteral("کالايي با شماره مورد نظر در سيستم وجود ندارد");
    case -3:
        return QStringLiteral("کالا قبلاً براي اين انبار تعريف شده است");
    case -5:
        return QStringLiteral("خطا در ذخيره داده در پايگاه داده");
    default:
        return {};
    }
}

// The numbers are not interchangeable with those of AssignAnswer: -3 there means the item already
// exists in the warehouse, here that the item has activity. Both -1 and -2 lead to the same text.
QString RemoveAnswer(int rv)
{
    switch (rv) {
    case 1:
        return QStringLiteral("عمل حذف از انبار انجام شد.");
    case -1:
    case -2:
        return QStringLiteral("کالاي در اين انبار در سيستم دراراي کارکرد است");
    case -3:
        return QStringLiteral("کالاي مورد نظر داراي کارکرد است");
    case -4:
        return QStringLiteral("کالاي مورد نظر داراي موجودي است");
    case -5:
        return QStringLiteral("خطا در ذخيره داده در پايگاه داده");
    default:
        return {};
    }
}

ShelfChange SetShelf(db::Connection& c, const QString& warehouse, const QString& goods,
                     std::optional<qint64> shelf)
{
    // The transaction starts before the checks so that they and the update belong together. Each
    // early return happens before anything is written.
    db::Transaction t(c);
    Query row(c, QStringLiteral("SELECT 1 FROM Inventory WHERE A_Code = :A AND K_Code = :K"));
    row.bind(QStringLiteral("A"), warehouse).bind(QStringLiteral("K"), goods);
    if (!row.first())
        return ShelfChange::NoRow;
    // Taking the item off its shelf needs no lookup. Otherwise the lookup matches the warehouse
    // too, so an existing shelf of another warehouse is answered with NotThere.
    if (shelf) {
        Query part(c, QStringLiteral("SELECT AP_HasChild FROM AnbarPart WHERE AP_ID = :P AND "
                                     "A_Code = :A"));
        part.bind(QStringLiteral("P"), *shelf).bind(QStringLiteral("A"), warehouse);
        if (!part.first())
            return ShelfChange::NotThere;
        if (part.at(0).toInt() == 1)
            return ShelfChange::HasShelves;
    }
    // Without a shelf, a NULL of integer type is bound, and LinkedWarehousesSource then lists the
    // row with no shelf name.
    Query(c, QStringLiteral("UPDATE Inventory SET AP_ID = :P WHERE A_Code = :A AND K_Code = :K"))
        .bind(QStringLiteral("P"),
              shelf ? db::Value(*shelf) : db::Value::null(db::Value::Type::Integer))
        .bind(QStringLiteral("A"), warehouse)
        .bind(QStringLiteral("K"), goods)
        .exec();
    t.commit();
    return ShelfChange::Done;
}

} // namespace tavrik::goods
