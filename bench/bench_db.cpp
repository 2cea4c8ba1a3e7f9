// What a cashier waits on in the database layer: a bound point query by primary key and a
// procedure call that runs one, on SQLite and (with TAVRIK_TEST_PG) on PostgreSQL. Each is
// measured through our layer and through the engine's own C API on the same connection and
// table, in this one process, and the ratio of the two is printed at the end.
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>
#include <string>

using namespace tavrik;
using namespace tavrik::db;

namespace {

constexpr int kRows = 20000;

REGISTER_PROCEDURE(Bench_GetPrice, {{"Code", In, Int}, {"Price", Out, Money}}, [](ProcContext& c) {
    Query q(c.connection(), QStringLiteral("SELECT Price FROM BenchKala WHERE Code = :Code"));
    q.bind(QStringLiteral("Code"), c.in(QStringLiteral("Code")).toInt());
    if (!q.first()) {
        c.refuse(-1);
        return;
    }
    c.out(QStringLiteral("Price"), q[u"Price"].toCurrency());
    c.setReturn(1);
});

// The procedures this file defines, registered once for the process.
const bool kOwnProcedures = (TAVRIK_PROCEDURE_FN(Bench_GetPrice)(), true);

// Made on first use and dropped before the application object goes (their connections need it).
std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(Engine e)
{
    auto& p = g_installations[e == Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        Connection& c = p->year();
        c.execute(database::ddl(
            QStringLiteral("CREATE TABLE BenchKala (Code INTEGER NOT NULL PRIMARY KEY, "
                           "Name VARCHAR(100), Price @MONEY)"),
            c.engine()));
        c.begin();
        Query ins(c,
                  QStringLiteral("INSERT INTO BenchKala (Code, Name, Price) VALUES (:C, :N, :P)"));
        for (int i = 0; i < kRows; ++i)
            ins.bind(QStringLiteral("C"), i)
                .bind(QStringLiteral("N"), QStringLiteral("کالای %1").arg(i))
                .bind(QStringLiteral("P"), Currency::fromScaled(i * 12345))
                .exec();
        c.commit();
    }
    return *p;
}

void PointQuery(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    int code = 0;
    for (auto _ : state) {
        Query q(c, QStringLiteral("SELECT Name, Price FROM BenchKala WHERE Code = :Code"));
        q.bind(QStringLiteral("Code"), code);
        q.first();
        benchmark::DoNotOptimize(q[u"Name"].toString());
        benchmark::DoNotOptimize(q[u"Price"].toCurrency());
        code = (code + 7919) % kRows;
    }
}

// Inside a transaction the engine takes no lock per statement, so what remains is the cost of
// the layer itself (the statements of a procedure run so).
void PointQueryInTransaction(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    db::Transaction t(c, Connection::Lock::Deferred); // rolled back at the end
    PointQuery(state, e);
}

void StoredProcCall(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    int code = 0;
    for (auto _ : state) {
        StoredProc sp(c, QStringLiteral("Bench_GetPrice;1"));
        sp.param(QStringLiteral("Code")) = code;
        sp.param(QStringLiteral("Price")).setOutput();
        sp.execProc();
        benchmark::DoNotOptimize(sp.param(QStringLiteral("Price")).asCurrency());
        code = (code + 7919) % kRows;
    }
}

// The same work through the SQLite C API: statements prepared once, the name read as text and
// the price as the number SQLite keeps.
sqlite3_stmt* prepareRaw(sqlite3* h, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(h));
    return st;
}

double rawSqliteLookup(sqlite3_stmt* st, int code)
{
    sqlite3_bind_int(st, 1, code);
    double price = 0;
    if (sqlite3_step(st) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        price = sqlite3_column_double(st, 1);
    }
    sqlite3_reset(st);
    return price;
}

void RawPointQuery(benchmark::State& state)
{
    sqlite3* h = installation(Engine::SQLite).year().sqliteHandle();
    sqlite3_stmt* st = prepareRaw(h, "SELECT Name, Price FROM BenchKala WHERE Code = ?");
    int code = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rawSqliteLookup(st, code));
        code = (code + 7919) % kRows;
    }
    sqlite3_finalize(st);
}

void RawPointQueryInTransaction(benchmark::State& state)
{
    sqlite3* h = installation(Engine::SQLite).year().sqliteHandle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    RawPointQuery(state);
    sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
}

void RawProcCall(benchmark::State& state)
{
    sqlite3* h = installation(Engine::SQLite).year().sqliteHandle();
    sqlite3_stmt* begin = prepareRaw(h, "BEGIN");
    sqlite3_stmt* commit = prepareRaw(h, "COMMIT");
    sqlite3_stmt* st = prepareRaw(h, "SELECT Price FROM BenchKala WHERE Code = ?");
    int code = 0;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_int(st, 1, code);
        if (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_double(st, 0));
        sqlite3_reset(st);
        sqlite3_step(commit);
        sqlite3_reset(commit);
        code = (code + 7919) % kRows;
    }
    sqlite3_finalize(st);
    sqlite3_finalize(commit);
    sqlite3_finalize(begin);
}

