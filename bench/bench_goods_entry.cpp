// The goods window's save over a catalogue of 200,000 goods (2,000 in each of 100 sections,
// each with a barcode, user code and technical code; a thousand barcodes are the maker's): the code
// proposal of a section (Last_Kala_Code) with the duplicate checks of one save (the window's
// checks, three owner tests through FnFindKala among them), the save itself (New_Kala into one
// warehouse), and the next technical code and barcode proposals.
#include "goods/Registration.h"
#include "goods/entry/GoodsEntry.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::goods::entry;

namespace {

constexpr int kGoods = 200'000;

// One slot an engine, 0 for SQLite and 1 for PostgreSQL. Each stays empty until a benchmark first
// asks for it and is then shared by that engine's later benchmarks, so rows left behind by one
// would be seen by the next.
std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& y = p->year();
        // The rows the goods refer to: entryOf uses the same warehouse 001, unit 1, group 01 and
        // maker 62612345, so a change here has to be made there too.
        y.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
        y.execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')"));
        y.execute(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_Lvl) VALUES ('01', "
                                 "'گروه', 1)"));
        y.execute(QStringLiteral("INSERT INTO Sazandeh (M_Code, SZ_Name) VALUES ('62612345', "
                                 "'سازنده')"));
        if (e == db::Engine::SQLite) {
            y.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
                "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) SELECT '01' || "
                "printf('%03d', i), 'بخش ' || i, '01', 2 FROM n"));
            // For i = 4242 the section is 4242 % 100 = 42 and the number in it 4242 / 100 + 1 =
            // 43, giving K_Code 01-042-00000043, K_GI 01042, technical code 14243 and barcode
            // 2000000004242. Below i = 1000 the barcode is the maker's code, a four-digit number
            // from 0001 to 1000 and a fixed 0, also 13 characters.
            y.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                "199999) INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, "
                "K_GI, U_Code1, K_PrKH, K_PrRe) SELECT '01-' || printf('%03d', i % 100) || '-' || "
                "printf('%08d', i / 100 + 1), 'کالای ' || i, CASE WHEN i < 1000 THEN '62612345' || "
                "printf('%04d', i + 1) || '0' ELSE '2' || printf('%012d', i) END, "
                "'U' || i, CAST(10001 + i AS TEXT), '01' || printf('%03d', i % 100), 1, 1000, "
                "1500 FROM n"));
        } else {
            y.execute(QStringLiteral(
                "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) SELECT '01' || "
                "lpad(i::text, 3, '0'), 'بخش ' || i, '01', 2 FROM generate_series(0, 99) i"));
            // Must yield the same rows as the SQLite branch, or the two engines' times no longer
            // compare. Unlike printf, lpad cuts a text longer than its width; the widths here hold
            // the largest values.
            y.execute(QStringLiteral(
                "INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, K_GI, "
                "U_Code1, K_PrKH, K_PrRe) SELECT '01-' || lpad((i % 100)::text, 3, '0') || '-' "
                "|| lpad((i / 100 + 1)::text, 8, '0'), 'کالای ' || i, CASE WHEN i < "
                "1000 THEN '62612345' || lpad((i + 1)::text, 4, '0') || '0' ELSE '2' || "
                "lpad(i::text, 12, '0') END, 'U' || i, (10001 + i)::text, '01' || lpad((i % "
                "100)::text, 3, '0'), 1, 1000, 1500 FROM generate_series(0, 199999) i"));
            // Gives the planner statistics on the rows just loaded, so its plans don't rest on
            // default estimates.
            y.execute(QStringLiteral("ANALYZE"));
        }
    }
    return *p;
}

// The section is one of the seeded hundred and already holds 2,000 goods. The barcode, user code
// and technical code carry n and a prefix no seeded row has, so they match nothing in the
// catalogue.
KalaEntry entryOf(db::Connection& c, int n)
{
    KalaEntry e;
    e.group = QStringLiteral("01");
    e.section = QStringLiteral("01042");
    e.code = e.codeMasked = ProposeKalaCode(c, e.group, e.section)->code;
    e.name = QStringLiteral("کالای تازه %1").arg(n);
    e.unit1 = 1;
    e.maker = QStringLiteral("62612345");
    e.warehouseCount = 1;
    e.warehouses = {QStringLiteral("001")};
    e.priceKh = Currency::fromRials(1000);
    e.priceRetail = Currency::fromRials(1500);
    e.barcode = QStringLiteral("B-NEW-%1").arg(n);
    e.userCode = QStringLiteral("U-NEW-%1").arg(n);
    e.techCode = QStringLiteral("T-NEW-%1").arg(n);
    return e;
}

// Takes back what one save added, the stock rows first and then the goods row whose code they
// carry, so that the catalogue keeps its size from one iteration to the next.
void removeGoods(db::Connection& c, const QString& code)
{
    db::Query(c, QStringLiteral("DELETE FROM Inventory WHERE K_Code = :C"))
        .bind(QStringLiteral("C"), code)
        .exec();
    db::Query(c, QStringLiteral("DELETE FROM KalaId WHERE K_Code = :C"))
        .bind(QStringLiteral("C"), code)
        .exec();
}

// The code proposal and every check one save runs before New_Kala.
void ProposalAndChecks(benchmark::State& state, db::Engine e)
{
    // Fetched before the loop, so filling the catalogue on the first call is not timed.
    db::Connection& c = installation(e).year();
    int n = 0;
    for (auto _ : state) {
        // Inside the timed part on purpose: entryOf makes the code proposal, which is half of what
        // is measured here.
        const KalaEntry x = entryOf(c, ++n);
        if (!CheckKalaEntry(c, x, {}, {}).ok())
            state.SkipWithError("the entry was refused");
    }
}

// Only SaveNewKala is timed; the proposal before it and the deletion after it run with the clock
// stopped.
void Save(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const KalaEntry x = entryOf(c, ++n);
        state.ResumeTiming();
        if (!SaveNewKala(c, x, QStringLiteral("bench")).done)
            state.SkipWithError("the goods was not saved");
        state.PauseTiming();
        removeGoods(c, x.code);
        state.ResumeTiming();
    }
}

void TechnicalCode(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    // The seeded technical codes run from 10001 to 10001 + 199999 = 210000, so the next is 210001.
    // Changing the number of goods or their first code changes this value.
    for (auto _ : state)
        if (NextTechnicalCode(c) != QStringLiteral("210001"))
            state.SkipWithError("a wrong technical code");
}

void Barcode(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    // Asks under the maker that has the thousand seeded barcodes; only an empty answer counts as a
    // failure.
    for (auto _ : state)
        if (NextBarcode(c, QStringLiteral("62612345")).isEmpty())
            state.SkipWithError("no barcode");
}

} // namespace

int main(int argc, char** argv)
{
    // The goods procedures are the goods library's own.
    goods::registerGoods();
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    // SQLite is measured on every run, PostgreSQL only where a server can be reached.
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("ProposalAndChecks/" + n).c_str(), ProposalAndChecks, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Save/" + n).c_str(), Save, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("NextTechnicalCode/" + n).c_str(), TechnicalCode, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("NextBarcode/" + n).c_str(), Barcode, e)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Releases the databases while main is still running rather than during the destruction of
    // statics after it.
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
