// The database layer on both engines: macros and parameters, errors with constraint names,
// procedures and their transactions, exact money, lost connections.
#include "database/Schema.h"
#include "platform/db/ConstraintMap.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <sqlite3.h>
#include <thread>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

// Drives the database layer with small tables of its own and reads the results back through Query,
// StoredProc and Connection. The DbLayer and LostConnection fixtures first let their base class
// set up the year database and then create these tables in it, so a test starts with known rows.
// Procedures are reached by name, so they are registered by a constant that is initialized before
// the tests run. DbLayer covers SQL text, values, errors and transactions, while LostConnection
// ends the server side of its own connection and checks what the lost-connection hook may repeat.
// The DbOpen tests do without the tables and make connections from settings they spoil or lock
// themselves.
void createTestTables(Connection& c)
{
    // The names with @ are not SQL types. database::ddl gets the engine along with the text, so
    // one definition serves both engines. Issued.N is a primary key, so a number handed out twice
    // would fail on insert as well as in the final count.
    c.execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE TstUnit (
    Code INTEGER NOT NULL,
    Name VARCHAR(50) NOT NULL,
    Price @MONEY,
    Qty @QTY,
    Born @DATETIME,
    CONSTRAINT PK_TstUnit PRIMARY KEY (Code)
);
CREATE UNIQUE INDEX IX_TstUnit_Name ON TstUnit (Name);
CREATE TABLE TstUnitUse (
    RowId @ID,
    UnitCode INTEGER NOT NULL,
    CONSTRAINT FK_TstUnitUse_TstUnit FOREIGN KEY (UnitCode) REFERENCES TstUnit (Code)
);
CREATE TABLE Counter1 (Id INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL);
INSERT INTO Counter1 (Id, N) VALUES (1, 0);
CREATE TABLE Issued (N INTEGER NOT NULL PRIMARY KEY, Who INTEGER NOT NULL);
)SQL"),
                            c.engine()));
    // SQLite reports a unique violation by table and columns, and a foreign key violation without
    // a name. The tests expect the same constraint names on both engines, so a constraint added to
    // the tables above needs its name declared here too.
    db::ConstraintMap::declareFromDdl(QStringLiteral(
        "CONSTRAINT PK_TstUnit INDEX IX_TstUnit_Name CONSTRAINT FK_TstUnitUse_TstUnit"));
    // Has to follow the DDL, since a refresh made earlier could not see the new tables.
    c.refreshSchemaInfo();
}

// A repeated Code or Name comes out as a DbError, which is not caught here: the violation tests
// and Test_AddTwoUnits depend on it reaching their caller.
void insertUnit(Connection& c, int code, const QString& name, Currency price = {})
{
    Query(c,
          QStringLiteral("INSERT INTO TstUnit (Code, Name, Price) VALUES (:Code, :Name, :Price)"))
        .bind(QStringLiteral("Code"), code)
        .bind(QStringLiteral("Name"), name)
        .bind(QStringLiteral("Price"), price)
        .exec();
}

// Registered procedures used by the tests.
REGISTER_PROCEDURE(Test_NextNumber, {{"Who", In, Int}, {"Sg_Nu", Out, Int}}, [](ProcContext& c) {
    // Raising and reading the counter in one statement leaves no moment in which two stations
    // could read the same value. The new value belongs to the procedure's transaction, so a call
    // that fails gives its number back instead of leaving a gap. From the starting row with N = 0
    // the first call gets 1.
    Query up(c.connection(),
             QStringLiteral("UPDATE Counter1 SET N = N + 1 WHERE Id = 1 RETURNING N"));
    up.exec();
    up.next();
    const int n = up.at(0).toInt();
    // Ends the RETURNING result before the next statement runs on the same connection.
    up.close();
    Query(c.connection(), QStringLiteral("INSERT INTO Issued (N, Who) VALUES (:N, :W)"))
        .bind(QStringLiteral("N"), n)
        .bind(QStringLiteral("W"), c.in(QStringLiteral("Who")).toInt())
        .exec();
    // The number leaves both as an output and as the return value, so the caller can check that
    // the two paths agree.
    c.out(QStringLiteral("Sg_Nu"), n);
    c.setReturn(n);
});

