// The goods kardex of one goods item with 100,000 movements in one warehouse (75,000 of them
// counter sales with their warehouse issue documents), computed and shown (the totals, the
// movements of the screen with their documents and running balance, a paint of the window: the
// first screen), checked exact against the stock; and the stock of one goods
// item over 50 warehouses with its model and expiry levels, loaded and shown. Beside them the
// raw read of the same movements, so the figures say what the window adds.
#include "app/Access.h"
#include "bench/BenchSupport.h"
#include "database/procedures/posting_stock.h"
#include "documents/Registration.h"
#include "documents/ui/URepkardexKala.h"
#include "documents/ui/UrepKala.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>

using namespace tavrik;

namespace {

constexpr int kMovements = 100'000;
constexpr int kWarehouses = 50;

std::unique_ptr<test::TestInstallation> g_installations[2];
Quantity g_stock;

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    // The set-up writes as the program does, a document per transaction, with the commits' syncs
    // left out (they are not what is measured).
    const bool sqlite = e == db::Engine::SQLite;
    const QString sync =
        sqlite ? db::Query::scalar(c, QStringLiteral("PRAGMA synchronous")).toString() : QString();
    c.execute(sqlite ? QStringLiteral("PRAGMA synchronous = OFF")
                     : QStringLiteral("SET synchronous_commit = off"));
    std::optional<db::Transaction> t(std::in_place, c);
    c.execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_NuInBox) VALUES ('K1', "
                             "'کالای پرگردش', 12)"));
    db::Query a(c, QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES (:A, :N)"));
    for (int i = 1; i <= kWarehouses; ++i)
        a.bind(QStringLiteral("A"), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')))
            .bind(QStringLiteral("N"), QStringLiteral("انبار %1").arg(i))
            .exec();
    // A year of movements in warehouse 001: receipts of whole and fractional quantities and
    // counter sales, a few hundred a day; one opening row in each other warehouse.
    QList<database::StockMovement> moves;
    const QDateTime start(QDate(2024, 3, 20), QTime(8, 0));
    Quantity stock;
    for (int i = 0; i < kMovements; ++i) {
        database::StockMovement m;
        m.A_Code = QStringLiteral("001");
        m.K_Code = QStringLiteral("K1");
        m.kind = i % 4 == 0 ? QStringLiteral("AV") : QStringLiteral("RE");
        (i % 4 == 0 ? m.in : m.out) = Quantity::fromScaled(i % 4 == 0 ? 3125 + i % 7 : 750 + i % 3);
        m.docKind = m.kind;
        m.docNu = i;
        stock = stock + m.in - m.out;
        if (!t)
            t.emplace(c);
        database::PostStockMovements(c, start.addSecs(qint64(i) * 300), {m});
        t->commit();
        t.reset();
    }
    t.emplace(c);
    // Each counter sale's warehouse issue document names its Kardex rows, as the counter
    // writes them: the kardex looks the document of every row it shows up among them.
    c.execute(QStringLiteral("INSERT INTO H_Ghabz (Id_Ghabz, Type_ghabz, NuGhabz, GH_Kind, "
                             "GH_Date, Note, Kr_Kind, Doc_Kind, Doc_Nu) SELECT 1000000000000 + "
                             "Doc_Nu, 1, Doc_Nu, 1, Kr_Date, 'حواله فروش خرده', Kr_Kind, "
                             "Doc_Kind, Doc_Nu FROM Kardex WHERE Kr_Kind = 'RE'"));
    for (int i = 2; i <= kWarehouses; ++i) {
        database::StockMovement m;
        m.A_Code = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        m.K_Code = QStringLiteral("K1");
        m.kind = QStringLiteral("AV");
        m.docKind = m.kind;
        m.in = Quantity::fromWhole(i);
        database::PostStockMovements(c, start, {m});
        db::Query(c, QStringLiteral("INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, Mojodi) "
                                    "VALUES (:A, 'K1', 'M1', 1)"))
            .bind(QStringLiteral("A"), m.A_Code)
            .exec();
    }
    t->commit();
    c.execute(sqlite ? QStringLiteral("PRAGMA synchronous = %1").arg(sync.toInt())
                     : QStringLiteral("SET synchronous_commit = on"));
    g_stock = stock;
    return *p;
}

int readMovementsRaw(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT RowId, Kr_In, Kr_Out, Kr_Kind, Doc_Nu, Kr_Date FROM "
                                  "Kardex WHERE A_Code = '001' AND K_Code = 'K1' ORDER BY "
                                  "Kr_Date, RowId"));
    q.exec();
    int n = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.at(1));
        ++n;
    }
    return n;
}

void KardexFirstScreen(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    documents::ui::TFRepKardexKala w(nullptr, c);
    w.resize(1024, 700);
    app::KardexArgs args;
    args.warehouseCode = QStringLiteral("001");
    args.goodsCode = QStringLiteral("K1");
    args.fromDate = QStringLiteral("1403/01/01");
    args.toDate = QStringLiteral("1404/12/29");
    w.setArgs(args);
    w.show();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        w.B_PISH_KClick();
        w.repaint();
        const int n = w.model()->rowCount();
        const auto& last = w.model()->line(n - 1);
        if (n != kMovements || last.Mandeh != g_stock || last.NuGhabz != kMovements - 1 ||
            w.report().EdMandeh != g_stock) {
            state.SkipWithError("the kardex is not whole or not exact");
            break;
        }
    }
    const double figure = double(timer.nsecsElapsed()) / 1e9 /
                          double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["rows"] = double(w.model()->rowCount());
    bench::ReportBesideRaw(state, figure, [&c] { readMovementsRaw(c); });
}

// The same movements read by the engine alone, each row's values taken.
void RawMovements(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        if (readMovementsRaw(c) != kMovements) {
            state.SkipWithError("not whole");
            break;
        }
    }
}

void StockOfOneGoods(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    documents::ui::TFRepKala w(nullptr, c);
    w.resize(1024, 700);
    w.show();
    w.Label2->setText(QStringLiteral("K1"));
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        w.CreateReport();
        w.repaint();
        if (w.cxGrid1->topLevelItemCount() != kWarehouses) {
            state.SkipWithError("the stock is not whole");
            break;
        }
    }
    const double figure = double(timer.nsecsElapsed()) / 1e9 /
                          double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Raw: the goods' stock per warehouse with its model rows, read by the engine alone.
    bench::ReportBesideRaw(state, figure, [&c] {
        db::Query q(c, QStringLiteral("SELECT I.A_Code, I.Mojodi, M.M_Code, M.Mojodi FROM "
                                      "Inventory I LEFT JOIN Model_Inventory M ON M.A_Code = "
                                      "I.A_Code AND M.K_Code = I.K_Code WHERE I.K_Code = 'K1'"));
        q.exec();
        while (q.next())
            benchmark::DoNotOptimize(q.at(1));
    });
}

} // namespace

int main(int argc, char** argv)
{
    // The documents' procedures are the documents library's own.
    documents::registerDocuments();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("KardexFirstScreen100k/" + n).c_str(), KardexFirstScreen, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("KardexRawRead100k/" + n).c_str(), RawMovements, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StockOfOneGoods50Warehouses/" + n).c_str(), StockOfOneGoods,
                                     e)
            ->Unit(benchmark::kMillisecond);
    }
    return bench::RunBenchmarks(argc, argv, [] {
        g_installations[0].reset();
        g_installations[1].reset();
    });
}
