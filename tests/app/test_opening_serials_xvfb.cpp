// The real program at 1024 x 768 on an X display, by keyboard alone: a goods item that tracks
// serial numbers gets opening stock from the goods list (Ctrl+K, a word, Ctrl+1). In the entry
// the quantity is typed, F12 opens the serials dialog on its page of new serials, two serials
// are typed (the dialog closes itself when they make up the quantity), and Ctrl+S saves: the
// warehouse holds two, both serials are in stock there and are lines of the opening receipt.
// The opening-stock list then shows the row with its detail buttons, and Ctrl+F7 the row's two
// serials in the detail window.
// The screenshots of each step are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(OpeningSerialsOnX, ASerialGoodsGetsOpeningStockWithItsSerialsTypedInTheEntry)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true;"
                                              "tavrik.documents.tracking.*.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString code = QStringLiteral("01-001-00000061");
    const QString warehouse = SqliteValue(
        yearFile, QStringLiteral("SELECT MIN(A_Code) FROM AnbarId WHERE A_Code < '900'"));
    ASSERT_FALSE(warehouse.isEmpty());
    SqliteRows(yearFile,
               QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, Active, "
                              "K_ProviderKind, K_PrKH, Serial_Flag) SELECT ?, 'Xvfb Phone', "
                              "MIN(K_GI), MIN(U_Code1), 1, 'I', 2500000, 1 FROM KalaId"),
               {code});
    SqliteRows(yearFile, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES (?, ?)"),
               {warehouse, code});
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--right"), QStringLiteral("F_Kala"), QStringLiteral("--data"), data},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = app.running.process.processId();
    Shots shots(demo.env);
    const auto answer = [&](const char* key) { AnswerNewest(keys, pid, key); };

    // The goods list, narrowed to the phone by a word; Ctrl+1 its opening stock.
    bool viaList = false;
    ASSERT_TRUE(OpenOpeningStockEntry(keys, out, pid, QStringLiteral("Phone"), code, &viaList))
        << out.all().toStdString();
    if (!FocusOn(out, QStringLiteral("FBYearKala_NE/CxMojodi"), 8000)) {
        // Several warehouses: the first one is chosen from the box.
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FBYearKala_NE/CbAnbar")))
            << out.all().toStdString();
        keys.key("Down");
        keys.key("Return");
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FBYearKala_NE/CxMojodi")))
            << out.all().toStdString();
    }
    keys.type(QStringLiteral("2"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FBYearKala_NE/CxArzesh"))) << out.all().toStdString();

    // F12: the serials dialog on its page of new serials, for the quantity of 2.
    keys.key("F12");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("shown new %1 2").arg(QRegularExpression::escape(code)),
                         20000)
            .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TFFactorSerial/CxSerialNu")))
        << out.all().toStdString();
    keys.type(QStringLiteral("XP-0001"));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("serial stored XP-0001"), 20000).hasMatch())
        << out.all().toStdString();
    keys.type(QStringLiteral("XP-0002"));
    QThread::msleep(400);
    shots.take(QStringLiteral("serials"));
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("tracking TFFactorSerial %1 total 2 of 2")
                                     .arg(QRegularExpression::escape(code)),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("entry"));

    // Ctrl+S, the question, the message.
    keys.focusNewest(pid);
    keys.key("ctrl+s");
    answer("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("opening stock %1 %2 2(\\.0+)? answer 1")
                                     .arg(QRegularExpression::escape(code), warehouse),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    answer("Return");
    if (!viaList) {
        // With its opening stock recorded the action opens the list of it.
        ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
        keys.key("ctrl+1");
        ASSERT_TRUE(out.waitForMatch(QStringLiteral("opening stock of %1 opens 2")
                                         .arg(QRegularExpression::escape(code)),
                                     20000)
                        .hasMatch())
            << out.all().toStdString();
    }
    // The list's row with its detail buttons; Ctrl+F7 shows the row's serials.
    QThread::msleep(600);
    shots.take(QStringLiteral("list"));
    keys.focusNewest(pid);
    keys.key("ctrl+F7");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("TFSeletedKala_Detail/dxButton1")))
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("serials-detail"));
    keys.focusNewest(pid);
    keys.key("Escape"); // the detail window
    QThread::msleep(400);
    keys.focusNewest(pid);
    keys.key("Escape"); // the list
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
    keys.key("Escape"); // the goods list

    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT CAST(Mojodi AS INTEGER) FROM Inventory WHERE "
                                         "K_Code = ? AND A_Code = ?"),
                          {code, warehouse}),
              QStringLiteral("2"));
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT SerialNu FROM S_Inventory WHERE K_Code = ? AND "
                                        "A_Code = ? AND Mojodi = 1 ORDER BY SerialNu"),
                         {code, warehouse}),
              (QStringList{QStringLiteral("XP-0001"), QStringLiteral("XP-0002")}));
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT COUNT(*) FROM S_Resid S JOIN H_Ghabz G ON "
                                         "G.Id_Ghabz = S.ID_Resid WHERE G.NuGhabz = -1 AND "
                                         "S.K_Code = ?"),
                          {code}),
              QStringLiteral("2"));
}
