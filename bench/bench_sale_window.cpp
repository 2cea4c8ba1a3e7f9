// The sale window over a catalogue of 200,000 generated goods in the station's warehouse:
// the window made, shown and painted once (offscreen), with its working invoice in the local
// scratch database as a station keeps it; and the memory each window open at once holds (the
// heap in use by malloc's count, and the resident set), three windows open side by side.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "app/Options.h"
#include "bench/BenchSupport.h"
#include "database/demo/GoodsDemo.h"
#include "retail/ui/URetail.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

using namespace tavrik;
using tavrik::retail::ui::TFRetail;

namespace {

constexpr int kGoods = 200'000;

std::unique_ptr<test::TestInstallation> g_installations[2];
std::unique_ptr<bench::LocalScratch> g_local;

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        database::AddGeneratedGoods(p->year(), kGoods, QStringLiteral("001"));
        if (e == db::Engine::PostgreSQL)
            p->year().execute(QStringLiteral("ANALYZE"));
    }
    if (!g_local)
        g_local = std::make_unique<bench::LocalScratch>();
    return *p;
}

// Bytes malloc has handed out and not taken back.
double heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

double residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) : 0;
}

std::unique_ptr<TFRetail> openWindow(db::Connection& year)
{
    auto w = std::make_unique<TFRetail>(nullptr, year, &g_local->local, true);
    w->resize(1024, 768);
    w->show();
    QCoreApplication::processEvents();
    return w;
}

void OpenWindow(benchmark::State& state, db::Engine e)
{
    db::Connection& year = installation(e).year();
    openWindow(year); // the fonts and styles of the first window, once
    for (auto _ : state) {
        auto w = openWindow(year);
        if (w->TmpFaktorID <= 0)
            state.SkipWithError("no working invoice");
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}

void MemoryPerWindow(benchmark::State& state, db::Engine e)
{
    db::Connection& year = installation(e).year();
    openWindow(year);
    constexpr int kWindows = 3;
    double heap = 0, resident = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double heap0 = heapInUse(), resident0 = residentBytes();
        std::vector<std::unique_ptr<TFRetail>> windows;
        for (int i = 0; i < kWindows; ++i)
            windows.push_back(openWindow(year));
        heap = (heapInUse() - heap0) / kWindows;
        resident = (residentBytes() - resident0) / kWindows;
        state.PauseTiming();
        windows.clear();
        state.ResumeTiming();
    }
    state.counters["heap_MB_per_window"] = heap / 1e6;
    state.counters["rss_MB_per_window"] = resident / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::ActiveCashCode = QStringLiteral("1");
    app::ActiveCashierCode = QStringLiteral("7");
    app::CashDefaultAnbarCode = QStringLiteral("001");
    app::CashierAccessibility = {true, true};
    app::CashierCapability.fill(true);
    app::PosPriceField = QStringLiteral("List_PrRe");
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        bench::Register(benchmark::kMillisecond, "OpenSaleWindow/" + n, OpenWindow, e);
        benchmark::RegisterBenchmark(("MemoryPerWindow/" + n).c_str(), MemoryPerWindow, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(2);
    }
    return bench::RunBenchmarks(argc, argv, [] {
        g_local.reset();
        g_installations[0].reset();
        g_installations[1].reset();
    });
}
