// What the cashier waits on after confirming the payment: the issue of a 20-line counter
// invoice (numbers, stored invoice, stock, payments, voucher, working rows consumed), without
// the receipt, and the correction of such an invoice (taken back and written again under its
// numbers). Working invoices are made while the clock is stopped. Beside it, the raw SQLite
// figure of one durable commit (full sync; rollback journal and write-ahead log), the floor
// under any write.
#include "bench/BenchSupport.h"
#include "common/Clock.h"
#include "database/demo/GoodsDemo.h"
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

void seedShop(db::Connection& y)
{
    database::AddDemoShop(y);
    for (const char* sql : {
             "INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1101', 'صندوق', 4, 0), ('1104', 'صندوقدار', 4, 0), ('6101', 'فروش', 4, 0), "
             "('6103', 'تخفیفات', 4, 0), ('6105', 'مالیات', 4, 0)",
             "INSERT INTO AutoCode (Acc_FO, Acc_FO_Takhfif, Acc_FO_Tax, Acc_Sandogh) VALUES "
             "('6101', '6103', '6105', '1101')",
             "INSERT INTO Options_Store (D_Sandogh, SodoreWithSanad) VALUES ('1101', 1)",
             "INSERT INTO Guys (Guy_Code, G_Name) VALUES ('1', 'مشتری عمومی')",
             "INSERT INTO Cash (Ch_Code, Ch_Name, Defult_A_Code, Defult_G_Code) VALUES ('1', "
             "'صندوق', '001', '1')",
             "INSERT INTO Cashier (Chr_Code, Chr_Name, Chr_AccCode) VALUES ('7', 'صندوقدار', "
             "'1104')",
             // Enough stock for every run.
             "UPDATE Inventory SET Mojodi = 100000000",
         })
        y.execute(QString::fromUtf8(sql));
}

// A working invoice of 20 lines with its cash payment; answers (invoice, payment header).
std::pair<qint64, qint64> prepare(WorkingInvoiceStore& store, db::Connection& c)
{
    const qint64 id = store.create(QStringLiteral("1"), QStringLiteral("7"));
    InOneTransaction(c, [&] {
        for (int n = 0; n < 20; ++n) {
            LineValues v;
            v.A_Code = QStringLiteral("001");
            v.K_Code = QStringLiteral("%1").arg(1 + n % 30, 4, 10, QLatin1Char('0'));
            v.Price = Currency::fromRials(10'000 + 250 * n);
            v.K_Qty1 = Quantity::fromWhole(1 + n % 3);
            v.K_Tax = Currency::fromRials(900);
            store.insertLine(id, v);
        }
    });
    StoredProc h(c, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
    h.param(QStringLiteral("TmpHFoID")) = qlonglong(id);
    h.execProc();
    const qint64 vajh = h.returnValue();
    StoredProc r(c, QStringLiteral("N_TmpVajh_Record;1"));
    r.param(QStringLiteral("V_Id")) = qlonglong(vajh);
    r.param(QStringLiteral("V_kind")) = QStringLiteral("0");
    r.param(QStringLiteral("V_Price")) = store.header(id)->Tot_Price;
    r.param(QStringLiteral("Dt_Acc")) = QStringLiteral("1101");
    r.execProc();
    return {id, vajh};
}

void Issue20Lines(benchmark::State& state, Engine e)
{
    test::TestInstallation inst(e);
    seedShop(inst.year());
    auto store = MakeServerStore(inst.year());
    for (auto _ : state) {
        state.PauseTiming();
        const auto [id, vajh] = prepare(*store, inst.year());
        state.ResumeTiming();
        StoredProc sp(inst.year(), QStringLiteral("Sodore_F_Store;1"));
        sp.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(id);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(vajh);
        sp.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
        sp.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
        sp.execProc();
        if (sp.returnValue() < 0)
            state.SkipWithError("the issue was refused");
    }
}

// The correction of an issued 20-line invoice: its working copy (made by Create_View_Retail)
// and a new cash payment are prepared while the clock is stopped.
void Correct20Lines(benchmark::State& state, Engine e)
{
    test::TestInstallation inst(e);
    db::Connection& y = inst.year();
    seedShop(y);
    y.execute(QStringLiteral("INSERT INTO CashierGroup (ChrG_Id, ChrG_Capability) VALUES (1, "
                             "'11111111111111111111')"));
    y.execute(QStringLiteral("UPDATE Cashier SET Chr_GroupId = 1"));
    const QDate today = Clock::now().date();
    const auto rows =
        database::AddSchedule(y, QStringLiteral("bench"), today.addDays(-1), today.addDays(1),
                              {{QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}});
    const qint64 shift = database::OpenShift(y, rows.shiftRowIds.at(0), today);
    auto store = MakeServerStore(y);
    const auto [id, vajh] = prepare(*store, y);
    StoredProc is(y, QStringLiteral("Sodore_F_Store;1"));
    is.param(QStringLiteral("SC_Code")) = QStringLiteral("1");
    is.param(QStringLiteral("F_TmpID")) = qlonglong(id);
    is.param(QStringLiteral("V_TmpID")) = qlonglong(vajh);
    is.param(QStringLiteral("Cash_Code")) = QStringLiteral("1");
    is.param(QStringLiteral("Cashier_Code")) = QStringLiteral("7");
    is.execProc();
    const int rNu = is.param(QStringLiteral("R_Nu")).asInteger();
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