// The same through libpq on the connection Qt holds: a named prepared statement, the price read
// as the text the server sends.
PGconn* pgHandle(Connection& c)
{
    QVariant v = c.qt().driver()->handle();
    // Qt names the type by the struct behind libpq's typedef in some builds.
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw std::runtime_error(std::string("no PostgreSQL handle: ") +
                                 (v.isValid() ? v.typeName() : "none"));
    return *static_cast<PGconn* const*>(v.data());
}

void pgCommand(PGconn* pg, const char* sql)
{
    PGresult* r = PQexec(pg, sql);
    PQclear(r);
}

void rawPgLookup(PGconn* pg, const char* statement, int code)
{
    const std::string text = std::to_string(code);
    const char* values[] = {text.c_str()};
    PGresult* r = PQexecPrepared(pg, statement, 1, values, nullptr, nullptr, 0);
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        benchmark::DoNotOptimize(PQgetvalue(r, 0, PQnfields(r) - 1));
    PQclear(r);
}

void RawPgPointQuery(benchmark::State& state)
{
    PGconn* pg = pgHandle(installation(Engine::PostgreSQL).year());
    PQclear(PQprepare(pg, "bench_raw_point", "SELECT Name, Price FROM BenchKala WHERE Code = $1", 1,
                      nullptr));
    int code = 0;
    for (auto _ : state) {
        rawPgLookup(pg, "bench_raw_point", code);
        code = (code + 7919) % kRows;
    }
    pgCommand(pg, "DEALLOCATE bench_raw_point");
}

void RawPgPointQueryInTransaction(benchmark::State& state)
{
    PGconn* pg = pgHandle(installation(Engine::PostgreSQL).year());
    pgCommand(pg, "BEGIN");
    RawPgPointQuery(state);
    pgCommand(pg, "ROLLBACK");
}

void RawPgProcCall(benchmark::State& state)
{
    PGconn* pg = pgHandle(installation(Engine::PostgreSQL).year());
    PQclear(PQprepare(pg, "bench_raw_price", "SELECT Price FROM BenchKala WHERE Code = $1", 1,
                      nullptr));
    int code = 0;
    for (auto _ : state) {
        pgCommand(pg, "BEGIN");
        rawPgLookup(pg, "bench_raw_price", code);
        pgCommand(pg, "COMMIT");
        code = (code + 7919) % kRows;
    }
    pgCommand(pg, "DEALLOCATE bench_raw_price");
}

// Prints the table as usual, then each of our figures against the raw one of the same lookup
// (wall time and CPU time: on a busy machine the CPU figure is the steadier one).
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (!r.error_occurred && r.run_type == Run::RT_Iteration)
                m_times[r.benchmark_name()] = {r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-38s %10s %10s %7s %10s %10s %7s\n", "ours against the raw C API", "ours",
                    "raw", "ratio", "ours CPU", "raw CPU", "ratio");
        for (const auto& [name, ours] : m_times) {
            if (name.rfind("Raw", 0) == 0)
                continue;
            const auto raw = m_times.find("Raw" + name);
            if (raw == m_times.end() || raw->second.real <= 0 || raw->second.cpu <= 0)
                continue;
            std::printf("%-38s %7.2f us %7.2f us %6.2fx %7.2f us %7.2f us %6.2fx\n", name.c_str(),
                        ours.real, raw->second.real, ours.real / raw->second.real, ours.cpu,
                        raw->second.cpu, ours.cpu / raw->second.cpu);
        }
    }

private:
    struct Times
    {
        double real = 0;
        double cpu = 0;
    };
    std::map<std::string, Times> m_times;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto reg = [](const char* name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name, fn, args...)->Unit(benchmark::kMicrosecond);
    };
    reg("RawPointQuery/SQLite", RawPointQuery);
    reg("PointQuery/SQLite", PointQuery, Engine::SQLite);
    reg("RawPointQueryInTransaction/SQLite", RawPointQueryInTransaction);
    reg("PointQueryInTransaction/SQLite", PointQueryInTransaction, Engine::SQLite);
    reg("RawStoredProc/SQLite", RawProcCall);
    reg("StoredProc/SQLite", StoredProcCall, Engine::SQLite);
    if (test::postgresAvailable()) {
        reg("RawPointQuery/PostgreSQL", RawPgPointQuery);
        reg("PointQuery/PostgreSQL", PointQuery, Engine::PostgreSQL);
        reg("RawPointQueryInTransaction/PostgreSQL", RawPgPointQueryInTransaction);
        reg("PointQueryInTransaction/PostgreSQL", PointQueryInTransaction, Engine::PostgreSQL);
        reg("RawStoredProc/PostgreSQL", RawPgProcCall);
        reg("StoredProc/PostgreSQL", StoredProcCall, Engine::PostgreSQL);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    for (auto& i : g_installations)
        i.reset();
    return 0;
}
