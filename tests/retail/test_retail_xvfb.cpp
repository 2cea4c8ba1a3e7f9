// The real program on a real X display: the demo cashier opens two sale windows with the
// keyboard, scans a demo barcode into each, sets a quantity with "+2", and closes one window,
// whose working invoice goes with it. The window reports its totals (tavrik.retail), which is
// how the test knows what each key did.
#include "tests/app/XDisplay.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

QString scalar(const QString& file, const QString& sql)
{
    QString v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("x"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0).toString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("x"));
    return v;
}

} // namespace

TEST(RetailOnX, TwoSaleWindowsScanChangeAQuantityAndCloseOne)
{
    if (tool("Xvfb").isEmpty() || tool("xdotool").isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << "Xvfb and xdotool are needed in CI";
        GTEST_SKIP() << "Xvfb or xdotool is not installed; the test on a real X display is skipped";
    }
    XDisplay x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QProcessEnvironment env = programEnvironment(
        dir.path(), x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true"));
    run(QStringLiteral(TAVRIK_ADMIN_PATH), {QStringLiteral("demo"), QStringLiteral("--data"), data},
        env, 120000);
    QString yearFile;
    for (const QString& f : QDir(data).entryList({QStringLiteral("Tavrik_*.db")}))
        yearFile = QDir(data).filePath(f);
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // A plain demo goods item of the station's warehouse (digits only: safe for xdotool).
    const QString barcode = scalar(
        yearFile, QStringLiteral("SELECT K.Barcode FROM KalaId K JOIN Inventory I ON I.K_Code = "
                                 "K.K_Code JOIN Cash C ON C.Defult_A_Code = I.A_Code WHERE "
                                 "K.Active = 1 AND K.Point_Flag = 0 AND K.Serial_Flag = 0 AND "
                                 "K.Exp_Flag = 0 AND K.Model_Flag = 0 AND K.Barcode IS NOT NULL "
                                 "AND K.K_PrRe > 0 ORDER BY K.K_Code LIMIT 1"));
    ASSERT_FALSE(barcode.isEmpty()) << "the demo station has no plain goods in its warehouse";
    // Without prices of its own to pick from, the scan adds it straight away.
    scalar(yearFile, QStringLiteral("DELETE FROM KalaPrices WHERE K_Code = (SELECT K_Code FROM "
                                    "KalaId WHERE Barcode = '%1')")
                         .arg(barcode));
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(barcode).hasMatch());

    RunningProgram running(env);
    QProcess& program = running.process;
    ASSERT_TRUE(program.waitForStarted(10000));
    ProgramOutput out(program);
    const auto key = [&](const char* k) {
        run(tool("xdotool"), {QStringLiteral("key"), QString::fromLatin1(k)}, env);
    };
    const auto typeText = [&](const QString& t) {
        run(tool("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), t}, env);
    };
    const QString login = waitForWindow(QStringLiteral("ورود اطلاعات کاربر"), env, 180000);
    ASSERT_FALSE(login.isEmpty()) << out.all().toStdString();
    run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), login}, env);
    for (int i = 0; i < 2; ++i) {
        typeText(QStringLiteral("demo"));
        key("Return");
    }
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("status bar:"), 30000).hasMatch())
        << out.all().toStdString();
    const QString mainWindow = waitForWindow(QStringLiteral("4.0.4.6"), env, 10000);
    ASSERT_FALSE(mainWindow.isEmpty());
    run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), mainWindow},
        env);

    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    qlonglong ids[2] = {};
    QString payable[2];
    for (int w = 0; w < 2; ++w) {
        key("ctrl+f");
        const auto opened = out.waitForMatch(line, 30000);
        ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
        ids[w] = opened.captured(1).toLongLong();
        EXPECT_EQ(opened.captured(2), QStringLiteral("0"));
        QThread::msleep(300);
        typeText(barcode);
        key("Return");
        const auto scanned = out.waitForMatch(line, 20000);
        ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();
        EXPECT_EQ(scanned.captured(1).toLongLong(), ids[w]);
        EXPECT_EQ(scanned.captured(2), QStringLiteral("1"));
        EXPECT_EQ(scanned.captured(3), QStringLiteral("1"));
        typeText(QStringLiteral("+2"));
        key("Return");
        const auto changed = out.waitForMatch(line, 20000);
        ASSERT_TRUE(changed.hasMatch()) << out.all().toStdString();
        EXPECT_EQ(changed.captured(3), QStringLiteral("2"));
        payable[w] = changed.captured(4);
        EXPECT_NE(payable[w], QStringLiteral("0"));
        EXPECT_EQ(changed.captured(5), payable[w]) << "the footer sums the line totals";
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(payable[0], payable[1]);

    // Ctrl+Esc closes the second window; it asks, since its payable is above 0.
    key("ctrl+Escape");
    QThread::msleep(800);
    const QStringList wins = run(tool("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--pid"), QString::number(program.processId())},
                                 env)
                                 .split(u'\n', Qt::SkipEmptyParts);
    qulonglong newest = 0;
    for (const QString& id : wins)
        newest = std::max(newest, id.trimmed().toULongLong());
    ASSERT_NE(newest, 0u);
    run(tool("xdotool"),
        {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(newest)}, env);
    key("Return"); // Yes
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("invoice %1 deleted").arg(ids[1]), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(scalar(yearFile,
                     QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(ids[1])),
              QStringLiteral("0"));
    EXPECT_EQ(scalar(yearFile,
                     QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(ids[0])),
              QStringLiteral("1"));
}
