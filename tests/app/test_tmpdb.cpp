// The local scratch database: its upgrades, the triggers that keep the header sums, the local
// procedure, the daily clean-up, and the point-of-sale module's choice when it cannot be used.
#include "app/AppGlobals.h"
#include "app/TmpDb.h"
#include "app/UDM0.h"
#include "app/UDM_POS.h"
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "tests/app/StartupFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <sqlite3.h>

using namespace tavrik;
using namespace tavrik::app;
using db::Query;

namespace {

// Checks a station's scratch SQLite database at two levels. This fixture makes a fresh database in
// a temporary folder and calls the upgrade functions and the local procedure directly on one
// connection, so each test picks the upgrades it needs before it writes rows. The module tests
// below instead start and free the program's modules over one folder, and look at what a start
// makes of the file it finds there. Both read the results back by SQL, through the error log and,
// in the module tests, through the messages shown to the user.
class TmpDb : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the database is made, so that errors logged from here on land in the test's
        // own folder, where log() reads them.
        setErrorLogFileName(dir.filePath(QStringLiteral("tavrik.log")));
        CreateTmpDb(dir.path());
        c.setSettings(TmpDbSettings(dir.path()));
        c.open();
    }
    void TearDown() override
    {
        c.close();
        // The log name is set through a free function and outlives the fixture, so it must not go
        // on naming a file in a folder about to be removed.
        setErrorLogFileName(QString());
    }
    // The version upgrade comes first, the order in which a fresh file needs them; 0 means that no
    // statement failed. A failed assertion leaves this helper only, not the test that called it.
    void upgrade()
    {
        ASSERT_EQ(UpgradeTmpDbVersion(c), 0);
        ASSERT_EQ(UpgradeTmpDbDuty(c), 0);
    }
    // Adds one line through the local procedure and returns the row id that it sets. Amounts come
    // as decimal text, so that 333.3333 is not first rounded to a binary fraction; the parse
    // results are dereferenced unchecked, so the text must be a valid number.
    qint64 line(int header, const char* price, const char* qty, const char* tax, const char* duty,
                const char* kind = "F", const char* discount = "0")
    {
        TmpBillRecord r;
        r.Tmp_Id = header;
        r.A_Code = QStringLiteral("001");
        r.K_Code = QStringLiteral("1001");
        r.Price = *Currency::parse(QString::fromLatin1(price));
        r.K_Qty = *Quantity::parse(QString::fromLatin1(qty));
        r.K_Tax = *Currency::parse(QString::fromLatin1(tax));
        r.K_Duty = *Currency::parse(QString::fromLatin1(duty));
        r.Takhfif = *Currency::parse(QString::fromLatin1(discount));
        r.K_Kind = QString::fromLatin1(kind);
        qint64 id = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one.
        EXPECT_EQ(N_TmpBill_Record(c, r, id), 1);
        return id;
    }
    // Items, Sum_Price, Sum_Takhfif, Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, Tot_Price of a header.
    QString sums(int header)
    {
        Query q(c,
                QStringLiteral(
                    "SELECT Items, Sum_Price, Sum_Takhfif, Sum_Tax, Sum_Kahandeh, Sum_Afzayandeh, "
                    "Tot_Price FROM TmpHFactor WHERE Id = :Id"));
        q.bind(QStringLiteral("Id"), header);
        // A missing header gives a word that no list of sums can equal, so it is told apart from a
        // header whose sums are all zero.
        if (!q.first())
            return QStringLiteral("none");
        // The count is read as an integer and the six amounts as currency, then joined by blanks:
        // two lines worth 2500 with discount 100 and tax 120 begin "2 2500 100 120".
        QStringList out{QString::number(q.at(0).toInt())};
        for (int i = 1; i < 7; ++i)
            out << q.at(i).toCurrency().toString();
        return out.join(u' ');
    }
    QString log()
    {
        // With no log file the open fails and the read gives nothing, so an empty result means
        // that nothing was logged.
        QFile f(ErrorLogFileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
    // Declared before the connection, so it is destroyed after it: the folder goes only when
    // nothing holds the database file open.
    QTemporaryDir dir;
    db::Connection c;
};

// Runs whole module starts. The folder stays the same through a test, so freeModules() followed by
// startModules() acts as a restart of the program on the files left behind.
class TmpDbModule : public tavrik::test::StartupTest
{
};

} // namespace