// Both inserts use the same Code but different names, so the second one breaks PK_TstUnit and not
// the index on Name. The exception leaves the procedure before its return value is set.
REGISTER_PROCEDURE(Test_AddTwoUnits, {{"Code", In, Int}, {"Msg", Out, Text}}, [](ProcContext& c) {
    // Writes one row, then fails on a duplicate: nothing may remain.
    insertUnit(c.connection(), c.in(QStringLiteral("Code")).toInt(), QStringLiteral("first"));
    c.out(QStringLiteral("Msg"), QStringLiteral("half done"));
    insertUnit(c.connection(), c.in(QStringLiteral("Code")).toInt(), QStringLiteral("second"));
    c.setReturn(1);
});

REGISTER_PROCEDURE(Test_Lookup, {{"Code", In, Int}, {"Name", Out, Text}, {"Price", Out, Money}},
                   [](ProcContext& c) {
                       Query q(
                           c.connection(),
                           QStringLiteral("SELECT Name, Price FROM TstUnit WHERE Code = :Code"));
                       q.bind(QStringLiteral("Code"), c.in(QStringLiteral("Code")).toInt());
                       if (!q.first()) {
                           // Leaves before either output is set: the caller sees -1 as the return
                           // value and NULL in Name and Price.
                           c.refuse(-1);
                           return;
                       }
                       c.out(QStringLiteral("Name"), q[u"Name"].toString());
                       c.out(QStringLiteral("Price"), q[u"Price"].toCurrency());
                       c.setReturn(1);
                   });

// The procedures this file defines, registered once for the process.
const bool kDbTestProcedures =
    (TAVRIK_PROCEDURE_FN(Test_NextNumber)(), TAVRIK_PROCEDURE_FN(Test_AddTwoUnits)(),
     TAVRIK_PROCEDURE_FN(Test_Lookup)(), true);

class DbLayer : public DbTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, because year() is used right after it to create the tables.
        DbTest::SetUp();
        createTestTables(year());
    }
};

} // namespace

TEST_P(DbLayer, MacrosAndRepeatedParametersGiveTheSameRows)
{
    // Prices run from 1000 for code 1 to 6000 for code 6, so the price limit below cuts between
    // codes 1 and 2.
    for (int i = 1; i <= 6; ++i)
        insertUnit(year(), i, QStringLiteral("کالا %1").arg(i), Currency::fromRials(i * 1000));
    // The list keeps codes 1, 2, 3 and 5, the limit of 2000 drops 1, and the skipped name drops 3.
    // Descending order then gives 5 and 2. :Min stands twice in the text but is bound once, and
    // its second use matches no code.
    Query q(year(),
            QStringLiteral("SELECT Code, NAME FROM TstUnit WHERE Code IN (&Codes) "
                           "AND (Price >= :Min OR Code = :Min) AND Name <> :Skip ORDER BY &Order"));
    // Macros become part of the SQL text, which a list or a sort order needs, while bound values
    // stay apart from it.
    q.macro(QStringLiteral("Codes"), SqlFragment::numberList({1, 2, 3, 5}))
        .macro(QStringLiteral("Order"), "Code DESC")
        .bind(QStringLiteral("Min"), Currency::fromRials(2000))
        .bind(QStringLiteral("Skip"), QStringLiteral("کالا 3"))
        .exec();
    QStringList got;
    while (q.next())
        got << QString::number(q[u"code"].toInt()) + u':' + q[u"Name"].toString();
    EXPECT_EQ(got.join(u';'), QStringLiteral("5:کالا 5;2:کالا 2"));
}

