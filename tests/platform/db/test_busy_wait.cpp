// A call that meets a database another connection holds the write lock of: the main thread's
// busy-wait observer hears of the wait, its pauses come often (the engine's own lock wait is
// cut short while it watches), and giving up ends the call as running out of time does, with
// nothing of it written.
#include "database/Schema.h"
#include "platform/db/BusyWait.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <functional>
#include <sqlite3.h>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

REGISTER_PROCEDURE(TestProc_WaitedWrite, {{"Code", In, Int}}, [](ProcContext& c) {
    Query(c.connection(), QStringLiteral("INSERT INTO WaitUnit (Code) VALUES (:C)"))
        .bind(QStringLiteral("C"), c.in(QStringLiteral("Code")).toInt())
        .exec();
    Query(c.connection(), QStringLiteral("UPDATE WaitLocked SET N = N + 1 WHERE Id = 1")).exec();
    c.setReturn(1);
});

// The procedure this file defines, registered once for the process.
const bool kWaitProcedures = (TAVRIK_PROCEDURE_FN(TestProc_WaitedWrite)(), true);

// Records what it hears; `onPause` answers whether to give up.
struct ScriptedObserver : BusyWaitObserver
{
    int starts = 0, ends = 0;
    std::vector<BusyWaitReason> reasons;
    std::vector<qint64> elapsedMs;
    std::function<bool(qint64 elapsedMs)> onPause;

    void started(BusyWaitReason reason) override
    {
        ++starts;
        reasons.push_back(reason);
    }
    bool pause(BusyWaitReason, std::chrono::milliseconds elapsed,
               std::chrono::milliseconds) override
    {
        elapsedMs.push_back(elapsed.count());
        return onPause(elapsed.count());
    }
    void ended() override { ++ends; }
};

class BusyWaits : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        year().execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE WaitUnit (Code INTEGER NOT NULL PRIMARY KEY);
CREATE TABLE WaitLocked (Id INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL);
INSERT INTO WaitLocked (Id, N) VALUES (1, 0);
)SQL"),
                                     year().engine()));
        holder = inst().newYearConnection();
        station = inst().newYearConnection();
        // PostgreSQL waits for a row lock until lock_timeout, which the program sets.
        if (station->isPostgreSQL())
            station->execute(QStringLiteral("SET lock_timeout = 300"));
        // Another station's open write: the row locked on PostgreSQL, the write lock on SQLite.
        holder->begin();
        Query(*holder, QStringLiteral("UPDATE WaitLocked SET N = 100 WHERE Id = 1")).exec();
    }
    void TearDown() override
    {
        setBusyWaitObserver(nullptr);
        if (holder->transactionDepth() > 0)
            holder->rollback();
        holder.reset();
        station.reset();
        DbTest::TearDown();
    }
    int rows(const QString& sql) { return Query::scalar(year(), sql).toInt(); }

    std::unique_ptr<Connection> holder, station;
};

