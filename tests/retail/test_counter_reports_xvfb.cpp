// The real program on a real X display: the demo cashier, with two sales of today and one of
// yesterday, opens the work report of today from its tile with the keyboard, and then the
// report of one cashier, chosen with the arrow key; and the received payments' preview over
// the list on a 1024x768 screen. Each report says what it computed
// (tavrik.retail.reports), which is how the test knows the list and the footer.
#include "common/SolarCalendar.h"
#include "tests/app/DemoOnX.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace tavrik::test::x;

namespace {

// A sale of the demo cashier at the demo station, issued `daysAgo` days ago.
QString insertSale(QSqlDatabase& db, int number, int daysAgo, qint64 price, qint64 tax)
{
    const QDateTime when = QDateTime::currentDateTime().addDays(-daysAgo);
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "INSERT INTO H_Retail (R_Nu, R_Id, R_NuOnDAte, PSh_ID, Cashier_Code, Cash_Code, R_Date, "
        "R_FDate, SumPrice, Sum_Tax) SELECT ?, ?, ?, PSh_ID, '01', '01', ?, ?, ?, ? FROM "
        "Pos_ShiftH WHERE CloseAtDate IS NULL"));
    q.addBindValue(number);
    q.addBindValue(number);
    q.addBindValue(number);
    q.addBindValue(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    q.addBindValue(tavrik::DateTimeToSolarText(when.date()));
    q.addBindValue(price);
    q.addBindValue(tax);
    if (!q.exec())
        return q.lastError().text();
    return q.numRowsAffected() == 1 ? QString() : QStringLiteral("no open shift");
}

} // namespace

