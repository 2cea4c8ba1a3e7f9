// Server procedures: their declared parameters, the refusal of a second procedure of one name,
// and calls that meet a busy engine, run again until they go through.
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <atomic>
#include <thread>

using namespace tavrik;
using namespace tavrik::db;
using tavrik::test::DbTest;

namespace {

void createTables(Connection& c)
{
    c.execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE ProcUnit (Code INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(50));
CREATE TABLE ProcCounter (Id INTEGER NOT NULL PRIMARY KEY, N INTEGER NOT NULL);
INSERT INTO ProcCounter (Id, N) VALUES (1, 0);
CREATE TABLE ProcIssued (N INTEGER NOT NULL PRIMARY KEY, Who INTEGER NOT NULL);
)SQL"),
                            c.engine()));
    c.refreshSchemaInfo();
}

void addUnit(Connection& c, int code, const QString& name)
{
    Query(c, QStringLiteral("INSERT INTO ProcUnit (Code, Name) VALUES (:C, :N)"))
        .bind(QStringLiteral("C"), code)
        .bind(QStringLiteral("N"), name)
        .exec();
}

int units(Connection& c)
{
    return Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM ProcUnit")).toInt();
}

// Each of these writes a row first, so that a failure shows whether anything remained.
REGISTER_PROCEDURE(TestProc_Declared,
                   {{"Code", In, Int},
                    {"Name", In, Text},
                    {"Price", In, Money},
                    {"Born", In, DateTime},
                    {"Echo", Out, Text},
                    {"Count", InOut, Int}},
                   [](ProcContext& c) {
                       addUnit(c.connection(), c.in(QStringLiteral("Code")).toInt(),
                               c.in(QStringLiteral("name")).toString());
                       c.out(QStringLiteral("Echo"), c.in(QStringLiteral("Name")).isNull()
                                                         ? QStringLiteral("null")
                                                         : c.in(QStringLiteral("Name")).toString());
                       c.out(QStringLiteral("Count"), c.in(QStringLiteral("Count")).toInt() + 1);
                       c.setReturn(1);
                   });

// What a procedure body may get wrong, chosen by Mistake.
REGISTER_PROCEDURE(TestProc_Mistaken, {{"Mistake", In, Int}, {"Echo", Out, Text}},
                   [](ProcContext& c) {
                       addUnit(c.connection(), 1, QStringLiteral("written first"));
                       switch (c.in(QStringLiteral("Mistake")).toInt()) {
                       case 1:
                           c.in(QStringLiteral("Mistak"));
                           break;
                       case 2:
                           c.out(QStringLiteral("Ekho"), QStringLiteral("x"));
                           break;
                       case 3:
                           c.out(QStringLiteral("Mistake"), 2);
                           break;
                       case 4:
                           c.in(QStringLiteral("Echo"));
                           break;
                       case 5:
                           c.out(QStringLiteral("Echo"), 5);
                           break;
                       default:
                           break;
                       }
                       c.setReturn(1);
                   });

// Meets a busy engine (as a deferred SQLite transaction does on the write lock) on its first
// `Fails` runs, after it has written.
std::atomic<int> g_busyRuns{0};
REGISTER_PROCEDURE(TestProc_BusyAtFirst, {{"Fails", In, Int}}, [](ProcContext& c) {
    const int run = ++g_busyRuns;
    addUnit(c.connection(), run, QStringLiteral("run %1").arg(run));
    if (run <= c.in(QStringLiteral("Fails")).toInt())
        throw DbError(DbError::Kind::Busy, QStringLiteral("database is locked"));
    c.setReturn(run);
});

// A sale number taken the way that makes stations meet: read first, write after. On SQLite
// the deferred transaction's read lock must then be raised to the write lock, and when two
// stations hold read locks one of them gets SQLITE_BUSY at once.
REGISTER_PROCEDURE(TestProc_TakeNumber, {{"Who", In, Int}, {"N", Out, Int}}, [](ProcContext& c) {
    Connection& conn = c.connection();
    const int n = Query::scalar(conn, conn.isSQLite()
                                          ? QStringLiteral("SELECT N FROM ProcCounter WHERE Id = 1")
                                          : QStringLiteral("SELECT N FROM ProcCounter WHERE Id = 1 "
                                                           "FOR UPDATE"))
                      .toInt() +
                  1;
    Query(conn, QStringLiteral("UPDATE ProcCounter SET N = :N WHERE Id = 1"))
        .bind(QStringLiteral("N"), n)
        .exec();
    Query(conn, QStringLiteral("INSERT INTO ProcIssued (N, Who) VALUES (:N, :W)"))
        .bind(QStringLiteral("N"), n)
        .bind(QStringLiteral("W"), c.in(QStringLiteral("Who")).toInt())
        .exec();
    c.out(QStringLiteral("N"), n);
    c.setReturn(n);
});

