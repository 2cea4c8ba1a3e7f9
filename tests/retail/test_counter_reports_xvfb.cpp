// The real program on a real X display: the demo cashier, with two sales of today and one of
// yesterday, opens the work report of today from its tile with the keyboard, and then the
// report of one cashier, chosen with the arrow key. Each report says what it computed
// (tavrik.retail.reports), which is how the test knows the list and the footer.
#include "common/SolarCalendar.h"
#include "tests/app/DemoOnX.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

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
