// The real program at 1024 x 768 on an X display, by keyboard alone, for the demo cashier whose
// group is given the warehouse-issue rights: a counter sale of the demo goods sold by batch
// writes its warehouse issue document; the sales panel's tile opens the issue editor, the
// document's number and Enter load it, Shift+F7 shows the line's batch in the detail viewer,
// Insert is refused for a document the sale wrote, Ctrl+P prints it in the preview, which
// prints to a PDF file read back with pdftotext, and Esc closes the editor. The editor reports its
// steps under tavrik.documents.warehouse.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test::x;

TEST(WarehouseDocumentOnX, TheIssueDocumentOfACounterSaleOpenedPrintedAndClosed)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.retail.info=true;tavrik.payment.info=true;"
                                              "tavrik.retail.selectkala.info=true;"
                                              "tavrik.documents.*.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString& yearFile = demo.yearFile;
    const QString admin = ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH);
    const QString granted =
        run(admin,
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_HavalehAnbar")},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    const QString master = QDir(demo.dir.filePath("data")).filePath(QStringLiteral("QV_MDB.db"));
    SqliteRows(master, QStringLiteral("UPDATE Co_Options SET P_PrinterOutPut = 's'"));
    const QString code = QStringLiteral("7201");
    const QString barcode = SqliteValue(
        yearFile, QStringLiteral("SELECT Barcode FROM KalaId WHERE K_Code = ?"), {code});
    ASSERT_FALSE(barcode.isEmpty()) << "the demo has no batch goods";

    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);

    // The sale: one unit of the nearer batch, paid in cash in the payment window.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("shown code 7201"), 20000).hasMatch())
        << out.all().toStdString();
    bool batches = false;
    for (int i = 0; i < 5 && !batches; ++i) {
        keys.key("Return");
        batches = out.waitForMatch(QStringLiteral("shown pick 7201 "), 3000).hasMatch();
    }
    ASSERT_TRUE(batches) << out.all().toStdString();
    QThread::msleep(500);
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    QThread::msleep(800);
    keys.focusNewest(program.processId());
    keys.type(QStringLiteral("1"));
    keys.key("Return");
    QThread::msleep(200);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("batch picked VC-1403-01"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    bool added = false;
    for (int i = 0; i < 4 && !added; ++i) {
        keys.key("Return");
        added = out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 3000).hasMatch();
    }
    ASSERT_TRUE(added) << out.all().toStdString();
    keys.key("F7");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) "
                                                "remainder 0"),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(1000);
    keys.focusNewest(program.processId()); // the issue's message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    const QString number = SqliteValue(
        yearFile,
        QStringLiteral("SELECT NuGhabz FROM H_Ghabz WHERE Type_ghabz = 1 AND Kr_Kind = 'RE' AND "
                       "Doc_Nu = ?"),
        {rNu});
    ASSERT_FALSE(number.isEmpty()) << "the sale wrote no warehouse issue document";
    QThread::msleep(500);
    keys.key("ctrl+Escape"); // the sale window's next, empty invoice closes without a question
    QThread::msleep(800);

    // The sales panel, then the issue editor's tile; the number and Enter load it.
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Forosh"), 80))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_EditHavalehAnbar")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/EdGhabzNu"))) << out.all().toStdString();
    keys.type(number);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("loaded %1 lines 1").arg(number), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("warehouse-issue-loaded"));

    // Shift+F7: the line's batch, read where the sale's posting keeps it.
    keys.key("shift+F7");
    const auto viewer = out.waitForMatch(
        QStringLiteral("shown kind 3 header (\\d+) row (\\d+) rows (\\d+)"), 20000);
    ASSERT_TRUE(viewer.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(viewer.captured(3), QStringLiteral("1"));
    const QString detail = waitForWindow(QStringLiteral("جزييات کالا"), demo.env, 10000);
    ASSERT_FALSE(detail.isEmpty()) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("warehouse-issue-batch"));
    keys.focus(detail);
    keys.key("Escape");
    QThread::msleep(500);
    EXPECT_TRUE(waitForWindow(QStringLiteral("جزييات کالا"), demo.env, 500).isEmpty());
    keys.focus(app.mainWindow);
    QThread::msleep(300);

    // Insert: the sale wrote this document, so it is not corrected by hand.
    keys.key("Insert");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("refused automatic %1 origin 1").arg(number), 20000)
                    .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", app.mainWindow)) << out.all().toStdString();
    QThread::msleep(300);

    // Ctrl+P: the preview, printed to PDF.
    keys.key("ctrl+p");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("print Havaleh_Kala_S %1").arg(number), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("ReportPreview/"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("warehouse-issue-preview"));
    const qint64 pid = program.processId();
    const QString preview = keys.newestWindow(pid);
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview)) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("Havaleh_Kala_S.pdf"));
    ASSERT_TRUE(WaitForFile(pdf)) << QDir(home).entryList().join(u' ').toStdString();
    const QString text = PdfTextHolding(pdf, code, env);
    EXPECT_TRUE(text.contains(code)) << text.toStdString();
    EXPECT_TRUE(text.contains(number)) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");
    QThread::msleep(500);

    // Esc, back in the editor: it closes.
    QThread::msleep(500);
    EXPECT_TRUE(out.focus().endsWith(QStringLiteral("MainForm/EdGhabzNu")))
        << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("tavrik.documents.warehouse.*closed"), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}
