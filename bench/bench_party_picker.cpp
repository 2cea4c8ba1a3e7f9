// The account-party picker over 100,000 persons and 5,000 accounts with their balances: the
// first screen (window made, visibility read, the persons' first page by name with each
// row's balance) and one keystroke of its name search, beside the raw statement of the same
// first page through the engine's own C API.
#include "accounting/ui/USelectTarafHesab.h"
#include "app/Options.h"
#include "bench/BenchSupport.h"
#include "bench/RawPage.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/GridQuery.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace tavrik;
using app::ui::TFSelectTarafHesab;

namespace {

// Times the party-picker window against the raw SQL of its first page, on one filled database per
// engine. main registers the same set of benchmarks for each engine it can use. Each benchmark
// calls installation() ahead of its timed loop, so the first to run on an engine builds the data
// and the later ones share it. main also switches on the balance option before any window exists
// and drops the databases at the end.
constexpr int kPersons = 100'000;
// Accounts go to persons 20, 40, 60 and so on, so kAccounts * 20 must not pass kPersons: 5,000 *
// 20 = 100,000 is exactly the last person.
constexpr int kAccounts = 5'000; // persons with a detail account under 1103, with articles

std::unique_ptr<test::TestInstallation> g_installations[2];

// Picks the name from the number alone, so every run gets the same data. Numbers ending in 007 get
// the rare name, 100 of the 100,000; the others go by last digit, so 1207 takes names[7]. Account
// holders are multiples of 20 and therefore all take names[0].
QString familyName(int i)
{
    if (i % 1000 == 7)
        return QStringLiteral("کاظمیان");
    static const QString names[] = {QStringLiteral("رضایی"), QStringLiteral("احمدی"),
                                    QStringLiteral("محمدی"), QStringLiteral("حسینی"),
                                    QStringLiteral("کریمی"), QStringLiteral("موسوی"),
                                    QStringLiteral("جعفری"), QStringLiteral("صادقی"),
                                    QStringLiteral("رحیمی"), QStringLiteral("نوری")};
    return names[i % 10];
}

// Fills the engine's database on the first call and returns the same one afterwards. The library
// may call a benchmark function several times while it settles the iteration count, and this keeps
// the filling from being repeated.
test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& c = p->year();
        c.execute(QStringLiteral("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', "
                                 "'3101')"));
        c.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                 "Has_Child, P_Code) VALUES ('1', 'دارایی', 1, 1, '0'), ('11', "
                                 "'جاری', 2, 1, '1'), ('1103', 'بدهکاران', 3, 1, '11'), "
                                 "('3101', 'بستانکاران', 3, 1, '3')"));
        // One transaction spans all the inserts; otherwise SQLite would commit each of the 110,000
        // rows by itself.
        db::Transaction t(c);
        db::Query q(c, QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_Kind, G_Active, "
                                      "Addr, Tel, Mobile) VALUES (:C, :N, :K, 1, :A, :T, :M)"));
        // Person 1007, for example, gets code 1007, kind 1007 % 3 = 2, street number 107, phone
        // 02100001007 and mobile 09120001007. The zero padding keeps every phone and mobile at 11
        // digits.
        for (int i = 1; i <= kPersons; ++i)
            q.bind(QStringLiteral("C"), QString::number(i))
                .bind(QStringLiteral("N"), QStringLiteral("شخص %1 %2").arg(i).arg(familyName(i)))
                .bind(QStringLiteral("K"), i % 3)
                .bind(QStringLiteral("A"), QStringLiteral("خیابان %1").arg(i % 300))
                .bind(QStringLiteral("T"), QStringLiteral("021%1").arg(i, 8, 10, QLatin1Char('0')))
                .bind(QStringLiteral("M"), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')))
                .exec();
        // Every 20th person has its account, with running totals as the vouchers left them.
        db::Query a(c, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, "
                                      "Acc_Level, P_Code, Bedeh, Bestan) VALUES (:A, :N, 4, "
                                      "'1103', :B, :S)"));
        db::Query l(c, QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code, P_Code) VALUES "
                                      "(:G, :A, '1103')"));
        for (int i = 1; i <= kAccounts; ++i) {
            // Four padded digits after the parent's code: 7 gives 11030007 and 5000 gives
            // 11035000. The width holds up to 9,999 accounts.
            const QString account = QStringLiteral("1103%1").arg(i, 4, 10, QLatin1Char('0'));
            // Bedeh exceeds Bestan by 700 * i rials, so no account balances to zero and no two
            // differ by the same amount: account 1 by 700, account 5,000 by 3,500,000.
            a.bind(QStringLiteral("A"), account)
                .bind(QStringLiteral("N"), QString::number(i))
                .bind(QStringLiteral("B"), Currency::fromRials(1000 * i))
                .bind(QStringLiteral("S"), Currency::fromRials(300 * i))
                .exec();
            l.bind(QStringLiteral("G"), QString::number(i * 20))
                .bind(QStringLiteral("A"), account)
                .exec();
        }
        // The commit has to come before the VACUUM below, which PostgreSQL refuses to run inside a
        // transaction block.
        t.commit();
        if (e == db::Engine::PostgreSQL)
            c.execute(QStringLiteral("VACUUM ANALYZE"));
    }
    return *p;
}

