// What a cashier waits on in the database layer: a bound point query by primary key and a
// procedure call that runs one, on SQLite and (with TAVRIK_TEST_PG) on PostgreSQL.
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::db;

namespace {

REGISTER_PROCEDURE("Bench_GetPrice", {{"Code", In, Int}, {"Price", Out, Money}}, [](ProcContext& c) {
    Query q(c.connection(), QStringLiteral("SELECT Price FROM BenchKala WHERE Code = :Code"));
    q.bind(QStringLiteral("Code"), c.in(QStringLiteral("Code")).toInt());
    if (!q.first()) {
        c.refuse(-1);
        return;
    }
    c.out(QStringLiteral("Price"), q[u"Price"].toCurrency());
    c.setReturn(1);
});

// Made on first use and dropped before the application object goes (their connections need it).
std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(Engine e)
{
    auto& p = g_installations[e == Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        Connection& c = p->year();
        c.execute(database::ddl(QStringLiteral("CREATE TABLE BenchKala (Code INTEGER NOT NULL PRIMARY KEY, "
                                               "Name VARCHAR(100), Price @MONEY)"),
                                c.engine()));
        c.begin();
        Query ins(c, QStringLiteral("INSERT INTO BenchKala (Code, Name, Price) VALUES (:C, :N, :P)"));
        for (int i = 0; i < 20000; ++i)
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
        benchmark::DoNotOptimize(q[u"Price"].toCurrency());
        code = (code + 7919) % 20000;
    }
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
        code = (code + 7919) % 20000;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("PointQuery/SQLite", PointQuery, Engine::SQLite)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("StoredProc/SQLite", StoredProcCall, Engine::SQLite)->Unit(benchmark::kMicrosecond);
    if (test::postgresAvailable()) {
        benchmark::RegisterBenchmark("PointQuery/PostgreSQL", PointQuery, Engine::PostgreSQL)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("StoredProc/PostgreSQL", StoredProcCall, Engine::PostgreSQL)->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& i : g_installations)
        i.reset();
    return 0;
}
