#pragma once

// A table model over a list of any length that holds only a window of it: pages read in the
// list's keyed order (sort value, key) after the last or before the first row held, never an
// OFFSET and never the whole table. When the window grows past maxRows, rows at the far end
// are let go. Data access goes through platform/db, so it reads the same on both engines.
//
// Calls that read the database throw db::DbError, except those Qt makes (sort()), which
// report through databaseError().

#include "platform/db/Connection.h"
#include "platform/ui/GridQuery.h"

#include <QAbstractTableModel>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace tavrik::ui {

class PagedTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    PagedTableModel(db::Connection& connection, GridSource source, QObject* parent = nullptr);
    ~PagedTableModel() override;

    const GridSource& source() const { return m_query.source(); }
    const GridQuery& query() const { return m_query; }
    db::Connection& connection() const { return m_conn; }

    void setPageSize(int rows); // rows per read, 100 unless set
    int pageSize() const { return m_pageSize; }
    void setMaxRows(int rows); // rows held at once, four pages unless set
    int maxRows() const { return m_maxRows; }

    // Changing the order or the filter reads the list again from its start.
    void setSort(int column, Qt::SortOrder order);
    void setSearch(const QString& text);
    bool setColumnFilter(int column, Match match, const QString& text);
    void clearFilters();
    void setCondition(const db::SqlFragment& condition,
                      std::vector<std::pair<QString, db::Value>> params = {});

    // The first page (also the first read).
    void goFirst();
    // The last page.
    void goLast();
    // Reads as many rows as are held again, from the first of them (after an add, change or
    // delete), so that the rows around the cursor stay.
    void refresh();
    bool atStart() const { return m_atStart; }
    bool atEnd() const { return m_atEnd; }
    // Reads one page after the last row held / before the first. Answers the rows added.
    int fetchForward();
    int fetchBackward();

    // Puts the first row, in the list's order, whose column matches the typed value into the
    // window and answers its row; -1 when there is none (the window is then unchanged).
    int locate(int column, const QString& value, Match match = Match::Equals);
    // The same for the first row whose text column begins with the typed text. When the list
    // is ordered by that column (ascending, never NULL) the row is the first one not below the
    // text in each spelling and letter case it may be stored in, read through the column's
    // index; otherwise a prefix match walked in the list's order.
    int locatePrefix(int column, const QString& text);
    int locateKey(qint64 key);

    std::optional<qint64> keyAt(int row) const;
    int rowOfKey(qint64 key) const;
    // A held value: the column's raw value as the engine gave it.
    QVariant rawValue(int row, int column) const;
    // The text a cell shows.
    QString displayText(int row, int column) const;
    static QString formatValue(ColumnKind kind, const QVariant& v);

    // The number of filtered rows, counting at most `limit`; `exact` is false beyond it.
    struct RowCount
    {
        qint64 rows = 0;
        bool exact = true;
    };
    RowCount countRows(qint64 limit = 100000) const;
    // The exact SUM over the filtered list of each summed column (by column index; an invalid
    // variant for the others): Currency, Quantity or a 64-bit integer.
    std::vector<QVariant> footerSums() const;
    // The distinct values of a column under every filter but the column's own (the other
    // columns' filters, the search and the window's condition), in the column's order, at
    // most `limit` of them; `more` when there are further ones. Dates come one per day.
    struct Values
    {
        QList<QVariant> values;
        bool more = false;
    };
    static constexpr int kMaxValues = 500;
    Values distinctValues(int column, int limit = kMaxValues) const;
    // What a column's filter box holds to keep the list to one of those values: a text
    // exactly (a leading '='), a number, an amount or a date as typed.
    static QString filterTextFor(ColumnKind kind, const QVariant& value);
    // Every filtered row in the list's order, page by page, apart from the window; stops when
    // `row` answers false. The values are by column index.
    void forEachRow(const std::function<bool(const QList<QVariant>&)>& row,
                    int rowsPerRead = 1000) const;

    // Makes `column` typed into in the grid: a typed text (trimmed) is given to `write` with its
    // row's key, which answers the value now stored (an invalid QVariant for NULL), shown in
    // the held row; when it answers nothing the cell keeps its value and the writer has said
    // why.
    using CellWriter = std::function<std::optional<QVariant>(qint64 key, const QString& text)>;
    void setCellWriter(int column, CellWriter write);
    bool isWritable(int column) const { return m_writers.count(column) > 0; }

    // QAbstractTableModel
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    void databaseError(const QString& message);
    // The filter or order changed and the list was read again.
    void listChanged();

private:
    struct Row
    {
        qint64 key = 0;
        QVariant sort;
        QList<QVariant> values;
    };
    std::vector<Row> read(const GridStatement& st) const;
    std::optional<GridAnchor> anchorOf(const Row& r) const { return GridAnchor{r.sort, r.key}; }
    // `count` rows from the anchor (a page when 0), `before` rows before it.
    void reloadFrom(const std::optional<GridAnchor>& anchor, bool inclusive, int before,
                    int count = 0);
    void trimFront();
    void trimBack();
    void changed();

    db::Connection& m_conn;
    GridQuery m_query;
    std::map<int, CellWriter> m_writers;
    std::deque<Row> m_rows;
    // Up to this many rows found by a search index, the search reads them through it.
    static constexpr qint64 kIndexedSearchRows = 2000;
    // Up to this many keys, found through a column's index on PostgreSQL, bound as a list.
    static constexpr qint64 kIndexedFilterKeys = 200;
    int m_pageSize = 100;
    int m_maxRows = 400;
    bool m_atStart = true;
    bool m_atEnd = true;
};

} // namespace tavrik::ui