TEST_P(DbLayer, UserTextStaysDataWhateverItHolds)
{
    // Holds a closing quote, a comment mark and also something shaped like a parameter and a
    // macro, so it shows that neither kind of substitution looks inside a value.
    const QString evil = QStringLiteral("x'); DROP TABLE TstUnit; --:Name &Codes");
    insertUnit(year(), 1, evil);
    EXPECT_EQ(
        Query::scalar(year(), QStringLiteral("SELECT Name FROM TstUnit WHERE Code = 1")).toString(),
        evil);
    Query q(year(), QStringLiteral("SELECT Code FROM TstUnit WHERE Name IN (&Names)"));
    // Here the text does enter the statement, as a quoted literal, so its quotes must be escaped
    // and its :Name and &Codes left alone. Only the first entry has a row to match.
    q.macro(QStringLiteral("Names"), SqlFragment::quotedList({evil, QStringLiteral("o'k")}));
    EXPECT_TRUE(q.first());
    // An identifier cannot be bound or quoted as a value, so a name with other characters in it is
    // refused, not repaired.
    EXPECT_THROW(SqlFragment::identifier(QStringLiteral("TstUnit; DROP")), DbError);
}

TEST_P(DbLayer, ViolationsNameTheirConstraintOnBothEngines)
{
    // The row that the first two cases collide with. Each of them repeats only the code or only
    // the name, so exactly one constraint can be the answer.
    insertUnit(year(), 1, QStringLiteral("a"));
    struct Case
    {
        std::function<void()> act;
        DbError::Kind kind;
        const char* constraint;
    };
    const Case cases[] = {
        {[&] { insertUnit(year(), 1, QStringLiteral("b")); }, DbError::Kind::UniqueViolation,
         "PK_TstUnit"},
        {[&] { insertUnit(year(), 2, QStringLiteral("a")); }, DbError::Kind::UniqueViolation,
         "IX_TstUnit_Name"},
        {[&] {
             // No unit has code 99, so the row points at nothing.
             Query(year(), QStringLiteral("INSERT INTO TstUnitUse (UnitCode) VALUES (:C)"))
                 .bind(QStringLiteral("C"), 99)
                 .exec();
         },
         DbError::Kind::ForeignKeyViolation, "FK_TstUnitUse_TstUnit"},
        {[&] { Query(year(), QStringLiteral("SELEC 1")).exec(); }, DbError::Kind::Syntax, ""},
        {[&] { Query(year(), QStringLiteral("SELECT * FROM NoSuchTable")).exec(); },
         DbError::Kind::Syntax, ""},
    };
    for (const auto& c : cases) {
        try {
            c.act();
            ADD_FAILURE() << "no error for " << c.constraint;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_EQ(e.constraint().toStdString(), c.constraint) << e.what();
            // Fails only when the code is empty on PostgreSQL; SQLite may leave it empty.
            EXPECT_FALSE(e.nativeCode().isEmpty() && GetParam() == Engine::PostgreSQL);
        }
    }
}

TEST_P(DbLayer, FieldsAreFoundWithoutRegardToCase)
{
    insertUnit(year(), 7, QStringLiteral("x"), *Currency::parse(u"12.5"));
    // PostgreSQL folds an unquoted alias to lower case and SQLite keeps it as written, so a lookup
    // that minded case would work on one engine only.
    Query q(year(), QStringLiteral("SELECT Code AS Kala_Code, Price FROM TstUnit"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"KALA_CODE"].toInt(), 7);
    EXPECT_EQ(q[u"kala_code"].toInt64(), 7);
    EXPECT_EQ(q[u"price"].toCurrency(), *Currency::parse(u"12.5"));
    // An unknown field is an error and not a NULL, so a misspelled name cannot pass for an empty
    // value.
    EXPECT_THROW(q[u"Nope"], DbError);
}

