// A cash line added to a receipt being prepared, with the header's sums the database keeps
// and reads back, as the receipt window does for each line: N_TmpVajh_Record (one transaction,
// its sum trigger included) and the header read. A new header every 20 lines, outside the
// timing, keeps the document the size of a real one. Beside it, the raw floor of one row
// written per transaction: SQLite's C API on a file in write-ahead logging with full syncs, as
// the program's connections write, and libpq's prepared insert on the server.
#include "bench/BenchSupport.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"
#include "treasury/MoneyDocument.h"
#include "treasury/Registration.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

using namespace tavrik;
using namespace tavrik::treasury;
using tavrik::db::Engine;

namespace {

constexpr int kLinesPerDocument = 20;
std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(Engine e)
{
    auto& p = g_installations[e == Engine::SQLite ? 0 : 1];
    if (!p)
        p = std::make_unique<test::TestInstallation>(e);
    return *p;
}

void AddLineWithSums(benchmark::State& state, Engine e)
{
    db::Connection& c = installation(e).year();
    const QString party = QStringLiteral("31010001");
    CashLine line{
        QStringLiteral("11010001"),       QDate(2024, 4, 1), Currency::fromRials(1000), {}, {},
        QStringLiteral("دريافت از مشتري")};
    qint64 id = 0;
    int n = 0;
    for (auto _ : state) {
        if (n++ % kLinesPerDocument == 0) {
            state.PauseTiming();
            id = NewMoneyDocument(c, true);
            state.ResumeTiming();
        }
        if (AddCashLine(c, id, true, party, line) != 1)
            state.SkipWithError("the line was refused");
        benchmark::DoNotOptimize(ReadMoneyHeader(c, id));
    }
}

void RawSqliteInsert(benchmark::State& state)
{
    bench::RawInsertPerTransaction(
        state,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE L (Id INTEGER PRIMARY "
        "KEY, V_Id INTEGER, V_kind TEXT, V_Price NUMERIC)",
        "INSERT INTO L (V_Id, V_kind, V_Price) VALUES (1, '0', ?)",
        [](sqlite3_stmt* st, int n) { sqlite3_bind_int64(st, 1, n + 1); });
}

PGconn* pgHandle(db::Connection& c)
{
    QVariant v = c.qt().driver()->handle();
    if (!v.isValid() ||
        (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw std::runtime_error("no PostgreSQL handle");
    return *static_cast<PGconn* const*>(v.data());
}

void RawPgInsert(benchmark::State& state)
{
    PGconn* pg = pgHandle(installation(Engine::PostgreSQL).year());
    PQclear(PQexec(pg, "CREATE TABLE IF NOT EXISTS BenchL (Id BIGSERIAL PRIMARY KEY, V_Id BIGINT, "
                       "V_kind VARCHAR(1), V_Price NUMERIC(19,4))"));
    PQclear(PQprepare(pg, "bench_raw_line",
                      "INSERT INTO BenchL (V_Id, V_kind, V_Price) VALUES (1, '0', $1)", 1,
                      nullptr));
    int n = 0;
    for (auto _ : state) {
        const std::string text = std::to_string(++n);
        const char* values[] = {text.c_str()};
        PQclear(PQexec(pg, "BEGIN"));
        PQclear(PQexecPrepared(pg, "bench_raw_line", 1, values, nullptr, nullptr, 0));
        PQclear(PQexec(pg, "COMMIT"));
    }
    PQclear(PQexec(pg, "DEALLOCATE bench_raw_line"));
}

} // namespace

int main(int argc, char** argv)
{
    treasury::registerTreasury();
    QCoreApplication app(argc, argv);
    auto reg = [](const std::string& name, auto fn, auto... args) {
        bench::Register(benchmark::kMillisecond, name, fn, args...);
    };
    reg("AddLineWithSums/SQLite", AddLineWithSums, Engine::SQLite);
    reg("RawInsert/SQLite", RawSqliteInsert);
    if (test::postgresAvailable()) {
        reg("AddLineWithSums/PostgreSQL", AddLineWithSums, Engine::PostgreSQL);
        reg("RawInsert/PostgreSQL", RawPgInsert);
    }
    return bench::RunBenchmarks(argc, argv, [] {
        for (auto& i : g_installations)
            i.reset();
    });
}
