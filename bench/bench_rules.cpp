// What the cashier waits on for each scanned code, over a catalogue of 200,000 generated goods:
// the goods lookup by barcode, user code and technical code, and the price, retail discount,
// tax and duty of one sale line. Beside them, the raw SQLite figure of the same indexed
// lookup, so the cost of the layers above the engine shows.
#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "database/demo/GoodsDemo.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tavrik;
using namespace tavrik::db;

namespace {

// Times code lookups and the sums of one sale line against a company database that installation()
// fills on the first request for an engine and then shares. A benchmark that wrote to it would
// change what the next one measures. Goods are known here only by number: barcode(), digits() and
// codeOf() turn 1 to 200,000 into codes that must match the generated ones, or the run is marked
// as failed.
constexpr int kGoods = 200'000;

std::unique_ptr<test::TestInstallation> g_installations[2];

// Builds the engine's database once and returns the same one afterwards. The benchmark library may
// call a function several times while it settles the iteration count, so building on each call
// would repeat the whole catalogue. Callers fetch it before their loop, which keeps the building
// out of the figures.
test::TestInstallation& installation(Engine e)
{
    auto& p = g_installations[e == Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        database::AddGeneratedGoods(p->year(), kGoods, QStringLiteral("001"));
        // The period runs from yesterday to 30 days ahead, so the discount is in force today even
        // when the run passes midnight.
        Query(p->year(), QStringLiteral("INSERT INTO RetailDiscount_H (RD_ID, Dis_FromDate, "
                                        "Dis_ToDate) VALUES (1, :F, :T)"))
            .bind(QStringLiteral("F"), QDate::currentDate().addDays(-1).startOfDay())
            .bind(QStringLiteral("T"), QDate::currentDate().addDays(30).startOfDay())
            .exec();
        Query(p->year(), QStringLiteral("INSERT INTO RetailDiscount_D (RD_ID, K_Code, Dis_Percent) "
                                        "SELECT 1, K_Code, 5 FROM KalaId WHERE K_Code LIKE '%0'"))
            .exec();
        // Gathers statistics once the rows are in, so that PostgreSQL plans its queries for the
        // filled tables.
        if (e == Engine::PostgreSQL)
            p->year().execute(QStringLiteral("ANALYZE"));
    }
    return *p;
}

// The codes of the n-th generated goods item.
QString digits(int n)
{
    return QStringLiteral("%1").arg(n, 7, 10, QLatin1Char('0'));
}
// Pads the number to ten digits behind 20, giving the twelve digits that an EAN-13 check digit is
// computed from: 17 becomes 200000000017.
QString barcode(int n)
{
    return database::Ean13(QStringLiteral("20") +
                           QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')));
}

enum class CodeKind
{
    Barcode,
    UserCode,
    TechnicalCode
};

QString codeOf(CodeKind k, int n)
{
    switch (k) {
    case CodeKind::Barcode:
        return barcode(n);
    case CodeKind::UserCode:
        return QStringLiteral("U") + digits(n);
    case CodeKind::TechnicalCode:
        return QStringLiteral("F") + digits(n);
    }
    return {};
}

void LookUp(benchmark::State& state, Engine e, CodeKind kind)
{
    Connection& c = installation(e).year();
    int n = 1;
    QString code;
    for (auto _ : state) {
        const QString text = codeOf(kind, n);
        if (!app::LookUpKalaCode(c, QStringLiteral("001"), text, code))
            state.SkipWithError("a generated code was not found");
        benchmark::DoNotOptimize(code);
        // Moves 7,920 ahead and wraps, so that neighbouring goods are not read in turn: 1, 7921,
        // 15841. The remainder is at most 199,999, so adding 1 keeps n between 1 and kGoods.
        n = (n + 7919) % kGoods + 1;
    }
}

void RawSqliteLookup(benchmark::State& state)
{
    Connection& c = installation(Engine::SQLite).year();
    sqlite3* h = c.sqliteHandle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT K.K_Code FROM KalaId K WHERE K.Barcode = ?1 AND K.Active = 1 AND "
                       "EXISTS (SELECT 1 FROM Inventory I WHERE I.A_Code = '001' AND I.K_Code = "
                       "K.K_Code)",
                       -1, &st, nullptr);
    int n = 1;
    for (auto _ : state) {
        const QByteArray b = barcode(n).toLatin1();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since b is destroyed at the end of each
        // pass.
        sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_ROW)
            state.SkipWithError("a generated barcode was not found");
        // The column text is valid only until the reset, and the reset must come before the next
        // bind, which SQLite refuses on a statement still in progress.
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
        sqlite3_reset(st);
        n = (n + 7919) % kGoods + 1;
    }
    sqlite3_finalize(st);
}

// What the counter computes for a new line: the row's price, the rule discount, tax and duty.
void SaleLine(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    int n = 1;
    const Quantity q = *Quantity::parse(u"2");
    for (auto _ : state) {
        const QString code = QStringLiteral("G") + digits(n);
        app::TKalaRowInfo info;
        if (!app::GetKalaRowInfo(c, QStringLiteral("001"), code, QString(), app::IK_Sale, info))
            state.SkipWithError("a generated goods item was not found");
        // The results feed each other: the row's unit price goes into the discount, and both go
        // into the tax and duty.
        const Currency discount = app::RetailDiscountOf(c, code, info.UnitPrice, q);
        Currency tax, duty;
        app::KalaTaxAmounts(c, code, q, info.UnitPrice, discount, tax, duty);
        benchmark::DoNotOptimize(tax);
        n = (n + 7919) % kGoods + 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto reg = [](const std::string& name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), fn, args...)->Unit(benchmark::kMicrosecond);
    };
    std::vector<Engine> engines = {Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(Engine::PostgreSQL);
    for (Engine e : engines) {
        const std::string suffix = e == Engine::SQLite ? "/SQLite" : "/PostgreSQL";
        reg("LookUpKalaCode/Barcode" + suffix, LookUp, e, CodeKind::Barcode);
        reg("LookUpKalaCode/UserCode" + suffix, LookUp, e, CodeKind::UserCode);
        reg("LookUpKalaCode/TechnicalCode" + suffix, LookUp, e, CodeKind::TechnicalCode);
        if (e == Engine::SQLite)
            reg("RawIndexedLookup/Barcode/SQLite", RawSqliteLookup);
        reg("SaleLinePriceDiscountTaxDuty" + suffix, SaleLine, e);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closes the databases while app still exists; left alone, these globals would be destroyed
    // after main returns.
    for (auto& i : g_installations)
        i.reset();
    return 0;
}
