// tavrik-admin sets up stations, cashiers and shifts; a cashier's password reaches it only
// through the environment or a prompt and is stored only as a hash.
#include "database/Installer.h"
#include "database/procedures/login_password.h"
#include "platform/db/Query.h"
#include "tests/tools/AdminRun.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik;

namespace {

using test::admin;
using test::AdminRun;

// Drives tavrik-admin's station, cashier, schedule, shift and rights commands against a demo
// company made anew for each test, and reads by SQL what they stored. SetUp creates the demo, then
// finds the company-year's database name through the master database; from there `run` changes
// data in a child process and `scalar` looks at it over its own connection. Steps inside a test
// build on one another: a cashier needs its group, a schedule names a cashier and a station, and a
// shift is opened by the row number the schedule command printed. Passwords go in by the
// environment or standard input, and several checks search the output for them.
class AdminLogin : public ::testing::Test
{
protected:
    // A failed ASSERT here ends SetUp and googletest then skips the test body, so no test meets a
    // null `installer` or an empty `yearDb`.
    void SetUp() override
    {
        data = dir.filePath(QStringLiteral("data"));
        const AdminRun r = run({QStringLiteral("demo")});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        db::ConnectionSettings s;
        s.dataFolder = data;
        installer = std::make_unique<database::Installer>(s);
        db::Connection m(installer->settingsFor(database::kMasterDb, database::Area::Master));
        m.open();
        yearDb = db::Query::scalar(m, QStringLiteral("SELECT Year_DbNAme FROM Years")).toString();
    }
    // --data is added last to whatever the test passes. A test that needs another folder has to
    // call `admin` itself, as the listing of rights does.
    AdminRun run(QStringList args, const QHash<QString, QString>& env = {},
                 const QByteArray& in = {})
    {
        args << QStringLiteral("--data") << data;
        return admin(args, env, in);
    }
    // Returns the field and not a text, because the callers need numbers, dates and, for the
    // password hash, the variant.
    db::Field scalar(const QString& sql)
    {
        db::Connection y(installer->settingsFor(yearDb, database::Area::CompanyYear));
        y.open();
        return db::Query::scalar(y, sql);
    }
    // Declared before `installer` and so destroyed after it: the folder is removed last.
    QTemporaryDir dir;
    QString data;
    QString yearDb;
    std::unique_ptr<database::Installer> installer;
};

} // namespace

