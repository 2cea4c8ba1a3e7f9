// Several stations on one embedded database: N processes, each with its own connection, make
// sales through a procedure against one set of SQLite files at once. Reports the calls per
// second of all stations together and the slowest call one station waited for; no call may
// fail with a busy error (the procedure call runs a busy transaction again).
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace tavrik;
using namespace tavrik::db;

namespace {

constexpr int kCallsPerStation = 50;

// A sale as a counter makes it: the next number read, then a header and five lines written.
REGISTER_PROCEDURE(Bench_StationSale, {{"Station", In, Int}, {"Nu", Out, Int}}, [](ProcContext& c) {
    Connection& conn = c.connection();
    const int n = Query::scalar(conn, QStringLiteral("SELECT COALESCE(MAX(Nu), "
                                                     "0) + 1 FROM BenchSaleH"))
                      .toInt();
    Query(conn, QStringLiteral("INSERT INTO BenchSaleH (Nu, Station) VALUES "
                               "(:N, :S)"))
        .bind(QStringLiteral("N"), n)
        .bind(QStringLiteral("S"), c.in(QStringLiteral("Station")).toInt())
        .exec();
    Query line(conn, QStringLiteral("INSERT INTO BenchSaleD (Nu, Line, Price) "
                                    "VALUES (:N, :L, :P)"));
    for (int l = 1; l <= 5; ++l)
        line.bind(QStringLiteral("N"), n)
            .bind(QStringLiteral("L"), l)
            .bind(QStringLiteral("P"), Currency::fromRials(l * 12500))
            .exec();
    c.out(QStringLiteral("Nu"), n);
    c.setReturn(n);
});

// The procedures this file defines, registered once for the process.
const bool kOwnProcedures = (TAVRIK_PROCEDURE_FN(Bench_StationSale)(), true);

ConnectionSettings stationSettings(const QStringList& args)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.dataFolder = args.value(0);
    s.database = args.value(1);
    s.attach = args.value(2).split(u',', Qt::SkipEmptyParts);
    return s;
}

// One station: makes its sales and prints "<slowest call in ms> <failed calls>".
int runStation(const QStringList& args)
{
    int failed = 0;
    qint64 slowest = 0;
    try {
        Connection c(stationSettings(args));
        // Opening meets the other stations' locks too (its first reads and the attaching of
        // the other files); a station starting among busy ones tries again.
        for (int tries = 1;; ++tries) {
            try {
                c.open();
                break;
            } catch (const DbError& e) {
                if (tries >= 20 || !e.message().contains(QStringLiteral("locked")))
                    throw;
                QThread::msleep(50);
            }
        }
        const int station = args.value(3).toInt();
        for (int i = 0; i < kCallsPerStation; ++i) {
            QElapsedTimer t;
            t.start();
            try {
                StoredProc sp(c, QStringLiteral("Bench_StationSale;1"));
                sp.param(QStringLiteral("Station")) = station;
                sp.execProc();
            } catch (const DbError& e) {
                ++failed;
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            }
            slowest = std::max(slowest, t.elapsed());
        }
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 2;
    }
    std::printf("%lld %d\n", static_cast<long long>(slowest), failed);
    return 0;
}

void Stations(benchmark::State& state)
{
    const int stations = int(state.range(0));
    auto inst = std::make_unique<test::TestInstallation>(Engine::SQLite);
    Connection& c = inst->year();
    c.execute(database::ddl(QStringLiteral("CREATE TABLE BenchSaleH (Nu INTEGER NOT NULL PRIMARY "
                                           "KEY, Station INTEGER NOT NULL); CREATE TABLE "
                                           "BenchSaleD (Nu INTEGER NOT NULL, Line INTEGER NOT "
                                           "NULL, Price @MONEY, PRIMARY KEY (Nu, Line))"),
                            c.engine()));
    const ConnectionSettings s = inst->yearSettings();
    const QStringList base{s.dataFolder, s.database, s.attach.join(u',')};
    qint64 slowest = 0;
    int failed = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = 0; i < stations; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--station")} + base +
                         QStringList{QString::number(i)});
            procs.push_back(std::move(p));
        }
        for (auto& p : procs) {
            p->waitForFinished(600000);
            const QStringList out = QString::fromLatin1(p->readAllStandardOutput()).split(u' ');
            if (p->exitCode() != 0 || out.size() != 2) {
                state.SkipWithError("a station failed");
                return;
            }
            slowest = std::max(slowest, out[0].toLongLong());
            failed += out[1].trimmed().toInt();
        }
    }
    state.SetItemsProcessed(state.iterations() * stations * kCallsPerStation);
    state.counters["slowest_call_ms"] = double(slowest);
    state.counters["busy_failures"] = double(failed);
    inst.reset();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 6 && args[1] == u"--station")
        return runStation(args.mid(2));
    benchmark::RegisterBenchmark("Stations/SQLite", Stations)
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(8)
        ->Arg(16)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
