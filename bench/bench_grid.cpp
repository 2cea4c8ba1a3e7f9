// What a clerk waits on in a list of 200,000 goods: the first screen, a keystroke in the
// search box, locating a code, paging on, the footer sums, and the memory the list takes,
// on SQLite and (with TAVRIK_TEST_PG) on PostgreSQL. The goods are generated into a table
// of the benchmark's own.
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "platform/db/SearchIndex.h"
#include "platform/ui/PagedTableModel.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace tavrik;
using namespace tavrik::db;
using namespace tavrik::ui;

namespace {

constexpr int kGoods = 200000;

std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(Engine e)
{
    auto& p = g_installations[e == Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        Connection& c = p->year();
        c.execute(database::ddl(QStringLiteral(R"SQL(
CREATE TABLE BenchGoods (
    Id INTEGER NOT NULL PRIMARY KEY,
    Code VARCHAR(20) NOT NULL,
    Name VARCHAR(100) NOT NULL,
    GroupCode INTEGER NOT NULL,
    Price @MONEY,
    Qty @QTY
);
)SQL"),
                                c.engine()));
        c.begin();
        Query(c, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < &Count) "
                                "INSERT INTO BenchGoods (Id, Code, Name, GroupCode, Price, Qty) "
                                "SELECT i, 'K' || i, 'کالای ' || (i % 5000) || ' نوع ' || (i % 7), "
                                "i % 40, (i % 997) * 1000 + 500, i % 50 FROM n"))
            .macro(QStringLiteral("Count"), SqlFragment::number(kGoods))
            .exec();
        c.execute(QStringLiteral("CREATE UNIQUE INDEX IX_BenchGoods_Code ON BenchGoods (Code)"));
        c.execute(QStringLiteral("CREATE INDEX IX_BenchGoods_Name ON BenchGoods (Name, Id)"));
        createSearchIndex(c, {QStringLiteral("BenchGoodsSearch"),
                              QStringLiteral("BenchGoods"),
                              QStringLiteral("Id"),
                              {QStringLiteral("Code"), QStringLiteral("Name")}});
        c.commit();
        if (c.isPostgreSQL())
            c.execute(QStringLiteral("ANALYZE BenchGoods"));
        else
            c.execute(QStringLiteral("ANALYZE"));
    }
    return *p;
}

// The goods list; with `indexed` its word search uses the trigram index.
GridSource goods(bool indexed = true)
{
    GridSource s;
    s.from = "BenchGoods g";
    s.key = "g.Id";
    s.columns = {
        {QStringLiteral("Code"), QStringLiteral("کد کالا"), "g.Code", ColumnKind::Text, true, true,
         true, false, 80, true},
        {QStringLiteral("Name"), QStringLiteral("نام کالا"), "g.Name", ColumnKind::Text, true, true,
         true, false, 200, true},
        {QStringLiteral("GroupCode"), QStringLiteral("گروه"), "g.GroupCode", ColumnKind::Integer,
         true, true, false, false, 60, true},
        {QStringLiteral("Price"), QStringLiteral("قیمت"), "g.Price", ColumnKind::Money, false, true,
         false, true, 100, true},
        {QStringLiteral("Qty"), QStringLiteral("موجودی"), "g.Qty", ColumnKind::Quantity, false,
         true, false, true, 80, true},
    };
    if (indexed)
        s.searchIndex = "BenchGoodsSearch";
    return s;
}