TEST_F(AdminLogin, SetsUpAStationCashierScheduleAndShift)
{
    // Code 02 is free in the demo, which has station 01. The later steps of this test edit this
    // station and put it in a schedule.
    AdminRun r =
        run({QStringLiteral("add-station"), QStringLiteral("--code"), QStringLiteral("02"),
             QStringLiteral("--name"), QStringLiteral("صندوق دو"), QStringLiteral("--station-host"),
             QStringLiteral("till-2"), QStringLiteral("--warehouse"), QStringLiteral("001"),
             QStringLiteral("--person"), QStringLiteral("1"), QStringLiteral("--printer1"),
             QStringLiteral("Receipts"), QStringLiteral("--printer1-copies"), QStringLiteral("2"),
             QStringLiteral("--display-port"), QStringLiteral("/dev/ttyUSB0")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // Eight columns in one text, so each check also covers the columns an edit should have left
    // alone. In SQL a NULL joined with || makes the whole result NULL, hence the COALESCE around
    // the texts that may be missing. The order is printer on, name, copies, template, display on,
    // port, scale on, station name. The port begins with a slash itself, which gives the double
    // slash in "1//dev/ttyUSB0".
    const auto station = [&] {
        return scalar(QStringLiteral("SELECT P1_IsActive || '/' || COALESCE(P1_Name, '') || '/' || "
                                     "P1_Qty || '/' || COALESCE(P1_FileName, '') || '/' || "
                                     "Display_IsActive || '/' || COALESCE(Display_Port, '') || "
                                     "'/' || Balance_IsActive || '/' || Ch_Name FROM Cash WHERE "
                                     "Ch_Code = '02'"))
            .toString();
    };
    // a printer without a template prints the shipped receipt
    EXPECT_EQ(station(), u"1/Receipts/2/Factor_Retail.fr3/1//dev/ttyUSB0/0/صندوق دو");

    // edit-station changes what it is given and keeps the rest
    struct Edit
    {
        QStringList args;
        // The whole row as `station` should read after this edit.
        const char16_t* then;
    };
    // The edits run in this order on the same station, so each expected text carries the earlier
    // changes. The copies go from 2 to 3 in the first and stay 3 to the end. In the last, empty
    // names switch the printer and the display off, giving 0 for both, while the copies and the
    // template Mine.fr3 are kept.
    const Edit edits[] = {
        {{QStringLiteral("--printer1-copies"), QStringLiteral("3")},
         u"1/Receipts/3/Factor_Retail.fr3/1//dev/ttyUSB0/0/صندوق دو"},
        {{QStringLiteral("--printer1"), QStringLiteral("Kitchen"),
          QStringLiteral("--printer1-template"), QStringLiteral("Mine.fr3"),
          QStringLiteral("--display-port"), QStringLiteral("COM2")},
         u"1/Kitchen/3/Mine.fr3/1/COM2/0/صندوق دو"},
        {{QStringLiteral("--printer1"), QString(), QStringLiteral("--display-port"), QString(),
          QStringLiteral("--name"), QStringLiteral("دو")},
         u"0//3/Mine.fr3/0//0/دو"},
    };
    for (const Edit& e : edits) {
        r = run(QStringList{QStringLiteral("edit-station"), QStringLiteral("--code"),
                            QStringLiteral("02")} +
                e.args);
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        EXPECT_EQ(station(), QString::fromUtf16(e.then)) << e.args.join(u' ').toStdString();
    }
    // the demo's station gets its receipt printer without SQL
    r = run({QStringLiteral("edit-station"), QStringLiteral("--code"), QStringLiteral("01"),
             QStringLiteral("--printer1"), QStringLiteral("Receipts")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // No separators here: 1 for the active printer, its name, 1 copy and the shipped template.
    // Only the name was given, so the last two are what the command fills in. A NULL in any column
    // would make the whole text NULL and fail the comparison.
    EXPECT_EQ(scalar(QStringLiteral("SELECT P1_IsActive || P1_Name || P1_Qty || P1_FileName FROM "
                                    "Cash WHERE Ch_Code = '01'"))
                  .toString(),
              u"1Receipts1Factor_Retail.fr3");

    // Both cashiers below name group 2, so it has to exist before them.
    r = run({QStringLiteral("add-cashier-group"), QStringLiteral("--id"), QStringLiteral("2"),
             QStringLiteral("--name"), QStringLiteral("برگشت"), QStringLiteral("--capability"),
             QStringLiteral("01"), QStringLiteral("--accessibility"), QStringLiteral("10")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();

    // the password from the environment, and from a prompt fed through a pipe
    const QString secret = QStringLiteral("Zx-9-رمز");
    // The secret mixes Latin and Persian letters, so comparing it with the hash later also shows
    // that the text came through the environment unchanged.
    r = run({QStringLiteral("add-cashier"), QStringLiteral("--code"), QStringLiteral("02"),
             QStringLiteral("--family"), QStringLiteral("کریمی"), QStringLiteral("--login-name"),
             QStringLiteral("sara"), QStringLiteral("--group"), QStringLiteral("2")},
            {{QStringLiteral("TAVRIK_CASHIER_PASSWORD"), secret}});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(secret) || r.err.contains(secret));
    // No password in the environment this time, so the program has to read its prompt. The newline
    // ends the typed line and is not part of the password, as the comparison with "piped-pw" below
    // confirms.
    r = run({QStringLiteral("add-cashier"), QStringLiteral("--code"), QStringLiteral("03"),
             QStringLiteral("--login-name"), QStringLiteral("reza"), QStringLiteral("--group"),
             QStringLiteral("2")},
            {}, QByteArray("piped-pw\n"));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString hash =
        scalar(QStringLiteral("SELECT Chr_Pass FROM Cashier WHERE Chr_Code = '02'")).toString();
    // The stored value is judged by pwdcompare and not against a fixed text; the next check makes
    // sure that it does not simply contain the password.
    EXPECT_TRUE(database::pwdcompare(secret, hash));
    EXPECT_FALSE(hash.contains(secret));
    EXPECT_TRUE(database::pwdcompare(
        QStringLiteral("piped-pw"),
        scalar(QStringLiteral("SELECT Chr_Pass FROM Cashier WHERE Chr_Code = '03'")).variant()));
    // The column holds the key made by CashierUserNameKey, so a query by login name has to go
    // through the same function.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Chr_UserName FROM Cashier WHERE Chr_Code = '02'")).toString(),
        database::CashierUserNameKey(QStringLiteral("sara")));

    // The end is counted from the current date, so the schedule is still running on whatever day
    // the test is run. The two shifts meet at 12:00 without being refused as overlapping, and
    // times are given once without seconds and once with them.
    r = run({QStringLiteral("add-schedule"), QStringLiteral("--name"), QStringLiteral("عصر"),
             QStringLiteral("--from"), QStringLiteral("today"), QStringLiteral("--to"),
             QDate::currentDate().addDays(30).toString(Qt::ISODate), QStringLiteral("--shift"),
             QStringLiteral("08:00-12:00"), QStringLiteral("--shift"),
             QStringLiteral("12:00:00-20:00:00"), QStringLiteral("--work"),
             QStringLiteral("02@02")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // The last word printed is taken as the row number of the last shift. Splitting an empty text
    // still gives one empty word, so asking for two catches a command that printed nothing.
    const QStringList words = r.out.trimmed().split(u' ');
    ASSERT_GE(words.size(), 2);
    const QString lastRow = words.last();
    // One --work entry applies to both shifts, which makes two rows for cashier 02.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT COUNT(*) FROM Pos_Workshift w JOIN Cashier c ON c.Chr_Id = w.Chr_Id "
                   "WHERE c.Chr_Code = '02'"))
            .toInt(),
        2);
    // Proves that the number printed last belongs to the second shift and not to the first, before
    // it is used to open one.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT PS_AzTime || '-' || PS_TaTime FROM D_Pos_Schedule WHERE Row_Id = ") +
               lastRow)
            .toString(),
        u"12:00:00-20:00:00");

    r = run({QStringLiteral("open-shift"), QStringLiteral("--shift-row"), lastRow});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // The same row once more: an open shift must not be opened a second time, and the message has
    // to say that it is open.
    r = run({QStringLiteral("open-shift"), QStringLiteral("--shift-row"), lastRow});
    EXPECT_NE(r.exit, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("open on"))) << r.err.toStdString();

    // Writes the locked state straight into the table, four wrong passwords and an inactive
    // cashier, as no command used here brings it about.
    db::Connection y(installer->settingsFor(yearDb, database::Area::CompanyYear));
    y.open();
    db::Query(y, QStringLiteral(
                     "UPDATE Cashier SET Chr_ErrPass = 4, Chr_IsActive = 0 WHERE Chr_Code = '02'"))
        .exec();
    r = run({QStringLiteral("reset-cashier"), QStringLiteral("--code"), QStringLiteral("02")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // Two columns in one number: 4 * 10 + 0 = 40 before the reset, 0 * 10 + 1 = 1 after it. A
    // reset that cleared just the errors would give 0, one that just activated the cashier 41.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT Chr_ErrPass * 10 + Chr_IsActive FROM Cashier WHERE Chr_Code = '02'"))
            .toInt(),
        1);
}

// Runs all the cases on one demo company and looks at the tables once, after the last of them.
TEST_F(AdminLogin, RefusesBadInputOnOneLineAndWritesNothing)
{
    const auto cashiers = [&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM Cashier")).toInt();
    };
    const int before = cashiers();
    struct Case
    {
        QStringList args;
        const char* says;
    };
    // Several rows sit just past a limit: 21 characters where 20 fit, 256 copies where 255 are
    // allowed, 30 February. The range 22:00-06:00 runs over midnight, which one shift may not do.
    // Others clash with what the demo already has, such as group 1 and the user name "demo". In
    // the last row 2040-01-01 is day 287 of solar 1418; nine months take 276 days, so the message
    // shows 1418/10/11.
    const Case cases[] = {
        {{QStringLiteral("add-station"), QStringLiteral("--code"), QStringLiteral("09")},
         "--station-host is needed"},
        {{QStringLiteral("add-station"), QStringLiteral("--code"), QStringLiteral("09"),
          QStringLiteral("--station-host"), QStringLiteral("X"), QStringLiteral("--warehouse"),
          QStringLiteral("zz")},
         "warehouse zz does not exist"},
        {{QStringLiteral("add-cashier-group"), QStringLiteral("--id"), QStringLiteral("1")},
         "exists already"},
        {{QStringLiteral("add-cashier-group"), QStringLiteral("--id"), QStringLiteral("5"),
          QStringLiteral("--capability"), QString(21, u'1')},
         "at most 20 characters"},
        {{QStringLiteral("add-cashier"), QStringLiteral("--code"), QStringLiteral("05"),
          QStringLiteral("--login-name"), QStringLiteral("demo"), QStringLiteral("--group"),
          QStringLiteral("1")},
         "user name is taken"},
        {{QStringLiteral("add-cashier"), QStringLiteral("--code"), QStringLiteral("05"),
          QStringLiteral("--login-name"), QStringLiteral("new"), QStringLiteral("--group"),
          QStringLiteral("7")},
         "group 7 does not exist"},
        {{QStringLiteral("add-cashier"), QStringLiteral("--code"), QStringLiteral("05"),
          QStringLiteral("--login-name"), QStringLiteral("new"), QStringLiteral("--group"),
          QStringLiteral("1"), QStringLiteral("--password"), QStringLiteral("pw")},
         "Unknown option 'password'"},
        {{QStringLiteral("add-schedule"), QStringLiteral("--from"), QStringLiteral("2025-02-30"),
          QStringLiteral("--to"), QStringLiteral("today"), QStringLiteral("--shift"),
          QStringLiteral("08:00-09:00")},
         "is not a date"},
        {{QStringLiteral("add-schedule"), QStringLiteral("--from"), QStringLiteral("today"),
          QStringLiteral("--to"), QStringLiteral("today"), QStringLiteral("--shift"),
          QStringLiteral("22:00-06:00")},
         "not a time range of one day"},
        {{QStringLiteral("open-shift"), QStringLiteral("--shift-row"), QStringLiteral("99")},
         "does not exist"},
        {{QStringLiteral("reset-cashier"), QStringLiteral("--code"), QStringLiteral("99")},
         "no cashier 99"},
        {{QStringLiteral("edit-station"), QStringLiteral("--code"), QStringLiteral("99"),
          QStringLiteral("--name"), QStringLiteral("x")},
         "there is no station 99"},
        {{QStringLiteral("edit-station"), QStringLiteral("--code"), QStringLiteral("01")},
         "needs something to change"},
        {{QStringLiteral("edit-station"), QStringLiteral("--code"), QStringLiteral("01"),
          QStringLiteral("--warehouse"), QStringLiteral("zz")},
         "warehouse zz does not exist"},
        {{QStringLiteral("edit-station"), QStringLiteral("--code"), QStringLiteral("01"),
          QStringLiteral("--printer2-copies"), QStringLiteral("2")},
         "needs the printer's name (--printer2)"},
        {{QStringLiteral("edit-station"), QStringLiteral("--code"), QStringLiteral("01"),
          QStringLiteral("--printer1"), QStringLiteral("P"), QStringLiteral("--printer1-copies"),
          QStringLiteral("256")},
         "1 to 255 copies"},
        // a schedule that is over, and a day outside the demo's schedule, in solar dates
        {{QStringLiteral("add-schedule"), QStringLiteral("--from"), QStringLiteral("1404/01/01"),
          QStringLiteral("--to"), QStringLiteral("1404/12/29"), QStringLiteral("--shift"),
          QStringLiteral("08:00-09:00")},
         "در 1404/12/29 به پایان رسیده است"},
        {{QStringLiteral("open-shift"), QStringLiteral("--shift-row"), QStringLiteral("1"),
          QStringLiteral("--date"), QStringLiteral("2040-01-01")},
         "تاریخ 1418/10/11 بیرون از بازه برنامه نوبت کاری"},
    };
    for (const Case& c : cases) {
        // With a password in the environment for every case, a missing one cannot be the reason of
        // a refusal, and the error text can be searched for it.
        const AdminRun r =
            run(c.args, {{QStringLiteral("TAVRIK_CASHIER_PASSWORD"), QStringLiteral("pw-123")}});
        EXPECT_NE(r.exit, 0) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_EQ(r.err.trimmed().count(u'\n'), 0) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("pw-123")));
    }
    EXPECT_EQ(cashiers(), before);
    // The one schedule left is the demo's own, so neither refused add-schedule stored a header
    // row.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM H_Pos_Schedule")).toInt(), 1);
    // One refused edit named a printer along with its 256 copies. Had the edit been applied in
    // part, the printer would be on.
    EXPECT_EQ(scalar(QStringLiteral("SELECT P1_IsActive FROM Cash WHERE Ch_Code = '01'")).toInt(),
              0);
}

