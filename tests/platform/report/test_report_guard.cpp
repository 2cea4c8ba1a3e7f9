// What a template's query may do on either engine: read, within bounds. Queries that write,
// run a second statement, call a function with side effects or touch another session are
// refused, with nothing written and the other session untouched; runaway queries stop at the
// run's bounds and the engine stops working on them.
#include "database/ReportReader.h"
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/report/DataSource.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportError.h"
#include "platform/report/RunControl.h"
#include "tests/platform/report/ReportTestUtil.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>

using namespace tavrik;
using namespace tavrik::report;
using tavrik::test::DbTest;
using tavrik::test::reportFromXml;

namespace {

// Gives each test a table of two known rows and a second open session. The refused queries are
// aimed at these: a write would change the row count, and a call against another session would
// break the second connection.
class ReportGuard : public DbTest
{
protected:
    void SetUp() override
    {
        // Has to come first: year() and inst() are used right below.
        DbTest::SetUp();
        // @MONEY is not a type in either engine, so the script passes through ddl together with
        // the engine before it is executed.
        year().execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE RepGuys (Name VARCHAR(60) NOT NULL, Amount @MONEY);
INSERT INTO RepGuys VALUES ('a', 10);
INSERT INTO RepGuys VALUES ('b', 20.5);
)SQL"),
                                     year().engine()));
        database::grantReportReader(year());
        other = inst().newYearConnection();
        other->open();
        // Only PostgreSQL has a server process per session; on SQLite the id stays 0.
        if (year().isPostgreSQL())
            otherPid =
                db::Query::scalar(*other, QStringLiteral("SELECT pg_backend_pid()")).toInt64();
    }

    // Counts on the connection that ran the template's query, so the call also shows that this
    // connection still answers.
    int guys()
    {
        return db::Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM RepGuys")).toInt();
    }

    // Runs a query the way a data set does. Pid is supplied every time, including for queries that
    // do not mention it, so the cases can name the other session as :Pid.
    DataTable run(const QString& sql, RunControl* rc = nullptr)
    {
        return runDataSetQuery(year(), QStringLiteral("Q"), sql,
                               {{QStringLiteral("Pid"), otherPid}}, rc);
    }

    std::unique_ptr<db::Connection> other;
    qlonglong otherPid = 0;
};

} // namespace

TEST_P(ReportGuard, WritesSecondStatementsAndSideEffectsAreRefused)
{
    const char* cases[] = {
        // a text the engine reads differently from a naive checker, then a second statement
        R"(SELECT E'\'' AS x; COMMIT; DELETE FROM RepGuys; --')",
        "SELECT 1 AS x; DELETE FROM RepGuys",
        "SELECT 1 AS x; DELETE FROM RepGuys;",
        "SELECT 1 /* /* */ AS x; DELETE FROM RepGuys; -- */",
        "SELECT $$a$$; DELETE FROM RepGuys",
        "WITH d AS (DELETE FROM RepGuys RETURNING *) SELECT * FROM d",
        "SELECT * FROM RepGuys FOR UPDATE",
        "SELECT Name INTO RepCopy FROM RepGuys",
        "PRAGMA query_only = 0",
        "ATTACH DATABASE 'elsewhere.db' AS x",
        // functions with side effects: other sessions, server files, sleeps, locks, settings
        "SELECT pg_terminate_backend(:Pid)",
        "SELECT pg_cancel_backend(:Pid)",
        "SELECT pg_read_binary_file('/etc/hostname')",
        "SELECT pg_read_file('/etc/hostname')",
        "SELECT pg_sleep(5)",
        "SELECT \"pg_sleep\"(5)",
        "SELECT pg_catalog . pg_sleep /* spaced */ (5)",
        "SELECT pg_advisory_lock(42)",
        "SELECT pg_try_advisory_lock(42)",
        "SELECT set_config('statement_timeout', '0', false)",
        "SELECT set_config('role', 'postgres', true)",
        "SELECT lo_import('/etc/hostname')",
        "SELECT lo_export(1, '/tmp/x')",
        "SELECT dblink('dbname=x', 'DELETE FROM RepGuys')",
        "SELECT query_to_xml('DELETE FROM RepGuys', true, true, '')",
        "SELECT nextval('s')",
        "SELECT txid_current()",
        "SELECT Name FROM RepGuys WHERE Name = (SELECT pg_sleep(5))::text",
        "SELECT Amount FROM RepGuys ORDER BY pg_sleep(1)",
        // SQLite: extensions, files, huge values, pragmas as tables
        "SELECT load_extension('/tmp/x.so')",
        "SELECT writefile('/tmp/x', 'y')",
        "SELECT randomblob(1000000000)",
        "SELECT * FROM pragma_table_info('RepGuys')",
        "SELECT [pg_sleep](1)",
    };
    for (const char* sql : cases) {
        EXPECT_THROW(run(QString::fromUtf8(sql)), ReportError) << sql;
        EXPECT_EQ(guys(), 2) << sql;
        // A refusal must not leave a transaction open, or later work on this connection would
        // silently join it.
        EXPECT_EQ(year().transactionDepth(), 0) << sql;
        EXPECT_TRUE(other->ping()) << sql;
    }
    // The other session holds no lock a template took, and this one still writes.
    if (year().isPostgreSQL()) {
        // Key 42 is the one the refused queries asked for. Advisory locks belong to a session, so
        // had one been taken above, this attempt from the other session would return false.
        EXPECT_TRUE(
            db::Query::scalar(*other, QStringLiteral("SELECT pg_try_advisory_lock(42)")).toBool());
    }
    // Also fails if a case had left the connection read-only or under another role.
    EXPECT_NO_THROW(year().execute(QStringLiteral("INSERT INTO RepGuys (Name) VALUES ('after')")));
}

