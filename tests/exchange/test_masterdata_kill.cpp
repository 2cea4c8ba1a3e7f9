// The master-data call killed (SIGKILL) at spread moments until 30 trials on each engine were
// killed during it. The child is this test program run again, taking one trial's changes (new,
// edited and deleted goods; a unit, a maker, a group, a region and a person each trial) from
// the fake centre, which lives in the parent. After each kill the parent runs the call again:
// the local data then equals the centre's, every change is confirmed, and nothing was applied
// twice (one stock row per goods, each code once in the visibility lists).
#include "common/Clock.h"
#include "exchange/branch/BranchLink.h"
#include "exchange/branch/BranchSyncData.h"
#include "platform/db/Query.h"
#include "tests/retail/ChildProcess.h"
#include "tests/support/FakeCentre.h"
#include "tests/support/PrintQString.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QElapsedTimer>
#include <QMap>
#include <QThread>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::exchange::branch;
using tavrik::test::FakeCentre;
using Row = FakeCentre::Row;

namespace {

// One fixed time for parent and child, an hour after the 09:00 stamped on the centre's changes.
// Each process has its own clock, so both set it.
const QDateTime kKillNow(QDate(2026, 12, 18), QTime(10, 0));
// Besides being the number of kills wanted, this divides the call into the moments at which the
// child is killed and limits the trials to three times as many.
constexpr int kTrials = 30;

// Sets up the link to the centre for the whole process. The child is a separate process that
// inherits none of these values, so it calls this as well as the fixture. Plain HTTP is allowed
// because the fake centre is reached over it, and the time limits keep a stuck call from hanging
// the test.
void ClientSettings()
{
    CentreLink().scheme = QStringLiteral("http");
    auto& h = CentreLink().client.http;
    h.allowPlainHttp = true;
    h.connectTimeoutMs = 3000;
    h.readTimeoutMs = 10000;
    h.deadlineMs = 20000;
}

// The child: one whole master-data call on the parent's database.
TEST(MasterDataKillChild, OneCall)
{
    // In an ordinary run of the test program this test is skipped; it does its work only when
    // runChild has put the variable in the environment.
    if (test::ChildValue("TAVRIK_CHILD_MASTERDATA").isEmpty())
        GTEST_SKIP() << "run by the kill test only";
    Clock::set(kKillNow);
    ClientSettings();
    test::ScriptedAnswerer answers;
    // The settings come from the parent through the environment, so both processes work on the
    // same database.
    db::Connection c(test::ChildConnectionSettings());
    c.open();
    TBranchSyncData engine(c, true);
    // Printed after the connection is open and the engine built, so the parent's delay counts from
    // the call itself and not from the start of the process. Standard output is a pipe here and
    // would be buffered, hence the flush.
    std::printf("pass-start\n");
    std::fflush(stdout);
    const bool ok = engine.GetCntEdtObjFromCenter(TCntObjGroup::AllGroup);
    // The parent looks for this line to tell a child that finished from one killed during the
    // call.
    std::printf("pass-end %d\n", ok ? 1 : 0);
    std::fflush(stdout);
    // Leaves at once, without destructors or the test framework's closing steps, so nothing more
    // touches the database after the call.
    std::_Exit(ok ? 0 : 3);
}

FakeCentre::Field f(const char* name, const QString& text)
{
    return {QString::fromLatin1(name), text};
}

// Keeps a model of what the local database should hold, in names and guys. A trial goes addTrial,
// which changes the centre and the model together, then runChild, then a call in the parent, then
// check, which compares the database with the model. The data is kept from one trial to the next
// within a test.
class MasterDataKill : public test::DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Clock::set(kKillNow);
        ClientSettings();
        // The port is known only once the fake centre runs, so it is taken from its address and
        // stored in the branch's options below. The engine is given nothing but a connection and
        // has to find the centre from there.
        const int port = QUrl(fake.centre().base()).port();
        year().execute(QStringLiteral("DELETE FROM branch.Br_Option"));
        db::Query(year(), QStringLiteral("INSERT INTO branch.Br_Option (BrCode, BrName, BrUser, "
                                         "BrPass, CrStaticIP, CrPort, Br_AnbarID) VALUES (7, "
                                         "'شعبه ۷', :U, :P, '127.000.000.001', :Port, '1')"))
            .bind(QStringLiteral("U"), fake.centre().user)
            .bind(QStringLiteral("P"), fake.centre().password)
            .bind(QStringLiteral("Port"), QString::number(port))
            .exec();
        // This is the store named by Br_AnbarID above, and check counts the stock rows in it.
        exec("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('1', 'انبار شعبه')");
        exec("INSERT INTO AutoCode (Acc_Bedeh, Acc_Bestan) VALUES ('1103', '3101')");
        exec("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, Has_Child) VALUES "
             "('1103', 'بدهکاران', 3, 0)");
        // User 1 sees everything by the word ALL, user 2 by explicit lists. The lists have to grow
        // with new goods and persons, which is where a change applied twice would show, so check
        // reads user 2.
        exec("INSERT INTO Users (User_Code, User_Name, Vi_Guys, Vi_Kala) VALUES ('1', 'a', "
             "'ALL', 'ALL'), ('2', 'b', '01,02', '01,02')");
    }
    void TearDown() override
    {
        // The clock is shared by the whole process, and the fixed time must not reach the tests
        // that run after this one.
        Clock::reset();
        DbTest::TearDown();
    }
    void exec(const char* sql) { year().execute(QString::fromUtf8(sql)); }
    QString one(const QString& sql)
    {
        const auto v = db::Query::scalar(year(), sql);
        // Keeps NULL apart from an empty text in the comparisons and their messages.
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
    int count(const QString& sql) { return int(db::Query::scalar(year(), sql).toInt64()); }

    // Adds one change to the centre's list. The row is taken by value because the kind of change
    // is appended to it: the first letter of edt, so "New" gives N, "Edt" E and "Del" D. Persons
    // carry it as RKind, the others as RowKind. The id must be unique, since check looks for it
    // among the confirmed ones.
    void change(FakeCentre& c, int id, const char* kind, const char* edt, Row r)
    {
        const QString k = QString::fromLatin1(kind);
        r << FakeCentre::Field{k == u"Guys" ? QStringLiteral("RKind") : QStringLiteral("RowKind"),
                               QString::fromLatin1(edt).left(1)};
        c.changes << FakeCentre::Change{id,
                                        k,
                                        QStringLiteral("c%1").arg(id),
                                        QString::fromLatin1(edt),
                                        QStringLiteral("2026-12-18"),
                                        QStringLiteral("09:00:00"),
                                        r};
    }
    // Goods refer to group 07, unit 10 and maker 77700000, which addTrial puts into the list ahead
    // of them.
    static Row goods(const QString& code, const QString& name)
    {
        return {f("K_Code", code),
                f("K_Name1", name),
                f("K_GI", QStringLiteral("07")),
                f("U_Code1", QStringLiteral("10")),
                f("K_NuInBox", QStringLiteral("12")),
                f("M_Code", QStringLiteral("77700000")),
                f("TaxRate", QStringLiteral("9")),
                f("P_Fo2", QStringLiteral("15000")),
                f("Active", QStringLiteral("true")),
                f("CtrMojodi", QStringLiteral("true")),
                f("Barcode", QString()),
                f("K_Type", QStringLiteral("K")),
                f("Point_Flag", QStringLiteral("false"))};
    }
    // Trial 3 with j = 2 gives 71032. A trial has ten codes of its own, and the last possible
    // trial, 90, ends at 71903, inside the range 71000 to 71999 that check counts.
    static QString code(int trial, int j) { return QString::number(71000 + trial * 10 + j); }

    // Trial t's changes: the referenced objects again (so edits), four new goods, the first
    // goods of the trial before renamed and its second deleted, a person.
    void addTrial(int t)
    {
        // The centre belongs to another thread, so its list is changed there and not while it may
        // be answering a call.
        fake.inThread([&] {
            FakeCentre& c = fake.centre();
            // Twenty ids are set aside for a trial and offsets 0 to 10 are used, so trial 1 takes
            // 1020 to 1030 and cannot meet trial 2, which starts at 1040.
            const int id = 1000 + t * 20;
            // The unit, maker, group and region come as new in every trial under the same codes.
            // The engine must take them as known after the first time; check expects a single row
            // for the unit, the group and the region.
            change(c, id, "Unit", "New",
                   {f("Unit_ID", QStringLiteral("10")), f("Unit_Name", QStringLiteral("جعبه")),
                    f("Unit_PointFlag", QStringLiteral("false"))});
            change(c, id + 1, "Saz", "New",
                   {f("M_Code", QStringLiteral("77700000")), f("SZ_Name", QStringLiteral("سازنده")),
                    f("Sz_ID", QStringLiteral("40"))});
            change(c, id + 2, "GIKala", "New",
                   {f("GI_Code", QStringLiteral("07")), f("GI_Lvl", QStringLiteral("1")),
                    f("GI_Name", QStringLiteral("لوازم"))});
            change(c, id + 3, "GRegion", "New",
                   {f("GR_Id", QStringLiteral("30")), f("GR_Name", QStringLiteral("تهران")),
                    f("PGR_ID", QStringLiteral("0"))});
            for (int j = 0; j < 4; ++j) {
                const QString k = code(t, j);
                change(c, id + 4 + j, "Kala", "New", goods(k, QStringLiteral("کالا ") + k));
                names[k] = QStringLiteral("کالا ") + k;
            }
            // Trial 0 has no trial before it to edit or delete from. Later ones add four goods and
            // remove one, so the model holds 4 goods after trial 0, 7 after trial 1 and 10 after
            // trial 2.
            if (t > 0) {
                const QString edited = code(t - 1, 0);
                const QString name = QStringLiteral("ویرایش %1").arg(t);
                change(c, id + 8, "Kala", "Edt", goods(edited, name));
                names[edited] = name;
                const QString gone = code(t - 1, 1);
                // The deletion carries the full row with the current name, so it has to be built
                // before the name is removed from the model.
                change(c, id + 9, "Kala", "Del", goods(gone, names[gone]));
                names.remove(gone);
            }
            const QString guy = QString::number(8100 + t);
            change(c, id + 10, "Guys", "New",
                   {f("Guy_Code", guy), f("G_Name", QStringLiteral("مشتری ") + guy),
                    f("mobile", QStringLiteral("0912000%1").arg(guy)),
                    f("G_Kind", QStringLiteral("1")), f("G_Region", QStringLiteral("30")),
                    f("Tax_GKind", QStringLiteral("1")), f("Tax_Skind", QStringLiteral("8"))});
            guys << guy;
        });
    }

    // Runs the child; with `delayUs` >= 0 kills it that long after it starts its call.
    // Answers whether it was killed before it ended.
    bool runChild(qint64 delayUs, qint64* tookUs = nullptr)
    {
        QProcessEnvironment e = test::ChildEnvironment(inst().yearSettings());
        e.insert(QStringLiteral("TAVRIK_CHILD_MASTERDATA"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(e);
        // Errors of the child go straight to the test's own output, while its standard output is
        // kept for the two markers.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=MasterDataKillChild.OneCall")});
        EXPECT_TRUE(p.waitForStarted(30000));
        QByteArray out;
        // Ends when the marker arrives, the child stops, or nothing comes for 60 seconds. The
        // marker is searched in all output so far, because it may arrive in pieces.
        while (!out.contains("pass-start\n") && p.state() == QProcess::Running &&
               p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        EXPECT_TRUE(out.contains("pass-start")) << out.constData();
        // Started at the marker for the timed run as well as for the kills, so the measured length
        // and the delays have the same zero.
        QElapsedTimer t;
        t.start();
        bool killed = false;
        if (delayUs >= 0) {
            // Waiting a millisecond at a time keeps the process state up to date and fixes the
            // moment of the kill to about a millisecond. It stops early when the child has ended.
            while (t.nsecsElapsed() / 1000 < delayUs && p.state() == QProcess::Running)
                p.waitForReadyRead(1);
            // Whatever has arrived is read before judging: a child that already reported its end
            // does not count as killed during the call.
            out += p.readAllStandardOutput();
            killed = !out.contains("pass-end") && p.state() == QProcess::Running;
            p.kill();
        }
        // The child must be gone before the parent opens its own call on the same database.
        p.waitForFinished(120000);
        if (tookUs)
            *tookUs = t.nsecsElapsed() / 1000;
        out += p.readAllStandardOutput();
        // The undisturbed run has to succeed, or its time would be no measure for the delays.
        if (delayUs < 0) {
            EXPECT_TRUE(out.contains("pass-end 1")) << out.constData();
        }
        return killed;
    }

    // The local data equals the centre's, every change confirmed, nothing applied twice.
    void check(const std::string& trace)
    {
        SCOPED_TRACE(trace);
        // The lambda runs in the centre's thread, so it only collects the answer and the
        // expectation is made here.
        bool allConfirmed = true;
        fake.inThread([&] {
            for (const auto& c : fake.centre().changes)
                if (!fake.centre().confirmed.contains(c.rowId))
                    allConfirmed = false;
        });
        EXPECT_TRUE(allConfirmed);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject")), 0);
        // The equal count rules out extra goods, such as a deletion that was lost, and the loop
        // below rules out missing ones and old names.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code >= '71000' AND "
                                       "K_Code < '72000'")),
                  names.size());
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            EXPECT_EQ(
                one(QStringLiteral("SELECT K_Name1 FROM KalaId WHERE K_Code = '%1'").arg(it.key())),
                it.value())
                << qPrintable(it.key());
        // Goods with two stock rows in one store would mean that their creation was applied twice.
        EXPECT_EQ(
            count(QStringLiteral("SELECT COUNT(*) FROM (SELECT K_Code FROM Inventory GROUP BY "
                                 "K_Code, A_Code HAVING COUNT(*) > 1) d")),
            0);
        // Goods without a stock row make the first count too small, and a stock row left by
        // deleted goods makes it too large.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE A_Code = '1' AND "
                                       "K_Code >= '71000' AND K_Code < '72000'")),
                  count(QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code >= '71000' AND "
                                       "K_Code < '72000'")));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Unit1 WHERE U_Code1 = 10")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GI_Kala WHERE GI_Code = '07'")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Guy_Region WHERE GR_Id = 30")), 1);
        for (const QString& g : guys)
            EXPECT_EQ(
                count(QStringLiteral("SELECT COUNT(*) FROM Guys WHERE Guy_Code = '%1'").arg(g)), 1)
                << qPrintable(g);
        for (const char* column : {"Vi_Kala", "Vi_Guys"}) {
            const QStringList list =
                one(QStringLiteral("SELECT %1 FROM Users WHERE User_Code = '2'")
                        .arg(QLatin1String(column)))
                    .split(u',');
            // The lists are comma-separated text without any uniqueness of their own, so repeated
            // codes have to be looked for.
            QSet<QString> seen;
            for (const QString& c : list) {
                EXPECT_FALSE(seen.contains(c)) << column << " holds " << qPrintable(c) << " twice";
                seen << c;
            }
        }
        const QStringList kala = one(QStringLiteral("SELECT Vi_Kala FROM Users WHERE User_Code = "
                                                    "'2'"))
                                     .split(u',');
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            EXPECT_TRUE(kala.contains(it.key())) << qPrintable(it.key());
        const QStringList persons = one(QStringLiteral("SELECT Vi_Guys FROM Users WHERE "
                                                       "User_Code = '2'"))
                                        .split(u',');
        for (const QString& g : guys)
            EXPECT_TRUE(persons.contains(g)) << qPrintable(g);
    }

    // The centre runs in the parent, so killing the child leaves its changes and confirmations as
    // they were.
    test::FakeCentreThread fake;
    QMap<QString, QString> names; // the goods the centre has, and their names
    QStringList guys;
};

