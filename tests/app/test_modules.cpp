// The data modules on both engines: a clean start, each refusal with its message and exit
// path (having written nothing), the automatic backup's days, the option rules, the shift
// check, the start-up alerts, the lookups and the logs.
#include "app/AppGlobals.h"
#include "app/DbHelpers.h"
#include "app/Options.h"
#include "app/StartupAlerts.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/UDM_POS.h"
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/win/RegistryStore.h"
#include "tests/app/StartupFixture.h"

#include <QDir>
#include <QFile>
#include <functional>

using namespace tavrik;
using namespace tavrik::app;
using db::Query;
using tavrik::test::StartupTest;

namespace {

// Starts the data modules over real databases of the engine under test. One test can start several
// times: restart() forgets the process state but keeps databases and files, so what an earlier
// start wrote can still be examined.
class Modules : public StartupTest
{
protected:
    // A NULL in the table becomes an invalid QDateTime, which the tests read as no backup
    // recorded.
    QDateTime lastAutoBackDate()
    {
        return Query::scalar(
                   master(),
                   QStringLiteral("SELECT LastAutoBackDate FROM Co_Options WHERE Co_Id = 1"))
            .toDateTime();
    }
    // Counts the text side files, one for each backup, so the number does not depend on the
    // engine's own backup format. A folder that does not exist counts as 0.
    int backupFiles() const
    {
        return int(QDir(folder() + QStringLiteral("/AutoBack"))
                       .entryList({QStringLiteral("*.txt")}, QDir::Files)
                       .size());
    }
    void restart()
    {
        freeModules();
        ResetAppGlobals();
        Opt = TOptionValues();
        // Set again after the reset, so that AppName is the program's name whatever the test
        // binary is called.
        ExecutableNameOverride = QStringLiteral("tavrik");
        answers.clear();
    }
};

} // namespace

// One start without a message, followed by the values it must leave in the modules, the globals,
// the folders and the registry. The business kinds at the end are tried on the running modules
// without a new start.
TEST_P(Modules, ACleanStartFillsTheProcessValues)
{
    // startModules() returns how far the modules came: 4 when they are up, while a refusal gives 0
    // or 1. The tests after it use the module pointers, hence the ASSERT.
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    EXPECT_TRUE(answers.shown().isEmpty()) << qPrintable(answers.texts().join(u'|'));
    EXPECT_EQ(FDM0->AcitveDbName, QStringLiteral("Test_1403"));
    EXPECT_EQ(FDM0->Active_Co_Id, 1);
    EXPECT_EQ(FDM0->Active_Year_Id, 1403);
    EXPECT_EQ(FDM0->Co_Name, QStringLiteral("شرکت آزمایشی"));
    EXPECT_TRUE(FDM0->ThisYearIsActive);
    EXPECT_TRUE(FDM0->ThisYearIsFirst);
    // The solar year 1403 began on 20 March 2024.
    EXPECT_EQ(FDM0->BeginYearDate.date(), QDate(2024, 3, 20));
    EXPECT_TRUE(FDM1->MSConnection1.isOpen());
    EXPECT_EQ(AppName, QStringLiteral("tavrik"));
    EXPECT_EQ(AppFolder, folder());
    // The program's folders are the owner's alone (Qt's 0x0077: the group's and the others').
    for (const QString& f :
         {AutoBackFolder, TmpFolder, TifFolder, RepositoryFolder, TransferFolder}) {
        EXPECT_TRUE(QDir(f).exists()) << qPrintable(f);
        EXPECT_EQ(int(QFileInfo(f).permissions() & 0x0077), 0) << qPrintable(f);
    }
    // A new registry key: its values written, no manual backup yet.
    EXPECT_TRUE(win::RegistryKey::keyExists(win::kAppRegistryKey));
    EXPECT_FALSE(LastManBakupDate.isValid());
    EXPECT_TRUE(ActiveYearEditable);
    EXPECT_TRUE(ServerDate.isValid());
    // Eight characters, as in 09:05:00.
    EXPECT_EQ(ServerTime.size(), 8);
    EXPECT_TRUE(UseLocalTmpDB);
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/TmpDB.db")));
    // There is no option row yet, so the price field is the fallback, the same one an unknown
    // option text gives.
    EXPECT_EQ(PosPriceField, QStringLiteral("List_PrRe"));
    EXPECT_TRUE(FDM1->TAnbarID.active());
    EXPECT_FALSE(FDM1->Tbank.active()); // the TAVRIK edition leaves banks and cash boxes closed
    EXPECT_FALSE(FDM1->TSandogh.active());
    EXPECT_FALSE(FDM1->THeads.active());
    EXPECT_TRUE(FDM1->THeads2.active());
    EXPECT_EQ(FDM1->retriesLeft(), 3);
    // No password set: SQLite needs none; PostgreSQL gets none, so that libpq's own means work.
    if (GetParam() == db::Engine::PostgreSQL)
        EXPECT_TRUE(FDM0->MDb_Password.isEmpty());
    else
        EXPECT_EQ(FDM0->MDb_Password, QStringLiteral("Tob4829Kelis"));
    // Business kind 8 leaves the goods property captions empty; others name them.
    EXPECT_TRUE(KPropCaption1.isEmpty() && KPropCaption5.isEmpty());
    Installation.BusinessKind = 7;
    FDM0->SetAppKitt();
    EXPECT_EQ(
        QStringList({KPropCaption1, KPropCaption2, KPropCaption3, KPropCaption4, KPropCaption5}),
        QStringList({QStringLiteral("CPU "), QStringLiteral("RAM"), QStringLiteral("VGA"),
                     QStringLiteral("HDD"), QStringLiteral("OS ")}));
    // This call runs on the captions kind 7 left, which shows what kind 3 touches: caption 1 is
    // replaced, caption 3 is emptied and caption 5 stays.
    Installation.BusinessKind = 3;
    FDM0->SetAppKitt();
    EXPECT_EQ(KPropCaption1, QStringLiteral("درجــه"));
    EXPECT_TRUE(KPropCaption3.isEmpty());
    EXPECT_EQ(KPropCaption5, QStringLiteral("OS ")); // unchanged
}

