// Line tracking at the size of a shop that sells by serial number: the first screen of the
// serials to pick from among 10,000 in stock (the page the dialog shows when it opens), and
// the tracking share of issuing a line of 500 serials (the checks that each is in stock and
// the posting of its issue rows and stock), in a transaction rolled back after each run.
#include "database/demo/GoodsDemo.h"
#include "database/procedures/posting_tracking.h"
#include "documents/Registration.h"
#include "documents/Tracking.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::documents;

namespace {

constexpr int kStock = 10000;
constexpr int kLine = 500;
std::unique_ptr<test::TestInstallation> g_installations[2];
qint64 g_header[2] = {}, g_row[2] = {};

test::TestInstallation& installation(db::Engine e)
{
    const int i = e == db::Engine::SQLite ? 0 : 1;
    auto& p = g_installations[i];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    database::AddDemoShop(c);
    {
        db::Transaction t(c);
        db::Query s(c, QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, BWar, "
                                      "EWar, Mojodi) VALUES ('001', '0030', :S, '1403/01/01', "
                                      "'1404/01/01', 1)"));
        for (int n = 1; n <= kStock; ++n)
            s.bind(QStringLiteral("S"), QStringLiteral("SN-%1").arg(n, 6, 10, QLatin1Char('0')))
                .exec();
        t.commit();
    }
    db::Query h(c, QStringLiteral("INSERT INTO TmpHFactor (Ch_Code, Chr_Code) VALUES ('1', '7') "
                                  "RETURNING Id"));
    h.first();
    g_header[i] = h.at(0).toInt64();
    h.close();
    db::Query l(c, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1, Price) "
                                  "VALUES (:H, '001', '0030', :Q, 310000) RETURNING RowID"));
    l.bind(QStringLiteral("H"), qlonglong(g_header[i]))
        .bind(QStringLiteral("Q"), Quantity::fromWhole(kLine));
    l.first();
    g_row[i] = l.at(0).toInt64();
    l.close();
    // The line's serials, chosen as the dialog chooses them.
    db::Transaction t(c);
    db::Query s(c, QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                  "K_Code, Val, SerialNu, BWar, EWar, Qty) VALUES (:H, :R, '001', "
                                  "'0030', :S, :S, '1403/01/01', '1404/01/01', 1)"));
    for (int n = 1; n <= kLine; ++n)
        s.bind(QStringLiteral("H"), qlonglong(g_header[i]))
            .bind(QStringLiteral("R"), qlonglong(g_row[i]))
            .bind(QStringLiteral("S"), QStringLiteral("SN-%1").arg(n * 7, 6, 10, QLatin1Char('0')))
            .exec();
    t.commit();
    // A shop's server keeps its statistics (autovacuum); the freshly filled tables get theirs.
    if (c.isPostgreSQL())
        c.execute(QStringLiteral("ANALYZE"));
    return *p;
}

void FirstScreen(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    TrackingLine line;
    line.TmpFactorId = g_header[e == db::Engine::SQLite ? 0 : 1] + 1000; // a fresh document
    line.A_Code = QStringLiteral("001");
    line.K_Code = QStringLiteral("0030");
    line.EdRequest = Quantity::fromWhole(5);
    TrackingStore s(c, TrackingContext{}, line);
    for (auto _ : state) {
        const QList<SerialRow> rows = s.PickSerials(QString(), 200);
        if (rows.size() != 200)
            state.SkipWithError("the first screen is not full");
        benchmark::DoNotOptimize(rows);
    }
}

void Issue500(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const int i = e == db::Engine::SQLite ? 0 : 1;
    database::TrackedLine l;
    l.workRowId = g_row[i];
    l.docId = 1;
    l.docRowId = 1;
    l.A_Code = QStringLiteral("001");
    l.K_Code = QStringLiteral("0030");
    l.qty = Quantity::fromWhole(kLine);
    for (auto _ : state) {
        db::Transaction t(c);
        if (database::CheckTracking(c, g_header[i], {l}, database::TrackingSide::Issue) !=
            database::TrackingRefusal::None)
            state.SkipWithError("refused");
        database::PostTracking(c, g_header[i], {l}, database::TrackingSide::Issue);
        state.PauseTiming();
        t.rollback();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The documents' procedures are the documents library's own.
    documents::registerDocuments();
    QCoreApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("PickSerialsFirstScreenOf10000/" + n).c_str(), FirstScreen, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("IssueLineOf500Serials/" + n).c_str(), Issue500, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