// The procedures this file defines, registered once for the process.
const bool kProcedureTestProcedures =
    (TAVRIK_PROCEDURE_FN(TestProc_Declared)(), TAVRIK_PROCEDURE_FN(TestProc_Mistaken)(),
     TAVRIK_PROCEDURE_FN(TestProc_BusyAtFirst)(), TAVRIK_PROCEDURE_FN(TestProc_TakeNumber)(), true);

class Procedures : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        createTables(year());
    }
};

// The message of the DbError `f` throws; empty when it throws none.
template <typename F> QString errorOf(F&& f)
{
    try {
        f();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(ProcedureRegistryDeathTest, ADuplicateOrBrokenDeclarationStopsTheStart)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ProcedureFn body = [](ProcContext&) {};
    // The name is compared as callers give it: without case, group suffix or owner.
    EXPECT_DEATH(ProcedureRegistry::add(QStringLiteral("testproc_declared"), {}, body),
                 "registered twice");
    EXPECT_DEATH(ProcedureRegistry::add(QStringLiteral("dbo.TestProc_Declared;1"), {}, body),
                 "registered twice");
    EXPECT_DEATH(ProcedureRegistry::add(QStringLiteral("TestProc_New"),
                                        {{"Code", ParamDir::In, Value::Type::Integer},
                                         {"code", ParamDir::Out, Value::Type::Text}},
                                        body),
                 "declares the parameter code twice");
    EXPECT_DEATH(ProcedureRegistry::add(QStringLiteral("TestProc_New"),
                                        {{"", ParamDir::In, Value::Type::Integer}}, body),
                 "without a name or type");
    // The first registration stands.
    ASSERT_NE(ProcedureRegistry::find(QStringLiteral("TestProc_Declared")), nullptr);
    EXPECT_EQ(ProcedureRegistry::find(QStringLiteral("TestProc_Declared"))->params.size(), 6u);
}

TEST_P(Procedures, DeclaredParametersCarryValuesInAndOut)
{
    StoredProc sp(year(), QStringLiteral("TestProc_Declared;1"));
    sp.param(QStringLiteral("@code")) = 7; // the caller's spelling of case and '@' is free
    sp.param(QStringLiteral("Name")) = QStringLiteral("هفت");
    sp.param(QStringLiteral("Price")) = 1500; // an integer stands for money
    sp.param(QStringLiteral("Born")) = QDate(2024, 3, 20);
    sp.param(QStringLiteral("Count")) = 41;
    sp.param(QStringLiteral("Echo")) = QStringLiteral("stale"); // an output starts NULL
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), 1);
    EXPECT_EQ(sp.param(QStringLiteral("Echo")).asString(), QStringLiteral("هفت"));
    EXPECT_EQ(sp.param(QStringLiteral("Count")).asInteger(), 42);

    // A declared input the caller does not pass reads as NULL.
    StoredProc bare(year(), QStringLiteral("TestProc_Declared"));
    bare.param(QStringLiteral("Code")) = 8;
    bare.execProc();
    EXPECT_EQ(bare.param(QStringLiteral("Echo")).asString(), QStringLiteral("null"));
    EXPECT_EQ(bare.param(QStringLiteral("Count")).asInteger(), 1);
    EXPECT_EQ(units(year()), 2);
}

TEST_P(Procedures, ACallersMistakeIsAnErrorNamingTheParameter)
{
    struct Case
    {
        const char* what;
        std::function<void(StoredProc&)> call;
        const char* named;
    };
    const Case cases[] = {
        {"a misspelt name",
         [](StoredProc& sp) { sp.param(QStringLiteral("Nmae")) = QStringLiteral("x"); }, "'Nmae'"},
        {"text for an integer",
         [](StoredProc& sp) { sp.param(QStringLiteral("Code")) = QStringLiteral("7"); }, "'Code'"},
        {"a double for money", [](StoredProc& sp) { sp.param(QStringLiteral("Price")) = 1.5; },
         "'Price'"},
        {"an input taken for an output",
         [](StoredProc& sp) { sp.param(QStringLiteral("Code")).setOutput(); }, "'Code'"},
        {"an output taken for input and output",
         [](StoredProc& sp) { sp.param(QStringLiteral("Echo")).setInputOutput(); }, "'Echo'"},
    };
    for (const Case& c : cases) {
        StoredProc sp(year(), QStringLiteral("TestProc_Declared;1"));
        const QString message = errorOf([&] { c.call(sp); });
        EXPECT_TRUE(message.contains(QLatin1String(c.named)) &&
                    message.contains(QStringLiteral("TestProc_Declared")))
            << c.what << ": " << message.toStdString();
    }
    StoredProc missing(year(), QStringLiteral("TestProc_Missing;1"));
    EXPECT_TRUE(errorOf([&] {
                    missing.param(QStringLiteral("Code")) = 1;
                }).contains(QStringLiteral("TestProc_Missing")));
    EXPECT_TRUE(errorOf([&] { missing.execProc(); }).contains(QStringLiteral("TestProc_Missing")));
    EXPECT_EQ(units(year()), 0);
}