TEST_P(Modules, ADamagedMasterPageGivesTheConnectionQuestion)
{
    if (GetParam() != db::Engine::SQLite)
        GTEST_SKIP() << "damaging a page is done on the SQLite file";
    // The root page of a table the version check reads, overwritten as a bad disk would.
    const int page = Query::scalar(master(), QStringLiteral("SELECT rootpage FROM sqlite_master "
                                                            "WHERE name = 'UpdH'"))
                         .toInt();
    const int size = Query::scalar(master(), QStringLiteral("PRAGMA page_size")).toInt();
    // Page 1 holds the header of the SQLite file. Overwriting it would make the file no database
    // at all, which is another failure than the one wanted here.
    ASSERT_GT(page, 1);
    QFile file(inst().base().sqliteFile(database::kMasterDb));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages count from 1, so with a page size of 4096 page 5 starts at byte 4 * 4096 = 16384. The
    // cast comes before the multiplication, so the offset is computed in 64 bits.
    ASSERT_TRUE(file.seek(qint64(page - 1) * size));
    file.write(QByteArray(size, char(0x5A)));
    file.close();
    restart();
    // The question offers to change the connection; No ends the start, so not even the first
    // module counts as up.
    answers.answerMessage(mrNo);
    EXPECT_EQ(startModules(), 0);
    EXPECT_EQ(answers.texts(), QStringList{Dm0Texts::MasterUnreachable});
    EXPECT_FALSE(FDM0->MDB_Connection.isOpen());
}

