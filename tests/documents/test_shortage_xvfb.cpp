// The real program on a real X display, as a cashier: a demo goods item whose stock is
// controlled and holds one piece is scanned twice; the issue is refused for short stock, the
// cashier answers Yes to the shortage question, and the shortage list shows that goods for the
// server's working invoice; Esc closes it and the sale window stays. The list reports its steps
// under tavrik.documents.shortage.
#include "tests/app/DemoOnX.h"

#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(ShortageOnX, ARefusedIssueShowsTheShortGoods)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.payment.info=true;tavrik.documents.shortage.info="
                                         "true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 1, 5);
    ASSERT_EQ(goods.size(), 1);
    const QString barcode = goods[0];
    const QString code = SqliteValue(
        yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ?"), {barcode});
    // The goods' stock is controlled and holds one piece; the scan does not warn of the stock.
    SqliteRows(yearFile, QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = ?"),
               {code});
    SqliteRows(yearFile, QStringLiteral("UPDATE Inventory SET Mojodi = 1 WHERE K_Code = ?"),
               {code});
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET RPBarcode_AlertOnMojodi = 0"));

    const QStringList invoices =
        SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM H_Retail"));

    DemoProgram app(env);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    const QString line =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(line, 30000).hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    for (int n = 0; n < 2; ++n) {
        keys.type(barcode);
        keys.key("Return");
        const QString picker = waitForWindow(QStringLiteral("انتخاب قیمت کالا"), env, 4000);
        if (!picker.isEmpty()) {
            keys.focus(picker);
            keys.key("Return");
        }
        ASSERT_TRUE(out.waitForMatch(line, 20000).hasMatch()) << out.all().toStdString();
    }

    // F6 and F5 in the payment window: the issue is refused for the stock.
    keys.key("F6");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("remainder (-?\\d+)"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    // The refusal's message, then the question, whose default answer is Yes.
    for (const char* title : {"اطلاع", "تاييد"}) {
        const QString box = waitForWindow(QString::fromUtf8(title), env, 20000);
        ASSERT_FALSE(box.isEmpty()) << title << "\n" << out.all().toStdString();
        keys.focus(box);
        keys.key("Return");
        QThread::msleep(300);
    }

    const auto shown = out.waitForMatch(
        QStringLiteral("shown LK_OnForosh temp (\\d+) rows (\\d+) goods (\\S*)"), 20000);
    ASSERT_TRUE(shown.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(shown.captured(2), QStringLiteral("1"));
    EXPECT_EQ(shown.captured(3), code);
    // The list is of the server's working invoice that asked for the goods.
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT SUM(K_Qty1) FROM TmpDFactor WHERE Id = ? AND "
                                        "K_Code = ?"),
                         {shown.captured(1).toLongLong(), code})
                  .value(0)
                  .toDouble(),
              2.0);
    const QString list =
        waitForWindow(QStringLiteral("مشاهده ليست کالاهايي که کسري موجودي دارند"), env, 10000);
    ASSERT_FALSE(list.isEmpty()) << out.all().toStdString();
    keys.focus(list);
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("shortage-list"));
    keys.key("Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("closed LK_OnForosh result 1"), 10000).hasMatch())
        << out.all().toStdString();
    // Nothing was stored and the program goes on.
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM H_Retail")), invoices);
    EXPECT_EQ(program.state(), QProcess::Running);
}
