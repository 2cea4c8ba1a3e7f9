// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the goods, sector goods and conversion rights: from the goods list's operations a
// master goods gets a new sector goods (a pack of ten) and a link to an existing goods (a piece,
// a hundred to the box) chosen in the warehouse-and-goods picker; then two boxes are converted
// into fifteen packs in the master's warehouse and fifty pieces in a second warehouse (each
// line's destination list dropping down by itself), the success message shows the number of
// the conversion's voucher, the voucher carries the 400 rials through the goods in conversion,
// and the stock of all three is right. The windows report their steps under tavrik.goods.*; the
// screenshots of each step are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(SectorOnX, AMasterGetsTwoSectorGoodsAndIsConvertedIntoThemBetweenWarehouses)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    // A master box of tea with 30 in the demo's warehouse, an unlinked piece of it, and a second
    // warehouse.
    const QString master = QStringLiteral("01-001-00000090");
    const QString piece = QStringLiteral("01-001-00000091");
    SqliteScript(
        yearFile,
        {QStringLiteral("INSERT OR IGNORE INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES "
                        "('01001', 'Tea', '01', 2)"),
         QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('002', 'Second')"),
         QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, Active, K_PrKH, "
                        "All_Inventory, K_ProviderKind) SELECT '01-001-00000090', 'Xvfb Teabox', "
                        "'01001', MIN(U_Code1), 1, 400, 30, 'I' FROM Unit1"),
         QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, Active, K_PrKH, "
                        "All_Inventory, K_ProviderKind) SELECT '01-001-00000091', 'Xvfb "
                        "Teapiece', '01001', MAX(U_Code1), 1, 2, 0, 'I' FROM Unit1"),
         QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', "
                        "'01-001-00000090', 30), ('001', '01-001-00000091', 0)"),
         QStringLiteral("UPDATE Options SET KalaCodeShow = 'AC'"),
         QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code LIKE '01-001-0000009_'")});
    ASSERT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM KalaId WHERE K_Code "
                                                   "LIKE '01-001-0000009_'")),
              QStringLiteral("2"));
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_Kala"), QStringLiteral("--right"), QStringLiteral("F_SectorKala"),
             QStringLiteral("--right"), QStringLiteral("F_ConvertKala")},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    const auto seen = [&](const QString& pattern, int timeoutMs = 20000) {
        return out.waitForMatch(pattern, timeoutMs);
    };
    const auto focusOn = [&](const QString& control) { return FocusOn(out, control); };
    const auto info = [&] { return AnswerBox(keys, "\\[  اطلاع ", "Return"); };

    // The goods list, filtered to the master.
    keys.key("ctrl+k");
    ASSERT_TRUE(seen(QStringLiteral("goods list opened rows (\\d+)"), 30000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
    keys.type(QStringLiteral("Teabox"));
    ASSERT_TRUE(seen(QStringLiteral("name search Teabox rows 1")).hasMatch())
        << out.all().toStdString();

    // Alt+F2: its sector goods; F2 a new one, the first unit offered, rate 10.
    keys.key("alt+F2");
    ASSERT_TRUE(seen(QStringLiteral("sector list %1 rows 0").arg(master)).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("sector-list"));
    keys.key("F2");
    ASSERT_TRUE(focusOn(QStringLiteral("FKalaSector_NE/LookupUnit1"))) << out.all().toStdString();
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("FKalaSector_NE/Cx_Nerkh"))) << out.all().toStdString();
    keys.type(QStringLiteral("10"));
    for (int i = 0; i < 5; ++i)
        keys.key("Return");
    QThread::msleep(300);
    shots.take(QStringLiteral("sector-entry"));
    keys.key("Return"); // Enter in the technical code confirms
    const auto made = seen(QStringLiteral("new sector (\\S+) answer 1 true"));
    ASSERT_TRUE(made.hasMatch()) << out.all().toStdString();
    const QString pack = made.captured(1);
    EXPECT_TRUE(pack.startsWith(QStringLiteral("01-001-"))) << pack.toStdString();
    ASSERT_TRUE(info()) << out.all().toStdString();

    // F5: the piece linked from the picker's goods list, rate 100.
    ASSERT_TRUE(seen(QStringLiteral("sector list %1 rows 1").arg(master)).hasMatch());
    keys.key("F5");
    ASSERT_TRUE(seen(QStringLiteral("picker list Kala_Only\\s+rows")).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("FtreeListOfKala/EdKalaName"))) << out.all().toStdString();
    keys.type(QStringLiteral("Teapiece"));
    QThread::msleep(400);
    shots.take(QStringLiteral("picker"));
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(seen(QStringLiteral("picker chose\\s+%1").arg(piece)).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("FKalaSector_NE/Cx_Nerkh"))) << out.all().toStdString();
    keys.type(QStringLiteral("100"));
    keys.key("Return");
    ASSERT_TRUE(seen(QStringLiteral("link sector %1 answer 1").arg(piece)).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(info()) << out.all().toStdString();
    ASSERT_TRUE(seen(QStringLiteral("sector list %1 rows 2").arg(master)).hasMatch());
    QThread::msleep(300);
    shots.take(QStringLiteral("sector-linked"));
    keys.key("Escape");

    // Alt+F3: the conversion of the master; two boxes out of 001.
    QThread::msleep(800);
    keys.key("alt+F3");
    const auto opened = seen(QStringLiteral("conversion opened %1 number (\\d+)").arg(master));
    ASSERT_TRUE(opened.hasMatch()) << out.all().toStdString();
    const QString number = opened.captured(1);
    ASSERT_TRUE(focusOn(QStringLiteral("FConvertUnit/Cx_Unit"))) << out.all().toStdString();
    keys.key("Down"); // the master itself, rate 1; its one warehouse is taken at once
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("FConvertUnit/Cx_Anbar"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("FConvertUnit/Cx_Qty"))) << out.all().toStdString();
    keys.type(QStringLiteral("2"));
    keys.key("Return");
    keys.type(QStringLiteral("tea boxes opened"));
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("FConvertUnit/TreeSector"))) << out.all().toStdString();

    // Fifteen packs at 20 into 001, fifty pieces at 2 into 002: 400 rials, 200 finest units.
    const auto line = [&](const char* warehouseDowns, const char* qty, const char* price) {
        keys.key("Return");
        if (!focusOn(QStringLiteral("FConverOption/L_Anbar")))
            return false;
        // The destination list drops down as its box takes the focus, its first warehouse
        // lit; Down and Enter choose.
        if (!seen(QStringLiteral("destination warehouses dropped down \\d+")).hasMatch())
            return false;
        QThread::msleep(300);
        shots.take(QStringLiteral("destination-dropped"));
        for (const char* p = warehouseDowns; *p; ++p)
            keys.key("Down");
        keys.key("Return");
        if (!focusOn(QStringLiteral("FConverOption/Cx_NumOfSector")))
            return false;
        keys.type(QString::fromLatin1(qty));
        keys.key("Return");
        keys.type(QString::fromLatin1(price));
        keys.key("Return");
        return true;
    };
    ASSERT_TRUE(line("", "15", "20")) << out.all().toStdString();
    ASSERT_TRUE(
        seen(QStringLiteral("line %1 001 15 fine 150 in warehouse true").arg(pack)).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("FConvertUnit/TreeSector"))) << out.all().toStdString();
    keys.key("Down");
    ASSERT_TRUE(line("d", "50", "2")) << out.all().toStdString();
    ASSERT_TRUE(
        seen(QStringLiteral("line %1 002 50 fine 50 in warehouse false").arg(piece)).hasMatch())
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("conversion"));
    keys.key("ctrl+s");
    const auto converted =
        seen(QStringLiteral("conversion %1 answer (\\d+) done true voucher (\\d+)").arg(number));
    ASSERT_TRUE(converted.hasMatch()) << out.all().toStdString();
    const QString voucher = converted.captured(2);
    EXPECT_NE(voucher, QStringLiteral("0"));
    // The message shown names the conversion and its voucher.
    EXPECT_TRUE(seen(QStringLiteral("conversion message .*: %1 / .*: %2\\n").arg(number, voucher))
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("converted-message"));
    ASSERT_TRUE(info()) << out.all().toStdString();
    shots.take(QStringLiteral("converted"));
    // The demo's headings: 400 rials into the goods in conversion (1107) from the stock (1105)
    // and back out into the products' receipt.
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT GROUP_CONCAT(Acc_Code || ' ' || CAST(BEDEH AS "
                                         "INTEGER) || '/' || CAST(BESTAN AS INTEGER), ', ') FROM "
                                         "(SELECT S.Acc_Code, S.BEDEH, S.BESTAN FROM Sanad S JOIN "
                                         "HeadS H ON H.A_Num = S.Num WHERE H.M_Num = ? ORDER BY "
                                         "S.Acc_Code, S.BEDEH, S.BESTAN)"),
                          {voucher}),
              QStringLiteral("1105 0/400, 1105 400/0, 1107 0/400, 1107 400/0"));

    const auto stock = [&](const char* a, const QString& k) {
        return SqliteValue(yearFile,
                           QStringLiteral("SELECT CAST(Mojodi AS INTEGER) FROM Inventory WHERE "
                                          "A_Code = ? AND K_Code = ?"),
                           {QString::fromLatin1(a), k});
    };
    EXPECT_EQ(stock("001", master), QStringLiteral("28"));
    EXPECT_EQ(stock("001", pack), QStringLiteral("15"));
    EXPECT_EQ(stock("002", piece), QStringLiteral("50"));
    EXPECT_EQ(stock("001", piece), QStringLiteral("0"));
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor")),
              QStringLiteral("0"));
    keys.key("Escape");
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
