/*
 * Feeds a Qt table view from database pages: m_query builds each statement, read() runs it, and
 * the rows land in the deque m_rows, whose front and back rows anchor the next page. Jumps may
 * replace the window inside a model reset, while the fetch calls add a page at one end and trim
 * the other. A change of sort, search, filter or condition goes into m_query first, then through
 * changed(), which reloads from the start. Counts, sums, distinct values and forEachRow() query
 * the database without touching the window.
 */
#include "platform/ui/PagedTableModel.h"

#include "common/Money.h"
#include "common/PersianWords.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

#include <algorithm>

namespace tavrik::ui {

// Nothing is read here: the model starts empty with both end flags true, so the fetch calls answer
// 0 until goFirst() or another reload has run. The connection is kept by reference and must
// outlive the model.
PagedTableModel::PagedTableModel(db::Connection& connection, GridSource source, QObject* parent)
    : QAbstractTableModel(parent), m_conn(connection),
      m_query(std::move(source), connection.engine())
{
}

PagedTableModel::~PagedTableModel() = default;

void PagedTableModel::setPageSize(int rows)
{
    m_pageSize = std::clamp(rows, 1, 10000);
    // The window must hold at least two pages, so that trimming after a fetch can't drop the page
    // just added. With 400 rows allowed, a page size of 300 raises the limit to 600; a smaller
    // page size leaves it as it was.
    m_maxRows = std::max(m_maxRows, 2 * m_pageSize);
}

void PagedTableModel::setMaxRows(int rows)
{
    m_maxRows = std::max(rows, 2 * m_pageSize);
}

// Relies on the field order GridQuery puts in the statement: key, sort value, then the columns in
// index order. Key and sort value travel with each row because together they form the anchor for
// reading on from it.
std::vector<PagedTableModel::Row> PagedTableModel::read(const GridStatement& st) const
{
    db::Query q(m_conn, st.sql);
    q.setReadOnly(true);
    for (const auto& [name, value] : st.params)
        q.bind(name, value);
    q.exec();
    std::vector<Row> rows;
    const int columns = m_query.columnCount();
    while (q.next()) {
        Row r;
        r.key = q.at(GridQuery::kKeyField).toInt64();
        r.sort = q.at(GridQuery::kSortField).variant();
        r.values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            r.values.push_back(q.at(GridQuery::kFirstColumnField + c).variant());
        rows.push_back(std::move(r));
    }
    return rows;
}

// With an anchor, one read goes backward and one forward, each asking for one row more than is
// kept; the spare row only tells whether the list goes on. With before = 50, 51 rows coming back
// mean there is more above, so the last is cut and atStart is false. Both reads finish before the
// reset begins, so a database error leaves the held rows and flags as they were.
void PagedTableModel::reloadFrom(const std::optional<GridAnchor>& anchor, bool inclusive,
                                 int before, int count)
{
    if (count <= 0)
        count = m_pageSize;
    std::vector<Row> back;
    std::vector<Row> ahead;
    bool atStart = true;
    if (anchor) {
        // Even with before = 0 this reads one row, which is how a refresh from the middle of the
        // list learns whether anything still precedes the window.
        back = read(m_query.page(anchor, false, false, before + 1));
        atStart = int(back.size()) <= before;
        if (!atStart)
            back.resize(size_t(before));
    }
    ahead = read(m_query.page(anchor, true, inclusive, count + 1));
    const bool atEnd = int(ahead.size()) <= count;
    if (!atEnd)
        ahead.resize(size_t(count));

    beginResetModel();
    m_rows.clear();
    // The backward read comes nearest row first, so it is walked in reverse to restore the list's
    // order ahead of the forward rows.
    for (auto it = back.rbegin(); it != back.rend(); ++it)
        m_rows.push_back(std::move(*it));
    for (Row& r : ahead)
        m_rows.push_back(std::move(r));
    m_atStart = atStart;
    m_atEnd = atEnd;
    endResetModel();
}

void PagedTableModel::goFirst()
{
    reloadFrom(std::nullopt, false, 0);
}

// Reads backward without an anchor, which starts from the list's end, then reverses the rows into
// list order. As in reloadFrom(), the extra row settles atStart and the read comes before the
// reset.
void PagedTableModel::goLast()
{
    std::vector<Row> back = read(m_query.page(std::nullopt, false, false, m_pageSize + 1));
    const bool atStart = int(back.size()) <= m_pageSize;
    if (!atStart)
        back.resize(size_t(m_pageSize));
    beginResetModel();
    m_rows.clear();
    for (auto it = back.rbegin(); it != back.rend(); ++it)
        m_rows.push_back(std::move(*it));
    m_atStart = atStart;
    m_atEnd = true;
    endResetModel();
}

void PagedTableModel::refresh()
{
    // As many rows as were held, from the first of them (or the start).
    const int count = std::clamp(int(m_rows.size()), m_pageSize, m_maxRows);
    // At the start no anchor is used, so rows newly added above the first held one show up.
    // Elsewhere the first held row is an inclusive anchor: if it has been deleted, the window
    // begins with the next row after its position.
    if (m_rows.empty() || m_atStart)
        reloadFrom(std::nullopt, false, 0, count);
    else
        reloadFrom(anchorOf(m_rows.front()), true, 0, count);
    // Nothing is left from the anchor onward but rows remain before it, for example after the last
    // rows of the list were deleted. The last page is shown instead of an empty window.
    if (m_rows.empty() && !m_atStart)
        goLast();
}

int PagedTableModel::fetchForward()
{
    if (m_atEnd || m_rows.empty())
        return 0;
    // The anchor is exclusive, so the last held row isn't read twice. If the read throws, neither
    // m_atEnd nor the window has changed.
    std::vector<Row> rows =
        read(m_query.page(anchorOf(m_rows.back()), true, false, m_pageSize + 1));
    m_atEnd = int(rows.size()) <= m_pageSize;
    if (!m_atEnd)
        rows.resize(size_t(m_pageSize));
    if (!rows.empty()) {
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        for (Row& r : rows)
            m_rows.push_back(std::move(r));
        endInsertRows();
    }
    // Trimming comes after the insert is announced as finished, since Qt doesn't allow one row
    // change to begin inside another. When it drops rows, the indexes of the remaining ones shift
    // down, so a row number taken before the call may name another row.
    trimFront();
    // The rows were moved from one by one, but the vector keeps its size, so this is still the
    // number added, not the net growth of the window.
    return int(rows.size());
}

int PagedTableModel::fetchBackward()
{
    if (m_atStart || m_rows.empty())
        return 0;
    std::vector<Row> rows =
        read(m_query.page(anchorOf(m_rows.front()), false, false, m_pageSize + 1));
    m_atStart = int(rows.size()) <= m_pageSize;
    if (!m_atStart)
        rows.resize(size_t(m_pageSize));
    if (!rows.empty()) {
        beginInsertRows({}, 0, int(rows.size()) - 1);
        // Pushing the nearest row first puts each farther one above it. With keys 51 onward held
        // in key order, 50 is pushed and then 49, giving 49, 50, 51.
        for (Row& r : rows) // nearest first
            m_rows.push_front(std::move(r));
        endInsertRows();
    }
    trimBack();
    return int(rows.size());
}

// With 400 rows allowed and 500 held after a fetch, rows 0 to 99 go.
void PagedTableModel::trimFront()
{
    const int extra = int(m_rows.size()) - m_maxRows;
    if (extra <= 0)
        return;
    beginRemoveRows({}, 0, extra - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + extra);
    // The dropped rows still exist in the list, so fetchBackward() must be able to read them
    // again.
    m_atStart = false;
    endRemoveRows();
}

void PagedTableModel::trimBack()
{
    const int extra = int(m_rows.size()) - m_maxRows;
    if (extra <= 0)
        return;
    // The size is taken before the erase because the removed range is given in the old numbering:
    // 500 rows with 100 extra means 400 to 499.
    const int size = int(m_rows.size());
    beginRemoveRows({}, size - extra, size - 1);
    m_rows.erase(m_rows.end() - extra, m_rows.end());
    m_atEnd = false;
    endRemoveRows();
}

// Call it once m_query holds the new settings. The signal follows the reload so that listeners see
// the new rows; if the reload throws, it isn't emitted.
void PagedTableModel::changed()
{
    goFirst();
    Q_EMIT listChanged();
}

void PagedTableModel::setSort(int column, Qt::SortOrder order)
{
    m_query.setSort(column, order == Qt::DescendingOrder);
    changed();
}

void PagedTableModel::setSearch(const QString& text)
{
    m_query.setSearch(text);
    // Rare words are read through the search index; where the index finds many rows the
    // list's own order fills a page sooner.
    if (const auto st = m_query.searchIndexCount(kIndexedSearchRows)) {
        db::Query q(m_conn, st->sql);
        q.setReadOnly(true);
        for (const auto& [name, value] : st->params)
            q.bind(name, value);
        // The choice is inclusive: 2000 counted rows still use the index, 2001 don't. When m_query
        // offers no count statement, this setting isn't touched here.
        m_query.setSearchIndexed(q.first() && q.at(0).toInt64() <= kIndexedSearchRows);
    }
    changed();
}

// Answers false, without reloading, when m_query refuses the filter. Otherwise it probes how many
// rows match and, if they are few, hands m_query a narrowing; the filter itself is already set, so
// a probe over its limit just leaves it without one.
bool PagedTableModel::setColumnFilter(int column, Match match, const QString& text)
{
    if (!m_query.setColumnFilter(ColumnFilter{column, match, text}))
        return false;
    // A rare text is read through the column's index; one that many rows hold fills a page
    // sooner in the list's own order.
    const qint64 limit = m_conn.isPostgreSQL() ? kIndexedFilterKeys : kIndexedSearchRows;
    if (const auto st = m_query.filterIndexProbe(column, limit)) {
        db::Query q(m_conn, st->sql);
        q.setReadOnly(true);
        for (const auto& [name, value] : st->params)
            q.bind(name, value);
        q.exec();
        FilterNarrowing n;
        // PostgreSQL's probe lists matching keys, and the other engine's answers one count. A key
        // list of 200 is kept and one of 201 is discarded; an empty list is kept too, since it
        // truthfully says that nothing matches.
        if (m_conn.isPostgreSQL()) {
            QList<qint64> keys;
            while (q.next())
                keys << q.at(0).toInt64();
            if (keys.size() <= limit)
                n.keys = keys;
        } else if (q.next() && q.at(0).toInt64() <= limit) {
            // Takes the probe's first bound parameter as the match text, so this depends on the
            // order in which filterIndexProbe() fills its parameters.
            n.match = st->params.front().second.variant().toString();
        }
        if (!n.match.isEmpty() || n.keys)
            m_query.setFilterNarrowing(column, std::move(n));
    } else if (const auto lookup = m_query.filterLookupProbe(column, kIndexedFilterKeys)) {
        db::Query q(m_conn, lookup->sql);
        q.setReadOnly(true);
        for (const auto& [name, value] : lookup->params)
            q.bind(name, value);
        q.exec();
        std::vector<db::Value> keys;
        while (q.next()) {
            // NULL keys are skipped before the size is compared with the limit, so they don't use
            // up any of it.
            if (q.at(0).isNull())
                continue;
            const QVariant v = q.at(0).variant();
            const auto type = v.metaType().id();
            // Integer types of any width or sign are bound as one 64-bit type and everything else
            // as text, so the keys don't depend on which integer type the driver reports.
            if (type == QMetaType::LongLong || type == QMetaType::Int ||
                type == QMetaType::ULongLong || type == QMetaType::UInt)
                keys.emplace_back(qlonglong(v.toLongLong()));
            else
                keys.emplace_back(v.toString());
        }
        if (qint64(keys.size()) <= kIndexedFilterKeys) {
            FilterNarrowing n;
            n.lookupKeys = std::move(keys);
            m_query.setFilterNarrowing(column, std::move(n));
        }
    }
    changed();
    return true;
}

// Resets the search and the column filters only; a condition given to setCondition() isn't passed
// again or cleared here. One reload covers both changes.
void PagedTableModel::clearFilters()
{
    m_query.setSearch(QString());
    m_query.clearColumnFilters();
    changed();
}

void PagedTableModel::setCondition(const db::SqlFragment& condition,
                                   std::vector<std::pair<QString, db::Value>> params)
{
    m_query.setCondition(condition, std::move(params));
    changed();
}

int PagedTableModel::locate(int column, const QString& value, Match match)
{
    const auto st = m_query.locate(column, value, match);
    if (!st)
        return -1;
    const std::vector<Row> hit = read(*st);
    if (hit.empty())
        return -1;
    // A row already held is answered as it stands, without a reset, so the view keeps its place.
    const int held = rowOfKey(hit.front().key);
    if (held >= 0)
        return held;
    const int before = m_pageSize / 2;
    // Half a page of context goes above the hit and a full page starts at it. With pages of 100
    // the hit lands on row 50, or on row 10 if only ten rows precede it.
    reloadFrom(GridAnchor{hit.front().sort, hit.front().key}, true, before);
    // Looked up again because its position depends on how many rows came before it; -1 if it was
    // deleted between the two reads.
    return rowOfKey(hit.front().key);
}

int PagedTableModel::locatePrefix(int column, const QString& typed)
{
    const QString text = typed.trimmed();
    if (column < 0 || column >= m_query.columnCount() || text.isEmpty())
        return -1;
    const GridColumn& c = m_query.source().columns[size_t(column)];
    // The quick way below needs the list to be in this column's ascending order without NULLs: it
    // takes the sort value of a hit for the column's text. In other cases the general prefix match
    // is used.
    if (c.kind != ColumnKind::Text || !c.notNull || m_query.sortColumn() != column ||
        m_query.descending())
        return locate(column, text, Match::StartsWith);
    QStringList forms;
    const QString capitalised = text.left(1).toUpper() + text.mid(1).toLower();
    // Typing "aLi" tries "aLi", "ali", "ALI" and "Ali", each in all the spellings
    // text::spellings() gives, with duplicates dropped to save a query apiece.
    for (const QString& cased : {text, text.toLower(), text.toUpper(), capitalised})
        for (const QString& s : text::spellings(cased))
            if (!forms.contains(s))
                forms << s;
    // Names beginning with a form follow it directly in the column's order; the earliest of
    // the forms' first such rows is the list's first.
    std::optional<Row> best;
    for (const QString& form : std::as_const(forms)) {
        const auto st = m_query.locate(column, form, Match::GreaterOrEqual);
        if (!st)
            continue;
        const std::vector<Row> hit = read(*st);
        if (hit.empty())
            continue;
        const QString found = hit.front().sort.toString();
        // The first row not below a form needn't begin with it: for "ab" in a list of "aa" and
        // "ac" the read finds "ac", which is rejected.
        if (found.startsWith(form) && (!best || found < best->sort.toString()))
            best = hit.front();
    }
    if (!best)
        return -1;
    const int held = rowOfKey(best->key);
    if (held >= 0)
        return held;
    reloadFrom(GridAnchor{best->sort, best->key}, true, m_pageSize / 2);
    return rowOfKey(best->key);
}

int PagedTableModel::locateKey(qint64 key)
{
    const int held = rowOfKey(key);
    if (held >= 0)
        return held;
    // The key alone can't anchor a page, so this read fetches the row's sort value as well.
    const std::vector<Row> hit = read(m_query.locateKey(key));
    if (hit.empty())
        return -1;
    reloadFrom(GridAnchor{hit.front().sort, hit.front().key}, true, m_pageSize / 2);
    return rowOfKey(key);
}

std::optional<qint64> PagedTableModel::keyAt(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        return std::nullopt;
    return m_rows[size_t(row)].key;
}

// A plain scan, affordable because the window's size is bounded; a row outside the window gives -1
// even if the list has it.
int PagedTableModel::rowOfKey(qint64 key) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return int(i);
    return -1;
}

