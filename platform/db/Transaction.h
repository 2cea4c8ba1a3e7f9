#pragma once

#include "platform/db/Connection.h"

namespace tavrik::db {

// One transaction for one scope: begun by the constructor, written by commit(), rolled back
// when the scope ends without a commit (an exception on the way out included). Inside an open
// transaction of the connection it is a savepoint, undone alone. The destructor never throws.
//
// A failed commit() has ended the transaction (see Connection::commit): nothing is rolled back
// again, and a DbError with outcomeUnknown() (the connection went during COMMIT) must be
// reported as such, never repeated blindly. The guard runs its work once; a caller that wants
// a Busy transaction run again runs the whole scope again (as StoredProc does).
class Transaction
{
public:
    // On SQLite `lock` and `schema` say which file's write lock is taken at once (see
    // Connection::Lock); a guard writes one file, the main one unless `schema` names another.
    explicit Transaction(Connection& c, Connection::Lock lock = Connection::Lock::Write,
                         const QString& schema = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DbError when the transaction is no longer open or the engine refuses the commit.
    void commit();
    // Undoes it now (a refusal); the destructor then has nothing left to do.
    void rollback();
    bool isOpen() const { return m_open; }

private:
    Connection& m_conn;
    int m_level = 0; // the connection's depth while this transaction is the innermost
    bool m_open = false;
};

// PostgreSQL: takes the transaction-scoped advisory lock of `name` in the current schema
// (hashtext of "schema.name"), held until the transaction ends, so that writers of the same
// thing queue. Taken again in the same transaction it costs no round trip. Nothing on SQLite,
// whose write lock is the transaction's own.
void LockForTransaction(Connection& c, const QString& name);

} // namespace tavrik::db