// Adds a schedule for each start date and reads back the day that was stored, so a wrong
// conversion shows and not just a wrong refusal.
TEST_F(AdminLogin, SlashDatesAreSolarAndCheckedByTheSolarCalendar)
{
    struct Case
    {
        const char16_t* from;
        // The Gregorian day that `from` stands for; a default QDate is invalid and marks the
        // refused ones.
        QDate first; // invalid: refused
    };
    // The separator decides the calendar: slashes mean solar, dashes Gregorian. 1404/01/01 is
    // 2025-03-21, so the day before it, 2025-03-20, is 1403/12/30, which exists because 1403 is a
    // leap year. 1404 is none and its month 12 ends at 29; month 7 has 30 days in any year.
    // 1405/1/10 shows that slash dates need no leading zeros: nine days after 2026-03-21 is
    // 2026-03-30.
    const Case cases[] = {
        // the README's schedule
        {u"1404/01/01", QDate(2025, 3, 21)},
        {u"۱۴۰۵/۰۱/۰۱", QDate(2026, 3, 21)},
        {u"1405/1/10", QDate(2026, 3, 30)},
        {u"1403/12/30", QDate(2025, 3, 20)}, // a leap year
        {u"2025-03-01", QDate(2025, 3, 1)},
        {u"1404/12/30", {}},
        {u"1403/07/31", {}},
        {u"1404/13/01", {}},
        {u"2025-02-30", {}},
        {u"01/01/1404", {}},
        {u"1404-1-1", {}},
    };
    // Every range ends on a day to come, the fiscal year's last or a later one.
    const QString yearEnd = scalar(QStringLiteral("SELECT PS_TaDate FROM H_Pos_Schedule"))
                                .toDate()
                                .toString(Qt::ISODate);
    // `yearEnd` was read while the demo's schedule was the only one, before this loop adds more.
    // The word and the date it stands for give the same range twice, and both must be accepted.
    // Five of the eleven starts are valid, so the three rounds store 15 schedules.
    for (const QString& to : {QStringLiteral("year-end"), yearEnd, QStringLiteral("2099-01-01")}) {
        for (const Case& c : cases) {
            const QString from = QString::fromUtf16(c.from);
            const AdminRun r =
                run({QStringLiteral("add-schedule"), QStringLiteral("--name"), QStringLiteral("ت"),
                     QStringLiteral("--from"), from, QStringLiteral("--to"), to,
                     QStringLiteral("--shift"), QStringLiteral("08:00-09:00")});
            // A refused start has no row to read back, so the case ends after its message is
            // checked.
            if (!c.first.isValid()) {
                EXPECT_NE(r.exit, 0) << from.toStdString();
                EXPECT_TRUE(r.err.contains(QStringLiteral("is not a date"))) << r.err.toStdString();
                continue;
            }
            ASSERT_EQ(r.exit, 0) << from.toStdString() << ": " << r.err.toStdString();
            // The second word printed is the number of the schedule itself, unlike the last word,
            // which is that of a shift. value(1) gives an empty text, not a crash, if the word is
            // missing.
            const QString id = r.out.split(u' ').value(1);
            EXPECT_EQ(
                scalar(QStringLiteral("SELECT PS_AzDate FROM H_Pos_Schedule WHERE Row_Id = ") + id)
                    .toDate(),
                c.first)
                << from.toStdString();
            // For "year-end" the stored day must be the date it stands for; the other two are ISO
            // dates already and must come back as given.
            EXPECT_EQ(
                scalar(QStringLiteral("SELECT PS_TaDate FROM H_Pos_Schedule WHERE Row_Id = ") + id)
                    .toDate()
                    .toString(Qt::ISODate),
                to == u"year-end" ? yearEnd : to)
                << to.toStdString();
        }
    }
}

