// The issued invoice editor on a purchase invoice of 1,000 lines: the invoice opened by its
// number (header, party and every line shown in the grid), edit mode entered (CanED_Factor and
// Create_View_KH making the working copy, the copy's lines and header shown), and one line
// added through the line dialog's confirm (its checks, N_TmpBill_Record with the tracking
// links, the copy's lines and totals shown again). Beside each, the raw floor: the engine
// reading the invoice's 1,000 lines joined to their goods.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "bench/BenchSupport.h"
#include "common/ui/NumberEdit.h"
#include "database/demo/GoodsDemo.h"
#include "documents/Invoice.h"
#include "documents/Registration.h"
#include "documents/ui/UEditBill.h"
#include "documents/ui/USelectKala.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::documents;

namespace {

// The invoice has exactly this many lines, but one more goods record is created so that
// LineConfirm has something to add that is not yet on it.
constexpr int kLines = 1000;
std::unique_ptr<test::TestInstallation> g_installations[2];

// Pads to four digits: 1 gives G0001 and 1001 gives G1001, so the codes sort as text in number
// order.
QString goodsCode(int n)
{
    return QStringLiteral("G%1").arg(n, 4, 10, QLatin1Char('0'));
}

// Builds the shop and its invoice once for each engine. All three benchmarks share it, so what one
// leaves in the database is there for the next.
test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    database::AddDemoShop(c);
    // The whole seeding is one transaction, which spares a commit for each of the roughly two
    // thousand goods and stock rows.
    db::Transaction t(c);
    c.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                             "Has_Child) VALUES ('1101', 'فروشنده', 4, 0)"));
    db::Query k(c, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Active, CtrMojodi, "
                                  "K_ProviderKind, K_NuInBox, K_PrKH) VALUES (:K, :N, 1, 1, 'I', "
                                  "12, 1000)"));
    db::Query i(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', "
                                  ":K, 0)"));
    StoredBill b;
    b.number = 1;
    b.date = QDateTime(QDate(2026, 12, 2), QTime(9, 0));
    b.party = QStringLiteral("1101");
    // Runs to 1001: the last pass creates the goods and its stock row but no invoice line.
    for (int n = 1; n <= kLines + 1; ++n) {
        k.bind(QStringLiteral("K"), goodsCode(n))
            .bind(QStringLiteral("N"), QStringLiteral("کالای %1").arg(n))
            .exec();
        i.bind(QStringLiteral("K"), goodsCode(n)).exec();
        if (n <= kLines)
            b.lines << StoredBillLine{
                QStringLiteral("001"),          goodsCode(n), {},
                Quantity::fromWhole(1 + n % 7), {},           Currency::fromRials(1000 + n),
                Currency::fromRials(n % 3),     {},           {}};
    }
    // Written after the loop, when every goods code its lines name exists. It is stored as number
    // 1, which openEditor and readLinesRaw both ask for.
    WriteStoredBill(c, Type_EBill::TEB_KH, b);
    t.commit();
    if (e == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("ANALYZE"));
    return *p;
}

// The floor that Open and EditMode are compared with: the same lines and goods names, without
// window or grid. A value is taken from each row so that the reading is not optimised away.
int readLinesRaw(db::Connection& c)
{
    db::Query q(c, QStringLiteral("SELECT D.RowID, D.A_Code, D.K_Code, D.K_Qty1, D.K_Qty2, "
                                  "D.Price_KH, D.Sum_Takhfif, K.K_Name1 FROM D_KH D JOIN KalaId "
                                  "K ON K.K_Code = D.K_Code WHERE D.NuKH = 1 ORDER BY D.RowID"));
    q.exec();
    int n = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.at(3));
        ++n;
    }
    return n;
}

// The window is really shown, at a fixed size, because Qt paints nothing for a hidden widget and
// the benchmarks' repaint calls would then cost nothing.
std::unique_ptr<documents::ui::TFEditBill> openEditor(db::Connection& c)
{
    auto w = std::make_unique<documents::ui::TFEditBill>(nullptr, c, Type_EBill::TEB_KH);
    w->resize(1024, 700);
    w->show();
    w->Edit1->setText(QStringLiteral("1"));
    w->LoadByNumber();
    return w;
}

