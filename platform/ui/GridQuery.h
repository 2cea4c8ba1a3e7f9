#pragma once

// The statements of a paged list: pages in a keyed order (sort value, key) read forward or
// backward from an anchor row, the bounded row count, the footer sums and the row a located
// value sits on. Filters and sort are built from the program's column descriptions; typed
// text only ever becomes a bound parameter (LIKE patterns get their wildcards escaped).

#include "platform/db/Engine.h"
#include "platform/ui/GridColumn.h"

#include <QVariant>
#include <map>
#include <optional>

namespace tavrik::ui {

enum class Match
{
    Contains,
    StartsWith,
    Equals,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual
};

// A filter on one column: the typed text, read as the column's kind.
struct ColumnFilter
{
    int column = -1;
    Match match = Match::Contains;
    QString text;
};

// What a column's trigram index found for its "contains" filter (PagedTableModel decides):
// on SQLite the index's query, on PostgreSQL the keys of the rows that hold the text. The
// filter's LIKEs still decide; this only keeps the rows read to those the index found.
struct FilterNarrowing
{
    QString match;
    std::optional<QList<qint64>> keys;
    // The keys a lookup column's table found (filterLookup), bound as they came.
    std::optional<std::vector<db::Value>> lookupKeys;
};

// A statement ready for db::Query: program-built text and the values of its parameters.
struct GridStatement
{
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
};

// Where a page starts: the sort value and key of a row.
struct GridAnchor
{
    QVariant sortValue;
    qint64 key = 0;
};

// Typed-text helpers, public for the tests.
namespace text {
// Western digits in place of Persian (۰-۹) and Arabic-Indic (٠-٩) ones.
QString westernDigits(QString s);
// The forms a Persian word may be stored in: as typed, with Persian or Arabic yeh and kaf,
// with Western digits. Without duplicates; one entry for plain ASCII.
QStringList spellings(const QString& word);
// A LIKE pattern (escape character '!') matching `s` literally.
QString escapeLike(const QString& s);
// Words of a search text (at most kMaxWords, each at most kMaxWordLength characters).
inline constexpr int kMaxWords = 8;
inline constexpr int kMaxWordLength = 100;
QStringList searchWords(const QString& s);
// The typed text as a value of the column's kind (digits of any script); none when it is not.
std::optional<db::Value> typedValue(ColumnKind kind, const QString& s);
} // namespace text

class GridQuery
{
public:
    // The engine decides only how text is folded to lower case for LIKE.
    explicit GridQuery(GridSource source, db::Engine engine = db::Engine::SQLite);

    const GridSource& source() const { return m_source; }
    int columnCount() const { return int(m_source.columns.size()); }

    // Sort column (-1: by key only) and direction.
    void setSort(int column, bool descending);
    int sortColumn() const { return m_sortColumn; }
    bool descending() const { return m_descending; }
    // Words that must each appear in one of the searchable columns (empty: no search).
    void setSearch(const QString& text);
    QString search() const { return m_search; }
    // With a search index on SQLite: the number of rows the index finds for the search's
    // words, counting at most `limit` + 1 of them (field n). None when the index cannot
    // narrow them (no index, PostgreSQL, only words of fewer than three letters).
    std::optional<GridStatement> searchIndexCount(qint64 limit) const;
    // Whether the statements narrow the rows through the index (until the search changes).
    // Worth it when the words are rare; for common ones reading the list in order is quicker.
    void setSearchIndexed(bool indexed) { m_searchIndexed = indexed; }
    // False, and nothing changed, when the text does not fit the column's kind or the match
    // does not suit it. An empty text removes the column's filter.
    bool setColumnFilter(const ColumnFilter& f);
    void clearColumnFilters()
    {
        m_filters.clear();
        m_narrowings.clear();
    }
    const std::vector<ColumnFilter>& columnFilters() const { return m_filters; }
    // For a "contains" filter on a column with a filter index: the statement that finds the
    // rows the index holds the text in, on SQLite their number (field n, counting at most
    // `limit` + 1), on PostgreSQL their keys (field gk, at most `limit` + 1 of them). None when
    // the column has no index or a spelling of the text is shorter than three letters.
    std::optional<GridStatement> filterIndexProbe(int column, qint64 limit) const;
    // For a "contains" or an equal filter on a column with a lookup table: the statement that
    // reads the keys of the table's rows holding (or equal to) the text (field 0, at most
    // `limit` + 1 of them).
    std::optional<GridStatement> filterLookupProbe(int column, qint64 limit) const;
    // Keeps the column filter's rows to those found (until its filter changes).
    void setFilterNarrowing(int column, FilterNarrowing n);
    // A further program condition (a side panel's group, a warehouse) with its values.
    void setCondition(const db::SqlFragment& condition,
                      std::vector<std::pair<QString, db::Value>> params = {});

    // Result fields: 0 the key, 1 the sort value, 2.. the columns.
    static constexpr int kKeyField = 0;
    static constexpr int kSortField = 1;
    static constexpr int kFirstColumnField = 2;

    // Up to `limit` rows after (forward) or before (backward) the anchor, in reading
    // direction; backward pages come nearest-first. No anchor: from the start or the end.
    GridStatement page(const std::optional<GridAnchor>& anchor, bool forward, bool inclusive,
                       int limit) const;
    // The number of filtered rows, counting at most `limit` + 1 of them.
    GridStatement boundedCount(qint64 limit) const;
    // One row: the SUM of each summed column (fields g0.. by column index; NULL for others).
    GridStatement sums() const;
    bool hasSums() const;
    // The first row, in the list's order, whose column matches the typed value (Equals is
    // exact, so that an index on a code serves it). None when the text does not fit.
    std::optional<GridStatement> locate(int column, const QString& value, Match m) const;
    GridStatement locateKey(qint64 key) const;
    // The distinct values of a column (field gv) under every filter but the column's own, in
    // the column's order, none NULL or empty, at most `limit` + 1 of them (one more tells that
    // there are more). None for an unknown column.
    std::optional<GridStatement> distinctValues(int column, int limit) const;

    // The sort value of a result row as a value to bind again.
    db::Value anchorValue(const QVariant& sortValue) const;

private:
    QString sortExpr() const;
    QString selectList() const;
    // The WHERE text (without the keyword) of the filters; empty when none.
    // `except`: a column whose own filter is left out (-1: none).
    QString filterWhere(std::vector<std::pair<QString, db::Value>>& params, int except = -1) const;
    // The index's query for the search words; empty when it cannot narrow them.
    QString searchMatch() const;
    QString columnCondition(const ColumnFilter& f, const QString& param, const db::Value& v,
                            std::vector<std::pair<QString, db::Value>>& params) const;

    GridSource m_source;
    bool m_sqlite = true;
    int m_sortColumn = -1;
    bool m_descending = false;
    QString m_search;
    bool m_searchIndexed = false;
    std::vector<ColumnFilter> m_filters;
    std::map<int, FilterNarrowing> m_narrowings;
    QString m_condition;
    std::vector<std::pair<QString, db::Value>> m_conditionParams;
};

} // namespace tavrik::ui
