// What the cashier waits on after confirming the payment: the issue of a 20-line counter
// invoice (numbers, stored invoice, stock, payments, voucher, working rows consumed), without
// the receipt, and the correction of such an invoice (taken back and written again under its
// numbers). Working invoices are made while the clock is stopped. Beside the issue, the raw
// commit of its 21 rows through the engine's C API (raw_ms, ratio: the median issue over it);
// and the raw SQLite figure of one durable commit (full sync; rollback journal and write-ahead
// log), the floor under any write.
#include "bench/BenchSupport.h"
#include "bench/IssueShop.h"
#include "bench/RawCommit.h"
#include "common/Clock.h"
#include "database/procedures/login_setup.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "rules/WorkingInvoice.h"
#include "tests/support/TestDatabase.h"
#include "treasury/Registration.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tavrik;
using namespace tavrik::retail;
using tavrik::db::Engine;
using tavrik::db::Query;
using tavrik::db::StoredProc;

namespace {

void Issue20Lines(benchmark::State& state, Engine e)
{
    test::TestInstallation inst(e);
    bench::SeedIssueShop(inst.year());
    auto store = MakeServerStore(inst.year());
    std::vector<double> took;
    for (auto _ : state) {
        state.PauseTiming();
        const auto invoice = bench::PrepareIssue(*store, inst.year());
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (bench::IssuePrepared(inst.year(), invoice) < 0)
            state.SkipWithError("the issue was refused");
        took.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    // Beside it: the invoice's header and its 20 lines written raw and committed.
    std::sort(took.begin(), took.end());
    bench::RawCommit::CreateTable(inst.year());
    bench::RawCommit raw(inst.year());
    int nu = 0;
    bench::ReportBesideRaw(
        state, took.empty() ? 0 : took[took.size() / 2], [&] { raw.commit(0, ++nu, 21); }, 15);
}

// The correction of an issued 20-line invoice: its working copy (made by Create_View_Retail)
// and a new cash payment are prepared while the clock is stopped.
void Correct20Lines(benchmark::State& state, Engine e)
{
    test::TestInstallation inst(e);
    db::Connection& y = inst.year();
    bench::SeedIssueShop(y);
    y.execute(QStringLiteral("INSERT INTO CashierGroup (ChrG_Id, ChrG_Capability) VALUES (1, "
                             "'11111111111111111111')"));
    y.execute(QStringLiteral("UPDATE Cashier SET Chr_GroupId = 1"));
    const QDate today = Clock::now().date();
    const auto rows =
        database::AddSchedule(y, QStringLiteral("bench"), today.addDays(-1), today.addDays(1),
                              {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
    const qint64 shift = database::OpenShift(y, rows.shiftRowIds.at(0), today);
    auto store = MakeServerStore(y);
    bench::IssuePrepared(y, bench::PrepareIssue(*store, y));
    const int rNu = Query::scalar(y, QStringLiteral("SELECT MAX(R_Nu) FROM H_Retail")).toInt();
    for (auto _ : state) {
        state.PauseTiming();
        StoredProc view(y, QStringLiteral("Create_View_Retail;1"));
        view.param(QStringLiteral("R_Nu")) = rNu;
        view.param(QStringLiteral("Ch_Code")) = QStringLiteral("1");
        view.param(QStringLiteral("Chr_Code")) = QStringLiteral("7");
        view.execProc();
        const qint64 copy = view.returnValue();
        StoredProc h(y, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        h.param(QStringLiteral("TmpHFoID")) = qlonglong(copy);
        h.execProc();
        const qint64 pay = h.returnValue();
        StoredProc r(y, QStringLiteral("N_TmpVajh_Record;1"));
        r.param(QStringLiteral("V_Id")) = qlonglong(pay);
        r.param(QStringLiteral("V_kind")) = QStringLiteral("0");
        r.param(QStringLiteral("V_Price")) = store->header(copy)->Tot_Price;
        r.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1101");
        r.execProc();
        state.ResumeTiming();
        StoredProc sp(y, QStringLiteral("Correction_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(copy);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(pay);
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shift);
        sp.execProc();
        if (sp.returnValue() < 0)
            state.SkipWithError("the correction was refused");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The counter's payment lines are written by the treasury's procedures.
    tavrik::treasury::registerTreasury();
    QCoreApplication app(argc, argv);
    auto reg = [](const std::string& name, auto fn, auto... args) {
        bench::Register(benchmark::kMillisecond, name, fn, args...);
    };
    reg("Issue20Lines/SQLite", Issue20Lines, Engine::SQLite);
    reg("Correct20Lines/SQLite", Correct20Lines, Engine::SQLite);
    reg("RawDurableCommit/Journal/SQLite", bench::RawDurableCommit, false);
    reg("RawDurableCommit/WAL/SQLite", bench::RawDurableCommit, true);
    if (test::postgresAvailable()) {
        reg("Issue20Lines/PostgreSQL", Issue20Lines, Engine::PostgreSQL);
        reg("Correct20Lines/PostgreSQL", Correct20Lines, Engine::PostgreSQL);
    }
    return bench::RunBenchmarks(argc, argv);
}
