/*
 * Reads a statement as a cursor whose current row is either a position or a key. Positions are
 * served from one cached page; locate and locatePrefix store a key with its row, and that pair
 * takes precedence until refresh no longer finds it or the cursor is opened or closed. Every read
 * builds a new query and runs the prepare function on it. The connection is only pointed to, so it
 * must outlive the use of the cursor.
 */
#include "app/DataSet.h"

#include "platform/db/SqlFragment.h"

namespace tavrik::app {

void TDataSet::open(db::Connection& c)
{
    m_conn = &c;
    m_active = true;
    m_current = 0;
    m_page.clear();
    m_pageFrom = -1;
    m_keyed.reset();
    m_keyedRow.reset();
}

void TDataSet::close()
{
    m_active = false;
    m_current = -1;
    m_page.clear();
    m_pageFrom = -1;
    m_keyed.reset();
    m_keyedRow.reset();
}

void TDataSet::refresh()
{
    if (!m_conn || !m_active)
        return;
    m_page.clear();
    m_pageFrom = -1;
    // A keyed row that has vanished sends the cursor back to position 0, which is read when next
    // asked for.
    if (m_keyed) {
        m_keyedRow = readByKey(*m_keyed);
        if (m_keyedRow)
            return;
        m_keyed.reset();
        m_keyedRow.reset();
        m_current = 0;
        return;
    }
    if (m_current < 0)
        m_current = 0;
    // The page starts at the current row itself, so an empty page means that the position no
    // longer exists.
    readPage(m_current);
    if (m_current - m_pageFrom >= m_page.size())
        m_current = 0; // the row at that position is gone
}

void TDataSet::readPage(int from)
{
    // The paging clause is appended to the text, so the statement must not end in a semicolon or a
    // LIMIT of its own.
    db::Query q(*m_conn, m_sql + QStringLiteral(" LIMIT &CursorRows OFFSET &CursorFrom"));
    if (m_prepare)
        m_prepare(q);
    q.macro(QStringLiteral("CursorRows"), db::SqlFragment::number(PageRows))
        .macro(QStringLiteral("CursorFrom"), db::SqlFragment::number(from));
    q.exec();
    m_page = q.fetchAll();
    m_pageFrom = from;
}

std::optional<db::Row> TDataSet::readByKey(const Key& k)
{
    const QString condition =
        k.prefix ? QStringLiteral("SUBSTR(S.&CursorField, 1, &CursorLength) = :CursorKey")
                 : QStringLiteral("S.&CursorField = :CursorKey");
    // Wrapping the statement lets the condition name any of its result columns, even computed
    // ones.
    db::Query q(*m_conn, QStringLiteral("SELECT * FROM (") + m_sql + QStringLiteral(") S WHERE ") +
                             condition + QStringLiteral(" LIMIT 1"));
    if (m_prepare)
        m_prepare(q);
    q.macro(QStringLiteral("CursorField"), db::SqlFragment::identifier(k.field));
    // SUBSTR counts characters while QString counts UTF-16 units. A character outside the basic
    // plane is 2 units but 1 character, so the length is taken from the UCS-4 form.
    if (k.prefix)
        q.macro(QStringLiteral("CursorLength"),
                db::SqlFragment::number(k.value.variant().toString().toUcs4().size()));
    q.bind(QStringLiteral("CursorKey"), k.value);
    if (!q.first())
        return std::nullopt;
    return q.row();
}

int TDataSet::recordCount()
{
    if (!m_active || !m_conn)
        return 0;
    db::Query q(*m_conn, QStringLiteral("SELECT COUNT(*) FROM (") + m_sql + QStringLiteral(") S"));
    if (m_prepare)
        m_prepare(q);
    return q.first() ? int(q.at(0).toInt64()) : 0;
}

bool TDataSet::isEmpty()
{
    if (!m_active || !m_conn)
        return true;
    if (m_pageFrom != 0)
        readPage(0);
    return m_page.isEmpty();
}

db::Row TDataSet::current()
{
    if (!m_active || !m_conn)
        return {};
    if (m_keyed)
        return m_keyedRow.value_or(db::Row());
    if (m_current < 0)
        return {};
    // Pages start at multiples of 64 here: position 130 reads from 128 and is then row 2 of the
    // page. A position past the last row gives an empty row.
    if (m_pageFrom < 0 || m_current < m_pageFrom || m_current >= m_pageFrom + PageRows)
        readPage(m_current - m_current % PageRows);
    const int i = m_current - m_pageFrom;
    return i < m_page.size() ? m_page[i] : db::Row();
}

db::Field TDataSet::field(QStringView name)
{
    const db::Row r = current();
    return r.size() == 0 ? db::Field() : r[name];
}

bool TDataSet::locate(QStringView field, const db::Value& value)
{
    if (!m_active || !m_conn)
        return false;
    Key k{field.toString(), value, false};
    // The key is stored only after a row is found, so a failed search leaves the current row as it
    // was.
    std::optional<db::Row> r = readByKey(k);
    if (!r)
        return false;
    m_keyed = std::move(k);
    m_keyedRow = std::move(r);
    return true;
}

bool TDataSet::locatePrefix(QStringView field, const QString& prefix)
{
    if (!m_active || !m_conn)
        return false;
    Key k{field.toString(), prefix, true};
    std::optional<db::Row> r = readByKey(k);
    if (!r)
        return false;
    m_keyed = std::move(k);
    m_keyedRow = std::move(r);
    return true;
}

} // namespace tavrik::app