TEST_P(Modules, EachRefusalShowsItsMessageAndWritesNothing)
{
    // A backup would be due and the automatic voucher fix is on: a refused start must do
    // neither.
    masterSql(QStringLiteral(
        "UPDATE Co_Options SET AutoBackUp = 1, AutoBackDay = 3, AutoFixSanad = 'FL'"));
    // An old, balanced voucher that is not yet fixed, just what the automatic fix would take. Its
    // Fiexd must still be 0 after each refusal.
    year().execute(QStringLiteral(
        "INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, T_BEDEH, T_BESTAN) "
        "VALUES (1, 1, '2020-01-01 00:00:00', 0, 1, 10, 10)"));
    const bool pg = GetParam() == db::Engine::PostgreSQL;
    // The cases run in order over the same databases and settings. Each arrange therefore first
    // undoes what the case before it broke, where that would stop the start too early; a case put
    // in between has to keep this chain whole.
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QStringList texts;  // the boxes shown, in order
        QList<int> replies; // answers to them
        int level;          // how far the modules came: 0 exit path A, 1 exit path B
    };
    const Case cases[] = {
        {"client without a server name",
         [&] {
             writeSettings({QStringLiteral("Installation/Role=NetworkClient"),
                            QStringLiteral("Server/ServerName=")});
         },
         {Dm0Texts::NoServerName},
         {},
         0},
        {"client with a server name without an instance",
         [&] {
             // A name without an instance is not an empty name: it gets a message of its own.
             writeSettings({QStringLiteral("Installation/Role=NetworkClient"),
                            QStringLiteral("Server/ServerName=SHOPPC")});
         },
         {Dm0Texts::ClientLocalServer},
         {},
         0},
        {"single user with another computer's server",
         [&] { writeSettings({QStringLiteral("Server/ServerName=OTHERPC\\TAVRIK")}); },
         {Dm0Texts::SingleUserForeignServer},
         {},
         0},
        {"a port that is not a number",
         [&] { writeSettings({QStringLiteral("Server/ServerPort=14a3")}); },
         {Dm0Texts::MasterUnreachable},
         {mrNo},
         0},
        {"the server cannot be reached",
         [&] {
             // The engines are reached differently, PostgreSQL by host and SQLite by folder. Both
             // are pointed at a place that does not exist and must give the same message.
             writeSettings({pg ? QStringLiteral("Server/Host=/nonexistent/socket")
                               : QStringLiteral("Server/DataFolder=/nonexistent/data")});
         },
         {Dm0Texts::ServerUnreachable},
         {mrNo},
         0},
        {"no master database",
         [&] {
             // Here the place can be reached but holds none of the program's databases: an empty
             // folder for SQLite, the postgres database for PostgreSQL. That separates this
             // message from the one before.
             QDir().mkpath(folder() + QStringLiteral("/empty"));
             writeSettings(
                 {pg ? QStringLiteral("Server/Database=postgres")
                     : QStringLiteral("Server/DataFolder=") + folder() + QStringLiteral("/empty")});
         },
         {Dm0Texts::MasterFilesMissing},
         {},
         0},
        {"master patch 2",
         [&] {
             // The case before left the settings pointing at the empty place, so they are written
             // anew; from here on only the databases are changed.
             writeSettings();
             masterSql(QStringLiteral("UPDATE UpdD SET PatchNu = 2"));
         },
         {Dm0Texts::PatchDiffers},
         {},
         0},
        {"no patch row",
         [&] { masterSql(QStringLiteral("DELETE FROM UpdD")); },
         {Dm0Texts::NoPatch},
         {},
         0},
        {"no update header",
         [&] { masterSql(QStringLiteral("UPDATE Options SET CurVerID = 99")); },
         {Dm0Texts::NoUpdateHeader},
         {},
         0},
        {"no active company",
         [&] {
             // Brings back the version number and the patch row that the two cases before took
             // away, so the start passes the version check and gets as far as the active year.
             // Without that row it ends with no message at all.
             masterSql(QStringLiteral("UPDATE Options SET CurVerID = 1"));
             masterSql(
                 QStringLiteral("INSERT INTO UpdD (PatchID, UpdHID, PatchNu) VALUES (1, 1, 1)"));
             masterSql(QStringLiteral("DELETE FROM Active_Year"));
         },
         {},
         {},
         0},
        {"the company-year database is missing",
         [&] {
             // The active year is back, but its database name now leads nowhere, so the start ends
             // one step later than in the case before.
             masterSql(QStringLiteral(
                 "INSERT INTO Active_Year (Co_Id, A_Year, L_Year) VALUES (1, 1403, 1403)"));
             masterSql(QStringLiteral("UPDATE Years SET Year_DbNAme = 'Gone_1403'"));
         },
         {Dm0Texts::YearFilesMissing},
         {},
         0},
        {"company-year patch 314",
         [&] {
             // With the right name back the first module comes up, and the refusal is now the
             // second module's: level 1 instead of 0.
             masterSql(QStringLiteral("UPDATE Years SET Year_DbNAme = 'Test_1403'"));
             year().execute(QStringLiteral("UPDATE VerUpdD SET PatchNu = 314"));
         },
         {Dm1Texts::VersionDiffers},
         {},
         1},
        {"no company-year version row",
         [&] { year().execute(QStringLiteral("DELETE FROM VerUpdD")); },
         {Dm1Texts::NoVersionRows},
         {},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // restart() clears the recorded answers, so it has to come before the replies are queued
        // below.
        restart();
        c.arrange();
        for (int r : c.replies)
            answers.answerMessage(r);
        EXPECT_EQ(startModules(), c.level);
        EXPECT_EQ(answers.texts(), c.texts);
        // On path A either the master connection is closed or no company-year database was chosen;
        // on path B the first module is up, but the connection to the year is closed.
        if (c.level == 0)
            EXPECT_TRUE(!FDM0->MDB_Connection.isOpen() || FDM0->AcitveDbName.isEmpty());
        else
            EXPECT_FALSE(FDM1->MSConnection1.isOpen());
        // The three traces a start could leave are looked for after each refusal: the recorded
        // backup date, the backup files and the fixed voucher.
        EXPECT_FALSE(lastAutoBackDate().isValid());
        EXPECT_EQ(backupFiles(), 0);
        EXPECT_EQ(Query::scalar(year(), QStringLiteral("SELECT Fiexd FROM HeadS WHERE A_Num = 1"))
                      .toInt(),
                  0);
        // A reply still waiting would mean that a question expected by the case was never asked.
        EXPECT_EQ(answers.pending(), 0);
    }
}

