#include "app/DataSet.h"

namespace tavrik::app {

void TDataSet::open(db::Connection& c)
{
    m_conn = &c;
    db::Query q(c, m_sql);
    if (m_prepare)
        m_prepare(q);
    q.exec();
    m_rows = q.fetchAll();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_active = true;
}

void TDataSet::close()
{
    m_rows.clear();
    m_current = -1;
    m_active = false;
}

void TDataSet::refresh()
{
    if (!m_conn)
        return;
    const int at = m_current;
    open(*m_conn);
    if (at >= 0 && at < m_rows.size())
        m_current = at;
}

db::Row TDataSet::current() const
{
    if (m_current < 0 || m_current >= m_rows.size())
        return {};
    return m_rows[m_current];
}

bool TDataSet::locate(QStringView field, const QString& value)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].has(field) && m_rows[i][field].toString() == value) {
            m_current = i;
            return true;
        }
    }
    return false;
}

} // namespace tavrik::app