TEST_P(DbLayer, TypedValuesRoundTripExactly)
{
    // The 120 milliseconds are there to show that a stored time is not cut to whole seconds.
    const QDateTime born(QDate(2024, 3, 20), QTime(23, 59, 58, 120));
    // The smallest step, a negative amount with a fraction, a large amount using all four
    // decimals, and a plain whole one.
    const Currency prices[] = {Currency::fromScaled(1), *Currency::parse(u"-1100.0001"),
                               *Currency::parse(u"99999999999.9999"), Currency::fromRials(1250000)};
    int code = 1;
    for (auto p : prices) {
        Query(year(),
              QStringLiteral(
                  "INSERT INTO TstUnit (Code, Name, Price, Qty, Born) VALUES (:C, :N, :P, :Q, :B)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), QStringLiteral("n%1").arg(code))
            .bind(QStringLiteral("P"), p)
            .bind(QStringLiteral("Q"), *Quantity::parse(u"1.125"))
            .bind(QStringLiteral("B"), born)
            .exec();
        Query q(year(),
                QStringLiteral(
                    "SELECT Price, Qty, Born, Price * 2 AS Twice FROM TstUnit WHERE Code = :C"));
        q.bind(QStringLiteral("C"), code);
        ASSERT_TRUE(q.first());
        EXPECT_EQ(q[u"Price"].toCurrency(), p) << p.toString().toStdString();
        // The doubling is done by the engine, so a computed column must come back as exactly as a
        // stored one: 99999999999.9999 gives 199999999999.9998.
        EXPECT_EQ(q[u"Twice"].toCurrency(), p * 2) << p.toString().toStdString();
        EXPECT_EQ(q[u"Qty"].toQuantity(), *Quantity::parse(u"1.125"));
        EXPECT_EQ(q[u"Born"].toDateTime(), born);
        ++code;
    }
    // A half-open range takes in the whole day: 23:59:58.120 on the 20th lies before the start of
    // the 21st, so all four rows match. One bound is a plain date and the other a date with time,
    // and both must compare correctly with the stored column.
    Query q(year(), QStringLiteral("SELECT Code FROM TstUnit WHERE Born >= :D AND Born < :E"));
    q.bind(QStringLiteral("D"), QDate(2024, 3, 20))
        .bind(QStringLiteral("E"), QDate(2024, 3, 21).startOfDay());
    EXPECT_EQ(q.exec().fetchAll().size(), 4);
}

TEST_P(DbLayer, SumsOfRandomAmountsAreExact)
{
    // The fixed seed gives the same amounts on every run, so a failure can be repeated.
    QRandomGenerator rng(1403);
    Currency expected;
    // One transaction around the loop spares a commit for each of the 10,000 rows.
    year().begin();
    Query ins(year(),
              QStringLiteral("INSERT INTO TstUnit (Code, Name, Price) VALUES (:C, :N, :P)"));
    // The draw covers 0 up to 10^13 ten-thousandths and 2·10^12 is taken off, so amounts lie
    // between -200,000,000 and just under 800,000,000 rials. Mixed signs make the running total go
    // both ways.
    for (int i = 0; i < 10000; ++i) {
        // up to a billion rials with four decimals
        const Currency p = Currency::fromScaled(std::int64_t(rng.bounded(10'000'000'000'000.0)) -
                                                2'000'000'000'000LL);
        expected += p;
        // The same Query is bound again and run on each pass, so every value must replace the one
        // before.
        ins.bind(QStringLiteral("C"), i)
            .bind(QStringLiteral("N"), QString::number(i))
            .bind(QStringLiteral("P"), p)
            .exec();
    }
    year().commit();
    // Compared to the last decimal with the total kept in C++; a sum taken in floating point could
    // drift over this many rows.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT SUM(Price) FROM TstUnit")).toCurrency(),
              expected);
    // the window form too
    Query w(year(), QStringLiteral("SELECT SUM(Price) OVER () AS S FROM TstUnit LIMIT 1"));
    ASSERT_TRUE(w.first());
    EXPECT_EQ(w[u"S"].toCurrency(), expected);
}

TEST_P(DbLayer, ProcedureOutputsAndReturnValue)
{
    insertUnit(year(), 3, QStringLiteral("سه"), *Currency::parse(u"15000.5"));
    StoredProc sp(year(), QStringLiteral("Test_Lookup;1"));
    sp.param(QStringLiteral("Code")) = 3;
    // Given a value before it is made an output, to show that the answer replaces what the caller
    // left there.
    sp.param(QStringLiteral("Name")) = QStringLiteral("stale");
    sp.param(QStringLiteral("Name")).setOutput();
    sp.param(QStringLiteral("Price")).setOutput();
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), 1);
    EXPECT_EQ(sp.param(QStringLiteral("name")).asString(), QStringLiteral("سه"));
    EXPECT_EQ(sp.param(QStringLiteral("Price")).asCurrency(), *Currency::parse(u"15000.5"));

    // Outputs are NULL before the call: a refusal leaves them NULL, not the earlier answer.
    sp.param(QStringLiteral("Code")) = 4;
    // Runs the same object again. There is no unit 4, so Test_Lookup refuses, and the values from
    // the first call must be gone.
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), -1);
    EXPECT_TRUE(sp.param(QStringLiteral("Name")).isNull());
    EXPECT_TRUE(sp.param(QStringLiteral("Price")).isNull());

    StoredProc plain(year(), QStringLiteral("test_lookup")); // without the group suffix
    plain.param(QStringLiteral("Code")) = 3;
    // Neither output was declared this time, and the call still succeeds.
    plain.execProc();
    EXPECT_EQ(plain.returnValue(), 1);

    // Construction stands outside the check: an unknown name is reported when the procedure is
    // called.
    StoredProc missing(year(), QStringLiteral("No_Such_Proc;1"));
    EXPECT_THROW(missing.execProc(), DbError);
}