TEST_F(TmpDb, AFreshFileGetsBothUpgradesAndThenNeedsNone)
{
    EXPECT_TRUE(TmpDbNeedsVersionUpgrade(c));
    EXPECT_TRUE(TmpDbNeedsDutyUpgrade(c));
    upgrade();
    EXPECT_FALSE(TmpDbNeedsVersionUpgrade(c));
    EXPECT_FALSE(TmpDbNeedsDutyUpgrade(c));
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT LastVer FROM TmpDBVer")).toString(),
              QStringLiteral("4.0.3.1"));
    // One row at most.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO TmpDBVer (LastVer) VALUES ('x')")),
                 db::DbError);
    // The one-row rule has to hold with rID left to its default, as above, and also with a
    // different rID given outright.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO TmpDBVer (rID, LastVer) VALUES (2, 'x')")),
                 db::DbError);
    // Passes only if the upgrade added both point columns; a missing column would throw here.
    c.execute(QStringLiteral(
        "INSERT INTO TmpFOU (H_Id, OU_ID, NPointID, SUsedPoint) VALUES (1, 1, 5, 10)"));
    // The two refused inserts above were thrown to the caller and are not in the log; only a
    // failing upgrade statement would show here.
    EXPECT_TRUE(log().isEmpty()) << qPrintable(log());

    // Running an upgrade again fails statement by statement, each failure logged, nothing lost.
    EXPECT_EQ(UpgradeTmpDbVersion(c), 7);
    EXPECT_TRUE(log().contains(QStringLiteral("Occure an error in :(Update TmpDB DataBase)")));
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpDBVer")).toInt(), 1);
}

TEST_F(TmpDb, AFileWithItsVersionButWithoutDutyGetsOnlyTheDutyUpgrade)
{
    ASSERT_EQ(UpgradeTmpDbVersion(c), 0);
    EXPECT_FALSE(TmpDbNeedsVersionUpgrade(c));
    EXPECT_TRUE(TmpDbNeedsDutyUpgrade(c));
    // Before the duty upgrade the header's tax counts tax only.
    c.execute(QStringLiteral("INSERT INTO TmpHFactor (Id) VALUES (1)"));
    // Written by plain SQL with the amounts given, as the duty column is not there yet. The
    // header's total becomes 100 + 9 = 109.
    c.execute(QStringLiteral("INSERT INTO TmpDFactor (Id, Sum_Price, K_Tax) VALUES (1, 100, 9)"));
    EXPECT_EQ(sums(1), QStringLiteral("1 100 0 9 0 0 109"));
    ASSERT_EQ(UpgradeTmpDbDuty(c), 0);
    EXPECT_FALSE(TmpDbNeedsDutyUpgrade(c));
    line(1, "10", "1", "1", "2");
    // The tax already summed is kept and the new line adds tax and duty together: 9 + 1 + 2 = 12.
    // The price is 100 + 10 = 110 and the total 110 + 12 = 122.
    EXPECT_EQ(sums(1), QStringLiteral("2 110 0 12 0 0 122"));
}

