// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the warehouse rights: a new warehouse from the main window's tile, a section and a shelf
// in it, the list exported to a text file through the save dialog, two demo goods linked to it, a
// shelf given to one of them through the links list's button column, a minimum set for one of
// them (the limits list searched by name first), and the below-minimum statement in the report
// preview, printed to a PDF file and read back: it lists the goods under its minimum and not the
// one at it (the statement's rows are also read through the report engine offscreen, in
// test_warehouses_window). The windows report their steps under tavrik.goods.*; the screenshots of
// each step are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <iostream>

using namespace tavrik::test::x;

TEST(WarehousesOnX, AWarehouseWithAShelfTwoGoodsAMinimumAndTheStatementByKeyboard)
{
    // The statement prints through the print dialog, which needs a queue (scripts/test starts
    // one); the dialog's file printer then writes the PDF.
    if (qEnvironmentVariable("TAVRIK_TEST_CUPS_PRINTER").isEmpty())
        GTEST_SKIP() << "no CUPS test server (scripts/test starts one)";
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    // The demo cashier's group holds the warehouse rights; reports open in the preview (the
    // demo's print option).
    const QString admin = ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH);
    const QString granted =
        run(admin,
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_Anbar"), QStringLiteral("--right"), QStringLiteral("F_SectionAnbar"),
             QStringLiteral("--right"), QStringLiteral("F_KalaAnbar"), QStringLiteral("--right"),
             QStringLiteral("F_MinMaxKala"), QStringLiteral("--right"),
             QStringLiteral("ExtraUserRights=ER_Export")},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    const QString master = QDir(demo.dir.filePath("data")).filePath(QStringLiteral("QV_MDB.db"));
    SqliteRows(master, QStringLiteral("UPDATE Co_Options SET P_PrinterOutPut = 's'"));

    // A home of its own: the print dialog's file output goes there.
    QProcessEnvironment env = demo.env;
    const QString home = demo.dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    env.insert(QStringLiteral("HOME"), home);

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);

    // The extra tiles, then the warehouses tile.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Options"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Anbar"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId/cxGrid1"))) << out.all().toStdString();
    shots.take(QStringLiteral("warehouses"));

    // F2: the name, Ctrl+S; no keeper, and none of the goods for now. Ctrl+F2: a section and a
    // shelf in it, each confirmed by Enter.
    const QString code =
        NewWarehouseWithShelf(keys, out, shots, QStringLiteral("Anbar Test"),
                              QStringLiteral("Rahro 1"), QStringLiteral("Ghafase A"));
    ASSERT_FALSE(code.isEmpty()) << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId/cxGrid1"))) << out.all().toStdString();

    // The export button's third item writes the list as text into the file typed in the save
    // dialog (the cashier's group holds the export right).
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FAnbarId/BtnExport"))) << out.all().toStdString();
    keys.key("space");
    QThread::msleep(500);
    for (int i = 0; i < 3; ++i)
        keys.key("Down");
    shots.take(QStringLiteral("export-menu"));
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("focus: [^/\\n]*/fileNameEdit\\n"), 20000).hasMatch())
        << out.all().toStdString();
    const QString exported = QDir(home).filePath(QStringLiteral("anbarha"));
    keys.key("ctrl+a");
    keys.type(exported);
    shots.take(QStringLiteral("export-file"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAnbarId/BtnExport"))) << out.all().toStdString();
    QFile listFile(exported + QStringLiteral(".txt"));
    ASSERT_TRUE(listFile.open(QIODevice::ReadOnly)) << listFile.fileName().toStdString();
    const QString written = QString::fromUtf8(listFile.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("نام انبار;"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("Anbar Test;"))) << written.toStdString();
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_Anbar"))) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(demo.yearFile,
                         QStringLiteral("SELECT P.AP_Name || '>' || S.AP_Name FROM AnbarPart S "
                                        "JOIN AnbarPart P ON P.AP_ID = S.AP_Under WHERE "
                                        "S.A_Code = ?"),
                         {code}),
              QStringList{QStringLiteral("Rahro 1>Ghafase A")});

    // The links: the first goods in name order, Enter to the warehouses it is not in, keypad +;
    // then the next goods the same way.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_KalaAnbar")))
        << out.all().toStdString();
    keys.key("Return");
    // The goods the list is on, as the window reports it: code and name.
    QList<QStringList> goods;
    const auto goodsOn = [&](const QString& pattern) {
        const auto on = out.waitForMatch(pattern, 10000);
        if (!on.hasMatch())
            return false;
        const QString k = on.captured(1);
        goods << QStringList{k, SqliteValue(demo.yearFile,
                                            QStringLiteral("SELECT K_Name1 FROM KalaId WHERE "
                                                           "K_Code = ?"),
                                            {k})};
        return true;
    };
    ASSERT_TRUE(goodsOn(QStringLiteral("goods (\\S+) unlinked"))) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/EdKName"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdKala"))) << out.all().toStdString();
    for (int n = 0; n < 2; ++n) {
        if (n == 1) {
            keys.key("shift+Tab");
            ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdKala")))
                << out.all().toStdString();
            keys.key("Down");
            ASSERT_TRUE(goodsOn(QStringLiteral("goods ((?!%1 )\\S+) unlinked").arg(goods[0][0])))
                << out.all().toStdString();
        }
        keys.key("Return");
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdUnlinked")))
            << out.all().toStdString();
        // The new warehouse is the last the goods item is not in.
        // The keypad's "+" for the first goods, the main one for the second.
        keys.key("ctrl+End");
        keys.key(n == 0 ? "KP_Add" : "plus");
        ASSERT_TRUE(
            out.waitForMatch(
                   QStringLiteral("AssignKalaToAnbar;1 %1 %2 answer 1").arg(code, goods[n][0]),
                   10000)
                .hasMatch())
            << out.all().toStdString();
        ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    }
    shots.take(QStringLiteral("links"));

    // The second goods item on the new shelf: Right to the linked list, its last row (the new
    // warehouse), F2 opens the sections on their selection page; Down to the shelf under the
    // section, Enter. The last button column then asks before it takes the shelf off: End, Space,
    // and No keeps it.
    keys.key("Right");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdLinked"))) << out.all().toStdString();
    keys.key("ctrl+End");
    keys.key("F2");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("F_AnbarPart/cxTreeList1"))) << out.all().toStdString();
    keys.key("Down");
    shots.take(QStringLiteral("links-shelf-pick"));
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("shelf %1 %2 \\d+ result 0").arg(code, goods[1][0]), 10000)
            .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKala_Anbar/GrdLinked"))) << out.all().toStdString();
    keys.key("ctrl+End");
    keys.key("End");
    QThread::msleep(300);
    shots.take(QStringLiteral("links-shelf"));
    keys.key("space");
    ASSERT_TRUE(AnswerBox(keys, "اخطار", "Escape")) << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_KalaAnbar"))) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(demo.yearFile,
                         QStringLiteral("SELECT P.AP_Name FROM Inventory I JOIN AnbarPart P ON "
                                        "P.AP_ID = I.AP_ID WHERE I.A_Code = ? AND I.K_Code = ?"),
                         {code, goods[1][0]}),
              QStringList{QStringLiteral("Ghafase A")});

    // The limits: the new warehouse in the box, F3 sets the first goods' minimum to 5, F7 lists
    // those below it and Ctrl+P prints them.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_KalaMinMax")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKalaMinMax/CbAnbar"))) << out.all().toStdString();
    keys.key("End");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("mode 0 warehouse %1 rows 2").arg(code), 10000).hasMatch())
        << out.all().toStdString();
    // F8 to the search box: the second goods' name narrows the list to its row; Delete
    // empties the box.
    keys.key("F8");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKalaMinMax/EdSearch"))) << out.all().toStdString();
    keys.type(goods[1][1]);
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("search rows 1\n"), 10000).hasMatch())
        << out.all().toStdString();
    shots.take(QStringLiteral("limits-search"));
    keys.key("Delete");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("search rows 2\n"), 10000).hasMatch())
        << out.all().toStdString();
    keys.key("F3");
    const QString box = VisibleWindow(QStringLiteral("تعيين حداقل مقدار کالا"), demo.env, 10000);
    ASSERT_FALSE(box.isEmpty()) << out.all().toStdString();
    keys.focus(box);
    keys.key("ctrl+a");
    keys.type(QStringLiteral("5"));
    shots.take(QStringLiteral("minimum"));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("minimum %1 %2 5").arg(code, goods[0][0]), 10000)
                    .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return")) << out.all().toStdString();
    keys.key("F7");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("mode 1 warehouse %1 rows 1").arg(code), 10000).hasMatch())
        << out.all().toStdString();
    shots.take(QStringLiteral("below-minimum"));
    keys.key("ctrl+p");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("print RepKala_Min_Max"), 20000).hasMatch())
        << out.all().toStdString();

    // The statement in the preview (the demo's print option); Ctrl+P and the print dialog's
    // last printer, the PDF file named after the report in the home, print it; Esc closes it.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("ReportPreview/"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("statement"));
    const qint64 pid = app.running.process.processId();
    const QString preview = keys.newestWindow(pid);
    ASSERT_TRUE(PrintFromPreview(keys, pid, preview, [&] {
        shots.take(QStringLiteral("print-dialog"));
    })) << out.all().toStdString();
    const QString pdf = QDir(home).filePath(QStringLiteral("RepKala_Min_Max.pdf"));
    ASSERT_TRUE(WaitForFile(pdf)) << QDir(home).entryList().join(u' ').toStdString();
    const auto userCode = [&](const QString& k) {
        return SqliteValue(demo.yearFile,
                           QStringLiteral("SELECT K_CodeUser FROM KalaId WHERE K_Code = ?"), {k});
    };
    const QString text = PdfTextHolding(pdf, userCode(goods[0][0]), env);
    // The goods under its minimum, not the one at it (no minimum, no stock).
    EXPECT_TRUE(text.contains(userCode(goods[0][0]))) << text.toStdString();
    EXPECT_FALSE(text.contains(userCode(goods[1][0]))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("حداقل"))) << text.toStdString();
    keys.focus(preview);
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FKalaMinMax/EdSearch"))) << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/B_KalaMinMax"))) << out.all().toStdString();

    EXPECT_EQ(SqliteRows(demo.yearFile,
                         QStringLiteral("SELECT K_Code || ':' || kala_Min FROM Inventory WHERE "
                                        "A_Code = ? ORDER BY K_Code"),
                         {code})
                  .size(),
              2);
    EXPECT_EQ(SqliteValue(demo.yearFile,
                          QStringLiteral("SELECT kala_Min FROM Inventory WHERE A_Code = ? AND "
                                         "K_Code = ?"),
                          {code, goods[0][0]})
                  .toDouble(),
              5.0);
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
