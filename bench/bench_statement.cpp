// A person's statement over 100,000 voucher articles of one person, built and shown (the
// statement's rows read, the running balance, the totals, the grid's model and a paint of the
// window), checked exact to the rial against the totals; and the persons' balances list over
// 50,000 persons with an article each, computed and shown.
#include "app/Access.h"
#include "bench/BenchSupport.h"
#include "persons/ui/StatementModel.h"
#include "persons/ui/URepBillList.h"
#include "persons/ui/URepSoratHesabGugs.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <benchmark/benchmark.h>

using namespace tavrik;

namespace {

constexpr int kArticles = 100'000;
constexpr int kPersons = 50'000;

std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    c.execute(QStringLiteral("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', "
                             "'3101')"));
    c.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) VALUES "
                             "('1103', 'بدهکاران', 3), ('6101', 'فروش', 4)"));
    db::Transaction t(c);
    db::Query g(c, QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_Active, Tel, Mobile, "
                                  "Addr) VALUES (:C, :N, 1, '021', '0912', 'خیابان')"));
    db::Query a(c, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level) "
                                  "VALUES (:A, :N, 4)"));
    db::Query l(c, QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code) VALUES (:G, :A)"));
    for (int i = 1; i <= kPersons; ++i) {
        const QString code = QString::number(i);
        const QString acc = QStringLiteral("1103%1").arg(i, 6, 10, QLatin1Char('0'));
        g.bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), QStringLiteral("شخص %1").arg(i))
            .exec();
        a.bind(QStringLiteral("A"), acc).bind(QStringLiteral("N"), code).exec();
        l.bind(QStringLiteral("G"), code).bind(QStringLiteral("A"), acc).exec();
    }
    // One voucher a day for the year, its articles on person 1; one article each for the rest.
    db::Query h(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance) "
                                  "VALUES (:A, :A, :D, 0, 1)"));
    for (int d = 0; d < 365; ++d)
        h.bind(QStringLiteral("A"), d + 1)
            .bind(QStringLiteral("D"), QDateTime(QDate(2024, 3, 20).addDays(d), QTime(9, 0)))
            .exec();
    db::Query s(c, QStringLiteral("INSERT INTO Sanad (Num, Acc_Code, BEDEH, BESTAN, NOTE) VALUES "
                                  "(:N, :A, :B, :S, :T)"));
    for (int i = 0; i < kArticles; ++i) {
        const bool credit = i % 3 == 2;
        const Currency amount = Currency::fromScaled(qint64(1000 + i % 997) * 10000 + (i % 7));
        s.bind(QStringLiteral("N"), 1 + i * 365 / kArticles)
            .bind(QStringLiteral("A"), QStringLiteral("1103000001"))
            .bind(QStringLiteral("B"), credit ? Currency() : amount)
            .bind(QStringLiteral("S"), credit ? amount : Currency())
            .bind(QStringLiteral("T"), QStringLiteral("فروش %1").arg(i))
            .exec();
    }
    for (int i = 2; i <= kPersons; ++i)
        s.bind(QStringLiteral("N"), 1 + i % 365)
            .bind(QStringLiteral("A"), QStringLiteral("1103%1").arg(i, 6, 10, QLatin1Char('0')))
            .bind(QStringLiteral("B"), Currency::fromRials(i))
            .bind(QStringLiteral("S"), Currency())
            .bind(QStringLiteral("T"), QStringLiteral("فروش"))
            .exec();
    t.commit();
    return *p;
}

void Statement(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    persons::ui::TFRepSoratHesabGugs w(nullptr, c);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1024, 700);
    w.show();
    w.Label2->setText(QStringLiteral("1"));
    w.AzLb->setText(QStringLiteral("1403/01/01"));
    w.TaLb->setText(QStringLiteral("1403/12/30"));
    for (auto _ : state) {
        w.dxButton1Click();
        w.repaint();
        const auto& rows = w.statement().rows;
        if (rows.size() != kArticles || rows.back().Mandeh != w.statement().totMandeh()) {
            state.SkipWithError("the statement is not whole or not exact");
            break;
        }
    }
    state.counters["rows"] = double(w.statement().rows.size());
}

void Debtors(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    test::ScriptedAnswerer answers;
    persons::ui::TFRepBillList w(nullptr, c);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(1024, 700);
    w.show();
    for (auto _ : state) {
        w.dxButton1Click();
        w.repaint();
        if (w.rows().size() != kPersons) {
            state.SkipWithError("the list is not whole");
            break;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("StatementBuiltAndShown/" + n).c_str(), Statement, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DebtorsListComputedAndShown/" + n).c_str(), Debtors, e)
            ->Unit(benchmark::kMillisecond);
    }
    return bench::RunBenchmarks(argc, argv, [] {
        g_installations[0].reset();
        g_installations[1].reset();
    });
}
