// A person's statement over 100,000 voucher articles of one person, built and shown (the
// statement's rows read, the running balance, the totals, the grid's model and a paint of the
// window) in a new window and again in the open one, checked exact to the rial against the
// totals; and the persons' balances list over 50,000 persons with an article each, computed
// and shown. Beside them the statement's rows read alone through platform/db (rep_bill_Guy)
// and the same statement through the engine's own C API (sqlite3 / libpq), each cell read as
// the least the C API gives.
#include "app/Access.h"
#include "bench/BenchSupport.h"
#include "persons/Registration.h"
#include "persons/procedures/statement.h"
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
#include <QSqlDriver>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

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
    // A shop's server has vacuumed and analysed tables of this size long before
    // (autovacuum); a fresh load without statistics gets plans no running database would, and
    // the headers' pages still hold every version the totals' triggers left behind.
    if (e == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("VACUUM ANALYZE"));
    return *p;
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// `again`: the statement built again in the window that showed it (the options changed, F5),
// the first build left out of the time; otherwise each window builds once, as when it opens.
void Statement(benchmark::State& state, db::Engine e, bool again)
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
    if (again)
        w.dxButton1Click();
    // The first write to each page of fresh memory is a fault, and on a virtual machine a dear
    // one: the faults of the builds are counted beside the time.
    const long faultsBefore = minorFaults();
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
    state.counters["faults"] = benchmark::Counter(double(minorFaults() - faultsBefore),
                                                  benchmark::Counter::kAvgIterations);
}

database::BillArgs statementArgs()
{
    database::BillArgs a;
    a.GCode = QStringLiteral("1");
    a.AzDate = QDate(2024, 3, 20);
    a.TaDate = QDate(2025, 3, 20);
    return a;
}

void StatementRowsAlone(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    for (auto _ : state) {
        const auto rows = database::rep_bill_Guy(c, statementArgs());
        if (rows.size() != kArticles) {
            state.SkipWithError("the rows are not whole");
            break;
        }
    }
}

// The statement's text with the person's one account and the range, as rep_bill_Guy runs it
// unfiltered.
const char* const kRawStatement =
    "SELECT s.ID, h.M_Num, h.User_Date, s.Type, s.BEDEH, s.BESTAN, s.NOTE, "
    "COALESCE(s.RecVerify, 0) AS RecVerify, l.NuBFO, l.NuBKH, l.NuFO, l.NuKH, l.NuCsc, "
    "l.NuMoney, l.NuFO_S, l.NuKH_S, l.NuRetail, l.RefNu, l.RefNote, l.RefShDate FROM Sanad s "
    "JOIN HeadS h ON h.A_Num = s.Num LEFT JOIN LinkNumber l ON l.LinkId = s.Act_Code AND NOT "
    "EXISTS (SELECT 1 FROM LinkNewItem n WHERE n.Row_Id = s.Act_Code AND n.A_Num = s.Num) "
    "WHERE s.Acc_Code IN ('1103000001') AND h.User_Date >= %1 AND h.User_Date < %2";

void RawStatement(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    if (e == db::Engine::SQLite) {
        sqlite3* h = c.sqliteHandle();
        const QByteArray sql = QString::fromLatin1(kRawStatement)
                                   .arg(QStringLiteral("?1"), QStringLiteral("?2"))
                                   .toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(h));
            return;
        }
        sqlite3_bind_text(st, 1, "2024-03-20 00:00:00.000", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, "2025-03-21 00:00:00.000", -1, SQLITE_STATIC);
        for (auto _ : state) {
            int n = 0;
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < 20; ++i) {
                    if (i == 2 || i == 6 || i >= 17)
                        benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                    else
                        benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
                }
                ++n;
            }
            sqlite3_reset(st);
            if (n != kArticles) {
                state.SkipWithError("the raw rows are not whole");
                break;
            }
        }
        sqlite3_finalize(st);
        return;
    }
    const QVariant v = c.qt().driver()->handle();
    PGconn* pg = *static_cast<PGconn* const*>(v.constData());
    const QByteArray sql =
        QString::fromLatin1(kRawStatement)
            .arg(QStringLiteral("CAST($1 AS TIMESTAMP)"), QStringLiteral("CAST($2 AS TIMESTAMP)"))
            .toUtf8();
    const char* values[] = {"2024-03-20 00:00:00", "2025-03-21 00:00:00"};
    for (auto _ : state) {
        PGresult* r = PQexecParams(pg, sql.constData(), 2, nullptr, values, nullptr, nullptr, 0);
        const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : -1;
        for (int row = 0; row < n; ++row)
            for (int i = 0; i < 20; ++i)
                benchmark::DoNotOptimize(PQgetvalue(r, row, i));
        PQclear(r);
        if (n != kArticles) {
            state.SkipWithError("the raw rows are not whole");
            break;
        }
    }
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
    // The statement's window reads the balance through the persons' own procedure.
    persons::registerPersons();
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("StatementBuiltAndShown/" + n).c_str(), Statement, e, false)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("StatementBuiltAgain/" + n).c_str(), Statement, e, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StatementRowsAlone/" + n).c_str(), StatementRowsAlone, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("StatementRawCApi/" + n).c_str(), RawStatement, e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DebtorsListComputedAndShown/" + n).c_str(), Debtors, e)
            ->Unit(benchmark::kMillisecond);
    }
    return bench::RunBenchmarks(argc, argv, [] {
        g_installations[0].reset();
        g_installations[1].reset();
    });
}
