// The real program on a real X display, as a user whose cashier group holds the statement
// right: the demo customer bought twice on credit at the counter and returned the first
// purchase (the counter's own procedures, run on the demo database before the program starts);
// F9 opens the statement, the customer is found by code on the party panel, the options are
// accepted by Enter, the three rows carry the right running balance, the statement prints to a
// PDF read back with pdftotext, and the keypad's plus on a sale row opens the retail invoice
// viewer, which Esc closes;
// the customer's note shows in its balloon (Ctrl+N) and Esc closes it alone.
#include "app/TmpDb.h"
#include "common/SolarCalendar.h"
#include "database/Installer.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "retail/IssueInvoice.h"
#include "retail/SalesReturn.h"
#include "retail/procedures/retail_return.h"
#include "rules/WorkingInvoice.h"
#include "tests/app/DemoOnX.h"
#include "tests/app/DemoSales.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;
using tavrik::Currency;

TEST(StatementOnX, ACustomersStatementAfterTwoCreditSalesAndAReturn)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.persons.info=true;"
                                         "tavrik.persons.statement.info=true;"
                                         "tavrik.persons.statement.print.info=true;"
                                         "tavrik.retail.review.info=true"));
    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const auto [first, second] =
        SellTwiceAndReturnOnce(yearFile, demo.dir.filePath(QStringLiteral("scratch")));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
        {QStringLiteral("grant-rights"), QStringLiteral("--data"),
         demo.dir.filePath(QStringLiteral("data")), QStringLiteral("--group"), QStringLiteral("1"),
         QStringLiteral("--right"), QStringLiteral("FR_Bill_G")},
        env);

    DemoProgram app(env, 100);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = program.processId();

    // F9: the statement on its party panel; the code box (Down from the name box) finds the
    // customer, Enter takes it, Enter through the dates to "قبول" builds.
    keys.key("F9");
    QThread::msleep(1500);
    Screenshot(env, QStringLiteral("statement-party-panel"));
    keys.key("Down");
    keys.type(QStringLiteral("2"));
    QThread::msleep(500);
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("party 2"), 20000)) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("statement-options"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    // Sales of 450,000 and 120,000, then the return of 450,000: 450,000, 570,000, 120,000.
    const auto built = out.waitForMatch(
        QStringLiteral("built 2 (\\d+) rows, last balance ([0-9.]+) (\\S+) totals ([0-9.]+) "
                       "([0-9.]+)"),
        20000);
    ASSERT_TRUE(built.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(built.captured(1), QStringLiteral("3"));
    EXPECT_EQ(Currency::parse(built.captured(2)), Currency::parse(QStringLiteral("120000")));
    EXPECT_EQ(built.captured(3), QStringLiteral("بد"));
    EXPECT_EQ(*Currency::parse(built.captured(4)) - *Currency::parse(built.captured(5)),
              *Currency::parse(QStringLiteral("120000")));
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("statement-built"));

    // Ctrl+N: the customer's note in its balloon under the name; Esc closes the balloon alone
    // (the print below needs the statement still open).
    keys.key("ctrl+n");
    ASSERT_TRUE(out.waitFor(QStringLiteral("note shown"), 20000)) << out.all().toStdString();
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("statement-note"));
    keys.key("Escape");
    QThread::msleep(500);

    // Ctrl+P: the preview, its Ctrl+P the print dialog, whose last printer is the PDF file.
    keys.key("ctrl+p");
    ASSERT_TRUE(out.waitFor(QStringLiteral("statement of 2"), 20000)) << out.all().toStdString();
    const QString preview = newerWindow(keys, pid, app.mainWindow);
    ASSERT_FALSE(preview.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("statement-preview"));
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview)) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("Bill_Guy.pdf"));
    ASSERT_TRUE(WaitForFile(pdf)) << out.all().toStdString();
    const QString text = PdfTextHolding(pdf, QStringLiteral("570,000"), env);
    EXPECT_TRUE(text.contains(QStringLiteral("450,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("570,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("120,000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("صورتحساب"))) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");
    QThread::msleep(800);

    // The cursor stands on the last row (the return); two rows up is the first sale, and the
    // keypad's plus opens its counter invoice.
    keys.focus(app.mainWindow);
    QThread::msleep(300);
    keys.key("Up");
    keys.key("Up");
    keys.key("KP_Add");
    // The retail invoice viewer, modal over the statement, with the invoice and its totals.
    ASSERT_TRUE(out.waitFor(QStringLiteral("opened TFReviewRetail %1").arg(first), 20000))
        << out.all().toStdString();
    const QString invoice = waitForWindow(QStringLiteral("نمايش فاكتور خرده فروشي"), env, 10000);
    ASSERT_FALSE(invoice.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("statement-invoice"));
    keys.focus(invoice);
    keys.key("Escape");
    QThread::msleep(500);
    EXPECT_TRUE(waitForWindow(QStringLiteral("نمايش فاكتور خرده فروشي"), env, 500).isEmpty());
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
