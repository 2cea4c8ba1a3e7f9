// Scan to line over a catalogue of 200,000 generated goods: the scan box's text read, the
// goods found through uspLockUpKala, its row in the warehouse, the unit price, the rule
// discount, tax and duty, the line inserted and the totals recomputed in one transaction,
// as the sale window does after each Enter. Beside it the reading of the text alone.
#include "bench/BenchSupport.h"
#include "database/demo/GoodsDemo.h"
#include "platform/db/Query.h"
#include "retail/AddGoods.h"
#include "rules/InvoiceTotals.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::db::Engine;
using tavrik::db::Query;

namespace {

// Runs scanned barcodes through a GoodsAdder into a working invoice store. LocalStore and
// ServerStore differ only in the store they hand to scanToLine(), and ReadsOnly runs the same loop
// with the write left out. installation() must have run for the engine before scanToLine(),
// because it also records where the generated goods begin. The catalogue is made on first use and
// shared, so ParseOnly, which needs no database, never causes it to be built.
constexpr int kGoods = 200'000;
constexpr int kLinesPerInvoice = 60;

std::unique_ptr<test::TestInstallation> g_installations[2];
// The number of the first generated goods for each engine, set by installation() and 0 until then.
int g_first[2] = {};

test::TestInstallation& installation(Engine e)
{
    const int i = e == Engine::SQLite ? 0 : 1;
    auto& p = g_installations[i];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        g_first[i] = database::AddGeneratedGoods(p->year(), kGoods, QStringLiteral("001")).first;
        // The id 1 and the kind L are repeated in the rule that scanToLine() puts into its
        // context; change them in both places.
        Query(p->year(), QStringLiteral("INSERT INTO RetailDiscount_H (RD_ID, Dis_FromDate, "
                                        "Dis_ToDate, Dis_KindOfKala) VALUES (1, :F, :T, 'L')"))
            .bind(QStringLiteral("F"), QDate::currentDate().addDays(-1).startOfDay())
            .bind(QStringLiteral("T"), QDate::currentDate().addDays(30).startOfDay())
            .exec();
        Query(p->year(), QStringLiteral("INSERT INTO RetailDiscount_D (RD_ID, K_Code, Dis_Percent) "
                                        "SELECT 1, K_Code, 5 FROM KalaId WHERE K_Code LIKE '%0'"))
            .exec();
        if (e == Engine::PostgreSQL)
            p->year().execute(QStringLiteral("ANALYZE"));
    }
    return *p;
}

QString barcode(int n)
{
    return database::Ean13(QStringLiteral("20") +
                           QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')));
}

void scanToLine(benchmark::State& state, Engine e, WorkingInvoiceStore& store, bool write = true)
{
    const int first = g_first[e == Engine::SQLite ? 0 : 1];
    LineContext ctx;
    ctx.store = &store;
    ctx.id = store.create(QStringLiteral("1"), QStringLiteral("7"));
    ctx.rule.DisCount_ID = QStringLiteral("1");
    ctx.rule.Dis_KindOfKala = QStringLiteral("L");
    ctx.CalcTaxIsEnable = true;
    AddSettings settings;
    settings.AlertOnMojodi = settings.AlertOnPrice = true;
    GoodsAdder adder(ctx, settings);
    adder.A_Code = QStringLiteral("001");
    // As in the window: the goods' own prices are looked for (the generated goods have none).
    adder.pickPrice = [](const GoodsRow&, Currency) { return std::optional<Currency>(); };
    // The adder hands over its insert as w, and this decides how it runs. The line and the totals
    // share one transaction, and the totals are recomputed only when w returns a positive id. With
    // write false w is never called, so the reads are timed but no line is stored. ctx.id is read
    // at the time of the call, so the totals follow the invoice when it is replaced below.
    adder.runWrite = [&](const std::function<qint64()>& w) {
        if (!write)
            return;
        InOneTransaction(store.lineConnection(), [&] {
            if (w() > 0)
                benchmark::DoNotOptimize(AssighHeadTemp(store, ctx.id, ctx.rule).TotPrice);
        });
    };
    int n = 0;
    for (auto _ : state) {
        // 7919 shares no factor with 200,000, so the first 200,000 scans each take a different
        // goods. Scan 0 takes first, scan 1 first + 7919, and scan 26 wraps to first + 5894.
        const ScanAction a =
            ParseScanText(barcode(first + (n * 7919) % kGoods), true, settings.layouts);
        if (adder.ScanGoods(a).outcome != AddOutcome::Added && write) {
            // A ranged loop over state does not end by itself after SkipWithError, hence the
            // break. The invoice is still removed after the loop.
            state.SkipWithError("the scanned goods was not added");
            break;
        }
        // After scans 60, 120 and so on the invoice is replaced with the clock stopped, so the
        // totals never cover more than 60 lines.
        if (++n % kLinesPerInvoice == 0) {
            state.PauseTiming();
            store.remove(ctx.id, QStringLiteral("1"), QStringLiteral("7"));
            ctx.id = store.create(QStringLiteral("1"), QStringLiteral("7"));
            state.ResumeTiming();
        }
    }
    store.remove(ctx.id, QStringLiteral("1"), QStringLiteral("7"));
}

void LocalStore(benchmark::State& state)
{
    test::TestInstallation& inst = installation(Engine::SQLite);
    bench::LocalScratch scratch;
    PrepareLocalStore(scratch.local);
    // Goods are read from the shared company database while the lines go to a scratch made for
    // this call. The store is declared after the scratch and so is destroyed before it.
    auto store = MakeLocalStore(inst.year(), scratch.local);
    scanToLine(state, Engine::SQLite, *store);
}

void ServerStore(benchmark::State& state, Engine e)
{
    auto store = MakeServerStore(installation(e).year());
    scanToLine(state, e, *store);
}

// Everything before the write: the reading of the box, the lookup, the goods row, the price,
// the rule discount, tax and duty.
void ReadsOnly(benchmark::State& state)
{
    auto store = MakeServerStore(installation(Engine::SQLite).year());
    scanToLine(state, Engine::SQLite, *store, false);
}

void ParseOnly(benchmark::State& state)
{
    // The third text below starts with 21 and has 13 characters, so it fits this weight layout;
    // the first is as long but starts with 62. The figure is an average over the four texts, taken
    // in turn.
    ScanLayouts l;
    l.weight.active = true;
    l.weight.prefix = QStringLiteral("21");
    l.weight.barLen = 13;
    const QString texts[] = {QStringLiteral("6260000000019"), QStringLiteral("123#2.5"),
                             QStringLiteral("2112345012505"), QStringLiteral("+3")};
    int n = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseScanText(texts[n++ % 4], true, l).command);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto reg = [](const std::string& name, auto fn, auto... args) {
        bench::Register(benchmark::kMicrosecond, name, fn, args...);
    };
    reg("ParseScanText", ParseOnly);
    reg("ScanToLine/ReadsOnly/SQLite", ReadsOnly);
    reg("ScanToLine/Local/SQLite", LocalStore);
    reg("ScanToLine/Server/SQLite", ServerStore, Engine::SQLite);
    reg("RawDurableCommit/Journal/SQLite", bench::RawDurableCommit, false);
    reg("RawDurableCommit/WAL/SQLite", bench::RawDurableCommit, true);
    if (test::postgresAvailable())
        reg("ScanToLine/Server/PostgreSQL", ServerStore, Engine::PostgreSQL);
    return bench::RunBenchmarks(argc, argv, [] {
        for (auto& p : g_installations)
            p.reset();
    });
}
