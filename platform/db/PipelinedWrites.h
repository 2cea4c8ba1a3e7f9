#pragma once

// A stretch of a transaction whose writes need no answer one by one: on PostgreSQL each
// statement that answers no rows (INSERT, UPDATE, DELETE without RETURNING) is sent without
// waiting, and their answers are read together, one round trip, before the next statement that
// answers rows, before any other command, or at finish(). A failure among them is reported
// there and fails the transaction, as it would have failed at its own statement. SQLite runs
// every statement at once, as outside the scope.

#include "platform/db/Connection.h"

namespace tavrik::db {

class PipelinedWrites
{
public:
    explicit PipelinedWrites(Connection& c) : m_c(c) { m_c.beginPipeline(); }
    // Without finish() (a throw on the way) the statements sent are read by the next command,
    // the transaction's rollback.
    ~PipelinedWrites()
    {
        if (!m_finished)
            m_c.endPipeline();
    }
    PipelinedWrites(const PipelinedWrites&) = delete;
    PipelinedWrites& operator=(const PipelinedWrites&) = delete;

    // Reads the answers of what was sent; throws the first failure among them.
    void finish()
    {
        m_finished = true;
        m_c.endPipeline();
        if (std::optional<DbError> failed = m_c.settlePipeline())
            m_c.raise(*failed);
    }

private:
    Connection& m_c;
    bool m_finished = false;
};

} // namespace tavrik::db