TEST_P(DbLayer, AFailedProcedureLeavesNothingBehind)
{
    StoredProc sp(year(), QStringLiteral("Test_AddTwoUnits;1"));
    sp.param(QStringLiteral("Code")) = 10;
    sp.param(QStringLiteral("Msg")).setOutput();
    try {
        sp.execProc();
        FAIL() << "the duplicate went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isDuplicate(QStringLiteral("PK_TstUnit"))) << e.what();
    }
    // Zero means that the first insert, which had succeeded, was undone together with the failed
    // one.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TstUnit")).toInt(), 0);
    EXPECT_EQ(year().transactionDepth(), 0);
    // and the connection goes on working
    insertUnit(year(), 10, QStringLiteral("ok"));
    // Code 10 is free again only because the rollback removed it.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TstUnit")).toInt(), 1);
}

TEST_P(DbLayer, ConcurrentStationsGetGapFreeNumbers)
{
    // SQLite lets one writer in at a time, so it gets 4 threads of 50 calls, 200 numbers in all,
    // against 8 times 200, or 1600, on PostgreSQL.
    const int threads = GetParam() == Engine::PostgreSQL ? 8 : 4;
    const int each = GetParam() == Engine::PostgreSQL ? 200 : 50;
    std::vector<std::thread> pool;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            try {
                // Each thread opens its own connection, as a separate station would, so the calls
                // compete in the database and not over a shared object.
                auto c = inst().newYearConnection();
                for (int i = 0; i < each; ++i) {
                    StoredProc sp(*c, QStringLiteral("Test_NextNumber;1"));
                    sp.param(QStringLiteral("Who")) = t;
                    sp.param(QStringLiteral("Sg_Nu")).setOutput();
                    sp.execProc();
                    if (sp.returnValue() != sp.param(QStringLiteral("Sg_Nu")).asInteger())
                        ++failures;
                }
            } catch (const std::exception& e) {
                // An exception that left the thread function would end the whole test program, so
                // it is turned into a failure here.
                ADD_FAILURE() << e.what();
                ++failures;
            }
        });
    }
    // The threads use locals of this test by reference, and Issued is complete only when the last
    // of them has finished.
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    // Together the four values rule out gaps and repeats: 1600 distinct numbers from 1 to 1600
    // leave no room for either.
    Query q(year(), QStringLiteral("SELECT COUNT(*) AS N, COUNT(DISTINCT N) AS D, MIN(N) AS Lo, "
                                   "MAX(N) AS Hi FROM Issued"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"N"].toInt(), threads * each);
    EXPECT_EQ(q[u"D"].toInt(), threads * each);
    EXPECT_EQ(q[u"Lo"].toInt(), 1);
    EXPECT_EQ(q[u"Hi"].toInt(), threads * each);
}

