// The back office as a new shop owner lives it, in the real program at 1024 x 768 on an X
// display, by keyboard alone, set up as the README says: the cashier group gets the manager
// set of rights (the README's commands, run as written); a new warehouse with a section and a
// shelf in it; a demo goods sold at the counter to a named customer (the demo's customer 2)
// paying cash; that customer's statement (F9) lists the sale and its payment with the balance
// back at 0, and each row opens the sale in the retail invoice viewer. The windows report their
// steps; the screenshots of each step are kept when the test fails (and with
// TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"
#include "tests/tools/ReadmeRecipe.h"

#include <QDir>
#include <gtest/gtest.h>
#include <string_view>

using namespace tavrik::test::x;

TEST(BackOfficeOnX, ManagerRightsAWarehouseAndANamedCustomersCashSaleOnTheStatement)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true;tavrik.retail.info=true;"
                                              "tavrik.payment.info=true;tavrik.persons.info=true;"
                                              "tavrik.persons.statement.info=true;"
                                              "tavrik.retail.review.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";

    // The README's rights recipe, as written, on the demo's data folder.
    const QList<QStringList> recipe = tavrik::test::ReadmeAdminCommands(
        tavrik::test::ReadmePath(), QStringLiteral("--set back-office-manager"));
    ASSERT_EQ(recipe.size(), 2) << "the README's rights recipe is missing";
    QString granted;
    for (QStringList args : recipe) {
        args << QStringLiteral("--data") << demo.dir.filePath(QStringLiteral("data"));
        granted += run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), args, demo.env, 60000);
    }
    ASSERT_TRUE(granted.contains(QStringLiteral("F_Anbar [TI_Create,TI_Edit,TI_Delete,TI_View]")))
        << granted.toStdString();
    ASSERT_TRUE(granted.contains(QStringLiteral("cashier group 1 granted")))
        << granted.toStdString();

    const QStringList goods = PlainDemoBarcodes(yearFile, 1, 10000);
    ASSERT_EQ(goods.size(), 1) << "the demo station has no plain goods in its warehouse";
    DropOwnPrices(yearFile, goods.first());

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = app.running.process.processId();
    Shots shots(demo.env);

    // A warehouse from the extra tiles, with a section and a shelf in it.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Options"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Anbar"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId/cxGrid1"))) << out.all().toStdString();
    const QString warehouse =
        NewWarehouseWithShelf(keys, out, shots, QStringLiteral("Anbar Modir"),
                              QStringLiteral("Rahro 1"), QStringLiteral("Ghafase A"));
    ASSERT_FALSE(warehouse.isEmpty()) << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId/cxGrid1"))) << out.all().toStdString();
    keys.key("Escape");
    // The keyboard is back on the tile that opened the list.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_Anbar"))) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT P.AP_Name || '>' || S.AP_Name FROM AnbarPart S "
                                        "JOIN AnbarPart P ON P.AP_ID = S.AP_Under WHERE "
                                        "S.A_Code = ?"),
                         {warehouse}),
              QStringList{QStringLiteral("Rahro 1>Ghafase A")});

    // The counter: F1 the person picker, the customer's code, Enter; the goods scanned; F6 the
    // payment window with the whole amount in cash, F5 confirms, Enter the message.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    ASSERT_TRUE(ChooseCounterCustomer(keys, out, pid, app.mainWindow, QStringLiteral("2")))
        << out.all().toStdString();
    keys.type(goods.first());
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000).hasMatch())
        << out.all().toStdString();
    keys.key("F6");
    const auto figures = out.waitForMatch(
        QStringLiteral("payable (\\d+) paid (\\d+) cheques (\\d+) remainder (-?\\d+)"), 20000);
    ASSERT_TRUE(figures.hasMatch()) << out.all().toStdString();
    const QString payable = figures.captured(1);
    EXPECT_EQ(figures.captured(4), QStringLiteral("0"));
    QThread::msleep(800);
    shots.take(QStringLiteral("payment"));
    keys.key("F5");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("payment confirmed"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(1000);
    keys.focusNewest(pid); // the message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    // The customer's account carries the sale and its payment.
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT CAST(S.BEDEH AS INTEGER) || '/' || CAST(S.BESTAN "
                                        "AS INTEGER) FROM Sanad S JOIN H_Retail H ON H.Sanad_Num "
                                        "= S.Num WHERE H.R_Nu = ? AND S.Acc_Code = "
                                        "H.Debit_AccCode ORDER BY S.BEDEH DESC"),
                         {rNu}),
              (QStringList{payable + QStringLiteral("/0"), QStringLiteral("0/") + payable}));
    // The sale window closes (nothing on it to pay).
    QThread::msleep(500);
    keys.focus(app.mainWindow);
    keys.key("ctrl+Escape");
    QThread::msleep(800);

    // F9: the statement on its party panel; the code box finds the customer, Enter takes it,
    // Enter through the dates to "قبول" builds.
    keys.focus(app.mainWindow);
    keys.key("F9");
    QThread::msleep(1500);
    keys.key("Down");
    keys.type(QStringLiteral("2"));
    QThread::msleep(500);
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("party 2"), 20000)) << out.all().toStdString();
    QThread::msleep(500);
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    const auto built = out.waitForMatch(
        QStringLiteral("built 2 (\\d+) rows, last balance ([0-9.]+) (\\S+) totals ([0-9.]+) "
                       "([0-9.]+)"),
        20000);
    ASSERT_TRUE(built.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(built.captured(1), QStringLiteral("2")) << "the sale and its payment";
    EXPECT_EQ(tavrik::Currency::parse(built.captured(2)), tavrik::Currency());
    EXPECT_EQ(built.captured(4), built.captured(5));
    QThread::msleep(800);
    shots.take(QStringLiteral("statement"));

    // The cursor stands on the last row, the payment; the keypad's plus opens its sale, and so
    // does the sale's row above it.
    for (const char* row : {"payment", "sale"}) {
        keys.focus(app.mainWindow);
        QThread::msleep(300);
        if (row == std::string_view("sale"))
            keys.key("Up");
        keys.key("KP_Add");
        ASSERT_TRUE(out.waitFor(QStringLiteral("opened TFReviewRetail %1").arg(rNu), 20000))
            << row << "\n"
            << out.all().toStdString();
        const QString invoice =
            waitForWindow(QStringLiteral("نمايش فاكتور خرده فروشي"), demo.env, 10000);
        ASSERT_FALSE(invoice.isEmpty()) << out.all().toStdString();
        QThread::msleep(800);
        shots.take(QStringLiteral("statement-opens-") + QString::fromLatin1(row));
        keys.focus(invoice);
        keys.key("Escape");
        QThread::msleep(600);
    }
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
