// The prices over a catalogue of 200,000 generated goods: the retail price of every goods item
// raised by 10 % rounded up to hundreds in one call (UpdateKPriceByGroup, one transaction), and
// the first screen of the price list (window made and shown, list read to its first page) with
// the list prices and with the last prices of the movements; beside the change, the same work
// through SQLite's C API. The price change of 10,000 marked goods (one call, one transaction)
// beside one UPDATE of the same goods in the same run.
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "bench/BenchSupport.h"
#include "database/demo/GoodsDemo.h"
#include "goods/Registration.h"
#include "goods/prices/Prices.h"
#include "goods/ui/prices/UPriceList.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

using namespace tavrik;
using namespace tavrik::goods;
using namespace tavrik::goods::ui;

namespace {

constexpr int kGoods = 200'000;

std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        database::AddGeneratedGoods(p->year(), kGoods, QStringLiteral("001"));
        if (e == db::Engine::PostgreSQL)
            p->year().execute(QStringLiteral("ANALYZE"));
    }
    return *p;
}

void GroupChangeOfAllGoods(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    GroupPriceRequest r;
    r.filterKid = QStringLiteral("AL");
    r.priceKind = QStringLiteral("  Re");
    r.percent = 10;
    r.roundNum = 2;
    for (auto _ : state) {
        const GroupPriceResult g = RunUpdateKPriceByGroup(c, r);
        if (g.failed || g.returnValue < kGoods)
            state.SkipWithError(g.failed ? qPrintable(g.error) : "not every goods item changed");
    }
}

constexpr int kMarked = 10'000;

void ChangeOfMarkedGoods(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    QStringList marked;
    {
        db::Query q(
            c, QStringLiteral("SELECT K_Code FROM KalaId ORDER BY K_Code LIMIT %1").arg(kMarked));
        q.exec();
        while (q.next())
            marked << q.at(0).toString();
    }
    GroupPriceRequest r;
    r.priceKind = QStringLiteral("  Re");
    r.percent = 10;
    r.roundNum = 2;
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const PriceRunSummary s = ChangeMarkedGoods(c, marked, r, {});
        if (s.changed != kMarked)
            state.SkipWithError("not every marked goods changed");
    }
    const double figure = double(timer.nsecsElapsed()) / 1e9 /
                          double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Raw: one UPDATE of the same goods' retail price in its own transaction.
    const QString last = marked.isEmpty() ? QString() : marked.last();
    bench::ReportBesideRaw(
        state, figure,
        [&] {
            db::Transaction t(c);
            db::Query(c, QStringLiteral("UPDATE KalaId SET K_PrRe = K_PrRe + 100 WHERE K_Code <= "
                                        ":L"))
                .bind(QStringLiteral("L"), last)
                .exec();
            t.commit();
        },
        3);
}

// The same work through SQLite's C API on the same file, the floor under our layers: in one
// transaction every goods item's retail price read, raised by 10 % rounded up to hundreds in
// whole rials, and written back by a statement prepared once.
void RawSqliteGroupChange(benchmark::State& state)
{
    sqlite3* h = installation(db::Engine::SQLite).year().sqliteHandle();
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(h, "SELECT rowid, K_PrRe FROM KalaId", -1, &read, nullptr);
    sqlite3_prepare_v2(h, "UPDATE KalaId SET K_PrRe = ?1 WHERE rowid = ?2", -1, &write, nullptr);
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> rows;
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        rows.clear();
        while (sqlite3_step(read) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(read, 0), sqlite3_column_int64(read, 1));
        sqlite3_reset(read);
        for (const auto& [id, old] : rows) {
            sqlite3_bind_int64(write, 1, (old * 110 + 9999) / 10000 * 100);
            sqlite3_bind_int64(write, 2, id);
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK ||
            rows.size() < size_t(kGoods))
            state.SkipWithError("the raw change did not commit every goods item");
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
}

void PriceListFirstScreen(benchmark::State& state, db::Engine e, PriceMode mode)
{
    db::Connection& c = installation(e).year();
    app::Opt.Fo_DefPriceList = mode == PriceMode::Last ? QStringLiteral("LA") : QString();
    for (auto _ : state) {
        TFPriceList w(nullptr, c);
        w.resize(1000, 700);
        w.show();
        if (w.RowCount() == 0)
            state.SkipWithError("the list is empty");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The goods procedures are the goods library's own.
    goods::registerGoods();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("GroupChangeOfAllGoods/" + n).c_str(), GroupChangeOfAllGoods,
                                     e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("ChangeOf10kMarkedGoods/" + n).c_str(), ChangeOfMarkedGoods,
                                     e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        if (e == db::Engine::SQLite)
            benchmark::RegisterBenchmark("RawGroupChangeOfAllGoods/SQLite", RawSqliteGroupChange)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        benchmark::RegisterBenchmark(("PriceListFirstScreen_list/" + n).c_str(),
                                     PriceListFirstScreen, e, PriceMode::List)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PriceListFirstScreen_last/" + n).c_str(),
                                     PriceListFirstScreen, e, PriceMode::Last)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
