// A long report run shows its progress window, and its Cancel button stops the run, also
// within one long statement on either engine.
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/RunControl.h"
#include "platform/report/ui/RunProgress.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::reportFromXml;

TEST(ReportProgress, CancelInTheProgressWindowStopsALongRun)
{
    Report r = reportFromXml(QStringLiteral(R"(
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="Q" height="20"><Memo name="N" text="[Q.&quot;n&quot;] [Q.&quot;n&quot; * 2]"/></Band></Page>
<DataSet name="Q"/>)"));
    ProvidedRows rows;
    rows.columns = {QStringLiteral("n")};
    for (int i = 0; i < 400000; ++i)
        rows.rows.push_back({i});
    r.setDataRows(QStringLiteral("Q"), rows);

    RunControl rc(RunLimits{10'000'000, 1'000'000, 300});
    QWidget main;
    RunProgress progress(rc, &main, 200);
    bool shown = false;
    // Once the window is up, the user presses its Cancel button.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        QProgressDialog* d = progress.dialog();
        if (d && d->isVisible()) {
            shown = true;
            if (auto* b = d->findChild<QPushButton*>())
                b->click();
        }
    });
    press.start(50);
    try {
        ReportEngine::prepare(r, nullptr, &rc);
        ADD_FAILURE() << "the run was not cancelled";
    } catch (const ReportLimitError& e) {
        EXPECT_EQ(e.kind(), ReportLimitError::Kind::Cancelled);
    }
    EXPECT_TRUE(shown);
    EXPECT_LT(rc.pages(), 20000) << "stopped well before the end";
}

namespace {

using ReportStatement = tavrik::test::DbTest;

// Counts to a billion in one statement: minutes of work that returns a single row at the end.
const QString kLongStatement =
    QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < "
                   "1000000000) SELECT COUNT(*) AS c FROM r");

} // namespace

TEST_P(ReportStatement, CancelInTheProgressWindowStopsOneLongStatement)
{
    RunControl rc(RunLimits{1'000'000, 10, 300});
    QWidget main;
    RunProgress progress(rc, &main, 100);
    // The user presses Cancel a moment after the window is up; the press arrives as an event
    // the window must take while the statement runs.
    std::atomic<bool> shown{false};
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        QMetaObject::invokeMethod(
            progress.dialog(),
            [&] {
                QProgressDialog* d = progress.dialog();
                shown = d->isVisible();
                if (auto* b = d->findChild<QPushButton*>())
                    b->click();
            },
            Qt::QueuedConnection);
    });
    QElapsedTimer t;
    t.start();
    try {
        runDataSetQuery(year(), QStringLiteral("Q"), kLongStatement, {}, &rc);
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const ReportLimitError& e) {
        EXPECT_EQ(e.kind(), ReportLimitError::Kind::Cancelled);
    }
    user.join();
    EXPECT_TRUE(shown);
    EXPECT_LT(t.elapsed(), 20000);
    // The connection is free at once, and on PostgreSQL the server has let the statement go.
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT 1")).toInt(), 1);
    if (year().isPostgreSQL()) {
        auto other = inst().newYearConnection();
        other->open();
        const auto stillRunning = [&] {
            return db::Query::scalar(
                       *other,
                       QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname "
                                      "= current_database() AND pid <> pg_backend_pid() "
                                      "AND state = 'active' AND query LIKE :Text"),
                       {{QStringLiteral("Text"),
                         QStringLiteral("WITH RECURSIVE r(n)%1000000000%")}})
                .toInt();
        };
        EXPECT_EQ(stillRunning(), 0);
    }
}

TEST_P(ReportStatement, TheProgramsOwnStatementsAreRefusedWhileTheWindowIsServedInsideOne)
{
    if (!year().isSQLite())
        GTEST_SKIP() << "PostgreSQL serves the window between network reads, not inside a step";
    // SQLite forbids other use of a connection inside its progress handler: what the program
    // starts there (a timer's refresh, say) is refused, an outer transaction is neither ended
    // nor undone, and the report goes on.
    RunControl rc(RunLimits{1'000'000, 10, 300});
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"query", [&] { db::Query::scalar(year(), QStringLiteral("SELECT 1")); }},
        {"begin", [&] { year().begin(); }},
        {"commit", [&] { year().commit(); }},
        {"rollback", [&] { year().rollback(); }},
        {"execute", [&] { year().execute(QStringLiteral("SELECT 1")); }},
    };
    int polls = 0, inside = 0;
    QStringList refused;
    rc.onProgress = [&](int, qint64) {
        if (rc.insideStatement() && inside++ == 0) {
            for (const auto& [name, use] : uses) {
                try {
                    use();
                } catch (const db::DbError& e) {
                    if (e.kind() == db::DbError::Kind::Busy)
                        refused << QString::fromLatin1(name);
                }
            }
        }
        return ++polls >= 3;
    };
    year().begin();
    try {
        runDataSetQuery(year(), QStringLiteral("Q"), kLongStatement, {}, &rc);
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const ReportLimitError& e) {
        EXPECT_EQ(e.kind(), ReportLimitError::Kind::Cancelled);
    }
    EXPECT_GE(inside, 1);
    EXPECT_EQ(refused, (QStringList{QStringLiteral("query"), QStringLiteral("begin"),
                                    QStringLiteral("commit"), QStringLiteral("rollback"),
                                    QStringLiteral("execute")}));
    EXPECT_EQ(year().transactionDepth(), 1);
    EXPECT_EQ(db::Query::scalar(year(), QStringLiteral("SELECT 1")).toInt(), 1);
    year().rollback();
}

TAVRIK_INSTANTIATE_DB_TEST(ReportStatement);
