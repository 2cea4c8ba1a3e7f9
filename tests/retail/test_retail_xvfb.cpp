// The real program on a real X display: the demo cashier opens two sale windows with the
// keyboard, scans a demo barcode into each, sets a quantity with "+2", and closes one window,
// whose working invoice goes with it. The window reports its totals (tavrik.retail), which is
// how the test knows what each key did.
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(RetailOnX, TwoSaleWindowsScanChangeAQuantityAndCloseOne)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // A plain demo goods item of the station's warehouse (digits only: safe for xdotool).
    const QString barcode = PlainDemoBarcodes(yearFile, 1).value(0);
    ASSERT_FALSE(barcode.isEmpty()) << "the demo station has no plain goods in its warehouse";
    // Without prices of its own to pick from, the scan adds it straight away.
    DropOwnPrices(yearFile, barcode);
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(barcode).hasMatch());

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    qlonglong ids[2] = {};
    QString payable[2];
    for (int w = 0; w < 2; ++w) {
        keys.key("ctrl+f");
        const auto opened = out.waitForMatch(line, 30000);
        ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
        ids[w] = opened.captured(1).toLongLong();
        EXPECT_EQ(opened.captured(2), QStringLiteral("0"));
        QThread::msleep(300);
        keys.type(barcode);
        keys.key("Return");
        const auto scanned = out.waitForMatch(line, 20000);
        ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();
        EXPECT_EQ(scanned.captured(1).toLongLong(), ids[w]);
        EXPECT_EQ(scanned.captured(2), QStringLiteral("1"));
        EXPECT_EQ(scanned.captured(3), QStringLiteral("1"));
        keys.type(QStringLiteral("+2"));
        keys.key("Return");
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
    keys.key("ctrl+Escape");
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
    keys.key("Return"); // Yes
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("invoice %1 deleted").arg(ids[1]), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(
        SqliteValue(yearFile,
                    QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(ids[1])),
        QStringLiteral("0"));
    EXPECT_EQ(
        SqliteValue(yearFile,
                    QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = %1").arg(ids[0])),
        QStringLiteral("1"));
}