TAVRIK_INSTANTIATE_DB_TEST(DbLayer);

// ---- PostgreSQL only: a backend that dies under the program ----

class LostConnection : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createTestTables(year());
        insertUnit(year(), 1, QStringLiteral("one"));
    }
    // Asks the year connection for its own backend's number and has a second connection terminate
    // it, leaving year() to find out at its next statement. That next statement is therefore the
    // one each test is about.
    void killBackend()
    {
        const int pid = Query::scalar(year(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
        auto other = inst().newYearConnection();
        Query(*other, QStringLiteral("SELECT pg_terminate_backend(:P)"))
            .bind(QStringLiteral("P"), pid)
            .exec();
    }
};

TEST_P(LostConnection, IsReportedAsLostAndAReadIsRepeatedWhenAsked)
{
    int asked = 0;
    // Retry is answered only after a successful reconnect, since a repeat needs a working
    // connection.
    year().setConnectionLostHook([&](Connection& c, const DbError&, bool isRead) {
        ++asked;
        EXPECT_TRUE(isRead);
        return c.reconnect() ? Connection::LostAction::Retry : Connection::LostAction::Fail;
    });
    killBackend();
    Query q(year(), QStringLiteral("SELECT Name FROM TstUnit WHERE Code = :C"));
    // Bound before the loss is noticed, so the repeated read has to carry the value over to the
    // new connection.
    q.bind(QStringLiteral("C"), 1);
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"Name"].toString(), QStringLiteral("one"));
    // One loss, one question: the repeat must not report the old loss again.
    EXPECT_EQ(asked, 1);
}

TEST_P(LostConnection, AWriteIsNeverRepeated)
{
    int asked = 0;
    year().setConnectionLostHook([&](Connection& c, const DbError&, bool isRead) {
        ++asked;
        EXPECT_FALSE(isRead);
        c.reconnect();
        return Connection::LostAction::Retry; // asked to retry: a write must still not run again
    });
    killBackend();
    try {
        insertUnit(year(), 2, QStringLiteral("two"));
        FAIL() << "the write was reported as done";
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::ConnectionLost);
        // When the connection breaks during a write, the program cannot tell whether the server
        // had carried it out, and the error has to say so. The next check shows that it also
        // records the hook's reconnect.
        EXPECT_TRUE(e.outcomeUnknown());
        EXPECT_TRUE(e.reconnected());
    }
    EXPECT_EQ(asked, 1);
    // Runs on the connection the hook restored. The backend was gone before the insert reached it,
    // so a row here could only come from a second run.
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT COUNT(*) FROM TstUnit WHERE Code = 2"))
                  .toInt(),
              0);
}

// Without a PostgreSQL server the list of engines is empty and no test of this suite is created;
// the line below keeps GoogleTest from reporting that as a failure.
INSTANTIATE_TEST_SUITE_P(Engines, LostConnection,
                         ::testing::ValuesIn(test::postgresAvailable()
                                                 ? std::vector<Engine>{Engine::PostgreSQL}
                                                 : std::vector<Engine>{}),
                         test::engineParamName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LostConnection);

// ---- Opening: bad settings give a clear message and change nothing ----

TEST(DbOpen, MissingOrCorruptSQLiteFilesAreNamed)
{
    QTemporaryDir dir;
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.dataFolder = dir.path();
    s.database = QStringLiteral("QV_MDB");
    Connection c(s);
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::OpenFailed);
        EXPECT_TRUE(e.message().contains(QStringLiteral("QV_MDB.db"))) << e.what();
    }
    // SQLite creates a missing file by default, and an empty database in place of a mistyped name
    // would hide the mistake.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("QV_MDB.db"))))
        << "open created the file";

    QFile f(dir.filePath(QStringLiteral("QV_MDB.db")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file now exists but has no SQLite header. SQLite looks at the content only on first
    // access, so open() has to read from the file to notice.
    f.write(QByteArray(4096, 'z'));
    f.close();
    try {
        c.open();
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.kind(), DbError::Kind::OpenFailed);
        EXPECT_TRUE(e.message().contains(QStringLiteral("QV_MDB.db"))) << e.what();
    }
    // An unknown engine name gives no value instead of falling back to a default.
    EXPECT_FALSE(parseEngine(QStringLiteral("mssql")).has_value());
    EXPECT_EQ(parseEngine(QStringLiteral("PostgreSQL")), Engine::PostgreSQL);
}