TEST_F(TmpDb, TriggersKeepTheHeaderSums)
{
    upgrade();
    // Un_Takhfif is a discount on the header itself, outside the line sums, so a header without
    // lines already totals -5, and that 5 comes off each total below.
    c.execute(QStringLiteral("INSERT INTO TmpHFactor (Id, Tarikh_faktor, Un_Takhfif) VALUES (1, "
                             "'2025-01-01 10:00:00', 5)"));
    EXPECT_EQ(sums(1), QStringLiteral("0 0 0 0 0 0 -5"));
    // Sum_Price = price x quantity in whole rials, halves away from zero.
    const qint64 a = line(1, "1000", "1.5", "90", "30", "F", "100");
    // 333.3333 x 3 = 999.9999, which has to be stored as 1000; cutting off the fraction would give
    // 999.
    const qint64 b = line(1, "333.3333", "3", "0", "0");
    line(1, "50", "2", "9", "0", "A"); // award lines leave the sums alone
    EXPECT_GT(b, a);
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT Sum_Price FROM TmpDFactor WHERE RowID = :R"),
                            {{QStringLiteral("R"), b}})
                  .toCurrency(),
              Currency::fromRials(1000));
    // Line a gives 1000 x 1.5 = 1500, discount 100 and tax 90 + 30 = 120; line b gives 1000. The
    // total is 2500 - 100 + 120 - 5 = 2515, and Items is 2 because the award line is not counted
    // either.
    EXPECT_EQ(sums(1), QStringLiteral("2 2500 100 120 0 0 2515"));

    // One change to line a and the header's sums after it. The steps build on each other, so their
    // order matters.
    struct Step
    {
        const char* sql;
        const char* expected;
    };
    // The first step gives 1600 + 1000 = 2600, tax 90 + 40 = 130 and total 2600 - 100 + 130 - 5 =
    // 2625. Turning the line into an award takes its whole share out and leaves line b: 1000 - 5 =
    // 995. Kind G counts like F, so the third step must bring back exactly what the second took
    // away, and the deletion must take it out once more.
    const Step steps[] = {
        {"UPDATE TmpDFactor SET Sum_Price = 1600, K_Duty = 40 WHERE RowID = %1",
         "2 2600 100 130 0 0 2625"},
        {"UPDATE TmpDFactor SET K_Kind = 'A' WHERE RowID = %1", "1 1000 0 0 0 0 995"},
        {"UPDATE TmpDFactor SET K_Kind = 'G' WHERE RowID = %1", "2 2600 100 130 0 0 2625"},
        {"DELETE FROM TmpDFactor WHERE RowID = %1", "1 1000 0 0 0 0 995"},
    };
    for (const Step& s : steps) {
        c.execute(QString::fromLatin1(s.sql).arg(a));
        EXPECT_EQ(sums(1), QString::fromLatin1(s.expected)) << s.sql;
    }

    // Additions and deductions by the kind of their item.
    c.execute(
        QStringLiteral("INSERT INTO OU (OU_Id, OU_Use_Type, OU_Kind, OU_AccCode, OU_TIS) VALUES "
                       "(1, 1, 0, '7001', 0), (2, 1, 1, '7002', 0)"));
    // Item 1 has OU_Kind 0 and is deducted, item 2 has OU_Kind 1 and is added: 1000 - 5 - 70 + 25
    // = 950.
    c.execute(
        QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price) VALUES (1, 1, 70), (1, 2, 25)"));
    EXPECT_EQ(sums(1), QStringLiteral("1 1000 0 0 70 25 950"));
    c.execute(QStringLiteral("UPDATE TmpFOU SET OU_Price = 80 WHERE OU_ID = 1"));
    EXPECT_EQ(sums(1), QStringLiteral("1 1000 0 0 80 25 940"));
    // An item may stand only once on a header; a second row for item 1 is refused, although its
    // price differs.
    EXPECT_THROW(
        c.execute(QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price) VALUES (1, 1, 5)")),
        db::DbError);
    c.execute(QStringLiteral("DELETE FROM TmpFOU WHERE OU_ID = 2"));
    // With the addition gone its sum returns to 0, and the total is 1000 - 5 - 80 = 915.
    EXPECT_EQ(sums(1), QStringLiteral("1 1000 0 0 80 0 915"));

    // A header owns its lines and its additions and deductions.
    c.execute(QStringLiteral("DELETE FROM TmpHFactor WHERE Id = 1"));
    // Line b and the award line were still there, so both kinds of line must go with their header.
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpDFactor")).toInt(), 0);
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpFOU")).toInt(), 0);
}

