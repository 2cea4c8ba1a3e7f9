// The persons over 100,000 generated persons: the persons list's first screen (window made,
// visibility read, first page sorted by code), one keystroke in its name search (a word many
// names hold, and one few hold), a click on the mobile heading (beside the same page through
// the C API), and the save of a new person (New_Guy, its account, the
// activity row). Beside them, the raw statement of the list's first page on the same data and
// SQLite's own durable commit.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "bench/BenchSupport.h"
#include "bench/RawPage.h"
#include "persons/GuyList.h"
#include "persons/GuyRecord.h"
#include "persons/ui/UGuys.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/ui/GridQuery.h"
#include "platform/ui/PagedTableModel.h"
#include "platform/ui/widgets/GridView.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::persons;

namespace {

constexpr int kNumbered = 90'000; // codes 1..90000; the rest carry imported codes
constexpr int kPersons = 100'000;
constexpr int kSaves = 200;
constexpr int kAccounts = 9'000; // persons with their detail account under 1103 (of 9,999)

std::unique_ptr<test::TestInstallation> g_installations[2];

// Family names: every 20th person is a "رضایی", one in a thousand a "کاظمیان".
QString familyName(int i)
{
    if (i % 1000 == 7)
        return QStringLiteral("کاظمیان");
    static const QString names[] = {
        QStringLiteral("رضایی"), QStringLiteral("احمدی"), QStringLiteral("محمدی"),
        QStringLiteral("حسینی"), QStringLiteral("کریمی"), QStringLiteral("موسوی"),
        QStringLiteral("جعفری"), QStringLiteral("صادقی"), QStringLiteral("رحیمی"),
        QStringLiteral("نوری"),  QStringLiteral("کاظمی"), QStringLiteral("قاسمی"),
        QStringLiteral("هاشمی"), QStringLiteral("عباسی"), QStringLiteral("زارعی"),
        QStringLiteral("طاهری"), QStringLiteral("یوسفی"), QStringLiteral("شریفی"),
        QStringLiteral("مرادی"), QStringLiteral("اکبری")};
    return names[i % 20];
}

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& c = p->year();
        c.execute(QStringLiteral("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', "
                                 "'3101')"));
        c.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) "
                                 "VALUES ('1103', 'بدهکاران', 3), ('3101', 'بستانکاران', 3)"));
        c.execute(QStringLiteral("INSERT INTO Accounting_Lvl (Acc_Lvl, Lvl_Name, Lvl_Len, "
                                 "Parent_len) VALUES (1, 'g', 1, 0), (2, 'k', 2, 1), (3, 'm', 4, "
                                 "2), (4, 't', 8, 4)"));
        db::Transaction t(c);
        db::Query q(c, QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_Kind, G_Active, "
                                      "Addr, Tel, Mobile) VALUES (:C, :N, :K, 1, :A, :T, :M)"));
        for (int i = 1; i <= kPersons; ++i) {
            const QString code = i <= kNumbered
                                     ? QString::number(i)
                                     : QStringLiteral("I%1").arg(i, 6, 10, QLatin1Char('0'));
            q.bind(QStringLiteral("C"), code)
                .bind(QStringLiteral("N"), QStringLiteral("شخص %1 %2").arg(i).arg(familyName(i)))
                .bind(QStringLiteral("K"), i % 4)
                .bind(QStringLiteral("A"), QStringLiteral("خیابان %1 پلاک %2").arg(i % 300).arg(i))
                .bind(QStringLiteral("T"), QStringLiteral("021%1").arg(i, 8, 10, QLatin1Char('0')))
                .bind(QStringLiteral("M"), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')))
                .exec();
        }
        db::Query a(c, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, "
                                      "Acc_Level) VALUES (:A, :N, 4)"));
        db::Query l(c, QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code, P_Code) VALUES "
                                      "(:G, :A, '1103')"));
        for (int i = 1; i <= kAccounts; ++i) {
            const QString account = QStringLiteral("1103%1").arg(i, 4, 10, QLatin1Char('0'));
            a.bind(QStringLiteral("A"), account)
                .bind(QStringLiteral("N"), QString::number(i))
                .exec();
            l.bind(QStringLiteral("G"), QString::number(i))
                .bind(QStringLiteral("A"), account)
                .exec();
        }
        t.commit();
        // A shop's table as autovacuum leaves it: the name's trigram index has taken in its
        // pending entries (which a search would otherwise read one by one) and the planner
        // knows the rows.
        if (e == db::Engine::PostgreSQL)
            c.execute(QStringLiteral("VACUUM ANALYZE"));
    }
    return *p;
}

