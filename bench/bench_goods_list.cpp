// The goods list over a catalogue of 200,000 goods (2,000 in each of 100 sections, two groups):
// the window's first screen (the window made, the user's goods read, the list's first page),
// a click on the name heading (beside the same first page through the C API), a keystroke of
// the name search, of the code box, of a box of the filter row and of a group
// filter, the memory of the open window above the empty program, and the deletion of 1,000
// marked goods without use. Beside the code box, the filter row, the group filter and the
// deletion the way each was done before: the code's LIKEs alone, the filter row's LIKEs
// without the trigram indexes, the group filter without its index, one Del_Kala a goods item.
#include "bench/RawPage.h"
#include "goods/Registration.h"
#include "goods/list/GoodsList.h"
#include "goods/list/GoodsOperations.h"
#include "goods/ui/list/UKala.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/ui/GridQuery.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridFilterRow.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlDriver>
#include <benchmark/benchmark.h>

using namespace tavrik;

namespace {

constexpr int kGoods = 200'000;

std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& y = p->year();
        y.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
        y.execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'عدد')"));
        y.execute(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_Lvl) VALUES ('01', "
                                 "'گروه یک', 1), ('02', 'گروه دو', 1)"));
        if (e == db::Engine::SQLite) {
            y.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
                "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) SELECT CASE WHEN i < 50 "
                "THEN '01' ELSE '02' END || printf('%03d', i), 'بخش ' || i, CASE WHEN i < 50 THEN "
                "'01' ELSE '02' END, 2 FROM n"));
            y.execute(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < "
                "199999) INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, "
                "K_GI, U_Code1, K_PrKH, K_PrRe, Active) SELECT CASE WHEN i % 100 < 50 THEN '01' "
                "ELSE '02' END || '-' || printf('%03d', i % 100) || '-' || printf('%08d', i / 100 "
                "+ 1), 'کالای شماره ' || i, '2' || printf('%012d', i), 'U' || i, CAST(10001 + i "
                "AS TEXT), CASE WHEN i % 100 < 50 THEN '01' ELSE '02' END || printf('%03d', i % "
                "100), 1, 1000, 1500, 1 FROM n"));
        } else {
            y.execute(QStringLiteral(
                "INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) SELECT CASE WHEN i < 50 "
                "THEN '01' ELSE '02' END || lpad(i::text, 3, '0'), 'بخش ' || i, CASE WHEN i < 50 "
                "THEN '01' ELSE '02' END, 2 FROM generate_series(0, 99) i"));
            y.execute(QStringLiteral(
                "INSERT INTO KalaId (K_Code, K_Name1, Barcode, K_CodeUser, K_CodeFani, K_GI, "
                "U_Code1, K_PrKH, K_PrRe, Active) SELECT CASE WHEN i % 100 < 50 THEN '01' ELSE "
                "'02' END || '-' || lpad((i % 100)::text, 3, '0') || '-' || lpad((i / 100 + "
                "1)::text, 8, '0'), 'کالای شماره ' || i, '2' || lpad(i::text, 12, '0'), 'U' || i, "
                "(10001 + i)::text, CASE WHEN i % 100 < 50 THEN '01' ELSE '02' END || lpad((i % "
                "100)::text, 3, '0'), 1, 1000, 1500, 1 FROM generate_series(0, 199999) i"));
            y.execute(QStringLiteral("ANALYZE"));
        }
    }
    return *p;
}

double residentMB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// The window made and its first screen read.
void FirstScreen(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        goods::ui::TFKala w(nullptr, c);
        benchmark::DoNotOptimize(w.model()->rowCount());
    }
}

// A keystroke of the name search, alternating between two words.
void NameKeystroke(benchmark::State& state, db::Engine e, const char* a, const char* b)
{
    db::Connection& c = installation(e).year();
    goods::ui::TFKala w(nullptr, c);
    bool flip = false;
    for (auto _ : state) {
        w.ApplyName(QString::fromUtf8((flip = !flip) ? a : b));
        benchmark::DoNotOptimize(w.model()->rowCount());
    }
}