TEST_F(TmpDb, TheLocalProcedureLeavesNothingBehindOnAnError)
{
    upgrade();
    // A trigger that refuses one item code makes the insert inside the procedure fail at will,
    // while other codes still pass.
    c.execute(QStringLiteral(
        "CREATE TRIGGER T_Refuse BEFORE INSERT ON TmpDFactor WHEN NEW.K_Code = 'bad' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TmpBillRecord r;
    r.Tmp_Id = 1;
    r.K_Code = QStringLiteral("bad");
    qint64 id = 0;
    EXPECT_THROW(N_TmpBill_Record(c, r, id), db::DbError);
    // The procedure must undo its own transaction before the error leaves it. One left open would
    // take in the writes that follow on this connection, and they would be lost if it were rolled
    // back later.
    EXPECT_EQ(c.transactionDepth(), 0);
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM TmpDFactor")).toInt(), 0);
    r.K_Code = QStringLiteral("good");
    r.K_Kind.clear(); // an empty kind is an ordinary line
    EXPECT_EQ(N_TmpBill_Record(c, r, id), 1);
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT K_Kind FROM TmpDFactor WHERE RowID = :R"),
                            {{QStringLiteral("R"), id}})
                  .toString(),
              QStringLiteral("F"));
}

TEST_P(TmpDbModule, TheModuleUpgradesOnceAndKeepsOnlyTodaysHeaders)
{
    const QDate today = QDate::currentDate();
    // Nine in the morning of the real day, set before the start because the clean-up of old
    // headers runs during it. The date is read once, so the rows below and the clock agree even if
    // midnight passes meanwhile.
    Clock::set(today.startOfDay().addSecs(9 * 3600));
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    ASSERT_TRUE(UseLocalTmpDB);
    db::Connection& local = FDM_POS->LocalConnection;
    ASSERT_TRUE(local.isOpen());
    // Nothing of the preparation is left open: what the sale writes is committed at once.
    EXPECT_EQ(local.transactionDepth(), 0);
    // Asks SQLite itself, whatever the connection's own depth count says: the handle returns 0
    // while a transaction is open.
    EXPECT_NE(sqlite3_get_autocommit(local.sqliteHandle()), 0);
    EXPECT_EQ(Query::scalar(local, QStringLiteral("SELECT LastVer FROM TmpDBVer")).toString(),
              QStringLiteral("4.0.3.1"));
    // Header 1 is from yesterday, 2 from today and 3 from thirty days ago, each with one line, so
    // the next start should keep header 2 only.
    for (const auto& [id, day] : {std::pair{1, -1}, std::pair{2, 0}, std::pair{3, -30}}) {
        Query(local, QStringLiteral("INSERT INTO TmpHFactor (Id, Tarikh_faktor) VALUES (:I, :D)"))
            .bind(QStringLiteral("I"), id)
            .bind(QStringLiteral("D"), today.addDays(day).startOfDay().addSecs(8 * 3600))
            .exec();
        Query(local, QStringLiteral("INSERT INTO TmpDFactor (Id, Sum_Price) VALUES (:I, 10)"))
            .bind(QStringLiteral("I"), id)
            .exec();
    }
    freeModules();
    ASSERT_EQ(startModules(), 4);
    QList<int> kept;
    // The connection is taken from FDM_POS anew; the reference from before freeModules() belongs
    // to the first start and is not used again.
    Query q(FDM_POS->LocalConnection, QStringLiteral("SELECT Id FROM TmpHFactor ORDER BY Id"));
    q.exec();
    while (q.next())
        kept << q.at(0).toInt();
    q.close();
    EXPECT_EQ(kept, QList<int>{2});
    // One line left shows that the lines of the old headers went with them.
    EXPECT_EQ(
        Query::scalar(FDM_POS->LocalConnection, QStringLiteral("SELECT COUNT(*) FROM TmpDFactor"))
            .toInt(),
        1);
    // The second start ran no upgrade statement: none failed.
    EXPECT_FALSE(errorLog().contains(QStringLiteral("Update TmpDB DataBase")))
        << qPrintable(errorLog());
    EXPECT_TRUE(answers.shown().isEmpty());
}

