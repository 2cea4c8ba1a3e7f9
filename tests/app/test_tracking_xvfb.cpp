// The real program on a real X display, as a cashier: the demo goods sold by batch is scanned,
// the goods-line dialog opens the batches dialog on its pick page, the cashier picks the
// nearer batch and types its quantity by keyboard alone, the line is added and issued; in the
// review window of the issued invoice Shift+F7 opens the line's detail viewer, which shows the
// batch from the invoice's warehouse document. A goods tracked by model gets a new model from its
// models dialog. The dialogs report their steps under tavrik.documents.tracking.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(TrackingOnX, ACashierSellsABatchAndTheIssuedLineShowsIt)
{
    TAVRIK_START_X_DISPLAY(x);
    const DemoFolder demo(
        x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                  "tavrik.retail.selectkala.info=true;"
                                  "tavrik.payment.info=true;tavrik.retail.review.info=true;"
                                  "tavrik.retail.review.lines.info=true;"
                                  "tavrik.documents.tracking.*.info=true;tavrik.focus.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString barcode =
        SqliteValue(yearFile, QStringLiteral("SELECT Barcode FROM KalaId WHERE K_Code = '7201'"));
    ASSERT_FALSE(barcode.isEmpty()) << "the demo has no batch goods";
    const QString before = SqliteValue(
        yearFile, QStringLiteral("SELECT Mojodi FROM Exp_Inventory WHERE BatchNo = 'VC-1403-01'"));

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const QString& mainWindow = app.mainWindow;

    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("shown code 7201"), 20000).hasMatch())
        << out.all().toStdString();
    // Enter through the goods-line dialog's boxes until the batches dialog opens.
    bool batches = false;
    for (int i = 0; i < 5 && !batches; ++i) {
        keys.key("Return");
        batches = out.waitForMatch(QStringLiteral("shown pick 7201 "), 3000).hasMatch();
    }
    ASSERT_TRUE(batches) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("tracking-batches"));
    // From the expiry search box to the stock list, its first row (the nearer expiry) picked.
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("tracking-batch-quantity"));
    keys.focusNewest(program.processId());
    keys.type(QStringLiteral("1"));
    keys.key("Return");
    QThread::msleep(200);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("batch picked VC-1403-01"), 20000).hasMatch())
        << out.all().toStdString();
    // Complete: the batches dialog closed itself; the goods-line dialog takes the line.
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
    QThread::msleep(1500);
    Screenshot(env, QStringLiteral("tracking-issue-message"));
    keys.focusNewest(program.processId()); // the message
    keys.key("Return");
    const auto issued = out.waitForMatch(QStringLiteral("issued (\\d+) daily"), 30000);
    ASSERT_TRUE(issued.hasMatch()) << out.all().toStdString();
    const QString rNu = issued.captured(1);
    // The batch left its stock with the issue and the warehouse document keeps it.
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Mojodi FROM Exp_Inventory WHERE "
                                                   "BatchNo = 'VC-1403-01'"))
                  .toDouble(),
              before.toDouble() - 1);
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT COUNT(*) FROM Exp_Havaleh E JOIN H_Havaleh H ON "
                                         "H.Hv_Id = E.ID_Havaleh WHERE H.Doc_Nu = ? AND "
                                         "E.BatchNo = 'VC-1403-01'"),
                          {rNu}),
              QStringLiteral("1"));
    QThread::msleep(500);
    keys.key("ctrl+Escape");
    QThread::msleep(800);

    // The review window from the main window's tile, the invoice by its number.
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
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("shown %1 payable (\\S+) lines 1").arg(rNu), 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.key("shift+F7");
    const auto viewer = out.waitForMatch(
        QStringLiteral("shown kind 3 header (\\d+) row (\\d+) rows (\\d+)"), 20000);
    ASSERT_TRUE(viewer.hasMatch()) << out.all().toStdString();
    EXPECT_EQ(viewer.captured(3), QStringLiteral("1"));
    const QString window = waitForWindow(QStringLiteral("جزييات کالا"), env, 10000);
    ASSERT_FALSE(window.isEmpty()) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("tracking-detail"));
    keys.focus(window);
    keys.key("Escape");
    QThread::msleep(500);
    EXPECT_TRUE(waitForWindow(QStringLiteral("جزييات کالا"), env, 500).isEmpty());
    EXPECT_EQ(program.state(), QProcess::Running);
}