// A keystroke of the code box (contains, in three codes), as the window does it.
void CodeKeystroke(benchmark::State& state, db::Engine e, const char* a, const char* b)
{
    db::Connection& c = installation(e).year();
    goods::ui::TFKala w(nullptr, c);
    bool flip = false;
    for (auto _ : state) {
        w.ApplyCode(QString::fromUtf8((flip = !flip) ? a : b));
        benchmark::DoNotOptimize(w.model()->rowCount());
    }
}

// The same keystroke read the way it was before: the LIKEs over the list's code order alone.
void CodeKeystrokeLikesOnly(benchmark::State& state, db::Engine e, const char* a, const char* b)
{
    db::Connection& c = installation(e).year();
    ui::PagedTableModel m(c, goods::list::GoodsListSource(e, std::nullopt, true, 8));
    m.setSort(m.source().columnIndex(goods::list::GoodsCols::Code), Qt::AscendingOrder);
    goods::list::GoodsListFilter f;
    bool flip = false;
    for (auto _ : state) {
        f.codeText = QString::fromUtf8((flip = !flip) ? a : b);
        const goods::list::GoodsListCondition cond = goods::list::BuildGoodsListCondition(f);
        m.setCondition(cond.sql, cond.params);
        benchmark::DoNotOptimize(m.rowCount());
    }
}

// A keystroke in a box of the grid's filter row (the window's own path without the typing
// delay), alternating between two texts; `group` also keeps the list to one group, and
// `withoutIndex` reads the same filter over a list whose columns name no trigram index and no
// lookup table (and, for the stock, with its index dropped), as the filter would read alone.
void FilterRowKeystroke(benchmark::State& state, db::Engine e, const char* column, const char* a,
                        const char* b, bool group, bool withoutIndex)
{
    db::Connection& c = installation(e).year();
    const bool stockWithoutIndex = withoutIndex && QLatin1String(column) == "All_Inventory";
    if (stockWithoutIndex)
        c.execute(QStringLiteral("DROP INDEX IX_KalaId_All_Inventory_Code"));
    goods::ui::TFKala w(nullptr, c);
    ui::GridFilterRow* row = w.Grid1->filterRow();
    ui::GridSource plain = goods::list::GoodsListSource(e, std::nullopt, true, 8);
    for (ui::GridColumn& col : plain.columns)
        col.filterIndex = col.filterIndexColumn = col.filterIndexText = col.filterLookup =
            db::SqlFragment();
    ui::PagedTableModel m(c, plain);
    m.setSort(m.source().columnIndex(goods::list::GoodsCols::Code), Qt::AscendingOrder);
    if (group) {
        w.CxGroup->setCurrentIndex(w.CxGroup->findData(QStringLiteral("02")));
        goods::list::GoodsListFilter f;
        f.group = QStringLiteral("02");
        const goods::list::GoodsListCondition cond = goods::list::BuildGoodsListCondition(f);
        m.setCondition(cond.sql, cond.params);
    }
    const int windowColumn = w.model()->source().columnIndex(QString::fromLatin1(column));
    const int plainColumn = m.source().columnIndex(QString::fromLatin1(column));
    const bool text = m.source().columns[size_t(plainColumn)].kind == ui::ColumnKind::Text;
    QLineEdit* box = row->box(windowColumn);
    bool flip = false;
    for (auto _ : state) {
        const QString typed = QString::fromUtf8((flip = !flip) ? a : b);
        if (withoutIndex) {
            m.setColumnFilter(plainColumn, text ? ui::Match::Contains : ui::Match::Equals, typed);
            benchmark::DoNotOptimize(m.rowCount());
        } else {
            box->setText(typed);
            row->apply();
            benchmark::DoNotOptimize(w.model()->rowCount());
        }
    }
    state.counters["rows"] = double(withoutIndex ? m.rowCount() : w.model()->rowCount());
    if (stockWithoutIndex)
        c.execute(e == db::Engine::PostgreSQL
                      ? QStringLiteral("CREATE INDEX IX_KalaId_All_Inventory_Code ON KalaId "
                                       "(All_Inventory, K_Code, K_RowId)")
                      : QStringLiteral("CREATE INDEX IX_KalaId_All_Inventory_Code ON KalaId "
                                       "(All_Inventory, K_Code)"));
}