void FirstScreen(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        persons::ui::TFGuys w(nullptr, c);
        if (w.Grid2->gridModel()->rowCount() == 0)
            state.SkipWithError("the list is empty");
        benchmark::DoNotOptimize(w.CurrentCode());
    }
}

// The raw statement of the list's first page, for scale.
void FirstPageRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        db::Query q(c, QStringLiteral("SELECT g.Guy_Code, g.G_Name, g.Addr FROM Guys g ORDER BY "
                                      "g.Guy_Code LIMIT 60"));
        q.exec();
        int n = 0;
        while (q.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}

// A click on the mobile heading, each one turning the order: the list's first page by mobile
// number, read through its order index.
void HeadingClick(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    persons::ui::TFGuys w(nullptr, c);
    tavrik::ui::PagedTableModel* model = w.Grid2->gridModel();
    const int mobile = model->source().columnIndex(QStringLiteral("mobile"));
    bool descending = false;
    for (auto _ : state) {
        descending = !descending;
        model->setSort(mobile, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        if (model->rowCount() == 0)
            state.SkipWithError("the list is empty");
    }
}

// The same first page by mobile number, the list's own statement, through the engine's own C
// API.
void HeadingClickRaw(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    const tavrik::ui::GridSource s = GuyListSource(e, QStringLiteral("ALL"));
    tavrik::ui::GridQuery q(s, e);
    QByteArray pages[2];
    for (int i = 0; i < 2; ++i) {
        q.setSort(s.columnIndex(QStringLiteral("mobile")), i == 1);
        pages[i] = q.page(std::nullopt, true, false, 100)
                       .sql.replace(QStringLiteral(":Vi"), QStringLiteral("'ALL'"))
                       .toUtf8();
    }
    bench::RawPages(state, c, pages, int(s.columns.size()) + 2, 100);
}

// One keystroke in the name search: the box's text goes from one of two texts to the other.
void Keystroke(benchmark::State& state, db::Engine e, const char* a, const char* b)
{
    db::Connection& c = installation(e).year();
    persons::ui::TFGuys w(nullptr, c);
    const QString texts[2] = {QString::fromUtf8(a), QString::fromUtf8(b)};
    int i = 0;
    for (auto _ : state) {
        w.EdSearchName->setText(texts[i]);
        Q_EMIT w.EdSearchName->textEdited(texts[i]);
        if (w.Grid2->gridModel()->rowCount() == 0)
            state.SkipWithError("the search found nothing");
        i = 1 - i;
    }
}

void Save(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer quiet;
    SaveSettings s;
    s.userCode = QStringLiteral("1");
    // Names and mobiles stay new across repetitions.
    static int n = 0;
    for (auto _ : state) {
        GuyFields f;
        f.name = QStringLiteral("مشتری تازه %1 %2").arg(int(e)).arg(++n);
        f.kind = 0;
        f.mobile = QStringLiteral("0935%1").arg(n, 7, 10, QLatin1Char('0'));
        const SaveResult r = CreateGuy(c, f, s);
        if (!r.ok())
            state.SkipWithError("the save was refused");
    }
}

// One row and its durable commit through SQLite's C API: the disk's floor under any save.
void DurableCommitRaw(benchmark::State& state)
{
    bench::RawDurableCommit(state, true);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app::UserAccess.F_Guys = {app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View};
    app::ActiveYearEditable = true;
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        auto reg = [&](const std::string& name, auto fn, auto... args) {
            return benchmark::RegisterBenchmark((name + "/" + n).c_str(), fn, e, args...)
                ->Unit(benchmark::kMillisecond);
        };
        reg("ListFirstScreen", FirstScreen);
        reg("ListFirstPageRaw", FirstPageRaw);
        reg("HeadingClickMobile", HeadingClick);
        reg("HeadingClickMobileRaw", HeadingClickRaw);
        reg("SearchKeystroke_common", Keystroke, "رضایی", "رضای");
        reg("SearchKeystroke_rare", Keystroke, "کاظمیان", "کاظمیا");
        reg("Save", Save)->Iterations(kSaves);
    }
    benchmark::RegisterBenchmark("DurableCommitRaw/SQLite", DurableCommitRaw)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
