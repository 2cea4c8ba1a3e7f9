// What the cashier waits on after each scan: one goods line written to the working invoice
// with the totals recomputed, in the local scratch database and in the company-year
// database's temporary tables. Beside them, the raw SQLite figure of one indexed insert in
// one transaction, so the cost of the layers above the engine shows.
#include "bench/BenchSupport.h"
#include "rules/InvoiceTotals.h"
#include "rules/WorkingInvoice.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::db::Engine;

namespace {

// An invoice is started again after this many lines, as a long sale would be.
constexpr int kLinesPerInvoice = 60;

LineValues sampleLine(int n)
{
    LineValues v;
    v.A_Code = QStringLiteral("001");
    v.K_Code = QStringLiteral("%1").arg(n % 500, 4, 10, QLatin1Char('0'));
    v.K_Name1 = QStringLiteral("کالا");
    v.Price = Currency::fromRials(12'500 + n % 97);
    v.K_Qty1 = Quantity::fromWhole(1 + n % 3);
    v.K_Tax = Currency::fromRials(1'125);
    return v;
}

void insertWithTotals(benchmark::State& state, WorkingInvoiceStore& store)
{
    qint64 id = store.create(QStringLiteral("1"), QStringLiteral("7"));
    int n = 0;
    for (auto _ : state) {
        // The window writes a line and its totals in one transaction.
        InOneTransaction(store.lineConnection(), [&] {
            store.insertLine(id, sampleLine(n));
            const InvoiceTotals t = AssighHeadTemp(store, id, DiscountRule());
            benchmark::DoNotOptimize(t.TotPrice);
        });
        if (++n % kLinesPerInvoice == 0) {
            state.PauseTiming();
            store.remove(id, QStringLiteral("1"), QStringLiteral("7"));
            id = store.create(QStringLiteral("1"), QStringLiteral("7"));
            state.ResumeTiming();
        }
    }
    store.remove(id, QStringLiteral("1"), QStringLiteral("7"));
}

void LocalStore(benchmark::State& state)
{
    test::TestInstallation inst(Engine::SQLite);
    bench::LocalScratch scratch;
    PrepareLocalStore(scratch.local);
    auto store = MakeLocalStore(inst.year(), scratch.local);
    insertWithTotals(state, *store);
}

void ServerStore(benchmark::State& state, Engine e)
{
    test::TestInstallation inst(e);
    auto store = MakeServerStore(inst.year());
    insertWithTotals(state, *store);
}

// One indexed row per transaction through the C API, the floor under the local store.
void RawIndexedInsert(benchmark::State& state)
{
    bench::RawInsertPerTransaction(
        state,
        "CREATE TABLE L (RowID INTEGER PRIMARY KEY AUTOINCREMENT, Id INTEGER, K_Code TEXT, Price "
        "NUMERIC, K_Qty1 NUMERIC); CREATE INDEX IX_L_Id ON L (Id);",
        "INSERT INTO L (Id, K_Code, Price, K_Qty1) VALUES (?, ?, ?, ?)",
        [](sqlite3_stmt* st, int n) {
            sqlite3_bind_int64(st, 1, n / kLinesPerInvoice);
            sqlite3_bind_text(st, 2, "0001", -1, SQLITE_STATIC);
            sqlite3_bind_int64(st, 3, 12'500 + n % 97);
            sqlite3_bind_int64(st, 4, 1 + n % 3);
        });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto reg = [](const std::string& name, auto fn, auto... args) {
        bench::Register(benchmark::kMicrosecond, name, fn, args...);
    };
    reg("LineInsertWithTotals/Local/SQLite", LocalStore);
    reg("RawIndexedInsertOneTransaction/SQLite", RawIndexedInsert);
    reg("RawDurableCommit/Journal/SQLite", bench::RawDurableCommit, false);
    reg("RawDurableCommit/WAL/SQLite", bench::RawDurableCommit, true);
    reg("LineInsertWithTotals/Server/SQLite", ServerStore, Engine::SQLite);
    if (test::postgresAvailable())
        reg("LineInsertWithTotals/Server/PostgreSQL", ServerStore, Engine::PostgreSQL);
    return bench::RunBenchmarks(argc, argv);
}