TEST_P(Modules, AutomaticBackupComesEveryAutoBackDayDaysAndOnlyASuccessIsRecorded)
{
    masterSql(QStringLiteral("UPDATE Co_Options SET AutoBackUp = 1, AutoBackDay = 3"));
    const QDate today = QDate::currentDate();
    // Sets the program's clock to ten in the morning of the real day, well away from midnight,
    // where the day differences below could change.
    Clock::set(today.startOfDay().addSecs(10 * 3600));
    struct Case
    {
        const char* name;
        int daysAgo; // -1: none recorded
        bool backup;
    };
    // With a period of 3 days, two days ago is too early and three days ago is already due, so the
    // limit itself counts. Without a recorded date a backup is due at once.
    const Case cases[] = {
        {"two days ago", 2, false}, {"three days ago", 3, true}, {"none recorded", -1, true}};
    // The folder is kept from case to case, so the expected number adds up: 0 after the first
    // case, 1 after the second and 2 after the third.
    int files = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.daysAgo < 0)
            masterSql(QStringLiteral("UPDATE Co_Options SET LastAutoBackDate = NULL"));
        else
            Query(master(), QStringLiteral("UPDATE Co_Options SET LastAutoBackDate = :D"))
                .bind(QStringLiteral("D"), today.addDays(-c.daysAgo).startOfDay())
                .exec();
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
        files += c.backup ? 1 : 0;
        EXPECT_EQ(backupFiles(), files);
        // A backup moves the recorded date to today; without one the old date must stay, or the
        // next backup would be put off.
        EXPECT_EQ(lastAutoBackDate().date(), c.backup ? today : today.addDays(-c.daysAgo));
    }
    // The backup's side file names it by the day, in the solar calendar; both files are the
    // owner's alone.
    const QStringList sides =
        QDir(AutoBackFolder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    ASSERT_FALSE(sides.isEmpty());
    for (const QFileInfo& f : QDir(AutoBackFolder).entryInfoList(QDir::Files))
        EXPECT_EQ(int(f.permissions() & 0x0077), 0) << qPrintable(f.fileName());
    QFile side(QDir(AutoBackFolder).filePath(sides.first()));
    side.open(QIODevice::ReadOnly);
    // The text goes as far as the first digit of the solar year, the 1 of a year such as 1403. A
    // Gregorian year would begin with 2.
    EXPECT_TRUE(QString::fromUtf8(side.readAll())
                    .startsWith(QStringLiteral("Description=Auto Back up @1")));

    // A backup that cannot be written is reported and leaves the date for the next start.
    restart();
    masterSql(QStringLiteral("UPDATE Co_Options SET LastAutoBackDate = NULL"));
    QDir(folder() + QStringLiteral("/AutoBack")).removeRecursively();
    // An ordinary file takes the name of the backup folder, so the folder cannot be made.
    // Withdrawing permissions would not stop a privileged user, but this does.
    QFile blocker(folder() + QStringLiteral("/AutoBack"));
    blocker.open(QIODevice::WriteOnly);
    blocker.close();
    // The failed backup does not refuse the start: the modules still come up, with one message,
    // and the date stays empty.
    ASSERT_EQ(startModules(), 4);
    EXPECT_EQ(answers.texts(), QStringList{Dm1Texts::BackupFailed});
    EXPECT_FALSE(lastAutoBackDate().isValid());
    EXPECT_TRUE(errorLog().contains(QStringLiteral("automatic backup failed")));
}