// A column's list of values opened from its header (the distinct values under the other
// filters, read when it opens, and the pop-up filled with them); `group` keeps the list to one
// group first.
void HeaderValues(benchmark::State& state, db::Engine e, const char* column, bool group)
{
    db::Connection& c = installation(e).year();
    goods::ui::TFKala w(nullptr, c);
    ui::GridFilterRow* row = w.Grid1->filterRow();
    if (group)
        w.CxGroup->setCurrentIndex(w.CxGroup->findData(QStringLiteral("02")));
    const int at = w.model()->source().columnIndex(QString::fromLatin1(column));
    for (auto _ : state) {
        if (!row->openValues(at))
            state.SkipWithError("the list did not open");
        benchmark::DoNotOptimize(row->valueList());
    }
    state.counters["lines"] = row->valueList() ? double(row->valueList()->count()) : 0;
}

// The group filter switched between the two groups (the list read again on the server);
// `withoutIndex` drops the group's index for the run, as the list was read before.
void GroupFilter(benchmark::State& state, db::Engine e, bool withoutIndex)
{
    db::Connection& c = installation(e).year();
    if (withoutIndex)
        c.execute(QStringLiteral("DROP INDEX IX_KalaId_GroupCode"));
    goods::list::GoodsListFilter f;
    ui::PagedTableModel m(c, goods::list::GoodsListSource(e, std::nullopt, true, 8));
    m.setSort(m.source().columnIndex(goods::list::GoodsCols::Code), Qt::AscendingOrder);
    bool flip = false;
    for (auto _ : state) {
        f.group = (flip = !flip) ? QStringLiteral("02") : QStringLiteral("01");
        const goods::list::GoodsListCondition cond = goods::list::BuildGoodsListCondition(f);
        m.setCondition(cond.sql, cond.params);
        benchmark::DoNotOptimize(m.rowCount());
    }
    if (withoutIndex)
        c.execute(e == db::Engine::PostgreSQL
                      ? QStringLiteral("CREATE INDEX IX_KalaId_GroupCode ON KalaId "
                                       "((SUBSTR(K_GI, 1, 2)), K_Code, K_RowId)")
                      : QStringLiteral("CREATE INDEX IX_KalaId_GroupCode ON KalaId "
                                       "((SUBSTR(K_GI, 1, 2)), K_Code)"));
}

// The memory of the open window above the program before it, after a search and paging.
void WindowMemory(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        const double before = residentMB();
        auto w = std::make_unique<goods::ui::TFKala>(nullptr, c);
        w->ApplyName(QStringLiteral("شماره"));
        for (int p = 0; p < 50; ++p)
            w->model()->fetchForward();
        w->model()->goLast();
        state.counters["window_MB"] = residentMB() - before;
        state.counters["process_MB"] = residentMB();
    }
}

// 1,000 marked goods deleted without use (made again between runs); `oneByOne` calls Del_Kala
// for each in one transaction, as the deletion did before.
// A click on the name heading, each one turning the order: the list's first page by name,
// read through the name's order index.
void HeadingClick(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    goods::ui::TFKala w(nullptr, c);
    const int name = w.model()->source().columnIndex(goods::list::GoodsCols::Name);
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        w.model()->setSort(name, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        if (w.model()->rowCount() == 0)
            state.SkipWithError("no goods read");
    }
}

// The same first 100 goods by name, the list's own statement (its columns and the joins to
// the unit, section, group and supplier), through the engine's own C API.
void HeadingClickRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const tavrik::ui::GridSource s = goods::list::GoodsListSource(
        e, std::nullopt, db::tableExists(c, QStringLiteral("BoExhibitors")), 1);
    tavrik::ui::GridQuery q(s, e);
    QByteArray pages[2];
    for (int i = 0; i < 2; ++i) {
        q.setSort(s.columnIndex(goods::list::GoodsCols::Name), i == 1);
        pages[i] = q.page(std::nullopt, true, false, 100).sql.toUtf8();
    }
    bench::RawPages(state, c, pages, int(s.columns.size()) + 2, 100);
}

