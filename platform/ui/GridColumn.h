#pragma once

// What a list shows: the columns a window defines in code, and the table they come from.
// Every piece of SQL here is program text (db::SqlFragment); what a person types reaches the
// engine only as a bound parameter (see GridQuery).

#include "platform/db/SqlFragment.h"
#include "platform/db/Value.h"

#include <QString>
#include <utility>
#include <vector>

namespace tavrik::ui {

enum class ColumnKind
{
    Text,
    Integer,
    Money,    // NUMERIC(19,4), shown with grouped digits
    Quantity, // NUMERIC(18,3)
    Date,     // a timestamp shown as a solar date
    Boolean   // a bit column compared with 1
};

struct GridColumn
{
    QString name;         // [A-Za-z_][A-Za-z0-9_]*: saved layouts and callers name columns by it
    QString title;        // header text
    db::SqlFragment expr; // the column's SQL expression, e.g. "k.Kala_Name"
    ColumnKind kind = ColumnKind::Text;
    // The expression is never NULL, so the keyed order can use it as it is (and an index on
    // it). A nullable one is ordered through COALESCE, which an index does not serve.
    bool notNull = false;
    // The user may order the list by this column. In a source that sorts by index only
    // (`GridSource::sortsByIndexOnly`) a column must also name the index that gives that order.
    bool sortable = true;
    bool searchable = false; // part of the word search
    bool summed = false;     // the footer shows its exact SUM over the filtered list
    int width = 100;
    bool visible = true;
    // Takes a box in the grid's filter row (Boolean columns never do).
    bool filterable = true;
    // A trigram index (db::createSearchIndex) that holds this text column, so that a "contains"
    // filter on it reads the few rows of a rare text through the index instead of walking the
    // list: on SQLite `filterIndex` is the FTS5 table, whose rowid is the list's key, and
    // `filterIndexColumn` this column's name in it; on PostgreSQL `filterIndexText` is the
    // expression the index is built on (e.g. "LOWER(K.K_CodeUser)"), which the filter then
    // matches so that the index serves it. Empty: the filter reads the list's own order.
    db::SqlFragment filterIndex{};
    db::SqlFragment filterIndexColumn{};
    db::SqlFragment filterIndexText{};
    // A text column shown from a small joined table (a unit's or a section's name): a
    // "contains" (or an exact) filter on it first reads the keys of that table's rows whose
    // `filterLookupText` holds (or is) the text ("SELECT <key> FROM <table> WHERE" is
    // `filterLookup`), then keeps the list to the rows whose `filterLookupKey` is one of them,
    // which an index on that column of the list's table serves; none found is no row. Empty:
    // the filter reads the list's own order.
    db::SqlFragment filterLookup{};
    db::SqlFragment filterLookupText{};
    db::SqlFragment filterLookupKey{};
    // The index that gives the list in this column's order with ties by the list's key (on
    // SQLite an index on the expression alone, whose entries end with the rowid; on PostgreSQL
    // one on (expression, key)), and the expression exactly as the index is built on it when
    // that is not the column's own (e.g. "COALESCE(K.K_Name1, '')" for a nullable name): the
    // list is then ordered and paged by that expression, so the index gives every page.
    db::SqlFragment sortIndex{};
    db::SqlFragment sortExpr{};

    static GridColumn of(const char* name, const QString& title, db::SqlFragment expr,
                         ColumnKind kind, bool notNull = false)
    {
        GridColumn c;
        c.name = QString::fromLatin1(name);
        c.title = title;
        c.expr = expr;
        c.kind = kind;
        c.notNull = notNull;
        return c;
    }
    // The same column shown `pixels` wide.
    GridColumn wide(int pixels) const
    {
        GridColumn c = *this;
        c.width = pixels;
        return c;
    }
};

struct GridSource
{
    db::SqlFragment from;  // the FROM clause without the keyword, e.g. "Kala k JOIN Unit u ON …"
    db::SqlFragment where; // a fixed condition, or empty
    db::SqlFragment key;   // a unique, non-null integer per row, e.g. "k.Kala_Id"
    // Values of the :names that `from` and `where` use (given by the program).
    std::vector<std::pair<QString, db::Value>> params;
    std::vector<GridColumn> columns;
    // A trigram index (db::createSearchIndex) over exactly the searchable columns, all of them
    // text, in their order; its name on SQLite, where the word search then narrows the rows
    // through it when the words are rare. Empty: none. On PostgreSQL the index serves the
    // search by itself.
    db::SqlFragment searchIndex;
    // Only the columns that name their index (`sortBy`) are offered for sorting: a heading
    // click on any other does nothing, so no order makes the engine sort the whole table.
    bool sortsByIndexOnly = false;

    // Declares `column` sortable through `index` (see GridColumn::sortIndex), ordered by
    // `expr` (empty: the column's own expression, which must then be NOT NULL). Makes the
    // source sort by index only. Throws for a column the source does not have.
    void sortBy(const QString& column, db::SqlFragment index, db::SqlFragment expr = {});

    // The user may order the list by the column at `i`.
    bool canSort(int i) const
    {
        if (i < 0 || i >= int(columns.size()))
            return false;
        const GridColumn& c = columns[size_t(i)];
        return c.sortable && (!sortsByIndexOnly || !c.sortIndex.text().isEmpty());
    }

    int columnIndex(const QString& name) const
    {
        for (size_t i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        return -1;
    }
};

} // namespace tavrik::ui