std::unique_ptr<PagedTableModel> openList(Connection& c, bool indexed = true)
{
    auto m = std::make_unique<PagedTableModel>(c, goods(indexed));
    m->setSort(1, Qt::AscendingOrder); // by name, the usual order of a goods list
    return m;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// A window opening its list: the model made, sorted and its first page read.
void FirstScreen(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    for (auto _ : state) {
        auto m = openList(c);
        benchmark::DoNotOptimize(m->rowCount());
    }
}

// One keystroke in the search box: the list read again under the longer text.
void FilterKeystroke(benchmark::State& state, Engine e, const char* const* texts, bool indexed)
{
    Connection& c = installation(e).year();
    auto m = openList(c, indexed);
    int i = 0;
    for (auto _ : state) {
        m->setSearch(QString::fromUtf8(texts[i]));
        benchmark::DoNotOptimize(m->rowCount());
        i = texts[i + 1] ? i + 1 : 0;
    }
}

// Words most goods hold: the first page fills at once.
const char* const kCommonTexts[] = {"ک", "کا", "کال", "کالا", "کالای", "کالای 1", nullptr};
// Words few goods hold: the engine reads the whole table to fill the page.
const char* const kRareTexts[] = {"کالای 4999", "کالای 4999 نوع", "کالای 4999 نوع 2", nullptr};

void LocateCode(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    auto m = openList(c);
    int i = 0;
    for (auto _ : state) {
        const int row = m->locate(0, QStringLiteral("K%1").arg(1 + (i * 7919) % kGoods));
        benchmark::DoNotOptimize(row);
        ++i;
    }
}

// The next page deep into the list (after locating a row in its middle).
void PageForward(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    auto m = openList(c);
    m->locate(0, QStringLiteral("K100000"));
    for (auto _ : state) {
        if (m->atEnd()) {
            state.PauseTiming();
            m->locate(0, QStringLiteral("K100000"));
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(m->fetchForward());
    }
}

void GoLast(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    auto m = openList(c);
    for (auto _ : state) {
        m->goLast();
        benchmark::DoNotOptimize(m->rowCount());
    }
}

void FooterSums(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    auto m = openList(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(m->footerSums());
}

void BoundedCount(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    auto m = openList(c);
    for (auto _ : state)
        benchmark::DoNotOptimize(m->countRows(1000));
}

// The memory the list takes: opened, searched, paged through 50 pages and located. Run it
// alone (--benchmark_filter=ListMemory/SQLite) so that other benchmarks' freed memory does
// not hide it.
void ListMemory(benchmark::State& state, Engine e)
{
    Connection& c = installation(e).year();
    for (auto _ : state) {
        const double before = residentMB();
        auto m = openList(c);
        m->setSearch(QStringLiteral("کالای"));
        for (int p = 0; p < 50; ++p)
            m->fetchForward();
        m->locate(0, QStringLiteral("K150000"));
        m->goLast();
        state.counters["list_MB"] = residentMB() - before;
        state.counters["process_MB"] = residentMB();
        state.counters["rows_held"] = m->rowCount();
    }
}

void registerAll(Engine e, const char* engine)
{
    const auto name = [engine](const char* what) { return std::string(what) + "/" + engine; };
    benchmark::RegisterBenchmark(name("FirstScreen").c_str(), FirstScreen, e)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("FilterKeystroke").c_str(), FilterKeystroke, e, kCommonTexts,
                                 true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("FilterKeystrokeRare").c_str(), FilterKeystroke, e,
                                 kRareTexts, true)
        ->Unit(benchmark::kMillisecond);
    // The same without the search index: what it saves.
    benchmark::RegisterBenchmark(name("FilterKeystrokeUnindexed").c_str(), FilterKeystroke, e,
                                 kCommonTexts, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("FilterKeystrokeRareUnindexed").c_str(), FilterKeystroke, e,
                                 kRareTexts, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("LocateCode").c_str(), LocateCode, e)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("PageForward").c_str(), PageForward, e)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("GoLast").c_str(), GoLast, e)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("FooterSums").c_str(), FooterSums, e)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("BoundedCount").c_str(), BoundedCount, e)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("ListMemory").c_str(), ListMemory, e)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    registerAll(Engine::SQLite, "SQLite");
    if (test::postgresAvailable())
        registerAll(Engine::PostgreSQL, "PostgreSQL");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& i : g_installations)
        i.reset();
    return 0;
}
