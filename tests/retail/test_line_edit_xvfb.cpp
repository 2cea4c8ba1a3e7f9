// The real program on a 1024x768 X display: the demo cashier scans a goods, presses F4 and the
// goods-line dialog shows the line whole (code, name, unit, the price with its separators, the
// quantity); a new quantity typed by keyboard and Ctrl+S change the line and the total. Then a
// goods short of stock that a formula makes: F4, a quantity above the stock, and the
// production question; Yes produces the rest and the next Ctrl+S takes the line. The window
// and the dialog report their steps (tavrik.retail, tavrik.retail.selectkala). Screenshots go
// to TAVRIK_TEST_SHOTS when it names a folder.
#include "tests/app/DemoOnX.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

void screenshot(const QProcessEnvironment& env, const QString& name)
{
    Screenshot(env, QString(name).remove(QStringLiteral(".png")));
}

} // namespace

TEST(LineEditOnX, F4ShowsTheLineWholeAndItsNewQuantityChangesTheTotal)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.retail.selectkala.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";

    // Three plain goods with stock: one sold at 1,950,000, one short of stock (1 on hand,
    // controlled) that a formula makes from the third.
    const QStringList barcodes = PlainDemoBarcodes(yearFile, 3, 1, 20);
    ASSERT_EQ(barcodes.size(), 3);
    for (const QString& b : barcodes)
        DropOwnPrices(yearFile, b);
    auto codeOf = [&](const QString& barcode) {
        return SqliteValue(yearFile, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ?"),
                           {barcode});
    };
    const QString sold = codeOf(barcodes[0]), made = codeOf(barcodes[1]),
                  material = codeOf(barcodes[2]);
    const QString warehouse =
        SqliteValue(yearFile, QStringLiteral("SELECT Defult_A_Code FROM Cash LIMIT 1"));
    const QString name = SqliteValue(
        yearFile, QStringLiteral("SELECT K_Name1 FROM KalaId WHERE K_Code = ?"), {sold});
    const QString unit = SqliteValue(yearFile,
                                     QStringLiteral("SELECT U.Name FROM KalaId K JOIN Unit1 U ON "
                                                    "U.U_Code1 = K.U_Code1 WHERE K.K_Code = ?"),
                                     {sold});
    SqliteRows(yearFile, QStringLiteral("UPDATE KalaId SET K_PrRe = 1950000 WHERE K_Code = ?"),
               {sold});
    // The goods counted by the piece, with one left; its formula as the README sets one up.
    SqliteRows(yearFile, QStringLiteral("UPDATE KalaId SET CtrMojodi = 1 WHERE K_Code = ?"),
               {made});
    SqliteRows(yearFile,
               QStringLiteral("UPDATE Inventory SET Mojodi = 1 WHERE K_Code = ? AND A_Code = ?"),
               {made, warehouse});
    QString said;
    ASSERT_TRUE(demo.admin({QStringLiteral("add-formula"), made, material, QStringLiteral("1"),
                            QStringLiteral("--warehouse"), warehouse},
                           &said))
        << said.toStdString();
    ASSERT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM KalaSector")),
              QStringLiteral("1"));

    DemoProgram p(demo.env, 100);
    ASSERT_TRUE(p.failed.isEmpty()) << p.failed.toStdString();
    const QString totals =
        QStringLiteral("invoice (\\d+) items (\\d+) qty (\\S+) payable (\\S+) footer (\\S+)");
    p.keys.key("ctrl+f");
    ASSERT_TRUE(p.out.waitForMatch(totals, 30000).hasMatch()) << p.out.all().toStdString();
    QThread::msleep(300);
    p.keys.type(barcodes[0]);
    p.keys.key("Return");
    const auto one = p.out.waitForMatch(totals, 20000);
    ASSERT_TRUE(one.hasMatch()) << p.out.all().toStdString();
    ASSERT_EQ(one.captured(3), QStringLiteral("1"));

    // F4: the dialog shows the line whole.
    p.keys.key("F4");
    const auto shown = p.out.waitForMatch(
        QStringLiteral("shown code (\\S+) name (.+) unit (.*) price (\\S+) quantity (\\S+) "
                       "description (\\S+)"),
        20000);
    ASSERT_TRUE(shown.hasMatch()) << p.out.all().toStdString();
    EXPECT_EQ(shown.captured(1), sold);
    EXPECT_EQ(shown.captured(2), name);
    EXPECT_EQ(shown.captured(3), unit);
    EXPECT_EQ(shown.captured(4), QStringLiteral("1,950,000"));
    EXPECT_EQ(shown.captured(5), QStringLiteral("1"));
    // The demo keeps its working invoices in the local scratch database: no description.
    EXPECT_EQ(shown.captured(6), QStringLiteral("hidden"));
    const QString dialog = waitForWindow(QStringLiteral("انتخاب کالا"), demo.env, 10000);
    ASSERT_FALSE(dialog.isEmpty()) << p.out.all().toStdString();
    p.keys.focus(dialog);
    QThread::msleep(500);
    screenshot(demo.env, QStringLiteral("line-edit-dialog.png"));
    // The quantity has the focus, its text selected: 3 replaces it.
    p.keys.type(QStringLiteral("3"));
    QThread::msleep(300);
    screenshot(demo.env, QStringLiteral("line-edit-typed.png"));
    p.keys.key("ctrl+s");
    const auto three = p.out.waitForMatch(totals, 20000);
    ASSERT_TRUE(three.hasMatch()) << p.out.all().toStdString();
    EXPECT_EQ(three.captured(1), one.captured(1));
    EXPECT_EQ(three.captured(2), QStringLiteral("1"));
    EXPECT_EQ(three.captured(3), QStringLiteral("3"));
    EXPECT_GT(three.captured(4).toDouble(), 2 * one.captured(4).toDouble());
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM KalaSector")),
              QStringLiteral("1"));
    QThread::msleep(500);
    screenshot(demo.env, QStringLiteral("line-edit-window.png"));

    // The goods short of stock: 5 asked, 1 on hand, a formula makes it.
    p.keys.type(barcodes[1]);
    p.keys.key("Return");
    const auto two = p.out.waitForMatch(totals, 20000);
    ASSERT_TRUE(two.hasMatch()) << p.out.all().toStdString();
    ASSERT_EQ(two.captured(2), QStringLiteral("2"));
    p.keys.key("F4");
    const auto shortShown = p.out.waitForMatch(QStringLiteral("shown code (\\S+) "), 20000);
    ASSERT_TRUE(shortShown.hasMatch()) << p.out.all().toStdString();
    ASSERT_EQ(shortShown.captured(1), made);
    const QString shortDialog = waitForWindow(QStringLiteral("انتخاب کالا"), demo.env, 10000);
    ASSERT_FALSE(shortDialog.isEmpty());
    p.keys.focus(shortDialog);
    QThread::msleep(300);
    p.keys.type(QStringLiteral("5"));
    p.keys.key("ctrl+s");
    // The question, whose default answer is Yes, then the production's message.
    const QString question = waitForWindow(QStringLiteral("تاييد"), demo.env, 20000);
    ASSERT_FALSE(question.isEmpty()) << p.out.all().toStdString();
    QThread::msleep(500);
    screenshot(demo.env, QStringLiteral("line-edit-produce.png"));
    p.keys.focus(question);
    p.keys.key("Return");
    const QString produced = waitForWindow(QStringLiteral("اطلاع"), demo.env, 20000);
    ASSERT_FALSE(produced.isEmpty()) << p.out.all().toStdString();
    QThread::msleep(500);
    screenshot(demo.env, QStringLiteral("line-edit-produced.png"));
    p.keys.focus(produced);
    p.keys.key("Return");
    QThread::msleep(500);
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM ManFKala")),
              QStringLiteral("1"));
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CAST(Mojodi AS TEXT) FROM Inventory WHERE "
                                         "K_Code = ? AND A_Code = ?"),
                          {made, warehouse})
                  .toDouble(),
              5.0);
    // The next Ctrl+S takes the line of 5 (the window reports the current line's quantity).
    p.keys.focus(shortDialog);
    p.keys.key("ctrl+s");
    const auto eight = p.out.waitForMatch(QStringLiteral("invoice (\\d+) items 2 qty 5 "), 20000);
    EXPECT_TRUE(eight.hasMatch()) << p.out.all().toStdString();
    EXPECT_EQ(p.running.process.state(), QProcess::Running);
}
