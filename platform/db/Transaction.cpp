#include "platform/db/Transaction.h"

#include "platform/db/Query.h"

namespace tavrik::db {

Transaction::Transaction(Connection& c, Connection::Lock lock, const QString& schema) : m_conn(c)
{
    m_conn.begin(lock, schema);
    m_level = m_conn.transactionDepth();
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    try {
        rollback();
    } catch (...) {
        // The connection is gone or refuses (a lost connection has undone it already); the
        // outer level, if any, learns of it when it commits.
    }
}

void Transaction::commit()
{
    if (!m_open || m_conn.transactionDepth() < m_level)
        throw DbError(DbError::Kind::Other, QStringLiteral("the transaction is no longer open"));
    if (m_conn.transactionDepth() > m_level)
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("a transaction begun inside this one is still open"));
    try {
        m_conn.commit();
    } catch (...) {
        // Unless the connection refused before touching it, the commit ended the level.
        m_open = m_conn.transactionDepth() >= m_level;
        throw;
    }
    m_open = false;
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    // Levels begun inside and left open go with it; a closed connection (depth reset) has
    // nothing of this transaction left.
    while (m_conn.transactionDepth() >= m_level) {
        const int before = m_conn.transactionDepth();
        try {
            m_conn.rollback();
        } catch (...) {
            if (m_conn.transactionDepth() < m_level)
                m_open = false;
            throw;
        }
        if (m_conn.transactionDepth() >= before)
            break; // refused without undoing (never expected): do not spin
    }
    m_open = false;
}

void LockForTransaction(Connection& c, const QString& name)
{
    const QString key = QStringLiteral("lock:") + name;
    if (c.isSQLite() || c.knowsForTransaction(key))
        return;
    Query(c, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema() || '.' || "
                            ":N))"))
        .bind(QStringLiteral("N"), name)
        .exec();
    c.noteForTransaction(key);
}

} // namespace tavrik::db
