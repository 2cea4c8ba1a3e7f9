// The warehouses over a catalogue of 200,000 generated goods in warehouse 001: every goods
// item linked to a new warehouse in one call (Create_All_Kala_in_Anbar, one transaction), and
// the first screen of the stock-limits window (window made, list read to its first page) in
// each display mode, with one goods item in a thousand below its minimum and above its
// maximum.
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "database/demo/GoodsDemo.h"
#include "goods/ui/warehouses/UKalaMinMax.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;

namespace {

constexpr int kGoods = 200'000;

// Slot 0 holds SQLite, slot 1 PostgreSQL. A slot stays null until a benchmark for that engine
// first asks for it.
std::unique_ptr<test::TestInstallation> g_installations[2];

// Builds the database on first request and then shares it between the benchmarks of that engine.
// Callers ask before entering their timed loop, so generating the goods is not measured; whatever
// a benchmark changes is seen by the next one.
test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        database::AddGeneratedGoods(p->year(), kGoods, QStringLiteral("001"));
        // The minimum becomes one more than the stock, so the row is below it whatever the stock
        // is; the maximum of 1 is exceeded where the stock is greater than 1. A stock of 12 gets
        // minimum 13 and maximum 1, so one row serves both filtered modes.
        p->year().execute(QStringLiteral("UPDATE Inventory SET kala_Min = Mojodi + 1, Kala_Max = 1 "
                                         "WHERE K_Code LIKE '%999'"));
        // Refreshes the planner's statistics after the bulk load, so that the measured queries are
        // not planned on stale row counts.
        if (e == db::Engine::PostgreSQL)
            p->year().execute(QStringLiteral("ANALYZE"));
    }
    return *p;
}

void LinkAllGoods(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    // Warehouse 777 is made once, outside the timed loop, and removed after it, so the shared
    // database goes back to its former warehouses.
    c.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('777', 'تازه')"));
    for (auto _ : state) {
        db::StoredProc sp(c, QStringLiteral("Create_All_Kala_in_Anbar;1"));
        sp.param(QStringLiteral("A_Code")) = QStringLiteral("777");
        sp.execProc();
        if (sp.returnValue() != 1)
            state.SkipWithError("the goods were not linked");
        // The links are deleted off the clock. Without the delete, the second iteration would find
        // the goods already linked and measure something else.
        state.PauseTiming();
        c.execute(QStringLiteral("DELETE FROM Inventory WHERE A_Code = '777'"));
        state.ResumeTiming();
    }
    c.execute(QStringLiteral("DELETE FROM AnbarId WHERE A_Code = '777'"));
}

void LimitsFirstScreen(benchmark::State& state, db::Engine e, LimitsMode mode)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        // The window lives for one iteration, so its destruction is timed along with its making.
        TFKalaMinMax w(nullptr, c);
        if (mode == LimitsMode::AllGoods)
            w.Requery();
        else
            w.SetMode(mode);
        if (w.RowCount() == 0)
            state.SkipWithError("the list is empty");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which chooses its platform plugin while it is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        // The fixed count replaces the library's own search for one: the whole catalogue is linked
        // three times per engine.
        benchmark::RegisterBenchmark(("LinkAllGoods/" + n).c_str(), LinkAllGoods, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        for (const auto& [name, mode] :
             {std::pair("all", LimitsMode::AllGoods), std::pair("belowMin", LimitsMode::BelowMin),
              std::pair("aboveMax", LimitsMode::AboveMax)})
            benchmark::RegisterBenchmark(
                ("LimitsFirstScreen_" + std::string(name) + "/" + n).c_str(), LimitsFirstScreen, e,
                mode)
                ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released while the QApplication still exists, not by static destruction after main.
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
