// The scoped transaction on both engines: a commit writes, anything else undoes, a failed
// commit leaves nothing half done and is never undone twice, and on SQLite a transaction takes
// the write lock of the one file it writes; on PostgreSQL the statements a transaction prepared
// stay prepared for the next one, and a rollback lets them go. Writes sent ahead
// (PipelinedWrites) land as if each had waited, and a failure among them fails the transaction
// whole, reported where they are read.
#include "database/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/db/PipelinedWrites.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <sqlite3.h>
#include <stdexcept>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

class TransactionGuard : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The child's key is checked at COMMIT only, so a commit can be refused.
        year().execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE TxParent (Id INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE TxRow (Id INTEGER NOT NULL PRIMARY KEY, ParentId INTEGER,
    CONSTRAINT FK_TxRow_TxParent FOREIGN KEY (ParentId) REFERENCES TxParent (Id)
        DEFERRABLE INITIALLY DEFERRED);
INSERT INTO TxParent (Id) VALUES (1);
)SQL"),
                                     year().engine()));
        year().refreshSchemaInfo();
    }
    void insertRow(int id, int parent = 1)
    {
        Query(year(), QStringLiteral("INSERT INTO TxRow (Id, ParentId) VALUES (:I, :P)"))
            .bind(QStringLiteral("I"), id)
            .bind(QStringLiteral("P"), parent)
            .exec();
    }
    QList<int> rows()
    {
        QList<int> out;
        Query q(year(), QStringLiteral("SELECT Id FROM TxRow ORDER BY Id"));
        q.exec();
        while (q.next())
            out.append(q.at(0).toInt());
        return out;
    }
};

TEST_P(TransactionGuard, OnlyACommitWrites)
{
    struct Case
    {
        const char* name;
        std::function<void(Transaction&)> end; // what the scope does after writing row 1
        QList<int> left;
    };
    const Case cases[] = {
        {"committed", [](Transaction& t) { t.commit(); }, {1}},
        {"scope left", [](Transaction&) {}, {}},
        {"rolled back", [](Transaction& t) { t.rollback(); }, {}},
        {"exception", [](Transaction&) { throw std::runtime_error("work failed"); }, {}},
        {"database error",
         [this](Transaction&) { insertRow(1); }, // a duplicate key
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Transaction t(year());
            insertRow(1);
            c.end(t);
        } catch (const std::exception&) {
        }
        EXPECT_EQ(year().transactionDepth(), 0);
        EXPECT_EQ(rows(), c.left);
        Query(year(), QStringLiteral("DELETE FROM TxRow")).exec();
    }
}

