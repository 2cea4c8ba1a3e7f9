// The headings the goods and persons lists sort by, on both engines: every order offered, both
// ways, first page and a page after an anchor row, is read from the index the list names,
// never sorted by the engine; a column without an index is not offered.
#include "goods/list/GoodsList.h"
#include "persons/GuyList.h"
#include "platform/db/Query.h"
#include "platform/ui/GridQuery.h"
#include "tests/support/TestDatabase.h"

#include <algorithm>

using namespace tavrik;

namespace {

class HeadingSorts : public test::DbTest
{
protected:
    // The plan's lines of `st` (SQLite: EXPLAIN QUERY PLAN; PostgreSQL: EXPLAIN with sorting
    // discouraged, so that a Sort node shows only where no index gives the order).
    QStringList plan(const ui::GridStatement& st)
    {
        db::Connection& c = year();
        const bool pg = c.engine() == db::Engine::PostgreSQL;
        QStringList lines;
        if (pg) {
            // The driver prepares every query and PostgreSQL prepares no EXPLAIN: the test's own
            // values go in as literals (longest names first, so that no name replaces the start
            // of another) and a block the server runs keeps the plan in a table of the session.
            QString sql = st.sql;
            auto params = st.params;
            std::sort(params.begin(), params.end(),
                      [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
            for (const auto& [name, value] : params) {
                QString v = value.variant().toString();
                if (value.type() != db::Value::Type::Integer)
                    v = u'\'' + v.replace(QStringLiteral("'"), QStringLiteral("''")) + u'\'';
                sql.replace(u':' + name, v);
            }
            c.execute(QStringLiteral("SET enable_sort = off"));
            c.execute(
                QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS hs_plan (n SERIAL, line TEXT)"));
            c.execute(QStringLiteral("DELETE FROM hs_plan"));
            c.execute(
                QStringLiteral("DO $hs$ DECLARE r record; BEGIN FOR r IN EXECUTE $q$EXPLAIN ") +
                sql +
                QStringLiteral("$q$ LOOP INSERT INTO hs_plan (line) VALUES (r.\"QUERY "
                               "PLAN\"); END LOOP; END $hs$"));
            db::Query q(c, QStringLiteral("SELECT line FROM hs_plan ORDER BY n"));
            q.exec();
            while (q.next())
                lines << q.at(0).toString();
            return lines;
        }
        db::Query q(c, QStringLiteral("EXPLAIN QUERY PLAN ") + st.sql);
        for (const auto& [name, value] : st.params)
            q.bind(name, value);
        q.exec();
        while (q.next())
            lines << q.at(3).toString();
        return lines;
    }

    // Every page statement of every order `s` offers reads `sortIndex` and sorts nothing.
    void expectIndexedSorts(const ui::GridSource& s, const char* list, int expectedSorts)
    {
        const bool pg = year().engine() == db::Engine::PostgreSQL;
        int sorts = 0;
        for (int i = 0; i < int(s.columns.size()); ++i) {
            const ui::GridColumn& col = s.columns[size_t(i)];
            ui::GridQuery query(s, year().engine());
            for (const bool descending : {false, true}) {
                query.setSort(i, descending);
                if (!s.canSort(i)) {
                    EXPECT_EQ(query.sortColumn(), -1) << list << ' ' << col.name.toStdString();
                    continue;
                }
                const ui::GridAnchor anchor{QStringLiteral("x"), 5};
                for (const auto& st :
                     {query.page(std::nullopt, true, false, 100),
                      query.page(anchor, true, false, 100), query.page(anchor, false, true, 100)}) {
                    const QString text = plan(st).join(u'\n');
                    const std::string where = std::string(list) + ' ' + col.name.toStdString() +
                                              (descending ? " DESC" : " ASC") + ":\n" +
                                              text.toStdString();
                    if (pg) {
                        EXPECT_FALSE(text.contains(QStringLiteral("Sort"))) << where;
                        EXPECT_TRUE(text.contains(QStringLiteral("Index"))) << where;
                    } else {
                        EXPECT_FALSE(text.contains(QStringLiteral("TEMP B-TREE"))) << where;
                    }
                    // SQLite names a primary key's index itself.
                    if (pg || !col.sortIndex.text().startsWith(u"PK_")) {
                        EXPECT_TRUE(text.contains(col.sortIndex.text(), Qt::CaseInsensitive))
                            << where;
                    }
                }
            }
            sorts += s.canSort(i) ? 1 : 0;
        }
        EXPECT_EQ(sorts, expectedSorts) << list;
    }
};

TEST_P(HeadingSorts, EveryOfferedOrderIsReadFromItsIndex)
{
    const db::Engine e = year().engine();
    const struct
    {
        const char* list;
        ui::GridSource source;
        int sorts;
    } lists[] = {
        {"goods", goods::list::GoodsListSource(e, std::nullopt, true, 1), 4},
        {"goods, user code as barcode", goods::list::GoodsListSource(e, std::nullopt, false, 0), 4},
        {"persons", persons::GuyListSource(e, QStringLiteral("ALL")), 4},
        {"persons, visible list", persons::GuyListSource(e, QStringLiteral("1,2")), 4},
    };
    for (const auto& l : lists)
        expectIndexedSorts(l.source, l.list, l.sorts);
}

// The check itself sees an order no index gives: the Latin name, had it been offered.
TEST_P(HeadingSorts, AnOrderWithoutIndexShowsTheEngineSorting)
{
    ui::GridSource s = goods::list::GoodsListSource(year().engine(), std::nullopt, true, 1);
    s.sortsByIndexOnly = false;
    ui::GridQuery query(s, year().engine());
    query.setSort(s.columnIndex(QStringLiteral("K_Name2")), false);
    ASSERT_GE(query.sortColumn(), 0);
    const QString text = plan(query.page(std::nullopt, true, false, 100)).join(u'\n');
    EXPECT_TRUE(text.contains(year().engine() == db::Engine::PostgreSQL
                                  ? QStringLiteral("Sort")
                                  : QStringLiteral("TEMP B-TREE FOR ORDER BY")))
        << text.toStdString();
}

TEST(HeadingSortDeclaration, RefusesANullableColumnWithoutItsIndexExpression)
{
    ui::GridSource s = persons::GuyListSource(db::Engine::SQLite, QStringLiteral("ALL"));
    EXPECT_THROW(s.sortBy(QStringLiteral("Addr"), "IX_Guys_Addr"), Error);
    EXPECT_THROW(s.sortBy(QStringLiteral("NoSuchColumn"), "IX_X", "x"), Error);
    EXPECT_THROW(s.sortBy(QStringLiteral("Addr"), {}, "COALESCE(g.Addr, '')"), Error);
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(HeadingSorts);