// Another process holding a SQLite file's lock (a backup copying it, a long shift close) is
// waited for within busyRetrySeconds; with no time to wait the lock is reported at once.
TEST(DbOpen, ASQLiteFileLockedByAnotherProcessIsWaitedFor)
{
    test::TestInstallation inst(Engine::SQLite);
    ConnectionSettings s = inst.yearSettings();
    sqlite3* holder = nullptr;
    // A raw SQLite handle outside the database layer plays the other process, so nothing in
    // Connection knows about its lock.
    ASSERT_EQ(sqlite3_open(s.sqliteFile(s.database).toUtf8().constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    s.busyRetrySeconds = 0;
    {
        Connection c(s);
        const auto start = std::chrono::steady_clock::now();
        try {
            c.open();
            ADD_FAILURE() << "opened a locked file";
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::OpenFailed);
            EXPECT_TRUE(e.message().contains(QStringLiteral("locked"))) << e.what();
        }
        EXPECT_FALSE(c.isOpen());
        // One short wait, not a statement's long one.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    }

    s.busyRetrySeconds = 60;
    Connection c(s);
    // Lets go of the lock after 700 ms, far inside the 60 seconds allowed.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(c.open());
    // Taken before the join, so it measures the open alone. The clock starts a little after the
    // thread does, which is why the lower limit is 600 ms and not 700.
    const auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    sqlite3_close(holder);
    EXPECT_TRUE(c.isOpen());
    EXPECT_GE(waited, std::chrono::milliseconds(600));
    // Reads from the file to show that the connection is usable after the wait, not merely marked
    // open.
    EXPECT_GT(Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM sqlite_master")).toInt(), 0);
}

TEST(DbOpen, PostgreSQLRefusalsCarryNoSecret)
{
    if (!test::postgresAvailable())
        GTEST_SKIP() << "needs TAVRIK_TEST_PG";
    struct Case
    {
        const char* what;
        std::function<void(ConnectionSettings&)> change;
    };
    const QString secret = QStringLiteral("S3cret-Passw0rd");
    // The cases aim at different stages of opening: the login, reaching the server, and finding
    // the schema. Each carries the marker password, so any message that quoted its settings would
    // show it.
    const Case cases[] = {
        {"wrong password",
         [&](ConnectionSettings& s) {
             s.user = QStringLiteral("nobody_here");
             s.password = secret;
             s.host = QStringLiteral("127.0.0.1");
         }},
        {"unreachable server",
         [&](ConnectionSettings& s) {
             s.host = QStringLiteral("127.0.0.1");
             s.port = 1;
             s.password = secret;
         }},
        {"missing schema",
         [&](ConnectionSettings& s) {
             s.database = QStringLiteral("No_Such_Db");
             s.password = secret;
         }},
    };
    for (const auto& c : cases) {
        // Fresh settings for each case keep one case's change from reaching the next.
        ConnectionSettings s = test::postgresSettings(QStringLiteral("public"));
        c.change(s);
        Connection conn(s);
        try {
            conn.open();
            ADD_FAILURE() << c.what;
        } catch (const DbError& e) {
            EXPECT_EQ(e.kind(), DbError::Kind::OpenFailed) << c.what;
            EXPECT_FALSE(e.message().contains(secret)) << c.what;
            // An empty message would pass the check above without telling the user anything.
            EXPECT_FALSE(e.message().isEmpty());
        }
    }
}
