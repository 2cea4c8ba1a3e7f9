// The back office as a new shop owner lives it, in the real program at 1024 x 768 on an X
// display, by keyboard alone, set up as the README says: the cashier group gets the manager
// set of rights (the README's commands, run as written); a goods made in the goods editor from
// the goods list, its barcode generated and its seven prices typed (the demo's one warehouse,
// the station's, ticked for it); a new warehouse with a section and a shelf in it; the goods
// linked to the new warehouse and put on its shelf; its opening stock from the goods list, in
// the new warehouse and in the station's; the goods sold from the station's warehouse at the
// counter to a named customer (the demo's customer 2) paying cash; that customer's statement
// (F9) lists the sale and its payment with the balance back at 0, and each row opens the sale
// in the retail invoice viewer. The windows report their steps; the screenshots of each step
// are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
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

    // A group for the goods under the demo's one.
    SqliteRows(yearFile, QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) "
                                        "VALUES ('01001', 'لبنیات', '01', 2)"));
    const QString station = SqliteValue(
        yearFile, QStringLiteral("SELECT Defult_A_Code FROM Cash ORDER BY Ch_Code LIMIT 1"));
    ASSERT_FALSE(station.isEmpty());

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = app.running.process.processId();
    Shots shots(demo.env);

    QString code; // the goods', once made
    // In the opening stock entry (FBYearKala_NE): the warehouse browsed to in the closed box
    // and Enter (with one warehouse it stands chosen and the entry starts at the quantity), the
    // quantity, Enter, Ctrl+S, the question and the message answered by Enter.
    const auto answer = [&](const char* key) { AnswerNewest(keys, pid, key); };
    const auto enterOpening = [&](const QString& into, const char* browse, const char* quantity) {
        const auto first =
            out.waitForMatch(QStringLiteral("focus: FBYearKala_NE/(CbAnbar|CxMojodi)\\n"), 20000);
        if (!first.hasMatch())
            return false;
        if (first.captured(1) == QStringLiteral("CbAnbar")) {
            keys.key(browse);
            QThread::msleep(400);
            keys.key("Return");
            if (!FocusOn(out, QStringLiteral("FBYearKala_NE/CxMojodi")))
                return false;
        }
        keys.type(QString::fromLatin1(quantity));
        keys.key("Return");
        if (!FocusOn(out, QStringLiteral("FBYearKala_NE/CxArzesh")))
            return false;
        QThread::msleep(400);
        shots.take(QStringLiteral("opening-stock-") + into);
        keys.key("ctrl+s");
        answer("Return");
        if (!out.waitForMatch(
                    QStringLiteral("opening stock %1 %2 %3(\\.0+)? answer 1")
                        .arg(QRegularExpression::escape(code), into, QString::fromLatin1(quantity)),
                    20000)
                 .hasMatch())
            return false;
        answer("Return");
        QThread::msleep(800);
        return true;
    };
    // When the opening stock list came first (F2 there opened the entry), Esc closes it.
    const auto closeOpeningList = [&](bool viaList, const QString& into) {
        if (!viaList)
            return;
        shots.take(QStringLiteral("opening-stock-list-") + into);
        keys.focusNewest(pid);
        keys.key("Escape");
        QThread::msleep(800);
    };

    // The goods made in the goods editor from the goods list, its barcode generated and its
    // seven prices typed; the demo's one warehouse, the station's, is ticked for it.
    ASSERT_FALSE(OpenNewGoodsEditor(keys, out, demo.env).isEmpty()) << out.all().toStdString();
    shots.take(QStringLiteral("goods-editor"));
    const GoodsPrices prices{"200000", "250000", "300000", "320000", "260000", "270000", "280000"};
    const QString missed = FillNewGoods(keys, out, shots, QStringLiteral("Xvfb Milk"), prices);
    ASSERT_TRUE(missed.isEmpty()) << missed.toStdString() << out.all().toStdString();
    keys.key("ctrl+s");
    const auto created = out.waitForMatch(QStringLiteral("create (\\S+) answer 1"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    code = created.captured(1);
    // The offer of opening stock taken: the station's warehouse, the only one yet.
    QThread::msleep(800);
    shots.take(QStringLiteral("offer-opening-stock"));
    answer("Return");
    const auto offered = out.waitForMatch(
        QStringLiteral("opening stock of %1 opens (\\d)").arg(QRegularExpression::escape(code)),
        20000);
    ASSERT_TRUE(offered.hasMatch()) << out.all().toStdString();
    const bool offerList = offered.captured(1) == QStringLiteral("2");
    if (offerList) {
        QThread::msleep(600);
        keys.focusNewest(pid);
        keys.key("F2");
    }
    ASSERT_TRUE(enterOpening(station, "Home", "5")) << out.all().toStdString();
    closeOpeningList(offerList, station);
    shots.take(QStringLiteral("goods-list"));
    keys.focus(app.mainWindow);
    keys.key("Escape"); // the goods list
    QThread::msleep(800);
    const QStringList made =
        SqliteRows(yearFile,
                   QStringLiteral("SELECT K.Barcode || '/' || CAST(K.K_PrRe AS INTEGER) || '/' || "
                                  "CAST(K.P_Fo5 AS INTEGER) || '/' || GROUP_CONCAT(A.A_Code) FROM "
                                  "KalaId K LEFT JOIN Inventory A ON A.K_Code = K.K_Code WHERE "
                                  "K.K_Code = ? GROUP BY K.K_Code"),
                   {code});
    ASSERT_EQ(made.size(), 1) << out.all().toStdString();
    const QStringList m = made.first().split(u'/');
    ASSERT_EQ(m.size(), 4) << made.first().toStdString();
    const QString barcode = m[0];
    EXPECT_EQ(barcode.size(), 13) << barcode.toStdString();
    EXPECT_EQ(m[1], QStringLiteral("300000"));
    EXPECT_EQ(m[2], QStringLiteral("280000"));
    EXPECT_EQ(m[3], station);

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

    // The goods linked to the new warehouse (its name narrows the goods, Enter to the
    // warehouses it is not in, the last one, keypad +) and put on the new shelf (Right to the
    // linked warehouses, the last one, F2, the shelf under the section, Enter).
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_KalaAnbar")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/EdKName"))) << out.all().toStdString();
    keys.type(QStringLiteral("Xvfb Milk"));
    ASSERT_TRUE(out.waitFor(QStringLiteral("goods %1 unlinked").arg(code), 10000))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdKala"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdUnlinked"))) << out.all().toStdString();
    keys.key("ctrl+End");
    keys.key("KP_Add");
    ASSERT_TRUE(out.waitFor(
        QStringLiteral("AssignKalaToAnbar;1 %1 %2 answer 1").arg(warehouse, code), 10000))
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    keys.key("Right");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdLinked"))) << out.all().toStdString();
    keys.key("ctrl+End");
    keys.key("F2");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("F_AnbarPart/cxTreeList1"))) << out.all().toStdString();
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("shelf %1 %2 \\d+ result 0").arg(warehouse, code), 10000)
            .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdLinked"))) << out.all().toStdString();
    shots.take(QStringLiteral("links"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_KalaAnbar"))) << out.all().toStdString();

    // Its opening stock in the new warehouse: the goods list (Ctrl+K) narrowed by its name,
    // Ctrl+1, the new warehouse the last of the box.
    bool viaList = false;
    ASSERT_TRUE(OpenOpeningStockEntry(keys, out, pid, QStringLiteral("Xvfb Milk"), code, &viaList))
        << out.all().toStdString();
    ASSERT_TRUE(enterOpening(warehouse, "End", "10")) << out.all().toStdString();
    closeOpeningList(viaList, warehouse);
    keys.focus(app.mainWindow);
    keys.key("Escape"); // the goods list
    QThread::msleep(800);
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT A_Code || ':' || CAST(Mojodi AS INTEGER) FROM "
                                        "Inventory WHERE K_Code = ? ORDER BY A_Code"),
                         {code}),
              (QStringList{station + QStringLiteral(":5"), warehouse + QStringLiteral(":10")}));

    // The counter: F1 the person picker, the customer's code, Enter; the goods scanned; F6 the
    // payment window with the whole amount in cash, F5 confirms, Enter the message.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items 0"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    ASSERT_TRUE(ChooseCounterCustomer(keys, out, pid, app.mainWindow, QStringLiteral("2")))
        << out.all().toStdString();
    keys.type(barcode);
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
    // The one sold came out of the station's warehouse.
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT A_Code || ':' || CAST(Mojodi AS INTEGER) FROM "
                                        "Inventory WHERE K_Code = ? ORDER BY A_Code"),
                         {code}),
              (QStringList{station + QStringLiteral(":4"), warehouse + QStringLiteral(":10")}));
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
