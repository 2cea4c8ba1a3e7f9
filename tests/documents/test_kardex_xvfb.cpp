// The real program on a real X display, as a cashier whose group holds the kardex right: a demo
// goods item is sold at the counter; the stock of one goods item (its tile) finds the goods by
// its code and lists its warehouses, the keypad's plus on the sale's warehouse opens the goods
// kardex three months back, whose running balance ends at the warehouse's stock; the kardex
// prints to a PDF read back with pdftotext. The windows report their steps under
// tavrik.documents.goodsstock and tavrik.documents.kardex.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(KardexOnX, TheStockOfAGoodsSoldAtTheCounterOpensItsKardex)
{
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.payment.info=true;tavrik.focus.info=true;"
                                         "tavrik.documents.goodsstock.info=true;"
                                         "tavrik.documents.kardex.info=true"));
    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 1, 5);
    ASSERT_EQ(goods.size(), 1);
    const QString barcode = goods[0];
    const QString code = SqliteValue(
        yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ?"), {barcode});
    // The goods is typed by its own code in the stock window's code box.
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET KalaCodeShow = 'AC'"));
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET RPBarcode_AlertOnMojodi = 0"));
    run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
        {QStringLiteral("grant-rights"), QStringLiteral("--data"),
         demo.dir.filePath(QStringLiteral("data")), QStringLiteral("--group"), QStringLiteral("1"),
         QStringLiteral("--right"), QStringLiteral("FR_KardexKala")},
        env);

    DemoProgram app(env, 100);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = program.processId();

    // The counter sale: one piece, paid in cash.
    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(line, 30000).hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    const QString picker = waitForWindow(QStringLiteral("انتخاب قیمت کالا"), env, 4000);
    if (!picker.isEmpty()) {
        keys.focus(picker);
        keys.key("Return");
    }
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("items 1 "), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("F6");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("remainder (-?\\d+)"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(1500);
    keys.focusNewest(pid); // the message
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("ctrl+Escape");
    QThread::msleep(800);

    // The stock of one goods item from its tile; the picker's code box finds the goods.
    keys.focus(app.mainWindow);
    // The reports' tiles show under their section's button.
    const auto tabTo = [&](const char* control) {
        bool on = false;
        for (int i = 0; i < 60 && !on; ++i) {
            on = out.focus().endsWith(QString::fromLatin1(control));
            if (!on) {
                keys.key("Tab");
                QThread::msleep(80);
            }
        }
        return on;
    };
    ASSERT_TRUE(tabTo("/B_Report")) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    ASSERT_TRUE(tabTo("/B_Rep_Kala")) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("picker"), 20000)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxTextEdit1"))) << out.all().toStdString();
    keys.key("Tab");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxTextEdit2"))) << out.all().toStdString();
    keys.type(code);
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("goodsstock-picker"));
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    const auto stock =
        out.waitForMatch(QStringLiteral("stock of %1 rows (\\d+) details (\\d+)").arg(code), 20000);
    ASSERT_TRUE(stock.hasMatch()) << out.all().toStdString();
    // The sale's warehouse among the listed ones (by code, those from "900" left out).
    const QString warehouse =
        SqliteValue(yearFile,
                    QStringLiteral("SELECT A_Code FROM D_Retail WHERE K_Code = ? ORDER BY RowId "
                                   "DESC LIMIT 1"),
                    {code});
    const QStringList listed = SqliteRows(
        yearFile,
        QStringLiteral("SELECT A_Code FROM Inventory WHERE K_Code = ? AND A_Code < '900' ORDER "
                       "BY A_Code"),
        {code});
    const qsizetype at = listed.indexOf(warehouse);
    ASSERT_GE(at, 0) << listed.join(u',').toStdString() << " / " << warehouse.toStdString();
    EXPECT_EQ(stock.captured(1).toInt(), listed.size());
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("goodsstock"));
    for (qsizetype i = 0; i < at; ++i)
        keys.key("Down");
    keys.key("KP_Add");
    const auto kardex = out.waitForMatch(
        QStringLiteral("computed %1 %2 from (\\S+) rows (\\d+) brought (\\S+) balance (\\S+) "
                       "remaining (\\S+)")
            .arg(warehouse, code),
        20000);
    ASSERT_TRUE(kardex.hasMatch()) << out.all().toStdString();
    EXPECT_GE(kardex.captured(2).toInt(), 1);
    const QString onHand = SqliteValue(
        yearFile, QStringLiteral("SELECT Mojodi FROM Inventory WHERE A_Code = ? AND K_Code = ?"),
        {warehouse, code});
    EXPECT_DOUBLE_EQ(kardex.captured(4).toDouble(), onHand.toDouble());
    EXPECT_EQ(kardex.captured(4), kardex.captured(5));
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("kardex"));

    // Ctrl+P: the preview, its Ctrl+P the print dialog, whose last printer is the PDF file.
    const QString kardexWindow = newerWindow(keys, pid, app.mainWindow);
    if (!kardexWindow.isEmpty())
        keys.focus(kardexWindow);
    keys.key("ctrl+p");
    ASSERT_TRUE(out.waitFor(QStringLiteral("print RepKardex_Kala"), 20000))
        << out.all().toStdString();
    const QString preview =
        newerWindow(keys, pid, kardexWindow.isEmpty() ? app.mainWindow : kardexWindow);
    ASSERT_FALSE(preview.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("kardex-preview"));
    keys.focus(preview);
    keys.key("ctrl+p");
    const QString dialog = newerWindow(keys, pid, preview);
    ASSERT_FALSE(dialog.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    keys.focus(dialog);
    keys.key("End");
    QThread::msleep(500);
    keys.key("Return");
    const QString pdf = QDir(home).filePath(QStringLiteral("RepKardex_Kala.pdf"));
    QElapsedTimer t;
    t.start();
    while (!QFileInfo::exists(pdf) && t.elapsed() < 30000)
        QThread::msleep(300);
    ASSERT_TRUE(QFileInfo::exists(pdf)) << QDir(home).entryList().join(u' ').toStdString() << "\n"
                                        << out.all().toStdString();
    QString text;
    for (int i = 0; i < 50 && !text.contains(QStringLiteral("کاردکس")); ++i) {
        QThread::msleep(200);
        text = pdfText(pdf, env);
    }
    EXPECT_TRUE(text.contains(QStringLiteral("کاردکس کالا"))) << text.toStdString();
    EXPECT_TRUE(text.contains(kardex.captured(4))) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");
    QThread::msleep(500);
    if (!kardexWindow.isEmpty()) {
        keys.focus(kardexWindow);
        keys.key("Escape");
    }
    QThread::msleep(500);
    EXPECT_EQ(program.state(), QProcess::Running);
}
