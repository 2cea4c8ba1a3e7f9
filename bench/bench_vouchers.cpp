// The voucher window over 100,000 voucher headers: a voucher of 10,000 articles opened by its
// number with its totals (the header, the articles with their accounts' names and links, the
// grid's model filled), one step to the next or previous voucher (Page Down and Up), and one
// keystroke in the voucher search's number box over the list of every voucher. Beside them the
// raw statements of the same reads through the engine's own C API.
#include "accounting/ui/UFindSanad.h"
#include "accounting/ui/USanad.h"
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "bench/RawPage.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace tavrik;
using namespace tavrik::accounting;

namespace {

constexpr int kHeaders = 100'000;
constexpr int kBig = 50'000; // the voucher of 10,000 articles
constexpr int kBigArticles = 10'000;

std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& c = p->year();
        c.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) "
                                 "VALUES ('11010001', 'صندوق فروشگاه', 4), ('41010001', 'فروش "
                                 "کالا', 4), ('61010001', 'خريد کالا', 4)"));
        db::Transaction t(c);
        db::Query h(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd) VALUES "
                                      "(:A, :M, :D, :F)"));
        for (int i = 1; i <= kHeaders; ++i)
            h.bind(QStringLiteral("A"), i)
                .bind(QStringLiteral("M"), i)
                .bind(QStringLiteral("D"),
                      QDateTime(QDate(2024, 3, 21).addDays(i % 360), QTime(9, 0)))
                .bind(QStringLiteral("F"), i % 3 == 0 && std::abs(i - kBig) > 50 ? 1 : 0)
                .exec();
        db::Query s(c, QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, Type, "
                                      "NOTE, tarikh) VALUES (:N, :A, :D, :C, :T, :O, :W)"));
        const auto article = [&](int num, const char* acc, int debit, int credit) {
            s.bind(QStringLiteral("N"), num)
                .bind(QStringLiteral("A"), QString::fromLatin1(acc))
                .bind(QStringLiteral("D"), debit)
                .bind(QStringLiteral("C"), credit)
                .bind(QStringLiteral("T"), credit > 0 ? 1 : 0)
                .bind(QStringLiteral("O"), QStringLiteral("فروش روز %1").arg(num))
                .bind(QStringLiteral("W"), QDateTime(QDate(2024, 4, 1), QTime(10, 0)))
                .exec();
        };
        // Every voucher the stepping passes holds a sale of four articles.
        for (int i = kBig - 50; i <= kBig + 50; ++i) {
            if (i == kBig)
                continue;
            article(i, "11010001", 5000, 0);
            article(i, "61010001", 2000, 0);
            article(i, "41010001", 0, 5000);
            article(i, "11010001", 0, 2000);
        }
        for (int i = 0; i < kBigArticles / 2; ++i) {
            article(kBig, "11010001", 1000 + i, 0);
            article(kBig, "41010001", 0, 1000 + i);
        }
        t.commit();
        if (e == db::Engine::PostgreSQL)
            c.execute(QStringLiteral("VACUUM ANALYZE"));
    }
    return *p;
}

QLineEdit* numberBox(accounting::ui::TFSanad& w)
{
    return w.findChild<QLineEdit*>(QStringLiteral("SEdit1"));
}

// The voucher of 10,000 articles typed into the number box of an open window, with the small
// voucher before it in between (each iteration loads the big one from another voucher).
void OpenBig(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    accounting::ui::TFSanad w(nullptr, c);
    w.setArgs(app::VoucherArgs{kBig - 1, true});
    for (auto _ : state) {
        numberBox(w)->setText(QString::number(kBig));
        w.loadTyped();
        if (w.lines()->rowCount() != kBigArticles)
            state.SkipWithError("the voucher is not whole");
        state.PauseTiming();
        numberBox(w)->setText(QString::number(kBig - 1));
        w.loadTyped();
        state.ResumeTiming();
    }
}

// The same voucher's header and articles, the window's own statements, through the C API.
void OpenBigRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const QByteArray sql =
        QStringLiteral(
            "SELECT S.ID, S.Acc_Code, A.Acc_Name, S.BEDEH, S.BESTAN, S.NOTE, S.Comment, "
            "S.Edit_FLag, S.ExpenseCenter, S.Auto_Create, S.Type, S.Act_Code, S.tarikh, L.NuKH, "
            "L.NuFO, L.NuBKH, L.NuBFO, L.NuMoney, L.NuCsc, L.NuKH_S, L.NuFO_S, L.NuRetail, "
            "L.DS_ID FROM Sanad S INNER JOIN Accounting_Code A ON A.Acc_Code = S.Acc_Code LEFT "
            "JOIN LinkNumber L ON L.LinkId = S.Act_Code WHERE S.Num = %1 ORDER BY S.Type, "
            "S.Acc_Code, S.ID")
            .arg(kBig)
            .toUtf8();
    const QByteArray pages[2] = {sql, sql};
    bench::RawPages(state, c, pages, 23, kBigArticles);
}