// A demo goods tracked by model at the counter (its stock not controlled): the goods-line dialog
// opens the models dialog, whose "ايجاد طـــــــرح جديد" (reached by Tab) opens the model editor
// with the goods' maker; the new model, in colours, is given to the goods on Yes and stands under
// the cursor. Picked with a quantity, F10 opens its colours dialog, whose "ايجاد رنگ" makes a
// colour given to the model on Yes.
TEST(TrackingOnX, ACashierCreatesAModelForTheGoodsFromItsModelsDialog)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.retail.info=true;"
                                         "tavrik.retail.selectkala.info=true;"
                                         "tavrik.documents.tracking.*.info=true;"
                                         "tavrik.goods.master.info=true;tavrik.focus.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QStringList barcodes = PlainDemoBarcodes(yearFile, 20, 1, 2);
    QString barcode, goods;
    for (const QString& b : barcodes) {
        goods = SqliteValue(yearFile,
                            QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = ? AND "
                                           "COALESCE(TRIM(M_Code), '') <> ''"),
                            {b});
        if (!goods.isEmpty()) {
            barcode = b;
            break;
        }
    }
    ASSERT_FALSE(goods.isEmpty()) << "no demo goods with a maker";
    SqliteRows(yearFile,
               QStringLiteral("UPDATE KalaId SET Model_Flag = 1, CtrMojodi = 0 WHERE K_Code = ?"),
               {goods});
    SqliteRows(yearFile, QStringLiteral("UPDATE AnbarId SET CtrlMojodi = 0"));
    DropOwnPrices(yearFile, barcode);
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--right"), QStringLiteral("F_Model"), QStringLiteral("--right"),
             QStringLiteral("F_KalaModel"), QStringLiteral("--right"), QStringLiteral("F_Color"),
             QStringLiteral("--data"), QFileInfo(yearFile).absolutePath()},
            env);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(barcode);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("shown code %1").arg(goods), 20000).hasMatch())
        << out.all().toStdString();
    bool models = false;
    for (int i = 0; i < 5 && !models; ++i) {
        keys.key("Return");
        models = FocusOn(out, QStringLiteral("TFFactorModel/cxTextEdit1"), 3000);
    }
    ASSERT_TRUE(models) << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("TFFactorModel/BtnNewModel"), 10))
        << out.all().toStdString();
    keys.key("space");
    // The maker is the goods' own: the editor starts in the name.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FModel_NE/Edit1"))) << out.all().toStdString();
    keys.type(QStringLiteral("Tarh5"));
    keys.key("Return");
    keys.key("Down"); // it comes in colours
    keys.key("Return");
    keys.key("Return");
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("tracking-new-model"));
    keys.key("Return");
    const auto created = out.waitForMatch(QStringLiteral("new model 1 (\\d+)"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("model assigned %1 %2 1").arg(goods, created.captured(1)),
                         20000)
            .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TFFactorModel/TvExisting")))
        << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("tracking-model-assigned"));
    EXPECT_FALSE(SqliteRows(yearFile,
                            QStringLiteral("SELECT 1 FROM Model_Inventory WHERE K_Code = ? AND "
                                           "M_Code = ?"),
                            {goods, created.captured(1)})
                     .isEmpty());

    // Enter picks the model; its quantity, F10 to its colours, Tab to "ايجاد رنگ".
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TFSelectModel/CxQuantity")))
        << out.all().toStdString();
    keys.type(QStringLiteral("1"));
    keys.key("F10");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TFFactorColor/cxTextEdit1")))
        << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("TFFactorColor/BtnNewColor"), 10))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FColor_NE/Edit1"))) << out.all().toStdString();
    keys.type(QStringLiteral("Rang7"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    const auto colour = out.waitForMatch(QStringLiteral("new colour 1 (\\d+)"), 20000);
    ASSERT_TRUE(colour.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("colour assigned %1 %2 1")
                                     .arg(created.captured(1), colour.captured(1)),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TFFactorColor/TvExisting")))
        << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("tracking-colour-assigned"));
    EXPECT_FALSE(SqliteRows(yearFile,
                            QStringLiteral("SELECT 1 FROM Color_Model_Inventory WHERE K_Code = ? "
                                           "AND M_Code = ? AND C_Code = ?"),
                            {goods, created.captured(1), colour.captured(1)})
                     .isEmpty());
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT M_Name FROM Model WHERE M_Code = ?"),
                          {created.captured(1)}),
              QStringLiteral("Tarh5"));
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