// Checks that a text one character too long is refused with the option named, and that one of
// exactly the column's width is stored.
TEST_F(AdminLogin, TextsLongerThanTheirColumnAreRefusedByName)
{
    const auto stations = [&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM Cash")).toInt();
    };
    const int before = stations();
    struct Case
    {
        QStringList args;
        const char* says;
    };
    // A complete command on its own, so the one option added to it is what gets refused. It is
    // used again at the end, with a name that fits.
    const QStringList station = {QStringLiteral("add-station"), QStringLiteral("--code"),
                                 QStringLiteral("09"), QStringLiteral("--station-host"),
                                 QStringLiteral("h9")};
    // The lengths are one above the limit: 101 for 100, 11 for 10, 201 for 200. The name of 120000
    // uses a one-byte letter and so stays below the 128 KiB that Linux allows for a single
    // argument; the Persian letter takes two bytes in UTF-8 and would not.
    const Case cases[] = {
        {station + QStringList{QStringLiteral("--name"), QString(101, u'ن')},
         "--name is longer than its column (100 characters at most)"},
        {station + QStringList{QStringLiteral("--name"), QString(120000, u'x')},
         "--name is longer than its column"},
        {{QStringLiteral("add-station"), QStringLiteral("--code"), QString(11, u'1'),
          QStringLiteral("--station-host"), QStringLiteral("h9")},
         "--code is longer than its column (10"},
        {station + QStringList{QStringLiteral("--printer1"), QString(201, u'p')},
         "--printer1 is longer than its column (200"},
        {{QStringLiteral("add-cashier"), QStringLiteral("--code"), QStringLiteral("05"),
          QStringLiteral("--login-name"), QString(201, u'u'), QStringLiteral("--group"),
          QStringLiteral("1")},
         "--login-name is longer than its column"},
        {{QStringLiteral("add-station"), QStringLiteral("--code"), QStringLiteral("09"),
          QStringLiteral("--station-host"), QStringLiteral("h9"), QStringLiteral("--year"),
          QStringLiteral("../QV_MDB")},
         "--year \"../QV_MDB\" is not a database name"},
    };
    for (const Case& c : cases) {
        const AdminRun r =
            run(c.args, {{QStringLiteral("TAVRIK_CASHIER_PASSWORD"), QStringLiteral("pw-123")}});
        EXPECT_NE(r.exit, 0) << c.says;
        // The message is cut to 300 characters in the test's own output, in case the program
        // repeats the long text.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.left(300).toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(stations(), before);
    // at the width itself it is stored
    const AdminRun r = run(station + QStringList{QStringLiteral("--name"), QString(100, u'ن')});
    // 100 Persian letters are 200 bytes in UTF-8, so the limit is counted in characters and not in
    // bytes.
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(stations(), before + 1);
}

TEST_F(AdminLogin, DemoHasItsCashierInTodaysShiftEvenOnALaterDay)
{
    // The demo cashier's group has all 20 places of its capability text set to 1. The cashier is
    // found by the key of the name "demo", the form in which the column stores it.
    EXPECT_EQ(
        scalar(QStringLiteral(
                   "SELECT ChrG_Capability FROM CashierGroup g JOIN Cashier c ON c.Chr_GroupId = "
                   "g.ChrG_Id WHERE c.Chr_UserName = '") +
               database::CashierUserNameKey(QStringLiteral("demo")) + u'\'')
            .toString(),
        QString(20, u'1'));
    // No filter is needed, as the demo makes one cashier.
    EXPECT_TRUE(database::pwdcompare(
        QStringLiteral("demo"), scalar(QStringLiteral("SELECT Chr_Pass FROM Cashier")).variant()));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftH WHERE CloseAtDate IS NULL")).toInt(),
        1);
    // the demo was made yesterday: the next run opens today's shift
    db::Connection y(installer->settingsFor(yearDb, database::Area::CompanyYear));
    y.open();
    // Moves the demo's only shift back a day but leaves it open, which is the state a demo made
    // yesterday would be in.
    db::Query(y, QStringLiteral("UPDATE Pos_ShiftH SET ShiftDate = :D"))
        .bind(QStringLiteral("D"), QDate::currentDate().addDays(-1).startOfDay())
        .exec();
    const AdminRun r = run({QStringLiteral("demo")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("today's demo shift opened")));
    // Counts open and closed shifts alike: yesterday's row is kept and today's is added to it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Pos_ShiftH")).toInt(), 2);
}

