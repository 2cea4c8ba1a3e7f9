// The centre's master data on a branch: a change list of 50,000 new goods (with their unit,
// group and maker) taken from the fake centre on the loopback and applied, on SQLite and
// PostgreSQL, one pass (announce, list, fetch, stage, apply, confirm). Beside it, the raw floor:
// the same 50,000 rows of the goods' columns inserted into a bare table in one transaction.
#include "bench/BenchSupport.h"
#include "common/Clock.h"
#include "exchange/branch/BranchLink.h"
#include "exchange/branch/BranchSyncData.h"
#include "goods/Registration.h"
#include "persons/Registration.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QUrl>
#include <cstdio>

using namespace tavrik;
using namespace tavrik::exchange::branch;
using tavrik::test::FakeCentre;

namespace {

// TAVRIK_BENCH_GOODS sets another size (a quick look).
const int kGoods = qEnvironmentVariableIntValue("TAVRIK_BENCH_GOODS") > 0
                       ? qEnvironmentVariableIntValue("TAVRIK_BENCH_GOODS")
                       : 50'000;

// Names come as plain literals and are read as Latin-1, while the value is a QString, so Persian
// text passes unchanged.
FakeCentre::Field f(const char* name, const QString& text)
{
    return {QString::fromLatin1(name), text};
}

// Queues one change on the fake centre. The row is taken by value, so the RowKind field appended
// here never reaches the caller's copy. The id also makes the third member's text: id 12 gives
// "c12".
void change(FakeCentre& c, int id, const char* kind, FakeCentre::Row row)
{
    row << FakeCentre::Field{QStringLiteral("RowKind"), QStringLiteral("N")};
    c.changes << FakeCentre::Change{id,
                                    QString::fromLatin1(kind),
                                    QStringLiteral("c%1").arg(id),
                                    QStringLiteral("New"),
                                    QStringLiteral("2026-12-18"),
                                    QStringLiteral("09:00:00"),
                                    row};
}

// Makes the branch ready for one pass and fills the centre's change list. The centre must already
// be constructed, since its user, password and port are copied into the branch's option row. The
// unit, group and maker are queued ahead of the goods, which refer to them by 10, 07 and 77700000.
void Prepare(db::Connection& c, FakeCentre& centre)
{
    // The old option rows go first, so the row written next is the only one and the link can find
    // no other centre.
    c.execute(QStringLiteral("DELETE FROM branch.Br_Option"));
    db::Query(c, QStringLiteral("INSERT INTO branch.Br_Option (BrCode, BrName, BrUser, BrPass, "
                                "CrStaticIP, CrPort, Br_AnbarID) VALUES (7, 'شعبه ۷', :U, :P, "
                                "'127.000.000.001', :Port, '1')"))
        .bind(QStringLiteral("U"), centre.user)
        .bind(QStringLiteral("P"), centre.password)
        .bind(QStringLiteral("Port"), QString::number(QUrl(centre.base()).port()))
        .exec();
    // Code '1' is the same value the option row above holds in Br_AnbarID, so the two must change
    // together.
    c.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('1', 'انبار شعبه')"));
    c.execute(QStringLiteral("INSERT INTO Users (User_Code, User_Name, Vi_Guys, Vi_Kala) VALUES "
                             "('1', 'a', 'ALL', 'ALL'), ('2', 'b', '01,02', '01,02')"));
    // Both lists start empty because the benchmark compares their sizes at the end; a leftover
    // entry in either would upset that check.
    centre.changes.clear();
    centre.confirmed.clear();
    change(centre, 1, "Unit",
           {f("Unit_ID", QStringLiteral("10")), f("Unit_Name", QStringLiteral("جعبه")),
            f("Unit_PointFlag", QStringLiteral("false"))});
    change(centre, 2, "GIKala",
           {f("GI_Code", QStringLiteral("07")), f("GI_Lvl", QStringLiteral("1")),
            f("GI_Name", QStringLiteral("لوازم"))});
    change(centre, 3, "Saz",
           {f("M_Code", QStringLiteral("77700000")), f("SZ_Name", QStringLiteral("سازنده")),
            f("Sz_ID", QStringLiteral("40"))});
    // Ids start at 10, clear of the 1 to 3 used above. For i = 0 the change has id 10, K_Code
    // 100000 and barcode 626100000; with 50,000 goods the last code is 149999. The codes stay six
    // digits wide up to 900,000 goods, which the text comparison in the final count relies on.
    for (int i = 0; i < kGoods; ++i) {
        const QString code = QString::number(100000 + i);
        change(centre, 10 + i, "Kala",
               {f("K_Code", code), f("K_Name1", QStringLiteral("کالای مرکز ") + code),
                f("K_GI", QStringLiteral("07")), f("U_Code1", QStringLiteral("10")),
                f("K_NuInBox", QStringLiteral("12")), f("M_Code", QStringLiteral("77700000")),
                f("TaxRate", QStringLiteral("9")), f("DutyRate", QStringLiteral("1")),
                f("P_Fo2", QStringLiteral("15000")), f("Active", QStringLiteral("true")),
                f("CtrMojodi", QStringLiteral("true")), f("Barcode", QStringLiteral("626") + code),
                f("K_Type", QStringLiteral("K")), f("Point_Flag", QStringLiteral("false"))});
    }
}

// The floor: the goods' columns of 50,000 rows into a bare table, one transaction.
void RawInsert(db::Connection& c)
{
    // The table is created and dropped within each call, so the function can be run again on the
    // same connection without meeting its own rows or a name already taken.
    c.execute(QStringLiteral("CREATE TEMPORARY TABLE RawKala (K_Code VARCHAR(20) PRIMARY KEY, "
                             "K_Name1 VARCHAR(100), K_GI VARCHAR(20), U_Code1 INTEGER, "
                             "R_Unit1_2 NUMERIC(18,6), M_Code VARCHAR(20), TaxRate NUMERIC(9,2), "
                             "P_Fo2 NUMERIC(18,2), Barcode VARCHAR(40))"));
    {
        // The block ends the transaction and the query before the table is dropped.
        db::Transaction tr(c, db::Connection::Lock::Deferred);
        // One query object serves the whole loop and only the code, name and barcode are bound
        // again; the other columns are constants in the SQL, which keeps the floor low.
        db::Query q(c, QStringLiteral("INSERT INTO RawKala VALUES (:C, :N, '07', 10, 0.083333, "
                                      "'77700000', 9, 15000, :B)"));
        for (int i = 0; i < kGoods; ++i) {
            const QString code = QString::number(100000 + i);
            q.bind(QStringLiteral("C"), code)
                .bind(QStringLiteral("N"), QString(QStringLiteral("کالای مرکز ") + code))
                .bind(QStringLiteral("B"), QString(QStringLiteral("626") + code))
                .exec();
        }
        tr.commit();
    }
    c.execute(QStringLiteral("DROP TABLE RawKala"));
}

// Runs the pass against a fresh installation and a fresh centre. The change list is prepared once,
// before the loop, so a second iteration would meet goods already in the table; main therefore
// registers it with exactly one iteration. The figure reported is that of the last pass.
void ChangeListOf50kGoods(benchmark::State& state, db::Engine e)
{
    // The clock is fixed an hour after the 09:00 that every change carries on the same day, so
    // none of them lies in the future. It is set before the installation is created and put back
    // at the end.
    Clock::set(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    test::ScriptedAnswerer answers;
    FakeCentre centre;
    // The fake centre is reached over plain HTTP, so the scheme is changed here and the client is
    // told below to accept it.
    CentreLink().scheme = QStringLiteral("http");
    auto& h = CentreLink().client.http;
    h.allowPlainHttp = true;
    // 50,000 goods in one answer are past the client's 8 MB bound: the bench lifts it.
    h.maxReplyBytes = 128 << 20;
    auto inst = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = inst->year();
    Prepare(c, centre);
    double seconds = 0;
    for (auto _ : state) {
        TBranchSyncData engine(c, true);
        QStringList bad;
        // Messages are only gathered during the pass and printed if it fails, so no console output
        // falls inside the measured time.
        engine.OnBadMessage = [&](const QString& m) { bad << m; };
        // This timer covers the call alone. The framework's own time also includes constructing
        // the engine and setting its handler.
        QElapsedTimer t;
        t.start();
        const bool ok = engine.GetKalaListFromCenter();
        seconds = double(t.nsecsElapsed()) / 1e9;
        if (!ok) {
            std::fprintf(stderr, "%s\n%s\n", qPrintable(bad.join(u'\n')),
                         qPrintable(answers.texts().join(u'\n')));
            state.SkipWithError("the pass failed");
        }
    }
    // The codes all have six digits, so comparing them as text gives the same order as comparing
    // numbers, and the count covers the centre's goods.
    const qint64 applied =
        db::Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code >= '100000'"))
            .toInt64();
    // The goods are counted in the table, but confirmations are compared with the whole list:
    // 50,000 goods plus the unit, group and maker make 50,003.
    if (applied != kGoods || centre.confirmed.size() != centre.changes.size())
        state.SkipWithError("not every change was applied and confirmed");
    state.counters["goods"] = double(applied);
    // Both rates divide by the goods alone, leaving out the three other changes. A pass of 25
    // seconds over 50,000 goods gives 0.5 ms per row and 2,000 rows per second.
    state.counters["ms_per_row"] = seconds * 1e3 / kGoods;
    state.counters["rows_per_s"] = kGoods / seconds;
    // The floor runs on the same connection as the pass, after the count is taken, so it shares
    // the engine and its settings.
    bench::ReportBesideRaw(
        state, seconds, [&] { RawInsert(c); }, 3);
    // The installation is released while the clock is still fixed; the reference c must not be
    // used after this.
    inst.reset();
    Clock::reset();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is being constructed, so the variable has
    // to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    goods::registerGoods();
    persons::registerPersons();
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("MasterData/50kGoodsChangeList/" + n).c_str(),
                                     ChangeListOf50kGoods, e)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
    // No clean-up function is passed, since each run releases its own installation.
    return bench::RunBenchmarks(argc, argv);
}