TEST_P(Modules, WhatABackupStoppedHalfWayLeftIsGoneAtTheNextStart)
{
    // A folder an older version made for everyone, a whole backup with its side file, and a
    // backup killed while it was being written: its part file and the journal beside it.
    const QString back = folder() + QStringLiteral("/AutoBack");
    ASSERT_TRUE(QDir().mkpath(back));
    // Read and enter for group and others are set explicitly, so the umask has no say. The start
    // must take these rights away again from a folder that already exists.
    QFile::setPermissions(back, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                    QFileDevice::ExeOther);
    const QStringList kept{QStringLiteral("tavrik_Backup_Test_1403_20250101_100000.db"),
                           QStringLiteral("tavrik_Backup_Test_1403_20250101_100000.txt")};
    // The unfinished files of either engine: SQLite's part file with its journal, and PostgreSQL's
    // dump. They are told from whole backups by .part in the name.
    const QStringList left{
        QStringLiteral("tavrik_Backup_Test_1403_20250102_100000.db.part"),
        QStringLiteral("tavrik_Backup_Test_1403_20250102_100000.db.part-journal"),
        QStringLiteral("tavrik_Backup_Test_1403_20250103_100000.dump.part")};
    for (const QString& f : kept + left) {
        QFile file(QDir(back).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // One byte is enough, which shows that the kept pair is judged by its names and not by its
        // content.
        file.write("x");
    }
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    QStringList there = QDir(back).entryList(QDir::Files);
    there.sort();
    // The exact list shows both that the remains are gone and that this start added no backup of
    // its own.
    EXPECT_EQ(there, kept);
    EXPECT_EQ(int(QFileInfo(back).permissions() & 0x0077), 0);
}

TEST_P(Modules, OptionsFollowTheirRules)
{
    // A height of 0 and a width of 500 are both outside the accepted range and both become 320;
    // the 200 set later is inside and stays.
    year().execute(QStringLiteral(
        "INSERT INTO Options_WebStore (ws_KalaHeight, ws_KalaWidth) VALUES (0, 500)"));
    year().execute(
        QStringLiteral("INSERT INTO Options_Store (PosFactorPrice, TmpDBKind, BuyerKind_DefShow, "
                       "SodoreWithSanad, OnRepeatBarcode) VALUES (NULL, 'S', 'G', 1, 'R')"));
    masterSql(QStringLiteral("INSERT INTO Co_POptions (Co_Id) VALUES (1)"));
    struct Case
    {
        const char* printerOut;
        int expected;
    };
    // The letter is read without regard to case, as d gives 2. Codes without a meaning of their
    // own here, x and P, give 0.
    for (const Case& c : {Case{"S", 1}, Case{"d", 2}, Case{"x", 0}, Case{"P", 0}}) {
        // Emptied in each round, so a value left by the code before cannot pass for the one
        // expected now.
        Opt = TOptionValues();
        Query(master(), QStringLiteral("UPDATE Co_Options SET P_PrinterOutPut = :P"))
            .bind(QStringLiteral("P"), QString::fromLatin1(c.printerOut))
            .exec();
        GetPrinterOption(master(), 1);
        EXPECT_EQ(Opt.P_PrinterOutPut, c.expected) << c.printerOut;
        EXPECT_EQ(Opt.ReportPrintKind, 1);
        EXPECT_TRUE(Opt.Co_HeaderV); // a row of nulls prints the header with a band of 120
        EXPECT_TRUE(Opt.Co_QuorLogoV);
        EXPECT_EQ(Opt.Co_HBandHeight, 120);
    }
    // Mixes the kinds of input: a NULL takes the default 1, PD is a known code and gives 2, Z is
    // unknown, and LT is read as EQ.
    masterSql(
        QStringLiteral("UPDATE Co_Options SET KindOfSearchKala = NULL, KindOfKalaTakhfif = 'PD', "
                       "SysActionOnRepeatKala = 'Z', PriceStatusOfP2toP1 = 'LT'"));
    // Set beforehand, so that the unknown code Z can be seen to leave the value alone and not to
    // reset it.
    Opt.SysActionOnRepeatKala = 2;
    GetDesktopOption(master(), 1);
    EXPECT_EQ(Opt.KindOfSearchKala, 1);
    EXPECT_EQ(Opt.KindOfKalaTakhfif, 2);
    EXPECT_EQ(Opt.SysActionOnRepeatKala, 2); // a code outside the mapping leaves the value
    EXPECT_EQ(Opt.PriceStatusOfP2toP1, QStringLiteral("EQ"));
    EXPECT_EQ(Opt.DefaultGridStyleName, QStringLiteral("Null"));
    GetWebOption(year());
    EXPECT_EQ(Opt.ws_KalaHeight, 320);
    EXPECT_EQ(Opt.ws_KalaWidth, 320);
    year().execute(QStringLiteral("UPDATE Options_WebStore SET ws_KalaWidth = 200"));
    GetWebOption(year());
    EXPECT_EQ(Opt.ws_KalaWidth, 200);
    ReadPosOptions(year());
    // PosFactorPrice is NULL in the table and is read as RE, which leads to the field List_PrRe
    // below.
    EXPECT_EQ(Opt.PosFactorPrice, QStringLiteral("RE"));
    EXPECT_TRUE(Opt.OnRepeatBarcode);
    struct Price
    {
        const char* option;
        const char* field;
    };
    // Known options lead to their own field; an unknown one and an empty one both fall back to
    // List_PrRe, so a price field is there in either case.
    for (const Price& p : {Price{"FO", "List_PrFo"}, Price{"F3", "P_Fo3"}, Price{"RE", "List_PrRe"},
                           Price{"XX", "List_PrRe"}, Price{"", "List_PrRe"}})
        EXPECT_EQ(PosPriceFieldFor(QString::fromLatin1(p.option)), QString::fromLatin1(p.field))
            << p.option;
    // With no last backup date the backup counts as overdue by one day more than AutoBackDay.
    masterSql(QStringLiteral(
        "UPDATE Co_Options SET AutoBackUp = 1, AutoBackDay = 5, LastAutoBackDate = NULL"));
    // With AutoBackDay = 5 the missing date is taken as 5 + 1 = 6 days back: from 10 January at
    // 9:00 to 4 January at 9:00, so the backup is due.
    Clock::set(QDateTime(QDate(2025, 1, 10), QTime(9, 0)));
    EXPECT_EQ(GetBackupOption(master(), 1).LastAutoBackDate,
              QDateTime(QDate(2025, 1, 4), QTime(9, 0)));
    Installation.Role = InstallRole::NetworkClient;
    // On a network client the automatic backup is off although the table has it switched on.
    EXPECT_FALSE(GetBackupOption(master(), 1).AutoBackUp);

    // The start with these options: no local database, the buyer kind of the store options.
    Installation = TInstallation();
    ASSERT_EQ(startModules(), 4);
    // The store option TmpDBKind is S here, where the clean start without an option row used the
    // local database.
    EXPECT_FALSE(UseLocalTmpDB);
    EXPECT_FALSE(FDM_POS->LocalConnection.isOpen());
    EXPECT_EQ(FDM2->BuyerKind_DefShow, QStringLiteral("G"));
    EXPECT_TRUE(FDM2->SodoreWithSanad);
}

TEST_P(Modules, ShiftCheckRefusesWithEachReason)
{
    // The branch setting matters: the reasons -3 and -4 below are looked for only in a branch
    // installation.
    writeSettings({QStringLiteral("Installation/Branch=1")});
    ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
    db::Connection& c = year();
    c.execute(QStringLiteral("INSERT INTO H_Pos_Schedule (Row_Id, PS_AzDate, PS_TaDate) VALUES (1, "
                             "'2024-01-01 00:00:00', "
                             "'2030-01-01 00:00:00')"));
    c.execute(
        QStringLiteral("INSERT INTO D_Pos_Schedule (Row_Id, P_RowId, PS_AzTime, PS_TaTime) VALUES "
                       "(1, 1, '08:00:00', '18:00:00')"));
    c.execute(QStringLiteral("INSERT INTO Pos_ShiftH (PSh_ID, PS_DRowID, ShiftDate) VALUES (7, 1, "
                             "'2025-01-01 00:00:00'), "
                             "(8, 1, '2025-01-02 00:00:00')"));
    // The shift's end time, the station and the cashier are set by hand, as no login runs in this
    // test.
    ActiveShiftEndTime = QStringLiteral("18:00:00");
    ActiveCashCode = QStringLiteral("01");
    ActiveCashierCode = QStringLiteral("C1");
    QDateTime serverNow;
    // The clock reads the variable at each call, so assigning serverNow is enough to move the
    // time.
    setServerClock([&] { return serverNow; });
    // Both results are cleared before each check, so a reason or a shift number left by an earlier
    // call cannot pass for a new one.
    auto check = [&](std::int16_t& reason, int& earlier) {
        reason = 0;
        earlier = 0;
        return FDM_POS->CheckFactorCondition(reason, earlier);
    };
    std::int16_t reason = 0;
    int earlier = 0;

    // The shift's end is its end time on the shift's own day (shift 7 is of 2025-01-01,
    // shift 8 of 2025-01-02).
    struct EndCase
    {
        int shift;
        QDateTime now;
        std::int16_t reason; // 0: may work
    };
    // The end itself is outside the shift: 17:59:59 may work and 18:00:00 may not. The third row
    // needs the shift's day, since 09:00 alone is earlier than 18:00 and would be let through.
    const EndCase ends[] = {
        {8, QDateTime(QDate(2025, 1, 2), QTime(17, 59, 59)), 0},
        {8, QDateTime(QDate(2025, 1, 2), QTime(18, 0, 0)), -2},
        {7, QDateTime(QDate(2025, 1, 2), QTime(9, 0, 0)), -2}, // yesterday's, after midnight
    };
    for (const EndCase& e : ends) {
        ActiveShiftId = e.shift;
        serverNow = e.now;
        EXPECT_EQ(check(reason, earlier), e.reason == 0)
            << e.shift << " " << e.now.toString().toStdString();
        EXPECT_EQ(reason, e.reason) << e.shift << " " << e.now.toString().toStdString();
        // The check also refreshes the global ServerTime from the server's clock, whether it lets
        // the cashier work or not.
        EXPECT_EQ(ServerTime, e.now.toString(QStringLiteral("HH:mm:ss")));
        if (e.reason == -2) {
            EXPECT_EQ(answers.texts().last(), PosTexts::ShiftOver);
        }
    }

    // An earlier shift of this cashier and station with sales but without its money rows.
    ActiveShiftId = 8;
    serverNow = QDateTime(QDate(2025, 1, 2), QTime(12, 0, 0));
    // Shift 7 has a sale of this cashier and station but no row in Pos_ShiftVajh, so shift 8 is
    // refused with -3 and 7 is named as the earlier shift.
    c.execute(QStringLiteral(
        "INSERT INTO H_Retail (R_Nu, PSh_ID, Cashier_Code, Cash_Code) VALUES (1, 7, 'C1', '01')"));
    EXPECT_FALSE(check(reason, earlier));
    EXPECT_EQ(reason, -3);
    EXPECT_EQ(earlier, 7);
    EXPECT_EQ(answers.texts().last(), PosTexts::EarlierShiftOpen);
    // The money row settles shift 7, and the same check passes without any other change.
    c.execute(QStringLiteral(
        "INSERT INTO Pos_ShiftVajh (PSh_HID, Ch_Code, Chr_Code, Acc_Code, Price) VALUES "
        "(7, '01', 'C1', '1101', 1000)"));
    EXPECT_TRUE(check(reason, earlier));

    BrLastState = QStringLiteral("R");
    EXPECT_FALSE(check(reason, earlier));
    EXPECT_EQ(reason, -4);
    EXPECT_EQ(answers.texts().last(), PosTexts::BranchRestricted);

    // Outside a branch installation neither branch reason is looked for.
    Installation.IsBranch = false;
    // Deleting the money row brings the ground for -3 back, and BrLastState is still R, so both
    // reasons would apply. The check passes only because this is no longer a branch.
    c.execute(QStringLiteral("DELETE FROM Pos_ShiftVajh"));
    EXPECT_TRUE(check(reason, earlier));

    // After the shift's closing row, -1 comes first.
    c.execute(QStringLiteral(
        "INSERT INTO Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code) VALUES (8, '01', 'C1')"));
    EXPECT_FALSE(check(reason, earlier));
    EXPECT_EQ(reason, -1);
    EXPECT_EQ(answers.texts().last(), PosTexts::ShiftClosed);
    EXPECT_EQ(answers.pending(), 0);
}

TEST_P(Modules, StartupAlertsCountWhatIsSwitchedOn)
{
    db::Connection& c = year();
    const QDateTime now = QDateTime::currentDateTime();
    // Cheques fall due in 1, 4 and 9 days. With the default of five days the first two count,
    // which gives the 2 in the text below.
    for (int days : {1, 4, 9}) // two within the default five days, one beyond
        Query(c, QStringLiteral("INSERT INTO Cheqe (Ch_Status, Ch_Type, Ch_IsLastStatus, "
                                "Ch_CanChangeStatus, Ch_Date) "
                                "VALUES (7, '1', '1', '1', :D)"))
            .bind(QStringLiteral("D"), now.addDays(days))
            .exec();
    c.execute(QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance) VALUES "
                             "(1, 1, '2020-01-01 00:00:00', 1, 0)"));
    c.execute(QStringLiteral("INSERT INTO Xman (Activate, A_PCheqe, NotBalanceSanadIsExists, "
                             "A_BackUp) VALUES (0, 1, 1, 1)"));
    TAlertDays days;
    // The topics are switched on one by one, but Activate = 0 silences the whole list, and the
    // days structure is left untouched.
    EXPECT_TRUE(CreateXmanJoblist(c, days).isEmpty());
    EXPECT_EQ(days.Alert_PCheqe_Date, 0);

    c.execute(QStringLiteral("UPDATE Xman SET Activate = 1"));
    LastManBakupDate = now.addDays(-1);
    const QList<TAlertTopic> topics = CreateXmanJoblist(c, days);
    // The cheques and the unbalanced voucher; a manual backup made yesterday is not due yet.
    ASSERT_EQ(topics.size(), 2);
    EXPECT_EQ(topics[0].id, 2);
    EXPECT_EQ(topics[0].text, QStringLiteral("طي 5 روز آينده شما 2 فقره چک پرداختي داريد"));
    EXPECT_EQ(topics[1].id, 10);
    Installation.Role = InstallRole::SingleUser;
    LastManBakupDate = now.addDays(-3);
    EXPECT_EQ(CreateXmanJoblist(c, days).size(), 3); // the manual backup is due too
}

