#pragma once

// What the benchmark programs share: registering a benchmark in one time unit, running them
// all with the installations let go while Qt's drivers still exist, the raw floor set beside a
// figure, the local scratch database of a sale window, and the raw SQLite floor of one row
// written per transaction.

#include "app/TmpDb.h"
#include "platform/db/Connection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace tavrik::bench {

template <class F, class... A>
void Register(benchmark::TimeUnit unit, const std::string& name, F fn, A... args)
{
    benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(unit);
}

// Runs what is registered; `cleanup` (the installations going) runs before the application
// and its database drivers do.
inline int RunBenchmarks(int& argc, char** argv, const std::function<void()>& cleanup = {})
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (cleanup)
        cleanup();
    return 0;
}

// Sets, beside a figure, the raw floor that answers the same question measured in the same run:
// counters raw_ms (the median of `runs` runs of `raw`) and ratio (`figureSeconds`, the figure's
// time for one iteration, over it). Call it after the timed loop.
inline void ReportBesideRaw(benchmark::State& state, double figureSeconds,
                            const std::function<void()>& raw, int runs = 5)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer e;
        e.start();
        raw();
        t.push_back(double(e.nsecsElapsed()) / 1e9);
    }
    std::sort(t.begin(), t.end());
    const double median = t[t.size() / 2];
    state.counters["raw_ms"] = median * 1e3;
    state.counters["ratio"] = median > 0 ? figureSeconds / median : 0;
}

// The sale window's local scratch database in a folder of its own, made and upgraded as the
// program does at start.
struct LocalScratch
{
    LocalScratch()
    {
        app::CreateTmpDb(dir.path());
        local.setSettings(app::TmpDbSettings(dir.path()));
        local.open();
        app::UpgradeTmpDbVersion(local);
        app::UpgradeTmpDbDuty(local);
    }
    QTemporaryDir dir;
    db::Connection local;
};

// One row per transaction through SQLite's C API on a file of its own: `setup` makes the
// table, `insert` is prepared once and `bind` fills it for row n. The floor under our layers.
inline void RawInsertPerTransaction(benchmark::State& state, const char* setup, const char* insert,
                                    const std::function<void(sqlite3_stmt*, int)>& bind)
{
    QTemporaryDir dir;
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(dir.filePath(QStringLiteral("raw.db"))).constData(), &h);
    sqlite3_exec(h, setup, nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, insert, -1, &st, nullptr);
    int n = 0;
    for (auto _ : state) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        bind(st, n++);
        sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
}

// One row and its commit, durable (full syncs), through SQLite's C API: the disk's own floor
// under any write, in the rollback journal or in write-ahead logging.
inline void RawDurableCommit(benchmark::State& state, bool wal)
{
    const char* setup = wal ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; CREATE TABLE L "
                              "(Id INTEGER PRIMARY KEY, V NUMERIC)"
                            : "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; CREATE TABLE L "
                              "(Id INTEGER PRIMARY KEY, V NUMERIC)";
    RawInsertPerTransaction(state, setup, "INSERT INTO L (V) VALUES (?)",
                            [](sqlite3_stmt* st, int n) { sqlite3_bind_int64(st, 1, n + 1); });
}

} // namespace tavrik::bench