TEST_P(BusyWaits, GivingUpEndsTheCallAsTheTimeRunningOutDoesWithNothingWritten)
{
    ScriptedObserver watch;
    watch.onPause = [](qint64 elapsed) { return elapsed >= 1500; };
    setBusyWaitObserver(&watch);
    StoredProc sp(*station, QStringLiteral("TestProc_WaitedWrite;1"));
    sp.param(QStringLiteral("Code")) = 7;
    QString error;
    try {
        sp.execProc();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Busy);
        error = e.message();
    }
    EXPECT_FALSE(error.isEmpty()) << "giving up is an error, never a success";
    EXPECT_EQ(watch.reasons, std::vector<BusyWaitReason>{BusyWaitReason::Writing});
    EXPECT_EQ(watch.starts, 1);
    EXPECT_EQ(watch.ends, 1);
    ASSERT_GE(watch.elapsedMs.size(), 3u);
    // The window's events are handled at least every second, never once per engine wait of
    // several seconds.
    for (size_t i = 1; i < watch.elapsedMs.size(); ++i)
        EXPECT_LT(watch.elapsedMs[i] - watch.elapsedMs[i - 1], 1000) << "pause " << i;
    EXPECT_EQ(station->transactionDepth(), 0);
    holder->rollback();
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM WaitUnit")), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT N FROM WaitLocked")), 0);

    // Running out of time (no observer, no time to retry) raises the same error.
    setBusyWaitObserver(nullptr);
    holder->begin();
    Query(*holder, QStringLiteral("UPDATE WaitLocked SET N = 100 WHERE Id = 1")).exec();
    ConnectionSettings s = station->settings();
    s.busyRetrySeconds = 0;
    station->setSettings(s);
    station->open();
    if (station->isPostgreSQL())
        station->execute(QStringLiteral("SET lock_timeout = 300"));
    StoredProc once(*station, QStringLiteral("TestProc_WaitedWrite;1"));
    once.param(QStringLiteral("Code")) = 7;
    try {
        once.execProc();
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::Busy);
        EXPECT_EQ(e.message(), error);
    }
}

TEST_P(BusyWaits, TheCallGoesThroughWholeOnceTheLockIsLetGo)
{
    ScriptedObserver watch;
    watch.onPause = [&](qint64 elapsed) {
        if (elapsed >= 800 && holder->transactionDepth() > 0)
            holder->rollback();
        return false;
    };
    setBusyWaitObserver(&watch);
    StoredProc sp(*station, QStringLiteral("TestProc_WaitedWrite;1"));
    sp.param(QStringLiteral("Code")) = 8;
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), 1);
    EXPECT_EQ(watch.starts, 1);
    EXPECT_EQ(watch.ends, 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) FROM WaitUnit WHERE Code = 8")), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT N FROM WaitLocked")), 1);

    // A call that meets no lock tells the observer nothing.
    watch = ScriptedObserver{};
    watch.onPause = [](qint64) { return true; };
    sp.param(QStringLiteral("Code")) = 9;
    sp.execProc();
    EXPECT_EQ(watch.starts, 0);
    EXPECT_EQ(watch.ends, 0);
}

TEST_P(BusyWaits, OpeningAFileAnotherProcessLocksWholeIsWatchedAndCanBeGivenUp)
{
    if (!station->isSQLite())
        GTEST_SKIP() << "PostgreSQL opens without waiting for locks";
    holder->rollback();
    station->close();
    year().close();
    // In write-ahead logging readers pass a writer: only the exclusive locking mode keeps the
    // file from everyone else, as a backup or a rebuild does.
    ASSERT_EQ(sqlite3_exec(holder->sqliteHandle(), "PRAGMA main.locking_mode=EXCLUSIVE", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder->sqliteHandle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
              SQLITE_OK);
    ScriptedObserver watch;
    watch.onPause = [](qint64 elapsed) { return elapsed >= 1000; };
    setBusyWaitObserver(&watch);
    QElapsedTimer t;
    t.start();
    try {
        station->open();
        ADD_FAILURE() << "opened under another's exclusive lock";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::OpenFailed);
    }
    EXPECT_LT(t.elapsed(), 5000) << "given up, not waited out";
    EXPECT_EQ(watch.reasons, std::vector<BusyWaitReason>{BusyWaitReason::Opening});
    EXPECT_EQ(watch.ends, 1);
    sqlite3_exec(holder->sqliteHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
    // The normal mode gives the lock back at the next read.
    sqlite3_exec(holder->sqliteHandle(),
                 "PRAGMA main.locking_mode=NORMAL; SELECT COUNT(*) FROM main.sqlite_master",
                 nullptr, nullptr, nullptr);
    EXPECT_NO_THROW(station->open());
    year().open();
}

} // namespace

TAVRIK_INSTANTIATE_DB_TEST(BusyWaits);