QVariant PagedTableModel::rawValue(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_query.columnCount())
        return {};
    return m_rows[size_t(row)].values.value(column);
}

QString PagedTableModel::formatValue(ColumnKind kind, const QVariant& v)
{
    // NULL shows as an empty cell, and so does a false Boolean below, so the two look alike on
    // screen; rawValue() tells them apart.
    if (v.isNull() || !v.isValid())
        return QString();
    const db::Field f(v);
    switch (kind) {
    case ColumnKind::Text:
        return f.toString();
    case ColumnKind::Integer:
        return QString::number(f.toInt64());
    case ColumnKind::Money:
        return GroupAmountDigits(f.toCurrency());
    case ColumnKind::Quantity:
        return f.toQuantity().toString();
    case ColumnKind::Date:
        return DateTimeToSolarText(f.toDateTime());
    case ColumnKind::Boolean:
        return f.toBool() ? QStringLiteral("\u2713") : QString();
    }
    return f.toString();
}

QString PagedTableModel::displayText(int row, int column) const
{
    if (column < 0 || column >= m_query.columnCount())
        return QString();
    // The row isn't checked here: rawValue() answers an invalid variant for one outside the
    // window, which formats as an empty text.
    return formatValue(source().columns[size_t(column)].kind, rawValue(row, column));
}