TEST_P(Procedures, ABodysMistakeIsAnErrorAndLeavesNothing)
{
    const std::pair<int, const char*> cases[] = {
        {1, "'Mistak'"},  // reads an undeclared name
        {2, "'Ekho'"},    // writes an undeclared name
        {3, "'Mistake'"}, // writes an input
        {4, "'Echo'"},    // reads an output
        {5, "'Echo'"},    // writes an integer to a text output
    };
    for (const auto& [mistake, named] : cases) {
        StoredProc sp(year(), QStringLiteral("TestProc_Mistaken;1"));
        sp.param(QStringLiteral("Mistake")) = mistake;
        const QString message = errorOf([&] { sp.execProc(); });
        EXPECT_TRUE(message.contains(QLatin1String(named)) &&
                    message.contains(QStringLiteral("TestProc_Mistaken")))
            << mistake << ": " << message.toStdString();
        EXPECT_EQ(units(year()), 0) << mistake;
        EXPECT_EQ(year().transactionDepth(), 0);
    }
    StoredProc sound(year(), QStringLiteral("TestProc_Mistaken;1"));
    sound.param(QStringLiteral("Mistake")) = 0;
    sound.execProc();
    EXPECT_EQ(units(year()), 1);
}

TEST_P(Procedures, ABusyCallIsRunAgainWholeOnlyWhenItOwnsTheTransaction)
{
    // Outside a transaction: run again until it goes through, nothing of the busy runs kept.
    g_busyRuns = 0;
    StoredProc sp(year(), QStringLiteral("TestProc_BusyAtFirst;1"));
    sp.param(QStringLiteral("Fails")) = 5;
    sp.execProc();
    EXPECT_EQ(sp.returnValue(), 6);
    EXPECT_EQ(units(year()), 1);
    EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Code FROM ProcUnit")).toInt(), 6);

    // Inside the caller's transaction the caller's earlier work is at stake: the error is its.
    g_busyRuns = 100;
    year().begin();
    addUnit(year(), 50, QStringLiteral("the caller's"));
    sp.param(QStringLiteral("Fails")) = 101;
    EXPECT_FALSE(errorOf([&] { sp.execProc(); }).isEmpty());
    EXPECT_EQ(g_busyRuns.load(), 101);
    year().rollback();

    // With no time to retry, the first busy error reaches the caller.
    auto impatient = inst().newYearConnection();
    ConnectionSettings s = impatient->settings();
    s.busyRetrySeconds = 0;
    impatient->setSettings(s);
    impatient->open();
    g_busyRuns = 200;
    StoredProc once(*impatient, QStringLiteral("TestProc_BusyAtFirst;1"));
    once.param(QStringLiteral("Fails")) = 201;
    EXPECT_TRUE(errorOf([&] { once.execProc(); }).contains(QStringLiteral("locked")));
    EXPECT_EQ(g_busyRuns.load(), 201);
    EXPECT_EQ(units(year()), 1);
}

TEST_P(Procedures, StationsHammeringOneDatabaseNeverSeeABusyError)
{
    constexpr int stations = 8;
    constexpr int calls = 40;
    std::atomic<int> errors{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < stations; ++t) {
        pool.emplace_back([&, t] {
            try {
                auto c = inst().newYearConnection();
                for (int i = 0; i < calls; ++i) {
                    StoredProc sp(*c, QStringLiteral("TestProc_TakeNumber;1"));
                    sp.param(QStringLiteral("Who")) = t;
                    sp.execProc();
                    if (sp.returnValue() != sp.param(QStringLiteral("N")).asInteger())
                        ++errors;
                }
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++errors;
            }
        });
    }
    for (auto& th : pool)
        th.join();
    EXPECT_EQ(errors.load(), 0);
    Query q(year(), QStringLiteral("SELECT COUNT(*) AS C, COUNT(DISTINCT N) AS D, MAX(N) AS Hi, "
                                   "COUNT(DISTINCT Who) AS W FROM ProcIssued"));
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q[u"C"].toInt(), stations * calls);
    EXPECT_EQ(q[u"D"].toInt(), stations * calls);
    EXPECT_EQ(q[u"Hi"].toInt(), stations * calls);
    EXPECT_EQ(q[u"W"].toInt(), stations);
}

TAVRIK_INSTANTIATE_DB_TEST(Procedures);