TEST_P(TransactionGuard, AnInnerScopeUndoesOnlyItsOwnWork)
{
    Transaction outer(year());
    insertRow(1);
    try {
        Transaction inner(year());
        insertRow(2);
        throw std::runtime_error("inner work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(year().transactionDepth(), 1);
    {
        Transaction inner(year());
        insertRow(3);
        inner.commit();
    }
    outer.commit();
    EXPECT_EQ(rows(), (QList<int>{1, 3}));
}

TEST_P(TransactionGuard, ARefusedCommitLeavesNothingAndTheConnectionWorks)
{
    try {
        Transaction t(year());
        insertRow(1);
        insertRow(2, 99); // no such parent: refused at COMMIT
        t.commit();
        FAIL() << "the commit was reported as done";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ForeignKeyViolation) << e.what();
        EXPECT_FALSE(e.outcomeUnknown());
    }
    EXPECT_EQ(year().transactionDepth(), 0);
    EXPECT_EQ(rows(), QList<int>{});
    Transaction again(year());
    insertRow(3);
    again.commit();
    EXPECT_EQ(rows(), QList<int>{3});
    EXPECT_THROW(again.commit(), DbError); // a second commit of the same scope
}

TEST_P(TransactionGuard, AScopeLeftOpenInsideIsUndoneWithItsOuter)
{
    {
        Transaction outer(year());
        insertRow(1);
        year().begin(); // a level nobody ends
        insertRow(2);
        EXPECT_THROW(outer.commit(), DbError);
    }
    EXPECT_EQ(year().transactionDepth(), 0);
    EXPECT_EQ(rows(), QList<int>{});
}

// PostgreSQL: the connection goes during the COMMIT itself.
TEST_P(TransactionGuard, ACommitWithoutAnAnswerIsReportedAsUnknown)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no connection to lose";
    const int pid = Query::scalar(year(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
    auto other = inst().newYearConnection();
    try {
        Transaction t(year());
        insertRow(1);
        Query(*other, QStringLiteral("SELECT pg_terminate_backend(:P)"))
            .bind(QStringLiteral("P"), pid)
            .exec();
        t.commit();
        FAIL() << "the commit was reported as done";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost) << e.what();
        EXPECT_TRUE(e.outcomeUnknown());
    }
    EXPECT_EQ(year().transactionDepth(), 0);
}

// SQLite: only the written file is locked, so another station can write the others meanwhile.
TEST_P(TransactionGuard, PreparedStatementsOutliveACommitButNotARollback)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "the server's prepared statements are PostgreSQL's";
    const auto prepared = [this] {
        QStringList names;
        // The pattern in two pieces, so that this statement does not match itself.
        Query q(year(), QStringLiteral("SELECT name FROM pg_prepared_statements WHERE statement "
                                       "LIKE '%pro' || 'be_n%' ORDER BY name"));
        q.exec();
        while (q.next())
            names << q.at(0).toString();
        return names;
    };
    const auto transaction = [this](int id, bool commit) {
        Transaction t(year());
        insertRow(id);
        Query q(year(), QStringLiteral("SELECT COUNT(*) AS probe_n FROM TxRow WHERE Id >= :I"));
        q.bind(QStringLiteral("I"), 0).exec();
        if (commit)
            t.commit();
    };
    transaction(2, true);
    const QStringList first = prepared();
    ASSERT_EQ(first.size(), 1);
    transaction(3, true);
    EXPECT_EQ(prepared(), first) << "the second transaction prepared its statement again";
    transaction(4, false);
    EXPECT_TRUE(prepared().isEmpty()) << "a rollback lets the prepared statements go";
    EXPECT_EQ(rows(), (QList<int>{2, 3}));
}

// A transaction's advisory lock is asked of the server once: again after a savepoint that took
// it was undone (the server let it go), never across transactions.
TEST_P(TransactionGuard, AnAdvisoryLockIsTakenOncePerTransaction)
{
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "advisory locks are PostgreSQL's";
    const auto held = [this] {
        return Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE "
                                                    "locktype = 'advisory' AND pid = "
                                                    "pg_backend_pid()"))
                   .toInt() > 0;
    };
    const QString name = QStringLiteral("TxRow");
    {
        Transaction outer(year());
        {
            Transaction inner(year());
            LockForTransaction(year(), name);
            EXPECT_TRUE(year().knowsForTransaction(QStringLiteral("lock:") + name));
        } // undone: the server released the lock with the savepoint
        EXPECT_FALSE(held());
        EXPECT_FALSE(year().knowsForTransaction(QStringLiteral("lock:") + name));
        {
            Transaction inner(year());
            LockForTransaction(year(), name);
            inner.commit();
        } // released into the outer transaction, which keeps the lock
        EXPECT_TRUE(held());
        EXPECT_TRUE(year().knowsForTransaction(QStringLiteral("lock:") + name));
        outer.commit();
    }
    EXPECT_FALSE(held());
    EXPECT_FALSE(year().knowsForTransaction(QStringLiteral("lock:") + name));
}

// A table found is remembered for the transaction, but not past the savepoint that made it.
TEST_P(TransactionGuard, ATableMadeInAnUndoneSavepointIsForgotten)
{
    Transaction outer(year());
    EXPECT_TRUE(tableExists(year(), QStringLiteral("TxRow")));
    {
        Transaction inner(year());
        year().execute(QStringLiteral("CREATE TABLE TxLater (Id INTEGER)"));
        EXPECT_TRUE(tableExists(year(), QStringLiteral("TxLater")));
    }
    EXPECT_FALSE(tableExists(year(), QStringLiteral("TxLater")));
    EXPECT_TRUE(tableExists(year(), QStringLiteral("TxRow")));
}

