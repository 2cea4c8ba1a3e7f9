// The real program on a real X display, as a cashier: the demo cashier opens the sale window,
// scans three demo goods (taking the default price where it is asked for), issues with F6 and
// confirms. The invoice is stored, its receipt reaches the private CUPS queue, and a new working
// invoice is ready with the last invoice's number shown. The window reports its steps under
// tavrik.retail.
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(IssueOnX, ACashierScansThreeGoodsIssuesAndGetsTheReceipt)
{
    const QString printer = qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER");
    const QString pdfDir = qEnvironmentVariable("TAVRIK_TEST_CUPS_OUT");
    if (printer.isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(
        x.display,
        QStringLiteral(
            "tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The station prints its receipts on the test queue with the shipped template.
    SqliteRows(
        yearFile,
        QStringLiteral("UPDATE Cash SET P1_IsActive = 1, P1_Name = ?, P1_Qty = 1, P1_FileName "
                       "= 'Factor_Retail.fr3'"),
        {printer});
    const QStringList barcodes = PlainDemoBarcodes(yearFile, 3, 1, 5);
    ASSERT_EQ(barcodes.size(), 3);
    const QStringList pdfsBefore =
        QDir(pdfDir).entryList({QStringLiteral("*Retail_*.pdf")}, QDir::Files);
    const QDateTime printedSince = QDateTime::currentDateTime().addSecs(-1);

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    keys.key("ctrl+f");
    const auto opened = out.waitForMatch(line, 30000);
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const qlonglong id = opened.captured(1).toLongLong();
    QThread::msleep(300);
    QString payable;
    for (int n = 0; n < 3; ++n) {
        keys.type(barcodes[n]);
        keys.key("Return");
        // A packed goods item with prices of its own asks for the price: Enter takes the first.
        const QString picker = waitForWindow(QStringLiteral("انتخاب قیمت کالا"), env, 4000);
        if (!picker.isEmpty()) {
            run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), picker},
                env);
            Screenshot(env, QStringLiteral("issue-price-chooser-%1").arg(n));
            keys.key("Return");
        }
        const auto scanned = out.waitForMatch(line, 20000);
        ASSERT_TRUE(scanned.hasMatch()) << out.all().toStdString();
        EXPECT_EQ(scanned.captured(2), QString::number(n + 1));
        payable = scanned.captured(4);
    }

    // F6: the issue by hand with the receipt; the remainder is paid in cash and the cashier
    // confirms the issue's message.
    keys.key("F6");
    // The payment window opens with the payable in the station's cash row; F5 confirms.
    const auto figures = out.waitForMatch(
        QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) remainder (-?\\d+)"), 20000);
    ASSERT_TRUE(figures.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(figures.captured(4), QStringLiteral("0"));
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(1000);
    keys.focusNewest(program.processId()); // the issue's message
    keys.key("Return");
    const auto issued = out.waitForMatch(
        QStringLiteral("issued (\\d+) daily (\\d+) total (\\S+) last (\\d+)"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    EXPECT_EQ(issued.captured(4), rNu) << "the last-invoice label shows the stored invoice";
    const auto next = out.waitForMatch(line, 20000);
    ASSERT_TRUE(next.hasMatch()) << out.all().toStdString();
    EXPECT_NE(next.captured(1).toLongLong(), id);
    EXPECT_EQ(next.captured(2), QStringLiteral("0"));

    // Stored: one invoice of three lines paid in full, and no working rows of it.
    EXPECT_EQ(
        SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM D_Retail WHERE R_Nu = ?"), {rNu}),
        QStringList{QStringLiteral("3")});
    EXPECT_EQ(
        SqliteRows(yearFile,
                   QStringLiteral("SELECT CASE WHEN Tot_Paid = Tot_Price THEN 1 ELSE 0 END FROM "
                                  "H_Retail WHERE R_Nu = ?"),
                   {rNu}),
        QStringList{QStringLiteral("1")});
    EXPECT_EQ(
        SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = ?"), {id}),
        QStringList{QStringLiteral("0")});
    // The receipt's PDF appears on the queue's output.
    const QString pdf = NewReceiptPdf(pdfDir, rNu, pdfsBefore, printedSince);
    EXPECT_FALSE(pdf.isEmpty()) << "no receipt in " << pdfDir.toStdString() << "\n"
                                << out.all().toStdString();
    if (!pdf.isEmpty())
        QFile::remove(pdf);
}