// Page Down and Page Up in turn between the vouchers of four articles.
void Step(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    accounting::ui::TFSanad w(nullptr, c);
    w.setArgs(app::VoucherArgs{kBig - 20, true});
    bool forward = false;
    for (auto _ : state) {
        forward = !forward;
        w.StepVoucher(forward);
        if (w.lines()->rowCount() != 4)
            state.SkipWithError("the step did not land on a voucher of four articles");
    }
}

// The next header by number and its four articles, through the C API.
void StepRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const QByteArray pages[2] = {
        QStringLiteral("SELECT H.A_Num, H.M_Num, H.User_Date, H.Fiexd, H.T_BEDEH, H.T_BESTAN, "
                       "S.ID, S.Acc_Code, A.Acc_Name, S.BEDEH, S.BESTAN, S.NOTE FROM HeadS H "
                       "JOIN Sanad S ON S.Num = H.A_Num JOIN Accounting_Code A ON A.Acc_Code = "
                       "S.Acc_Code WHERE H.A_Num = (SELECT A_Num FROM HeadS WHERE M_Num > %1 "
                       "ORDER BY M_Num LIMIT 1) ORDER BY S.Type, S.Acc_Code, S.ID")
            .arg(kBig - 20)
            .toUtf8(),
        QStringLiteral("SELECT H.A_Num, H.M_Num, H.User_Date, H.Fiexd, H.T_BEDEH, H.T_BESTAN, "
                       "S.ID, S.Acc_Code, A.Acc_Name, S.BEDEH, S.BESTAN, S.NOTE FROM HeadS H "
                       "JOIN Sanad S ON S.Num = H.A_Num JOIN Accounting_Code A ON A.Acc_Code = "
                       "S.Acc_Code WHERE H.A_Num = (SELECT A_Num FROM HeadS WHERE M_Num < %1 "
                       "ORDER BY M_Num DESC LIMIT 1) ORDER BY S.Type, S.Acc_Code, S.ID")
            .arg(kBig - 18)
            .toUtf8()};
    bench::RawPages(state, c, pages, 12, 4);
}

// One keystroke in the search's number box over every voucher: the text goes from one number
// to the other, near the end of the list.
void SearchKeystroke(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    accounting::ui::TFFindSanad f(nullptr, c);
    f.showPage(QStringLiteral("find_kol_sanad"));
    if (f.rows()->rowCount() != kHeaders)
        state.SkipWithError("the list is not whole");
    const QString texts[2] = {QStringLiteral("99990"), QStringLiteral("9999")};
    int i = 0;
    for (auto _ : state) {
        f.EdNumber->setText(texts[i]);
        Q_EMIT f.EdNumber->textEdited(texts[i]);
        if (f.chosenNumber() != texts[i].toInt())
            state.SkipWithError("the search did not move to the voucher");
        i = 1 - i;
    }
}

// The search's list itself: every header read again (the month filter's and the page's
// opening cost), for scale beside the keystroke.
void SearchListRead(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        const QList<VoucherListRow> rows = ReadVoucherList(c, VoucherList::All);
        if (rows.size() != kHeaders)
            state.SkipWithError("the list is not whole");
    }
}

void SearchListRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const QByteArray sql =
        QByteArrayLiteral("SELECT A_Num, M_Num, User_Date, Fiexd, Balance, "
                          "T_BEDEH, T_BESTAN, Note FROM HeadS ORDER BY M_Num DESC");
    const QByteArray pages[2] = {sql, sql};
    bench::RawPages(state, c, pages, 8, kHeaders);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::UserAccess.FSanad = app::FullAccess;
    app::ActiveYearEditable = true;
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        auto reg = [&](const std::string& name, auto fn) {
            return benchmark::RegisterBenchmark((name + "/" + n).c_str(), fn, e)
                ->Unit(benchmark::kMillisecond);
        };
        reg("OpenVoucher10000", OpenBig);
        reg("OpenVoucher10000Raw", OpenBigRaw);
        reg("StepVoucher", Step);
        reg("StepVoucherRaw", StepRaw);
        reg("SearchKeystroke", SearchKeystroke);
        reg("SearchListRead", SearchListRead);
        reg("SearchListRaw", SearchListRaw);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