TEST(StartupAlerts, BirthdaysAndCommitmentsAreComparedAsDates)
{
    struct Case
    {
        QDate birth, today;
        int days;
    };
    // The next birthday may lie in the coming year: one day past it leaves 364 days. A birth on 29
    // February counts as 28 February in 2025, 1 day after the 27th, but as the 29th in the leap
    // year 2028, 2 days after. A missing birth date gives -1.
    const Case cases[] = {
        {QDate(1990, 1, 2), QDate(2025, 12, 30), 3}, // across 1 January
        {QDate(1990, 12, 30), QDate(2025, 12, 30), 0},
        {QDate(1990, 12, 29), QDate(2025, 12, 30), 364},
        {QDate(2000, 2, 29), QDate(2025, 2, 27), 1},
        {QDate(2000, 2, 29), QDate(2028, 2, 27), 2},
        {QDate(), QDate(2025, 1, 1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysToNextBirthday(c.birth, c.today), c.days)
            << c.birth.toString(Qt::ISODate).toStdString();
    // As texts the order would be the other way round, since 9 comes after 0 in the month's place.
    // As dates the 26th is before the 29th, with or without the leading zero.
    EXPECT_LT(*SolarTextDate(QStringLiteral("1405/9/26")),
              *SolarTextDate(QStringLiteral("1405/09/29")));
    EXPECT_EQ(SolarTextDate(QStringLiteral("1405/01/01")), QDate(2026, 3, 21));
    // 1404 is not a leap year, so its last month has 29 days and the 30th is refused instead of
    // running over into the next year.
    EXPECT_FALSE(SolarTextDate(QStringLiteral("1404/12/30")).has_value());
    EXPECT_FALSE(SolarTextDate(QStringLiteral("not a date")).has_value());
}

TEST(StartupAlerts, RemindersFallDueByTheirRecurrence)
{
    const QDate monday(2025, 1, 6);
    TTaskRecurrence none;
    TTaskRecurrence daily;
    daily.Rc_Kind = QStringLiteral("d");
    daily.Rc_Every = 3;
    TTaskRecurrence fortnightly;
    fortnightly.Rc_Kind = QStringLiteral("w");
    fortnightly.Rc_EveryDay = 2;
    // The index counts weekdays with 1 for Monday, the weekday of the start date above.
    fortnightly.days[1] = true; // Monday
    struct Case
    {
        const TTaskRecurrence* r;
        int day;
        bool due;
    };
    // Without a recurrence a reminder is due on its two dates, days 0 and 5, and not between them.
    // Daily by 3 gives 0, 3 and 6. Every second week on Monday gives 0 and 14, but not 7 (the week
    // between) or 15 (a Tuesday). Days 6 and 14 are past the second date, so that date does not
    // end a recurrence.
    const Case cases[] = {
        {&none, 0, true},         {&none, 5, true},         {&none, 2, false},
        {&daily, 0, true},        {&daily, 3, true},        {&daily, 6, true},
        {&daily, 4, false},       {&fortnightly, 0, true},  {&fortnightly, 7, false},
        {&fortnightly, 14, true}, {&fortnightly, 15, false}};
    for (const Case& c : cases)
        EXPECT_EQ(ReminderIsDue(monday, monday.addDays(5), *c.r, monday.addDays(c.day)), c.due)
            << c.day;
}

TEST_P(Modules, LookupsAndLogs)
{
    ASSERT_EQ(startModules(), 4);
    db::Connection& c = year();
    // Two rows differ only in the case of their first letter, and the lower-case one has the
    // smaller number, so the search by name below shows that case counts.
    c.execute(QStringLiteral(
        "INSERT INTO Defined_Value (Kind, Typ, Num, Note) VALUES (1, 2, 12, 'Tehran'), "
        "(1, 2, 3, 'tabriz'), (1, 2, 5, 'Tabriz')"));
    EXPECT_EQ(FDM2->Search(QStringLiteral("12"), 1, 2, QStringLiteral("Num")),
              QStringLiteral("Tehran"));
    // A text that is not a whole number finds nothing; it is not read as the 12 it begins with.
    EXPECT_EQ(FDM2->Search(QStringLiteral("12a"), 1, 2, QStringLiteral("Num")), QString());
    EXPECT_EQ(FDM2->Search(QStringLiteral("Ta"), 1, 2, QStringLiteral("Name")),
              QStringLiteral("Tabriz"));
    // An empty text begins every name, yet it must find nothing instead of the first row.
    EXPECT_EQ(FDM2->Search(QString(), 1, 2, QStringLiteral("Name")), QString());
    // The module remembers the kind and type of the last search, even of one that found nothing.
    EXPECT_EQ(FDM2->PreKind, 1);
    EXPECT_EQ(FDM2->PreType, 2);

    QFile pic(folder() + QStringLiteral("/pic.jpg"));
    pic.open(QIODevice::WriteOnly);
    pic.write(QByteArray(61440, 'x'));
    pic.close();
    // The name may hold a wildcard, and the size is given in bytes; a file that is not there gives
    // -1, which cannot be mistaken for an empty file.
    EXPECT_EQ(TFDM2::FileSize(folder() + QStringLiteral("/*.jpg")), 61440);
    EXPECT_EQ(TFDM2::FileSize(folder() + QStringLiteral("/missing.jpg")), -1);

    FDM1->SabteUserActivity(0, 3, QStringLiteral("حذف کالا"), QStringLiteral("1001"));
    Query a(c, QStringLiteral("SELECT Ac_Kind, Ac_Desc, Ref_Nu FROM UserActivity"));
    ASSERT_TRUE(a.first());
    EXPECT_EQ(a[u"Ac_Kind"].toInt(), 3);
    EXPECT_EQ(a[u"Ref_Nu"].toString(), QStringLiteral("1001"));
    a.close();
    FDM1->SabtePrHistory(QStringLiteral("1001"), QStringLiteral("1"), Currency::fromRials(1),
                         Currency::fromRials(2), Currency::fromRials(3), {}, {}, {},
                         Currency::fromRials(7));
    // The last of the nine arguments must arrive in OldPrF5; the three empty prices before it make
    // a shifted column visible.
    EXPECT_EQ(Query::scalar(c, QStringLiteral("SELECT OldPrF5 FROM Pr_History")).toCurrency(),
              Currency::fromRials(7));

    // A failed price-history write is logged and shown; the caller goes on.
    c.execute(QStringLiteral("DROP TABLE Pr_History"));
    // With the table gone the insert fails. The error must not come out of this call: it ends in
    // one message and one log entry.
    FDM1->SabtePrHistory(QStringLiteral("1001"), QString(), {}, {}, {}, {}, {}, {}, {});
    ASSERT_EQ(answers.texts().size(), 1);
    EXPECT_TRUE(answers.texts().first().startsWith(Dm1Texts::PriceHistoryFailed));
    EXPECT_TRUE(errorLog().contains(QStringLiteral("Occure an error in Form :(FDM1)")));
}

TEST_P(Modules, AutomaticVoucherFixIssuesEarlierBalancedVouchers)
{
    db::Connection& c = year();
    const QDateTime before = QDate::currentDate().addDays(-2).startOfDay();
    // One hour after midnight today, so the voucher belongs to today whatever the time of the run.
    const QDateTime today = QDate::currentDate().startOfDay().addSecs(3600);
    struct Case
    {
        const char* action;
        QDateTime lastDate;
        QList<int> fixed;
    };
    // FL fixes the last voucher and NS the balanced ones, in both cases only when dated before
    // today. So with voucher 3 dated today FL fixes none and NS just voucher 1; the unbalanced
    // voucher 2 stays open in the four cases.
    const Case cases[] = {
        {"FL", before, {3}}, {"NS", before, {1, 3}}, {"FL", today, {}}, {"NS", today, {1}}};
    for (const Case& cs : cases) {
        // The earlier round may have fixed vouchers, so the three are written anew for each case.
        c.execute(QStringLiteral("DELETE FROM HeadS"));
        // 1 balanced, 2 not balanced, 3 the last one.
        for (const auto& [n, debit, credit] :
             {std::tuple{1, 5, 5}, std::tuple{2, 5, 4}, std::tuple{3, 5, 5}})
            Query(c, QStringLiteral("INSERT INTO HeadS (A_Num, M_Num, User_Date, Fiexd, Balance, "
                                    "T_BEDEH, T_BESTAN) "
                                    "VALUES (:N, :N, :D, 0, :B, :Dt, :Ct)"))
                .bind(QStringLiteral("N"), n)
                .bind(QStringLiteral("D"), n == 3 ? cs.lastDate : before)
                .bind(QStringLiteral("B"), debit == credit ? 1 : 0)
                .bind(QStringLiteral("Dt"), debit)
                .bind(QStringLiteral("Ct"), credit)
                .exec();
        db::StoredProc sp(c, QStringLiteral("SetFixLastSanad;1"));
        sp.param(QStringLiteral("ActionType")) = QString::fromLatin1(cs.action);
        sp.execProc();
        // The return value is 1 even when no voucher was fixed, so it tells that the procedure ran
        // and not how much it did; the query below gives the result.
        EXPECT_EQ(sp.returnValue(), 1);
        QList<int> fixed;
        Query q(c, QStringLiteral("SELECT A_Num FROM HeadS WHERE Fiexd = 1 ORDER BY A_Num"));
        q.exec();
        while (q.next())
            fixed << q.at(0).toInt();
        EXPECT_EQ(fixed, cs.fixed) << cs.action;
    }
}

// Runs the TEST_P cases for each engine set up for the tests. The two StartupAlerts tests are
// plain TESTs without a database and run once.
TAVRIK_INSTANTIATE_DB_TEST(Modules);