TEST_P(TransactionGuard, TakesTheWriteLockOfTheOneFileItWrites)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "PostgreSQL locks rows";
    sqlite3* h = year().sqliteHandle();
    struct Case
    {
        Connection::Lock lock;
        QString schema;
        int main, master, branch;
    };
    const Case cases[] = {
        {Connection::Lock::Write, {}, SQLITE_TXN_WRITE, SQLITE_TXN_NONE, SQLITE_TXN_NONE},
        {Connection::Lock::Write, QStringLiteral("qv_mdb"), SQLITE_TXN_NONE, SQLITE_TXN_WRITE,
         SQLITE_TXN_NONE},
        {Connection::Lock::Deferred, {}, SQLITE_TXN_NONE, SQLITE_TXN_NONE, SQLITE_TXN_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.schema.toStdString() + (c.lock == Connection::Lock::Write ? " write" : ""));
        Transaction t(year(), c.lock, c.schema);
        EXPECT_EQ(sqlite3_txn_state(h, "main"), c.main);
        EXPECT_EQ(sqlite3_txn_state(h, "qv_mdb"), c.master);
        EXPECT_EQ(sqlite3_txn_state(h, "branch"), c.branch);
        if (c.main == SQLITE_TXN_WRITE) {
            auto station = inst().newYearConnection();
            station->execute(QStringLiteral("PRAGMA busy_timeout=0"));
            station->execute(QStringLiteral("UPDATE qv_mdb.Company SET Co_Tel1 = '021-2'"));
        }
    }
    EXPECT_THROW(Transaction(year(), Connection::Lock::Write, QStringLiteral("nowhere")), DbError);
    EXPECT_EQ(year().transactionDepth(), 0);
}

// SQLite keeps every file in write-ahead logging, where a commit is atomic only file by file:
// a transaction that wrote two files is refused whole.
TEST_P(TransactionGuard, WritesToTwoFilesAreRefusedWhole)
{
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "one database on PostgreSQL";
    for (const char* schema : {"main", "qv_mdb", "branch"})
        EXPECT_EQ(Query::scalar(year(),
                                QStringLiteral("PRAGMA %1.journal_mode").arg(QLatin1String(schema)))
                      .toString(),
                  QStringLiteral("wal"))
            << schema;
    try {
        Transaction t(year());
        insertRow(1);
        Query(year(), QStringLiteral("UPDATE qv_mdb.Company SET Co_Tel1 = '021-3'")).exec();
        t.commit();
        FAIL() << "a commit over two files was reported as done";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(u"main, qv_mdb")) << e.what();
    }
    EXPECT_EQ(year().transactionDepth(), 0);
    EXPECT_EQ(rows(), QList<int>{});
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM qv_mdb.Company WHERE "
                                                   "Co_Tel1 = '021-3'"))
                  .toInt(),
              0);
}

TEST_P(TransactionGuard, WritesSentAheadLandAsIfEachHadWaited)
{
    for (int round = 0; round < 2; ++round) { // the second on the statements the first prepared
        SCOPED_TRACE(round);
        Transaction t(year());
        PipelinedWrites ahead(year());
        const int base = 10 * round + 10;
        for (int i = 0; i < 5; ++i)
            insertRow(base + i);
        Query u(year(), QStringLiteral("UPDATE TxRow SET ParentId = NULL WHERE Id >= :B"));
        u.bind(QStringLiteral("B"), base + 3).exec();
        // A read between them sees what was sent before it; the update's count is known
        // when asked for.
        EXPECT_EQ(rows().size(), 6 * round + 5);
        EXPECT_EQ(u.rowsAffected(), 2);
        insertRow(base + 5);
        ahead.finish();
        t.commit();
    }
    EXPECT_EQ(rows(), (QList<int>{10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25}));
}

TEST_P(TransactionGuard, AFailureAmongWritesSentAheadFailsTheTransactionWhole)
{
    // Finished (the failure reported at finish()) or not (the commit reports it).
    for (const bool finish : {true, false}) {
        SCOPED_TRACE(finish);
        try {
            Transaction t(year());
            {
                PipelinedWrites ahead(year());
                insertRow(1);
                insertRow(1); // the same key again
                insertRow(2);
                if (finish)
                    ahead.finish();
            }
            t.commit();
            ADD_FAILURE() << "the duplicate key was not reported";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::UniqueViolation) << qPrintable(e.message());
        }
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(year().transactionDepth(), 0);
        // The connection works on, sending ahead again too.
        Transaction t(year());
        PipelinedWrites ahead(year());
        insertRow(7);
        ahead.finish();
        t.commit();
        EXPECT_EQ(rows(), QList<int>{7});
        Query(year(), QStringLiteral("DELETE FROM TxRow")).exec();
    }
}

TAVRIK_INSTANTIATE_DB_TEST(TransactionGuard);

} // namespace