TEST_P(TmpDbModule, AHalfMadeLocalDatabaseIsMadeAgainWithItsWorkingInvoices)
{
    Clock::set(QDate::currentDate().startOfDay().addSecs(9 * 3600));
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    db::Connection& local = FDM_POS->LocalConnection;
    // A working invoice with two lines and a payment header, as a killed sale left it.
    local.execute(QStringLiteral("INSERT INTO TmpHFactor (Id, Tarikh_faktor) VALUES (41, "
                                 "CURRENT_TIMESTAMP)"));
    local.execute(QStringLiteral("INSERT INTO TmpDFactor (Id, K_Code, Sum_Price, K_Tax) VALUES "
                                 "(41, '0001', 1000, 90), (41, '0007', 500, 0)"));
    local.execute(QStringLiteral("INSERT INTO TmpHVajh (Id_Vajh, TmpHFoID) VALUES (5, 41)"));
    // What older versions left on a full disk or when killed while making the tables: each
    // case a start used to take as complete, or could not see at all.
    const struct
    {
        const char* what;
        const char* sql;
    } cases[] = {
        {"payment lines", "DROP TABLE TmpDVajh"},
        {"point columns", "ALTER TABLE TmpFOU DROP COLUMN SUsedPoint"},
        {"version row and items", "DELETE FROM TmpDBVer; DROP TABLE OU"},
        {"payment header column", "ALTER TABLE TmpHVajh DROP COLUMN RefNote"},
        {"a sum trigger", "DROP TRIGGER T_I_NewTempRecod"},
    };
    // The cases run one after another on the same database, so the invoice has to come through
    // five rebuilds in a row, and each case damages the result of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FDM_POS->LocalConnection.execute(QString::fromLatin1(c.sql));
        // The damage must be noticed by the check itself; otherwise the restart below would prove
        // nothing about a rebuild.
        EXPECT_FALSE(TmpDbIsWhole(FDM_POS->LocalConnection));
        freeModules();
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
        db::Connection& again = FDM_POS->LocalConnection;
        EXPECT_TRUE(UseLocalTmpDB);
        EXPECT_EQ(TmpDbMissing(again), QStringList());
        // A rebuild that could read the old file is silent: the user is neither asked nor told.
        EXPECT_TRUE(answers.shown().isEmpty());
        // The invoice is still there whole, its sums as the lines made them.
        EXPECT_EQ(Query::scalar(again, QStringLiteral("SELECT COUNT(*) FROM TmpDFactor WHERE "
                                                      "Id = 41"))
                      .toInt(),
                  2);
        // 1000 + 500 = 1500. Copying the sums and also letting the triggers add the copied lines
        // would give 3000 here and 4 items below.
        EXPECT_EQ(Query::scalar(again, QStringLiteral("SELECT Sum_Price FROM TmpHFactor WHERE "
                                                      "Id = 41"))
                      .toCurrency(),
                  Currency::fromRials(1500));
        EXPECT_EQ(Query::scalar(again, QStringLiteral("SELECT Items FROM TmpHFactor WHERE Id = 41"))
                      .toInt(),
                  2);
        EXPECT_EQ(Query::scalar(again, QStringLiteral("SELECT TmpHFoID FROM TmpHVajh")).toInt(),
                  41);
        // And it takes new payment lines.
        again.execute(QStringLiteral("INSERT INTO TmpDVajh (V_Id, V_kind, V_Price) VALUES (5, "
                                     "'0', 10)"));
        // Emptied again so that the next case starts with the same rows.
        again.execute(QStringLiteral("DELETE FROM TmpDVajh"));
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("TmpDB was not complete")));
    // The replaced file is kept beside the new one, while the working file of the rebuild must not
    // stay behind.
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("/TmpDB.db.damaged")));
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/TmpDB-rebuild.db")));
}

