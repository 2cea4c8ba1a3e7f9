// A conversion of a master goods into 20 of its sector goods: the two working documents, their
// lines and Sabte_TabdilKala with its stock movements, in one transaction (RunConversion), as the
// conversion window's Ctrl+S runs it once its checks passed. The number is taken outside the
// timing, as the window proposes it before.
#include "bench/BenchSupport.h"
#include "goods/sector/Conversion.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::goods::sector;

namespace {

constexpr int kLines = 20;
std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    c.execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'کارتن'), (2, 'عدد')"));
    c.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
    c.execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active, "
                             "All_Inventory) VALUES ('M', 'کارتن', 1, 1, 1000000)"));
    c.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'M', "
                             "1000000)"));
    for (int n = 1; n <= kLines; ++n) {
        const QString code = QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'));
        db::Query(c, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active) VALUES "
                                    "(:C, :N, 2, 1)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), QStringLiteral("عدد %1").arg(n))
            .exec();
        db::Query(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', :C)"))
            .bind(QStringLiteral("C"), code)
            .exec();
        db::Query(c, QStringLiteral("INSERT INTO KalaSector (MasterCode, MasterRate, SectorCode, "
                                    "SectorRate, changekind) VALUES ('M', 1, :C, 100, 'SE')"))
            .bind(QStringLiteral("C"), code)
            .exec();
    }
    if (e == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("ANALYZE"));
    return *p;
}

// Two boxes (200 pieces) into ten pieces of each sector goods at 2 rials: 400 rials both ways.
void Convert20Lines(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    ConversionLines lines;
    for (int n = 1; n <= kLines; ++n) {
        ConversionLine l;
        l.Sector_KCode = QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'));
        l.Sector_ACode = QStringLiteral("001");
        l.Sector_Qty = Quantity::fromWhole(10);
        l.Sector_Price = Currency::fromRials(2);
        lines.add(l, SectorQtyRate(Quantity::fromWhole(100), Quantity::fromWhole(100)));
    }
    ConversionForm f;
    f.dateText = QStringLiteral("1403/05/10");
    f.description = QStringLiteral("تبدیل");
    f.sourceCode = QStringLiteral("M");
    f.A_Code = QStringLiteral("001");
    f.quantity = Quantity::fromWhole(2);
    for (auto _ : state) {
        state.PauseTiming();
        f.number = NextConversionNumber(c);
        state.ResumeTiming();
        if (!RunConversion(c, f, lines).done)
            state.SkipWithError("the conversion was refused");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines)
        benchmark::RegisterBenchmark(
            (std::string("Convert20Lines/") + (e == db::Engine::SQLite ? "SQLite" : "PostgreSQL"))
                .c_str(),
            Convert20Lines, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200);
    return bench::RunBenchmarks(argc, argv, [] {
        g_installations[0].reset();
        g_installations[1].reset();
    });
}