void DeleteMarked(benchmark::State& state, db::Engine e, bool oneByOne)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        state.PauseTiming();
        QStringList codes;
        for (int i = 0; i < 1000; ++i)
            codes << QStringLiteral("09-999-%1").arg(i, 8, 10, QLatin1Char('0'));
        {
            db::Query ins(c, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1) "
                                            "VALUES (:C, :N, 1)"));
            for (const QString& code : codes)
                ins.bind(QStringLiteral("C"), code)
                    .bind(QStringLiteral("N"), QString(QStringLiteral("حذفی ") + code))
                    .exec();
        }
        state.ResumeTiming();
        int deleted = 0;
        if (oneByOne) {
            db::StoredProc sp(c, QStringLiteral("Del_Kala;1"));
            db::Transaction t(c);
            for (const QString& code : codes) {
                sp.param(QStringLiteral("K_Code")) = code;
                sp.execProc();
                deleted += sp.returnValue() == 1;
            }
            t.commit();
        } else {
            deleted =
                goods::list::DeleteWithoutUse(c, codes, false, QStringLiteral("bench")).deleted;
        }
        if (deleted != 1000)
            state.SkipWithError("not every goods item went");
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
        auto reg = [&](const std::string& name, auto fn, auto... args) {
            benchmark::RegisterBenchmark((name + "/" + n).c_str(), fn, e, args...)
                ->Unit(benchmark::kMillisecond);
        };
        reg("FirstScreen", FirstScreen);
        reg("HeadingClickName", HeadingClick);
        reg("HeadingClickNameRaw", HeadingClickRaw);
        reg("NameKeystrokeCommon", NameKeystroke, "کالای", "شماره");
        reg("NameKeystrokeRare", NameKeystroke, "شماره 19999", "شماره 12345");
        reg("CodeKeystrokeRare", CodeKeystroke, "U19999", "U12345");
        reg("CodeKeystrokeRareLikesOnly", CodeKeystrokeLikesOnly, "U19999", "U12345");
        reg("CodeKeystrokeCommon", CodeKeystroke, "100", "200");
        reg("FilterRowNameRare", FilterRowKeystroke, "K_Name1", "شماره 19999", "شماره 12345", false,
            false);
        reg("FilterRowNameRareWithoutIndex", FilterRowKeystroke, "K_Name1", "شماره 19999",
            "شماره 12345", false, true);
        reg("FilterRowNameCommon", FilterRowKeystroke, "K_Name1", "کالای", "شماره", false, false);
        reg("FilterRowNameRareInGroup", FilterRowKeystroke, "K_Name1", "شماره 19999", "شماره 12345",
            true, false);
        reg("FilterRowUserCodeRare", FilterRowKeystroke, "K_CodeUser", "U19999", "U12345", false,
            false);
        reg("FilterRowUserCodeRareWithoutIndex", FilterRowKeystroke, "K_CodeUser", "U19999",
            "U12345", false, true);
        reg("FilterRowNoName", FilterRowKeystroke, "K_Name1", "قهوه", "چای", false, false);
        reg("FilterRowStockEqual", FilterRowKeystroke, "All_Inventory", "۵", "۷", false, false);
        reg("FilterRowUnitName", FilterRowKeystroke, "Name", "عدد", "کیلو", false, false);
        reg("FilterRowUnitNameWithoutLookup", FilterRowKeystroke, "Name", "عدد", "کیلو", false,
            true);
        reg("FilterRowSectionName", FilterRowKeystroke, "IName", "بخش 42", "بخش 97", false, false);
        reg("FilterRowStockEqualWithoutIndex", FilterRowKeystroke, "All_Inventory", "۵", "۷", false,
            true);
        reg("HeaderValuesName", HeaderValues, "K_Name1", false);
        reg("HeaderValuesNameInGroup", HeaderValues, "K_Name1", true);
        reg("HeaderValuesUnit", HeaderValues, "Name", false);
        reg("HeaderValuesStock", HeaderValues, "All_Inventory", false);
        reg("GroupFilter", GroupFilter, false);
        reg("GroupFilterWithoutIndex", GroupFilter, true);
        benchmark::RegisterBenchmark(("WindowMemory/" + n).c_str(), WindowMemory, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("DeleteMarked1000/" + n).c_str(), DeleteMarked, e, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark(("DeleteMarked1000OneByOne/" + n).c_str(), DeleteMarked, e,
                                     true)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