TEST_P(TmpDbModule, AnUnusableLocalDatabaseAsksForTheServerTables)
{
    // An ordinary file where the setting needs a folder: no path below it can be made or opened,
    // whatever rights the test runs with.
    QFile blocker(folder() + QStringLiteral("/blocker"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    writeSettings({QStringLiteral("Server/TmpDBEngine=blocker/tmp")});
    // Answers are queued before the start, because the question comes up inside startModules().
    // Yes goes on with the server's tables, and No, further down, asks the program to end.
    answers.answerMessage(mrYes);
    ASSERT_EQ(startModules(), 4);
    EXPECT_EQ(answers.texts(), QStringList{PosTexts::LocalUnreachable});
    EXPECT_FALSE(UseLocalTmpDB);
    EXPECT_FALSE(TerminateRequested());

    freeModules();
    answers.clear();
    answers.answerMessage(mrNo);
    startModules();
    EXPECT_TRUE(TerminateRequested());

    // A file that cannot be opened at all cannot be prepared: the second question.
    freeModules();
    // The executable name and the settings are put back after the reset and before the next start,
    // this time without the blocked path, so the database is looked for in the folder itself.
    ResetAppGlobals();
    ExecutableNameOverride = QStringLiteral("tavrik");
    writeSettings();
    // A folder bearing the database's name: SQLite cannot open it as a file, so the failure comes
    // later than with the blocked path and brings the other question.
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("TmpDB.db")));
    answers.clear();
    answers.answerMessage(mrYes);
    ASSERT_EQ(startModules(), 4);
    EXPECT_EQ(answers.texts(), QStringList{PosTexts::LocalNotPrepared});
    EXPECT_FALSE(UseLocalTmpDB);
}

TEST_P(TmpDbModule, ALocalDatabaseThatCannotBeMadeSaysWhy)
{
    // In the place of the file being made: what a full disk or a foreign folder does to it.
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("TmpDB.db.building")));
    startModules();
    ASSERT_EQ(answers.texts().size(), 2) << qPrintable(answers.texts().join(u'|'));
    const QString first = answers.texts().at(0);
    // The first message is the fixed text, a line break and then the reason, which has to name the
    // path that failed so that the user can act on it.
    EXPECT_TRUE(first.startsWith(PosTexts::AttachFailed + QStringLiteral("\r\n")))
        << qPrintable(first);
    EXPECT_TRUE(first.contains(QStringLiteral("TmpDB.db.building"))) << qPrintable(first);
    EXPECT_EQ(answers.texts().at(1), PosTexts::AttachFailed2);
    EXPECT_TRUE(TerminateRequested());
}