PagedTableModel::RowCount PagedTableModel::countRows(qint64 limit) const
{
    const GridStatement st = m_query.boundedCount(limit);
    db::Query q(m_conn, st.sql);
    q.setReadOnly(true);
    for (const auto& [name, value] : st.params)
        q.bind(name, value);
    RowCount c;
    if (q.first())
        c.rows = q.at(0).toInt64();
    // The count may run past the limit, and that is what marks it inexact. With a limit of 100000,
    // a count of 100001 becomes rows = 100000 and exact = false.
    c.exact = c.rows <= limit;
    c.rows = std::min(c.rows, limit);
    return c;
}

std::vector<QVariant> PagedTableModel::footerSums() const
{
    std::vector<QVariant> out(size_t(m_query.columnCount()));
    if (!m_query.hasSums())
        return out;
    const GridStatement st = m_query.sums();
    db::Query q(m_conn, st.sql);
    q.setReadOnly(true);
    for (const auto& [name, value] : st.params)
        q.bind(name, value);
    if (!q.first())
        return out;
    for (size_t i = 0; i < out.size(); ++i) {
        const GridColumn& c = source().columns[i];
        if (!c.summed)
            continue;
        // The sums are read by name, "g" plus the column index, so these names must match those
        // that m_query.sums() gives its fields.
        const db::Field f = q.field(QStringLiteral("g%1").arg(i));
        switch (c.kind) {
        case ColumnKind::Quantity:
            out[i] = QVariant::fromValue(f.toQuantity());
            break;
        case ColumnKind::Integer:
        case ColumnKind::Boolean:
            out[i] = QVariant::fromValue(qint64(f.toInt64()));
            break;
        default:
            out[i] = QVariant::fromValue(f.toCurrency());
            break;
        }
    }
    return out;
}

