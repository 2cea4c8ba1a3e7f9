/*
 * Creates and fills the table GridGoods on a given connection and describes a list over it, so
 * that tests on either engine start from the same rows and columns. A test hands its rows to
 * createGoods, then gives goodsSource to a model on the same connection. The table and column
 * names in the two are tied only by their spelling.
 */
#pragma once

// A small goods-like table for the list tests, and the list over it.

#include "common/Money.h"
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/ui/GridColumn.h"

#include <QDateTime>
#include <QString>
#include <vector>

namespace tavrik::test {

struct GoodsRow
{
    // The defaults let a test leave out trailing fields: {5, code, name} has zero price and
    // quantity and no date.
    GoodsRow(qint64 i, QString c, QString n, Currency p = {}, Quantity q = {}, QDateTime m = {})
        : id(i), code(std::move(c)), name(std::move(n)), price(p), qty(q), made(std::move(m))
    {
    }
    qint64 id = 0;
    QString code;
    QString name; // empty: NULL
    Currency price;
    Quantity qty;
    QDateTime made; // invalid: NULL
};

inline void createGoods(db::Connection& c, const std::vector<GoodsRow>& rows)
{
    // @MONEY, @QTY and @DATETIME are not SQL types, so the text must pass through ddl with this
    // connection's engine.
    c.execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE GridGoods (
    Id INTEGER NOT NULL PRIMARY KEY,
    Code VARCHAR(20) NOT NULL,
    Name VARCHAR(100),
    Price @MONEY,
    Qty @QTY,
    Made @DATETIME
);
CREATE INDEX IX_GridGoods_Name ON GridGoods (Name, Id);
)SQL"),
                            c.engine()));
    // One transaction for all the rows spares a commit per insert.
    c.begin();
    for (const GoodsRow& r : rows) {
        db::Query q(c, QStringLiteral("INSERT INTO GridGoods (Id, Code, Name, Price, Qty, Made) "
                                      "VALUES (:Id, :Code, :Name, :Price, :Qty, :Made)"));
        q.bind(QStringLiteral("Id"), db::Value(r.id)).bind(QStringLiteral("Code"), r.code);
        if (r.name.isEmpty())
            q.bindNull(QStringLiteral("Name"), db::Value::Type::Text);
        else
            q.bind(QStringLiteral("Name"), r.name);
        q.bind(QStringLiteral("Price"), r.price).bind(QStringLiteral("Qty"), r.qty);
        q.bind(QStringLiteral("Made"),
               r.made.isValid() ? db::Value(r.made) : db::Value::null(db::Value::Type::DateTime));
        q.exec();
    }
    c.commit();
}

// Columns: 0 Code, 1 Name, 2 Price (summed), 3 Qty (summed), 4 Made (a date).
inline ui::GridSource goodsSource()
{
    // Conditions written in the tests use the alias g, and column numbers are positions in this
    // list.
    ui::GridSource s;
    s.from = "GridGoods g";
    s.key = "g.Id";
    s.columns = {
        {QStringLiteral("Code"), QStringLiteral("کد کالا"), "g.Code", ui::ColumnKind::Text, true,
         true, true, false, 80, true},
        {QStringLiteral("Name"), QStringLiteral("نام کالا"), "g.Name", ui::ColumnKind::Text, false,
         true, true, false, 200, true},
        {QStringLiteral("Price"), QStringLiteral("قیمت"), "g.Price", ui::ColumnKind::Money, false,
         true, false, true, 100, true},
        {QStringLiteral("Qty"), QStringLiteral("موجودی"), "g.Qty", ui::ColumnKind::Quantity, false,
         true, false, true, 80, true},
        {QStringLiteral("Made"), QStringLiteral("تاریخ"), "g.Made", ui::ColumnKind::Date, false,
         true, false, false, 80, true},
    };
    return s;
}

} // namespace tavrik::test
