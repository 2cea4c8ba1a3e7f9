// The real program on a 1024x768 X display, as a cashier at the sale window: the window opens
// with the shift's name and its keys on screen, two demo goods are scanned and "+2" changes a
// quantity, letters typed into the scan box open the goods search with the whole typed text,
// F5 issues in cash, and the last-invoice label shows the invoice's number and amount. The
// error log holds no lost connection. Screenshots of each step go to the test's folder
// (TAVRIK_SHOT_DIR keeps them).
#include "tests/app/DemoOnX.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

void saleShot(const QProcessEnvironment& env, const QString& dir, const char* name)
{
    run(tool("import"),
        {QStringLiteral("-window"), QStringLiteral("root"),
         QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png"))},
        env);
}

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(SaleWindowOnX, ScanSearchIssueInCashAndTheLastInvoice)
{
    if (tool("Xvfb").isEmpty() || tool("xdotool").isEmpty() || tool("import").isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << "Xvfb, xdotool and import are needed in CI";
        GTEST_SKIP() << "Xvfb, xdotool or import is not installed";
    }
    XDisplay x;
    ASSERT_TRUE(x.start(QStringLiteral("1024x768x24"))) << "Xvfb did not start";
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.goodssearch.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString shots = qEnvironmentVariable("TAVRIK_SHOT_DIR", demo.dir.path());
    QDir().mkpath(shots);
    // F5 is the automatic issue in cash; the station prints on no printer.
    SqliteRows(yearFile, QStringLiteral("UPDATE Options_Store SET EnableF5 = 1"));
    SqliteRows(yearFile, QStringLiteral("UPDATE Cash SET P1_IsActive = 0, P2_IsActive = 0"));
    const QStringList barcodes = PlainDemoBarcodes(yearFile, 2, 1, 5);
    ASSERT_EQ(barcodes.size(), 2);
    for (const QString& b : barcodes) {
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(b).hasMatch());
        DropOwnPrices(yearFile, b);
    }

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = app.running.process.processId();

    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    keys.key("ctrl+f");
    const auto opened = out.waitForMatch(line, 30000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const qlonglong id = opened.captured(1).toLongLong();
    QThread::msleep(500);
    saleShot(env, shots, "1-opened");

    QString payable;
    for (int n = 0; n < 2; ++n) {
        keys.type(barcodes[n]);
        keys.key("Return");
        const auto scanned = out.waitForMatch(line, 20000);
        ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();
        EXPECT_EQ(scanned.captured(2), QString::number(n + 1));
    }
    keys.type(QStringLiteral("+2"));
    saleShot(env, shots, "2-plus-two-typed");
    keys.key("Return");
    const auto changed = out.waitForMatch(line, 20000);
    ASSERT_TRUE(changed.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(changed.captured(3), QStringLiteral("2"));
    payable = changed.captured(4);

    // A letter opens the goods search with it in the name box; the next letters follow it
    // rather than replace it. (Latin letters: xdotool types letters its keymap lacks by
    // remapping a key, which the program may see late.)
    keys.type(QStringLiteral("t"));
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("name box: t\n"), 20000).hasMatch())
        << out.all().toStdString();
    const QString search = waitForWindow(QStringLiteral("انتخاب كالا"), env, 10000);
    ASSERT_FALSE(search.isEmpty()) << out.all().toStdString();
    QThread::msleep(500);
    keys.focus(search);
    keys.type(QStringLiteral("ea"));
    EXPECT_TRUE(out.waitForMatch(QStringLiteral("name box: tea\n"), 10000).hasMatch())
        << out.all().toStdString();
    saleShot(env, shots, "3-search");
    keys.key("Escape");
    QThread::msleep(800);
    keys.focusNewest(pid);
    saleShot(env, shots, "4-keys");

    // F5: the automatic issue in cash; its message is confirmed.
    keys.key("F5");
    const auto issued = out.waitForMatch(
        QStringLiteral("issued (\\d+) daily (\\d+) total (\\S+) last (\\d+) amount (\\S+)"), 8000);
    if (!issued.hasMatch()) {
        saleShot(env, shots, "4b-issue-message");
        // The issue's message first.
        keys.focusNewest(pid);
        keys.key("Return");
    }
    const auto done = issued.hasMatch()
                          ? issued
                          : out.waitForMatch(QStringLiteral("issued (\\d+) daily (\\d+) total "
                                                            "(\\S+) last (\\d+) amount (\\S+)"),
                                             30000);
    ASSERT_TRUE(done.hasMatch()) << out.all().toStdString();
    const QString rNu = done.captured(1);
    EXPECT_EQ(done.captured(4), rNu) << "the last-invoice label shows the issued invoice";
    const QString total = SqliteValue(
        yearFile, QStringLiteral("SELECT CAST(Tot_Price AS INTEGER) FROM H_Retail WHERE R_Nu = ?"),
        {rNu});
    ASSERT_FALSE(total.isEmpty());
    QString grouped = total;
    for (qsizetype i = grouped.size() - 3; i > 0; i -= 3)
        grouped.insert(i, u',');
    EXPECT_EQ(done.captured(5), grouped + QStringLiteral("ريال"))
        << "the amount box shows the issued invoice's total";
    EXPECT_TRUE(out.waitForMatch(line, 20000).hasMatch()) << "a new working invoice";
    QThread::msleep(800);
    keys.focusNewest(pid);
    saleShot(env, shots, "5-issued");
    EXPECT_EQ(
        SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = ?"), {id}),
        QStringLiteral("0"));

    const QString log = fileText(env.value(QStringLiteral("XDG_STATE_HOME")) +
                                 QStringLiteral("/tavrik/tavrik.log"));
    EXPECT_FALSE(log.contains(QStringLiteral("connectin lost"), Qt::CaseInsensitive) ||
                 log.contains(QStringLiteral("connection lost"), Qt::CaseInsensitive))
        << log.toStdString();
}