PagedTableModel::Values PagedTableModel::distinctValues(int column, int limit) const
{
    Values out;
    limit = std::clamp(limit, 1, 10000);
    const auto st = m_query.distinctValues(column, limit);
    if (!st)
        return out;
    const ColumnKind kind = source().columns[size_t(column)].kind;
    db::Query q(m_conn, st->sql);
    q.setReadOnly(true);
    for (const auto& [name, value] : st->params)
        q.bind(name, value);
    q.exec();
    QString lastDay;
    int rows = 0;
    while (q.next()) {
        ++rows;
        // A value beyond a full list proves there are more, and it isn't added. With a limit of 2,
        // the third text read sets the flag and ends the loop.
        if (out.values.size() == limit) {
            out.more = true;
            break;
        }
        const QVariant v = q.at(0).variant();
        if (kind == ColumnKind::Date) {
            // Times of one day are one value: the filter takes the whole day.
            const QString day = formatValue(kind, v);
            // Only neighbouring rows are compared, which suffices because the values come in the
            // column's order. The first time read of a day stands for it.
            if (day == lastDay)
                continue;
            lastDay = day;
        }
        out.values << v;
    }
    // Days read from more times than the statement gave: there may be further days.
    if (rows > limit)
        out.more = true;
    return out;
}

