// Several stations issuing at once: N processes, each with its own connection to one company
// (the SQLite files, or the PostgreSQL database), each prepares its twenty-line invoices with
// their cash payments while the clock is stopped; then all start together and issue them
// through the issue procedure. Reported: the sales per second of all stations together and the
// slowest issue a station waited for; beside them the same stations committing the same rows
// raw (a header and 20 lines a commit through the engine's C API) in the same run:
// raw_sales_per_s, raw_slowest_ms, and ratio (the issue's throughput over the raw one). No
// issue may fail or be refused (the procedure call runs a busy transaction again).
#include "bench/BenchSupport.h"
#include "bench/IssueShop.h"
#include "bench/RawCommit.h"
#include "database/Registration.h"
#include "platform/db/DbError.h"
#include "tests/retail/ChildProcess.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace tavrik;
using tavrik::db::Engine;

namespace {

constexpr int kSalesPerStation = 25;

qint64 epochMicros()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One station (issue: through the procedure; raw: the raw commits): prepares, says "ready",
// waits for a line on its input, then makes its sales and prints "<start µs> <end µs> <slowest
// ms> <failed>".
int runStation(bool issue, int station)
{
    database::registerDatabase();
    int failed = 0;
    double slowest = 0;
    qint64 start = 0, end = 0;
    try {
        db::Connection c(test::ChildConnectionSettings());
        // Opening meets the other stations' locks too (its first reads and the attaching of
        // the other files); a station starting among busy ones tries again.
        for (int tries = 1;; ++tries) {
            try {
                c.open();
                break;
            } catch (const db::DbError& e) {
                if (tries >= 20 || !e.message().contains(QStringLiteral("locked")))
                    throw;
                QThread::msleep(50);
            }
        }
        auto store = retail::MakeServerStore(c);
        std::vector<std::pair<qint64, qint64>> invoices;
        std::unique_ptr<bench::RawCommit> raw;
        if (issue)
            for (int i = 0; i < kSalesPerStation; ++i)
                invoices.push_back(bench::PrepareIssue(*store, c, 3 * station + i));
        else
            raw = std::make_unique<bench::RawCommit>(c);
        std::printf("ready\n");
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            return 2;
        start = epochMicros();
        for (int i = 0; i < kSalesPerStation; ++i) {
            QElapsedTimer t;
            t.start();
            try {
                if (!issue)
                    raw->commit(station, i, 21);
                else if (bench::IssuePrepared(c, invoices[size_t(i)]) < 0)
                    ++failed;
            } catch (const db::DbError& e) {
                ++failed;
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            } catch (const std::exception& e) {
                ++failed;
                std::fprintf(stderr, "%s\n", e.what());
            }
            slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
        }
        end = epochMicros();
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    std::printf("%lld %lld %.3f %d\n", static_cast<long long>(start), static_cast<long long>(end),
                slowest, failed);
    return 0;
}

struct Round
{
    double perSecond = 0, slowestMs = 0;
    int failed = 0;
    bool ok = false;
};

// Starts `stations` stations of one kind, lets them go together once all are ready, and
// answers their throughput from the first start to the last end.
Round runRound(const QProcessEnvironment& env, bool issue, int stations)
{
    std::vector<std::unique_ptr<QProcess>> procs;
    for (int i = 0; i < stations; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--station"),
                  issue ? QStringLiteral("issue") : QStringLiteral("raw"), QString::number(i)});
        procs.push_back(std::move(p));
    }
    Round r;
    for (auto& p : procs) {
        while (!p->canReadLine() && p->state() != QProcess::NotRunning)
            p->waitForReadyRead(1000);
        if (p->readLine().trimmed() != "ready")
            return r;
    }
    for (auto& p : procs)
        p->write("go\n");
    qint64 first = 0, last = 0;
    for (auto& p : procs) {
        p->waitForFinished(600000);
        const QList<QByteArray> out = p->readAllStandardOutput().trimmed().split(' ');
        if (p->exitCode() != 0 || out.size() != 4)
            return r;
        const qint64 s = out[0].toLongLong(), e = out[1].toLongLong();
        first = first == 0 ? s : std::min(first, s);
        last = std::max(last, e);
        r.slowestMs = std::max(r.slowestMs, out[2].toDouble());
        r.failed += out[3].toInt();
    }
    r.perSecond =
        last > first ? double(stations * kSalesPerStation) * 1e6 / double(last - first) : 0;
    r.ok = true;
    return r;
}

void Stations(benchmark::State& state, Engine engine)
{
    const int stations = int(state.range(0));
    auto inst = std::make_unique<test::TestInstallation>(engine);
    bench::SeedIssueShop(inst->year());
    bench::RawCommit::CreateTable(inst->year());
    const QProcessEnvironment env = test::ChildEnvironment(inst->yearSettings());
    Round issued;
    for (auto _ : state) {
        issued = runRound(env, true, stations);
        if (!issued.ok) {
            state.SkipWithError("a station failed");
            return;
        }
    }
    const Round raw = runRound(env, false, stations);
    state.counters["sales_per_s"] = issued.perSecond;
    state.counters["slowest_issue_ms"] = issued.slowestMs;
    state.counters["failed"] = double(issued.failed + raw.failed);
    state.counters["raw_sales_per_s"] = raw.perSecond;
    state.counters["raw_slowest_ms"] = raw.slowestMs;
    state.counters["ratio"] = raw.perSecond > 0 ? issued.perSecond / raw.perSecond : 0;
    inst.reset();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == u"--station")
        return runStation(args[2] == u"issue", args[3].toInt());
    std::vector<Engine> engines{Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(Engine::PostgreSQL);
    for (const Engine e : engines)
        benchmark::RegisterBenchmark(
            e == Engine::SQLite ? "Stations/SQLite" : "Stations/PostgreSQL", Stations, e)
            ->Arg(1)
            ->Arg(4)
            ->Arg(8)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    return bench::RunBenchmarks(argc, argv);
}