void Open(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    // The window is built once, outside the clock; each pass loads the same invoice into it again.
    // The answerer is declared earlier so that it outlives the window.
    auto w = openEditor(c);
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        w->Edit1->setText(QStringLiteral("1"));
        w->LoadByNumber();
        // Paints at once. No event loop runs here, so a queued update would never be drawn or
        // counted.
        w->repaint();
        if (w->GvKala->rowCount() != kLines) {
            state.SkipWithError("the invoice is not whole");
            break;
        }
    }
    // Average seconds for one pass: 500,000,000 ns over 20 passes gives 0.025. The max prevents
    // division by zero when no pass was completed.
    const double figure = double(timer.nsecsElapsed()) / 1e9 /
                          double(std::max<benchmark::IterationCount>(1, state.iterations()));
    bench::ReportBesideRaw(state, figure, [&c] { readLinesRaw(c); });
}

void EditMode(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    // These rights and the year flag are application-wide and must be in place before StartEdit.
    // They stay set after this benchmark ends.
    app::UserAccess.F_KH_Access.insert(app::FA_View).insert(app::FA_Edit);
    app::ActiveYearEditable = true;
    double total = 0;
    for (auto _ : state) {
        // Every pass needs a window that is not yet editing, so a new one is opened and loaded off
        // the clock.
        state.PauseTiming();
        auto w = openEditor(c);
        state.ResumeTiming();
        // A second stopwatch covers only StartEdit and the painting; its total gives the average
        // that is set beside the raw read.
        QElapsedTimer t;
        t.start();
        w->StartEdit();
        w->repaint();
        total += double(t.nsecsElapsed()) / 1e9;
        // Catches both a refusal to enter edit mode and a working copy that lacks lines.
        if (!w->editing() || w->GvKala->rowCount() != kLines) {
            state.SkipWithError("no copy of the whole invoice");
            break;
        }
        state.PauseTiming();
        w->close();
        // Destroyed explicitly while the clock is stopped; at the end of the scope its teardown
        // would be timed.
        w.reset();
        state.ResumeTiming();
    }
    bench::ReportBesideRaw(
        state, total / double(std::max<benchmark::IterationCount>(1, state.iterations())),
        [&c] { readLinesRaw(c); });
}

// Keeps one window in edit mode for all passes, so the copy grows from 1,000 lines to 1,050 over
// the 50 registered passes.
void LineConfirm(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    app::UserAccess.F_KH_Access.insert(app::FA_View).insert(app::FA_Edit);
    app::ActiveYearEditable = true;
    // From the second pass on, G1001 is already on the copy, so the handling of repeated goods
    // comes into play.
    app::Opt.SysActionOnRepeatKala = 0;
    app::Opt.Kh_DefKindKalaPrice = QStringLiteral("LI");
    auto w = openEditor(c);
    w->StartEdit();
    w->cxLookupAnbar->setCurrentIndex(w->cxLookupAnbar->findData(QStringLiteral("001")));
    // Replaces the user's choice of goods with G1001, the one the stored invoice does not hold.
    w->pickGoods = [](const QString&) { return goodsCode(kLines + 1); };
    QElapsedTimer timer;
    // Plays the user in the line dialog. It calls show and not exec, so no modal loop waits for
    // input. The stopwatch starts after the quantity is filled in, which leaves the dialog's
    // opening out of the figure.
    w->runLineDialog = [&](documents::ui::TFSelectKala& d) {
        d.show();
        d.CxQuantity->setText(QStringLiteral("3"));
        timer.start();
        d.AcceptLine();
        // If the line was refused this returns false, and the row count check after AddGoods
        // reports it.
        return d.result() == QDialog::Accepted;
    };
    for (auto _ : state) {
        const int before = w->GvKala->rowCount();
        w->AddGoods();
        w->repaint();
        // Time from the confirm to the end of painting. UseManualTime makes the library take this
        // figure instead of its own clock, so every completed pass must set it.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (w->GvKala->rowCount() != before + 1) {
            // The messages gathered by the answerer are added to the error, since they can tell
            // why no line appeared.
            const std::string said = answers.texts().join(u'|').toStdString();
            state.SkipWithError(("the line was not added: " + said).c_str());
            break;
        }
    }
    w->close();
}

} // namespace

int main(int argc, char** argv)
{
    documents::registerDocuments();
    // Must come before QApplication is constructed, when Qt picks its platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("InvoiceOpen1000Lines/" + n).c_str(), Open, e)
            ->Unit(benchmark::kMillisecond);
        // A fixed count bounds the untimed work, as each pass also builds and closes a whole
        // window.
        benchmark::RegisterBenchmark(("InvoiceEditMode1000Lines/" + n).c_str(), EditMode, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark(("InvoiceLineConfirm1000Lines/" + n).c_str(), LineConfirm, e)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(50);
    }
    // Handed over as a callback to free both installations; resetting a slot whose engine was not
    // used does nothing.
    return bench::RunBenchmarks(argc, argv, [] {
        g_installations[0].reset();
        g_installations[1].reset();
    });
}