TEST_P(MasterDataKill, AKilledPassEndsLikeTheCentreOnTheNextRunAndNothingTwice)
{
    // Trial 0 runs whole, to learn how long a call takes.
    addTrial(0);
    qint64 whole = 0;
    runChild(-1, &whole);
    check("whole");
    // If even an undisturbed call differs from the centre, the trials with kills would prove
    // nothing.
    ASSERT_FALSE(HasFailure());
    int killedMidway = 0;
    int t = 0;
    test::ScriptedAnswerer answers;
    // Trials until 30 were killed during the call (a child that ended first is no trial), at
    // moments spread over the first 90% of a call with an odd step.
    while (killedMidway < kTrials && t < 3 * kTrials) {
        addTrial(++t);
        // The odd step visits the moments out of order. With a whole call of 100000 us, trial 1
        // waits 90000 * 7 / 30 = 21000 us, trial 2 42000 and trial 5 (35 mod 30 = 5) 15000. As 7
        // and 30 share no factor, thirty trials in a row hit thirty different moments, from 0 to
        // 87000 us.
        const qint64 delay = whole * 9 / 10 * ((t * 7) % kTrials) / kTrials;
        if (runChild(delay))
            ++killedMidway;
        // A new engine for each trial has nothing in memory from earlier calls, so it can recover
        // only from what the database and the centre hold.
        TBranchSyncData engine(year(), true);
        QStringList bad;
        engine.OnBadMessage = [&](const QString& m) { bad << m; };
        // The call must also succeed when the child finished by itself and left nothing to do. The
        // texts shown and the bad messages are gathered to explain a failure.
        EXPECT_TRUE(engine.GetCntEdtObjFromCenter(TCntObjGroup::AllGroup))
            << "trial " << t << ": " << qPrintable(answers.texts().join(u'|')) << " "
            << qPrintable(bad.join(u'|'));
        check("trial " + std::to_string(t) + " killed at " + std::to_string(delay) + " us of " +
              std::to_string(whole));
        // The next trial builds on this one's data, so going on would only repeat the same
        // failure.
        if (HasFailure())
            break;
    }
    std::printf("%d of %d trials killed during the call (a whole call %lld us)\n", killedMidway, t,
                static_cast<long long>(whole));
    // The loop may also end at its limit of 90 trials. Too few kills is then a failure, since the
    // test would not have shown what it claims.
    EXPECT_EQ(killedMidway, kTrials);
}

INSTANTIATE_TEST_SUITE_P(Engines, MasterDataKill,
                         ::testing::ValuesIn(::tavrik::test::testEngines()),
                         ::tavrik::test::engineParamName);

} // namespace