QString PagedTableModel::filterTextFor(ColumnKind kind, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    const db::Field f(value);
    switch (kind) {
    case ColumnKind::Text:
        return u'=' + f.toString();
    // Money is written without the digit grouping that formatValue() adds for display.
    case ColumnKind::Money:
        return f.toCurrency().toString();
    default:
        return formatValue(kind, value);
    }
}

void PagedTableModel::forEachRow(const std::function<bool(const QList<QVariant>&)>& row,
                                 int rowsPerRead) const
{
    // At least one row per read is needed: with zero, an empty page would pass for a full one and
    // rows.back() would have no row to take.
    rowsPerRead = std::clamp(rowsPerRead, 1, 10000);
    std::optional<GridAnchor> anchor;
    for (;;) {
        const std::vector<Row> rows = read(m_query.page(anchor, true, false, rowsPerRead));
        for (const Row& r : rows)
            if (!row(r.values))
                return;
        // A short page is the last. A list of 2000 rows at 1000 per read takes a third, empty read
        // to find its end.
        if (int(rows.size()) < rowsPerRead)
            return;
        anchor = GridAnchor{rows.back().sort, rows.back().key};
    }
}

int PagedTableModel::rowCount(const QModelIndex& parent) const
{
    // Table rows have no children, so a valid parent has to report none; columnCount() follows the
    // same rule.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PagedTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_query.columnCount();
}