TEST(CounterReportsOnX, TheWorkReportOfTodayAndTheReportOfOneCashier)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                         "tavrik.retail.reports.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sales"));
        db.setDatabaseName(yearFile);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(insertSale(db, 901, 0, 1250000, 0), QString());
        EXPECT_EQ(insertSale(db, 902, 0, 300000, 27000), QString());
        EXPECT_EQ(insertSale(db, 903, 1, 999000, 0), QString());
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sales"));

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const QString& mainWindow = app.mainWindow;
    const auto focusMain = [&] { keys.focus(mainWindow); };
    const auto tabTo = [&](const QString& control) {
        for (int i = 0; i < 80; ++i) {
            if (out.focus().endsWith(u'/' + control))
                return true;
            keys.key("Tab");
            QThread::msleep(100);
        }
        return out.focus().endsWith(u'/' + control);
    };
    focusMain();

    // The work report of today: the logged-in cashier at this station, computed at once.
    ASSERT_TRUE(tabTo(QStringLiteral("B_DailyWork"))) << out.all().toStdString();
    keys.key("Return");
    const auto daily = out.waitForMatch(
        QStringLiteral("work report FRep_FDaily invoices (\\d+) total (\\d+)"), 20000);
    ASSERT_TRUE(daily.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(daily.captured(1), QStringLiteral("2"));
    EXPECT_EQ(daily.captured(2), QStringLiteral("1577000"));

    // Esc closes it; the report of one cashier, from the reports panel, the arrow key picks
    // the cashier.
    keys.key("Escape");
    QThread::msleep(500);
    focusMain();
    ASSERT_TRUE(tabTo(QStringLiteral("B_Report"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(tabTo(QStringLiteral("B_CashierWorkReport"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(500);
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("focus: \\S*/L_Cashier"), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("Down");
    const auto cashier = out.waitForMatch(
        QStringLiteral("work report F_RepCashierWork invoices (\\d+) total (\\d+)"), 20000);
    ASSERT_TRUE(cashier.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(cashier.captured(1), QStringLiteral("2"));
    EXPECT_EQ(cashier.captured(2), QStringLiteral("1577000"));
}

// The received payments of the day on a 1024x768 screen, by keyboard: the daily report opens
// the list, Ctrl+P previews it over the list, the preview takes the keys and Esc closes it,
// and the list has them again. Screenshots of each window are kept when a step fails (and
// always in TAVRIK_TEST_SHOTS when it names a folder).
TEST(CounterReportsOnX, TheReceivedPaymentsPreviewIsModalOverTheListAndClosesWithEsc)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info="
                                                    "true;tavrik.retail.reports.info=true"));
    const QProcessEnvironment& env = demo.env;
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("paid"));
        db.setDatabaseName(demo.yearFile);
        ASSERT_TRUE(db.open());
        EXPECT_EQ(insertSale(db, 911, 0, 405000, 0), QString());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral(
            "INSERT INTO Pos_Vajh (R_Id, PV_kind, PV_Price, PV_DtAcc) VALUES (911, 0, 405000, "
            "(SELECT MIN(Acc_Code) FROM Accounting_Code))")))
            << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("paid"));

    QTemporaryDir shots(qEnvironmentVariable("TAVRIK_TEST_SHOTS").isEmpty()
                            ? QDir::tempPath() + QStringLiteral("/tavrik-shots-XXXXXX")
                            : qEnvironmentVariable("TAVRIK_TEST_SHOTS") +
                                  QStringLiteral("/XXXXXX"));
    const auto shot = [&](const char* name) {
        run(tool("import"),
            {QStringLiteral("-window"), QStringLiteral("root"),
             shots.filePath(QString::fromLatin1(name) + QStringLiteral(".png"))},
            env);
    };
    struct KeepOnFailure
    {
        QTemporaryDir& dir;
        ~KeepOnFailure()
        {
            if (::testing::Test::HasFailure() ||
                !qEnvironmentVariable("TAVRIK_TEST_SHOTS").isEmpty()) {
                dir.setAutoRemove(false);
                std::cerr << "screenshots in " << dir.path().toStdString() << "\n";
            }
        }
    } keep{shots};

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const auto tabTo = [&](const QString& control) {
        for (int i = 0; i < 80; ++i) {
            if (out.focus().endsWith(u'/' + control))
                return true;
            keys.key("Tab");
            QThread::msleep(100);
        }
        return out.focus().endsWith(u'/' + control);
    };
    const auto waitForFocus = [&](const QString& prefix, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (out.focus().startsWith(prefix))
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    const QString title = QStringLiteral("ليست وجوه دريافتي");
    const auto windowsTitled = [&] {
        return run(tool("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), title},
                   env)
            .split(u'\n', Qt::SkipEmptyParts)
            .size();
    };

    keys.focus(app.mainWindow);
    ASSERT_TRUE(tabTo(QStringLiteral("B_DailyWork"))) << out.all().toStdString();
    keys.key("Return");
    const auto daily = out.waitForMatch(
        QStringLiteral("work report FRep_FDaily invoices (\\d+) total (\\d+)"), 20000);
    ASSERT_TRUE(daily.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(daily.captured(2), QStringLiteral("405000"));
    QThread::msleep(500);
    shot("1-daily");

    // The list of the day's payments, from its button.
    ASSERT_TRUE(tabTo(QStringLiteral("B_Vajh"))) << out.all().toStdString();
    keys.key("Return");
    const QString list = waitForWindow(title, env, 10000);
    ASSERT_FALSE(list.isEmpty()) << out.all().toStdString();
    keys.focus(list);
    ASSERT_TRUE(waitForFocus(QStringLiteral("FRep_RVajh/"), 5000)) << out.all().toStdString();
    QThread::msleep(300);
    shot("2-received");

    // Ctrl+P: the preview comes up over the list and has the keyboard.
    keys.key("ctrl+p");
    ASSERT_TRUE(waitForFocus(QStringLiteral("ReportPreview/"), 20000)) << out.all().toStdString();
    QThread::msleep(500);
    shot("3-preview");
    EXPECT_EQ(windowsTitled(), 2) << "the list and its preview";
    keys.key("Tab");
    QThread::msleep(300);
    EXPECT_TRUE(out.focus().startsWith(QStringLiteral("ReportPreview/")))
        << out.focus().toStdString();

    // Esc closes it; the list takes the keys again, and its own Esc closes it.
    keys.key("Escape");
    QThread::msleep(500);
    shot("4-received-again");
    EXPECT_EQ(windowsTitled(), 1);
    ASSERT_TRUE(waitForFocus(QStringLiteral("FRep_RVajh/"), 5000)) << out.all().toStdString();
    keys.key("Escape");
    EXPECT_TRUE(waitForFocus(QStringLiteral("MainForm/"), 5000)) << out.all().toStdString();
    EXPECT_EQ(windowsTitled(), 0);
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
