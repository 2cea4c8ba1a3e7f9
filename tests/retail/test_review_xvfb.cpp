// The real program on a real X display, by keyboard alone: the demo cashier sells one goods
// item, opens the review window from the main window's tile, looks the invoice up, corrects it
// (Ins), sets the line's quantity to 2 with the scan box's shorthand, saves with the automatic
// cash payment (F5) and confirms. The stored invoice keeps its number and holds the new
// quantity, and its voucher still balances. The windows report their steps under tavrik.retail
// and tavrik.retail.review, which is how the test follows them.
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(ReviewOnX, ACashierCorrectsTheLastSaleAndTheStoredInvoiceChanges)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(
        x.display,
        QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;tavrik.payment.info="
                       "true;tavrik.retail.review.info=true;tavrik.retail.review.lines.info=true;"
                       "tavrik.focus.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The automatic save pays into the store's default cash box.
    if (SqliteValue(yearFile, QStringLiteral("SELECT COALESCE(MAX(D_Sandogh), '') FROM "
                                             "Options_Store"))
            .isEmpty())
        SqliteRows(yearFile, QStringLiteral("UPDATE Options_Store SET D_Sandogh = (SELECT "
                                            "MIN(Acc_Code) FROM Accounting_Code WHERE Acc_Code "
                                            "LIKE '11%')"));
    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 10000, 5);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    const QString barcode = goods.first();
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+$")).match(barcode).hasMatch());
    // Without prices of its own to pick from, the scan adds it straight away.
    DropOwnPrices(yearFile, barcode);

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const QString& mainWindow = app.mainWindow;

    // The sale: one unit, issued by hand without a receipt, paid in cash in the payment window.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();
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
    keys.focusNewest(program.processId()); // the message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    const QString sanad = SqliteValue(
        yearFile, QStringLiteral("SELECT COALESCE(Sanad_Num, 0) FROM H_Retail WHERE R_Nu = ?"),
        {rNu});
    const QString daily = SqliteValue(
        yearFile, QStringLiteral("SELECT R_NuOnDAte FROM H_Retail WHERE R_Nu = ?"), {rNu});
    QThread::msleep(500);
    keys.key("ctrl+Escape"); // the sale window's next, empty invoice closes without a question
    QThread::msleep(800);

    // The review window from the main window's tile; the number box has the focus.
    keys.focus(mainWindow);
    bool onTile = false;
    for (int i = 0; i < 80 && !onTile; ++i) {
        onTile = out.focus().endsWith(QStringLiteral("/B_DelFacor"));
        if (!onTile) {
            keys.key("Tab");
            QThread::msleep(100);
        }
    }
    ASSERT_TRUE(onTile) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("focus: \\S*/Edit1"), 20000).hasMatch())
        << out.all().toStdString();
    keys.type(rNu);
    keys.key("Return");
    const auto shown =
        out.waitForMatch(QStringLiteral("shown %1 payable (\\S+) lines 1").arg(rNu), 20000);
    ASSERT_TRUE(shown.hasMatch()) << out.all().toStdString();
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("review-window"));

    // Ins: the working copy, then the message that says so.
    keys.key("Insert");
    const auto copy = out.waitForMatch(QStringLiteral("correcting %1 copy (\\d+)").arg(rNu), 20000);
    ASSERT_TRUE(copy.hasMatch()) << out.all().toStdString();
    const QString tmp = copy.captured(1);
    const QString dialog = QStringLiteral("focus: TMsgDlgForm/");
    // A message box: X gives it the keyboard only when it is focused.
    const auto answer = [&](const char* key) {
        if (!out.waitForMatch(dialog, 20000).hasMatch())
            return false;
        QThread::msleep(500);
        keys.focusNewest(program.processId());
        keys.key(key);
        return true;
    };
    ASSERT_TRUE(answer("Return")) << out.all().toStdString();
    QThread::msleep(500);
    keys.focus(mainWindow); // the closed box leaves the keyboard nowhere

    // "+2" in the scan box sets the current line's quantity to 2.
    const auto focusedOn = [&](const QString& control) {
        for (int i = 0; i < 100; ++i) {
            if (out.focus().endsWith(u'/' + control))
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    ASSERT_TRUE(focusedOn(QStringLiteral("Ed_SearchKala"))) << out.all().toStdString();
    keys.type(QStringLiteral("+2"));
    keys.key("Return");
    const auto totals =
        out.waitForMatch(QStringLiteral("totals %1 payable (\\S+) items 1").arg(tmp), 20000);
    ASSERT_TRUE(totals.hasMatch()) << out.all().toStdString();
    EXPECT_NE(totals.captured(1), shown.captured(1)) << "the payable follows the quantity";

    // F5: saved with one cash row of the payable; the message is confirmed, the reprint
    // question answered Escape, and the window closes.
    QThread::msleep(500);
    keys.key("F5");
    ASSERT_TRUE(answer("Return")) << out.all().toStdString(); // "the invoice was issued"
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("saved %1").arg(rNu), 30000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(answer("Escape")) << out.all().toStdString(); // the reprint question
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("closed %1").arg(rNu), 20000).hasMatch())
        << out.all().toStdString();

    // The stored invoice: the same numbers, the new quantity, a balanced voucher, payments
    // equal to the total, and no working copy left.
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM H_Retail")),
              QStringLiteral("1"));
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT R_NuOnDAte FROM H_Retail WHERE R_Nu = ?"), {rNu}),
              daily);
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT COALESCE(Sanad_Num, 0) FROM H_Retail WHERE R_Nu "
                                         "= ?"),
                          {rNu}),
              sanad);
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT CAST(K_Qty1 AS INTEGER) FROM D_Retail WHERE R_Nu "
                                        "= ?"),
                         {rNu}),
              QStringList{QStringLiteral("2")});
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CASE WHEN Tot_Paid = Tot_Price THEN 1 ELSE 0 END "
                                         "FROM H_Retail WHERE R_Nu = ?"),
                          {rNu}),
              QStringLiteral("1"));
    if (sanad != u"0") {
        EXPECT_EQ(SqliteValue(yearFile,
                              QStringLiteral("SELECT CASE WHEN SUM(BEDEH) = SUM(BESTAN) AND "
                                             "SUM(BEDEH) > 0 THEN 1 ELSE 0 END FROM Sanad WHERE "
                                             "Num = ?"),
                              {sanad}),
                  QStringLiteral("1"));
    }
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = ?"),
                          {tmp}),
              QStringLiteral("0"));
}