QVariant PagedTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const GridColumn& c = source().columns[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    // The editor opens with the displayed text, which setData() later compares with what comes
    // back. Code that needs the unformatted value asks for UserRole.
    case Qt::EditRole:
        return displayText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (c.kind == ColumnKind::Text)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignVCenter | Qt::AlignLeading));
        // Numbers and dates read left to right, lined up on their ends.
        return QVariant::fromValue(
            Qt::Alignment(Qt::AlignVCenter | Qt::AlignLeft | Qt::AlignAbsolute));
    case Qt::UserRole:
        return rawValue(index.row(), index.column());
    default:
        return {};
    }
}

void PagedTableModel::setCellWriter(int column, CellWriter write)
{
    if (column < 0 || column >= m_query.columnCount())
        return;
    // An empty function takes the writer away, and with it the editable flag that flags() derives
    // from this map.
    if (write)
        m_writers[column] = std::move(write);
    else
        m_writers.erase(column);
}

Qt::ItemFlags PagedTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && m_writers.count(index.column()) > 0)
        f |= Qt::ItemIsEditable;
    return f;
}

bool PagedTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= int(m_rows.size()))
        return false;
    const auto w = m_writers.find(index.column());
    if (w == m_writers.end())
        return false;
    const QString text = value.toString().trimmed();
    // Closing an editor without a change counts as success and doesn't call the writer, so nothing
    // is stored.
    if (text == displayText(index.row(), index.column()).trimmed())
        return true;
    Row& row = m_rows[size_t(index.row())];
    const std::optional<QVariant> stored = w->second(row.key, text);
    if (!stored)
        return false;
    // The cell shows what the writer answered, which may differ from the typed text, and no page
    // is read again for it.
    row.values[index.column()] = *stored;
    Q_EMIT dataChanged(index, index);
    return true;
}

QVariant PagedTableModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= m_query.columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return source().columns[size_t(section)].title;
    return {};
}

void PagedTableModel::sort(int column, Qt::SortOrder order)
{
    // Views call this on a header click, and an exception mustn't travel through Qt's event
    // handling. When the reload fails, the rows already held stay and listChanged() isn't emitted.
    try {
        setSort(column, order);
    } catch (const db::DbError& e) {
        Q_EMIT databaseError(e.message());
    }
}

} // namespace tavrik::ui
