// What a cashier waits for at the login: the password check alone, the whole check through the
// login's procedure (hash read, checked, outcome recorded), and eight stations checking wrong
// passwords of one cashier at once, on SQLite and (with TAVRIK_TEST_PG) on PostgreSQL.
#include "database/procedures/login_password.h"
#include "database/procedures/login_setup.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <thread>

using namespace tavrik;
using namespace tavrik::db;

namespace {

const QString kPassword = QStringLiteral("s3cret-Pass");
const QString kCashier = QStringLiteral("07");

std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(Engine e)
{
    auto& p = g_installations[e == Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        Connection& c = p->year();
        database::AddCashierGroup(c, 1, QStringLiteral("صندوقداران"), QString(20, u'1'),
                                  QStringLiteral("11"));
        database::CashierSpec k;
        k.code = kCashier;
        k.name = QStringLiteral("علی");
        k.family = QStringLiteral("رضایی");
        k.userName = QStringLiteral("ali");
        k.groupId = 1;
        database::AddCashier(c, k, kPassword); // the standard strength an installation stores
    }
    return *p;
}

int check(Connection& c, const QString& password)
{
    StoredProc sp(c, QStringLiteral("Chk_CashierPass;1"));
    sp.param(QStringLiteral("Chr_Code")) = kCashier;
    sp.param(QStringLiteral("Password")) = password;
    sp.execProc();
    return sp.returnValue();
}

void PasswordHashCheck(benchmark::State& state)
{
    const QString hash = database::pwdencrypt(kPassword);
    for (auto _ : state)
        benchmark::DoNotOptimize(database::pwdcompare(kPassword, hash));
}

void LoginCheck(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    for (auto _ : state)
        if (check(c, kPassword) != 1)
            state.SkipWithError("the right password was refused");
}

// Eight stations with their own connections, each checking a wrong password at the same
// moment: the time until the last of them has its answer.
void EightWrongPasswordsAtOnce(benchmark::State& state, Engine e)
{
    test::TestInstallation& inst = installation(e);
    std::vector<std::unique_ptr<Connection>> stations;
    for (int i = 0; i < 8; ++i)
        stations.push_back(inst.newYearConnection());
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (auto& c : stations)
            pool.emplace_back([&c] { check(*c, QStringLiteral("wrong")); });
        for (auto& t : pool)
            t.join();
    }
    Query(inst.year(), QStringLiteral("UPDATE Cashier SET Chr_ErrPass = 0")).exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("PasswordHashCheck", PasswordHashCheck)
        ->Unit(benchmark::kMillisecond);
    const std::pair<Engine, const char*> engines[] = {{Engine::SQLite, "SQLite"},
                                                      {Engine::PostgreSQL, "PostgreSQL"}};
    for (const auto& [e, name] : engines) {
        if (e == Engine::PostgreSQL && !test::postgresAvailable())
            continue;
        benchmark::RegisterBenchmark((std::string("LoginCheck/") + name).c_str(), LoginCheck, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("EightWrongPasswordsAtOnce/") + name).c_str(),
                                     EightWrongPasswordsAtOnce, e)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& i : g_installations)
        i.reset();
    return 0;
}