TEST_P(TmpDbModule, AFileSqliteCannotReadIsSetAsideAndMadeAgainWithWhatCanBeRead)
{
    Clock::set(QDate::currentDate().startOfDay().addSecs(9 * 3600));
    const QString file = folder() + QStringLiteral("/TmpDB.db");
    // The working invoices of a station, one of them big enough to spread over many pages.
    const auto fill = [&] {
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
        db::Connection& local = FDM_POS->LocalConnection;
        for (int id = 1; id <= 3; ++id) {
            Query(local, QStringLiteral("INSERT INTO TmpHFactor (Id, Tarikh_faktor) VALUES (:I, "
                                        "CURRENT_TIMESTAMP)"))
                .bind(QStringLiteral("I"), id)
                .exec();
            for (int n = 0; n < (id == 3 ? 400 : 2); ++n)
                Query(local, QStringLiteral("INSERT INTO TmpDFactor (Id, K_Code, K_Desc, "
                                            "Sum_Price) VALUES (:I, '0001', :D, 10)"))
                    .bind(QStringLiteral("I"), id)
                    .bind(QStringLiteral("D"), QString(200, u'x'))
                    .exec();
        }
        freeModules();
    };
    // Replaces the file's content with what the given function makes of it.
    const auto rewrite = [&](const std::function<QByteArray(QByteArray)>& damage) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray was = f.readAll();
        f.close();
        // Keeps the cases meaningful: in a larger file, overwriting the last 16,384 bytes leaves
        // more than three quarters as it was.
        ASSERT_GT(was.size(), 64 * 1024);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damage(was));
        f.close();
    };
    const struct
    {
        const char* what;
        std::function<QByteArray(QByteArray)> damage;
        // A lower bound, as what survives depends on how the rows lie in the pages. With 0 any
        // count passes, and the checks on the kept invoices still apply.
        int keptAtLeast; // working invoices still readable
    } cases[] = {
        {"cut to 100 bytes", [](QByteArray b) { return b.left(100); }, 0},
        {"cut short", [](QByteArray b) { return b.left(b.size() / 2); }, 0},
        {"zeroed", [](QByteArray b) { return QByteArray(b.size(), '\0'); }, 0},
        {"not a database", [](QByteArray b) { return QByteArray(b.size(), 'j'); }, 0},
        {"its last pages overwritten",
         [](QByteArray b) {
             b.replace(b.size() - 16384, 16384, QByteArray(16384, '\x5a'));
             return b;
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from nothing. A set-aside file left by the case before would satisfy
        // the check for it below without this start having made one.
        QFile::remove(file);
        QFile::remove(file + QStringLiteral(".damaged"));
        fill();
        rewrite(c.damage);
        answers.clear();
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
        EXPECT_TRUE(UseLocalTmpDB);
        EXPECT_FALSE(TerminateRequested());
        db::Connection& again = FDM_POS->LocalConnection;
        EXPECT_EQ(TmpDbMissing(again), QStringList());
        const int kept =
            Query::scalar(again, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")).toInt();
        EXPECT_GE(kept, c.keptAtLeast) << qPrintable(errorLog().right(3000));
        // Each kept invoice is whole: its lines and the sums they make.
        EXPECT_EQ(Query::scalar(again, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor H WHERE "
                                                      "Items <> (SELECT COUNT(*) FROM TmpDFactor "
                                                      "D WHERE D.Id = H.Id)"))
                      .toInt(),
                  0);
        // One message only, and the number in it must be the count of invoices really in the new
        // file.
        EXPECT_EQ(answers.texts(), QStringList{PosTexts::LocalRemade.arg(kept)});
        EXPECT_TRUE(QFileInfo::exists(file + QStringLiteral(".damaged")));
        EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/TmpDB-rebuild.db")));
        // The mask covers the read, write and execute bits of group and others, so both the new
        // file and the one set aside must be open to their owner alone.
        for (const QString& f : QStringList{file, file + QStringLiteral(".damaged")})
            EXPECT_EQ(int(QFileInfo(f).permissions() & 0x0077), 0) << qPrintable(f);
        // Told once: the next start finds a sound file.
        freeModules();
        answers.clear();
        ASSERT_EQ(startModules(), 4);
        EXPECT_TRUE(answers.texts().isEmpty()) << qPrintable(answers.texts().join(u'|'));
        freeModules();
    }
    EXPECT_TRUE(errorLog().contains(QStringLiteral("TmpDB cannot be read")));
}

// The TEST_P bodies above run only through this instantiation, once for each parameter it
// supplies.
TAVRIK_INSTANTIATE_DB_TEST(TmpDbModule);