void FirstScreen(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        // The window is built and destroyed inside the loop, so both are part of the figure.
        TFSelectTarafHesab w(nullptr, c);
        w.setPartyFilter(2);
        // An empty list would give a fast but meaningless time, so the run is reported as an error
        // instead.
        if (w.guysModel()->rowCount() == 0)
            state.SkipWithError("the list is empty");
        benchmark::DoNotOptimize(w.guysModel()->displayText(0, 1));
    }
}

// The persons' first page with its balances, the window's own statement, through the C API.
void FirstPageRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    app::ui::GuyListFilter f;
    f.balances = true;
    const tavrik::ui::GridSource s = app::ui::PickerGuySource(e, f);
    tavrik::ui::GridQuery q(s, e);
    q.setSort(s.columnIndex(QStringLiteral("G_Name")), false);
    // The text goes to the C API without the Query layer's named binding, so the :Vi parameter is
    // replaced by a literal.
    const QByteArray page = q.page(std::nullopt, true, false, 100)
                                .sql.replace(QStringLiteral(":Vi"), QStringLiteral("'ALL'"))
                                .toUtf8();
    // RawPages takes two statements; with a single sort order to measure, both are the same.
    const QByteArray pages[2] = {page, page};
    bench::RawPages(state, c, pages, int(s.columns.size()) + 2, 100);
}

// One keystroke in the name box: the text goes from one of two texts to the other.
void Keystroke(benchmark::State& state, db::Engine e, const char* a, const char* b)
{
    db::Connection& c = installation(e).year();
    // Built once outside the loop, unlike in FirstScreen, so only the search is timed.
    TFSelectTarafHesab w(nullptr, c);
    w.setPartyFilter(2);
    const QString texts[2] = {QString::fromUtf8(a), QString::fromUtf8(b)};
    int i = 0;
    for (auto _ : state) {
        // FilterGuysByName takes no argument, so the new text must be in the box before the call.
        w.cxTextEdit1->setText(texts[i]);
        w.FilterGuysByName();
        if (w.guysModel()->rowCount() == 0)
            state.SkipWithError("the search found nothing");
        // Flips between 0 and 1, so no iteration searches for the text the one before it used.
        i = 1 - i;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::Opt.CalcMandeInSelectTaraf = true;
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        // Registers one benchmark under "name/engine". The engine and the arguments are copied for
        // the later run; the search texts are string literals, so their pointers stay valid after
        // this loop ends.
        auto reg = [&](const std::string& name, auto fn, auto... args) {
            return benchmark::RegisterBenchmark((name + "/" + n).c_str(), fn, e, args...)
                ->Unit(benchmark::kMillisecond);
        };
        reg("PickerFirstScreen", FirstScreen);
        reg("PickerFirstPageRaw", FirstPageRaw);
        reg("PickerKeystroke_common", Keystroke, "رضایی", "رضای");
        // Generated names begin with the word that comes second in the first text, so that search
        // has its words in the reverse of the stored order.
        reg("PickerKeystroke_twoWords", Keystroke, "کاظمیان شخص", "کاظمیان");
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Released here while the QApplication still lives; left to static destruction, the databases
    // would outlast it.
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