// What a shop owner reads before granting: every right with its members and what it opens,
// without any database; the manager set in one command, and a misspelt right pointing at the
// list with nothing stored.
TEST_F(AdminLogin, GrantRightsListsTheRightsAndGrantsTheManagerSet)
{
    // Calls `admin` directly with a folder that was never made, since `run` would add the demo's
    // folder and hide a need for a database.
    const AdminRun list = admin({QStringLiteral("grant-rights"), QStringLiteral("--list"),
                                 QStringLiteral("--data"), dir.filePath(QStringLiteral("none"))});
    ASSERT_EQ(list.exit, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("F_Unit [TI_Create,TI_Edit,TI_Delete,TI_View]  "
                                                 "واحدهای کالا")))
        << list.out.left(400).toStdString();
    // The line breaks on both sides pin the whole line: a right without members is listed with no
    // brackets at all.
    EXPECT_TRUE(list.out.contains(QStringLiteral("\nF_KalaAnbar  ارتباط کالا و انبار\n")));
    EXPECT_TRUE(list.out.contains(QStringLiteral("--set back-office-manager: FSanad")));

    const auto rows = [&] {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM CashierGroupRights WHERE ChrG_Id = 1"))
            .toInt();
    };
    const int before = rows();
    // The set is a valid one and just the single right is misspelt. The row count compared below
    // shows that the good part is not stored ahead of the refusal.
    const AdminRun wrong =
        run({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--set"), QStringLiteral("back-office-manager"),
             QStringLiteral("--right"), QStringLiteral("F_Anbr")});
    EXPECT_NE(wrong.exit, 0);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("grant-rights --list")))
        << wrong.err.toStdString();
    // An unknown set is answered with the name of the one that exists.
    const AdminRun noSet =
        run({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--set"), QStringLiteral("manager")});
    EXPECT_NE(noSet.exit, 0);
    EXPECT_TRUE(noSet.err.contains(QStringLiteral("back-office-manager")))
        << noSet.err.toStdString();
    EXPECT_EQ(rows(), before);

    const AdminRun ok =
        run({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--set"), QStringLiteral("back-office-manager")});
    ASSERT_EQ(ok.exit, 0) << ok.err.toStdString();
    // The spaces around the name matter: without them F_KalaAnbar would match as well.
    EXPECT_TRUE(ok.out.contains(QStringLiteral(" F_Kala "))) << ok.out.toStdString();
    // A right without members is still one row. Its member list may be NULL or empty, and COALESCE
    // accepts both.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM CashierGroupRights WHERE ChrG_Id = 1 "
                              "AND R_Name = 'F_RetailAccess' AND COALESCE(R_Members, '') = ''"))
            .toInt(),
        1);
}