TEST_P(ReportGuard, ReadingQueriesRunWithTheirParameters)
{
    // The recursion yields n = 1, 2, 3. The query uses WITH, a function, a subquery and a
    // parameter, so the checks must not refuse ordinary reading.
    const DataTable t = run(QStringLiteral(
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 3) "
        "SELECT n, COALESCE(NULL, n) AS c, (SELECT MAX(Amount) FROM RepGuys) AS m, :Pid AS p "
        "FROM r ORDER BY n"));
    // Stops the test here if rows are missing, since rows[2] is indexed below.
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.columns, (QStringList{QStringLiteral("n"), QStringLiteral("c"), QStringLiteral("m"),
                                      QStringLiteral("p")}));
    EXPECT_EQ(displayText(t.rows[2][0]), u"3");
    // The larger of 10 and 20.5; displayText evens out how each engine delivers the amount.
    EXPECT_EQ(displayText(t.rows[0][2]), u"20.5");
    // The query reads under the reader role, which has no right beyond reading.
    if (year().isPostgreSQL()) {
        EXPECT_EQ(run(QStringLiteral("SELECT current_user AS u")).rows[0][0].toString(),
                  QString::fromLatin1(database::kReportReaderRole));
        // Created after the grant in SetUp, so the read right must also cover tables added later.
        year().execute(QStringLiteral("CREATE TABLE RepLater (a integer)"));
        EXPECT_EQ(run(QStringLiteral("SELECT COUNT(*) AS n FROM RepLater")).rows.size(), 1u);
        // The role applies to the template's query only; afterwards the connection is its own user
        // again.
        EXPECT_NE(db::Query::scalar(year(), QStringLiteral("SELECT current_user")).toString(),
                  QString::fromLatin1(database::kReportReaderRole));
    }
}

TEST_P(ReportGuard, RunawayQueriesStopAtTheirBoundsOnTheEngine)
{
    // Without a WHERE the recursion has no end, and COUNT returns no row before it finishes, so a
    // row bound cannot stop this query.
    const QString endless = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + "
                                           "1 FROM r) SELECT COUNT(*) AS c FROM r");
    const QString many = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 "
                                        "FROM r WHERE n < 100000) SELECT n FROM r");
    {
        // The limits are rows, pages and seconds. 100000 rows against a bound of 1000 must stop on
        // rows well before the 300 seconds.
        RunControl rc(RunLimits{1000, 10, 300});
        try {
            run(many, &rc);
            ADD_FAILURE() << "no row bound";
        } catch (const ReportLimitError& e) {
            EXPECT_EQ(e.kind(), ReportLimitError::Kind::Rows);
            EXPECT_TRUE(e.message().contains(u"1000")) << e.message().toStdString();
        }
    }
    {
        // Here the row bound is out of reach and one second is the limit that applies.
        RunControl rc(RunLimits{1000000, 10, 1});
        QElapsedTimer t;
        t.start();
        try {
            run(endless, &rc);
            ADD_FAILURE() << "no time bound";
        } catch (const ReportLimitError& e) {
            EXPECT_EQ(e.kind(), ReportLimitError::Kind::Time);
        }
        // Ten seconds against a bound of one leaves room for a slow machine and still shows that
        // the query was cut off.
        EXPECT_LT(t.elapsed(), 10000);
    }
    {
        RunControl rc;
        int polls = 0;
        // Returning true asks the run to stop. The first poll lets it go on and the second
        // cancels, so the query is already under way by then.
        rc.onProgress = [&](int, qint64) { return ++polls >= 2; };
        try {
            run(year().isSQLite() ? many : endless, &rc);
            ADD_FAILURE() << "not cancelled";
        } catch (const ReportLimitError& e) {
            EXPECT_EQ(e.kind(), ReportLimitError::Kind::Cancelled);
        }
    }
    // Nothing of the stopped queries goes on: the connection answers at once, and on
    // PostgreSQL the server is not working on them.
    EXPECT_EQ(guys(), 2);
    // Asked through the other session. This statement begins with SELECT, so the LIKE pattern does
    // not count the check itself.
    if (year().isPostgreSQL()) {
        EXPECT_EQ(
            db::Query::scalar(*other, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                                     "datname = current_database() AND state = "
                                                     "'active' AND query LIKE 'WITH RECURSIVE%'"))
                .toInt(),
            0);
    }
}

TEST_P(ReportGuard, AReportPastItsPageBoundStopsWithTheMessage)
{
    // 3000 rows in bands of 20 need a height of 60000, far beyond 20 pages. The < is escaped
    // because the SQL sits inside XML.
    Report r = reportFromXml(QStringLiteral(R"(
<DataSet name="Q"><Sql>WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n &lt; 3000) SELECT n FROM r</Sql></DataSet>
<Page name="Page1"><Band type="MasterData" name="MD" dataSet="Q" height="20"><Memo name="N" text="[Q.&quot;n&quot;]"/></Band></Page>)"));
    // Rows and time are set far above what the query needs, so only the page bound can end the
    // run.
    RunControl rc(RunLimits{1000000, 20, 300});
    try {
        ReportEngine::prepare(r, &year(), &rc);
        ADD_FAILURE() << "no page bound";
    } catch (const ReportLimitError& e) {
        EXPECT_EQ(e.kind(), ReportLimitError::Kind::Pages);
        EXPECT_TRUE(e.message().contains(u"20 pages")) << e.message().toStdString();
    }
}

// TEST_P bodies run only once the suite is instantiated; without this line the guard tests would
// not be executed.
TAVRIK_INSTANTIATE_DB_TEST(ReportGuard);
