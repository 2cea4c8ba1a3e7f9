// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// holds the goods rights: the goods list's operations menu opens the Radin scales, Ctrl+F2 the
// assignment of goods to the demo scale's memory slots; three weighed demo goods go into the
// first three slots through the goods panel ("+", the code box, Enter), and "ارسال OffLine"
// writes plu.txt into the scales' folder: the demo scale's address, one line per goods in the
// scales' code page. A second scale is made through the scale dialog, and the Dibal export,
// opened from the same menu, gives the weighed goods six-digit codes. The windows report their
// steps under tavrik.devices.scales; the screenshots are kept when the test fails (and with
// TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(ScalesOnX, ThreeWeighedGoodsGoIntoSlotsAndIntoThePluFile)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true;"
                                              "tavrik.devices.scales.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The goods panel shows technical codes in its code column.
    SqliteRows(yearFile, QStringLiteral("UPDATE Options SET KalaCodeShow = 'FC'"));
    const QStringList weighed = SqliteRows(
        yearFile, QStringLiteral("SELECT K_CodeFani FROM KalaId WHERE Point_Flag = 1 AND "
                                 "Active = 1 ORDER BY K_CodeFani LIMIT 3"));
    ASSERT_EQ(weighed.size(), 3);
    const QString scale = SqliteValue(yearFile, QStringLiteral("SELECT MIN(Scale_ID) FROM Scale"));
    ASSERT_FALSE(scale.isEmpty()) << "no demo scale";
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--right"), QStringLiteral("F_Kala"), QStringLiteral("--data"), data},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();
    QProcessEnvironment env = demo.env;
    const QString drives = demo.dir.filePath(QStringLiteral("drives"));
    env.insert(QStringLiteral("TAVRIK_DRIVES_DIR"), drives);
    const QString plu = QDir(drives).filePath(QStringLiteral("c/VurivData/plu.txt"));

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    const auto seen = [&](const QString& pattern, int timeoutMs = 20000) {
        return out.waitForMatch(pattern, timeoutMs).hasMatch();
    };
    // Down in an open menu until the item of the text is the current one.
    const auto menuTo = [&](const QString& item) {
        for (int i = 0; i < 40; ++i) {
            keys.key("Down");
            if (seen(QStringLiteral("menu item ") + QRegularExpression::escape(item) +
                         QStringLiteral("\\n"),
                     1200))
                return true;
        }
        return false;
    };

    // The goods list, its operations menu, the scales' sub-menu, the Radin scales.
    keys.key("ctrl+k");
    ASSERT_TRUE(seen(QStringLiteral("goods list opened rows"), 30000)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/EdName"))) << out.all().toStdString();
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/BtnOperations")))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(menuTo(QStringLiteral("ارتباط با ترازو"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(menuTo(QStringLiteral("تعريف و تنظيم ترازوهاي رادين"))) << out.all().toStdString();
    shots.take(QStringLiteral("menu"));
    keys.key("Return");
    ASSERT_TRUE(seen(QStringLiteral("scales opened rows 1"))) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSCale/GridScale"))) << out.all().toStdString();
    const QString scalesWindow =
        VisibleWindow(QStringLiteral("مديريت حافظه ترازوي رادين"), demo.env);
    ASSERT_FALSE(scalesWindow.isEmpty());
    QThread::msleep(500);
    shots.take(QStringLiteral("scales"));

    // Ctrl+F2: the assignment window on the demo scale and its hundred slots.
    keys.key("ctrl+F2");
    ASSERT_TRUE(seen(QStringLiteral("assignment opened scale %1 slots 100").arg(scale)))
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_PluList/GridPlu"))) << out.all().toStdString();
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            keys.key("Down");
        keys.key("KP_Add");
        ASSERT_TRUE(seen(QStringLiteral("goods panel for slot %1\\n").arg(i + 1)))
            << out.all().toStdString();
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_PluList/Ed_Name")))
            << out.all().toStdString();
        keys.key("Down");
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_PluList/Ed_Code")))
            << out.all().toStdString();
        keys.type(weighed[i]);
        ASSERT_TRUE(seen(QStringLiteral("goods filter rows 1\\n"))) << out.all().toStdString();
        if (i == 0) {
            QThread::msleep(400);
            shots.take(QStringLiteral("panel"));
        }
        keys.key("Return");
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_PluList/GridKala")))
            << out.all().toStdString();
        keys.key("Return");
        ASSERT_TRUE(seen(QStringLiteral("slot %1 holds \\S+ %2\\n")
                             .arg(i + 1)
                             .arg(QRegularExpression::escape(weighed[i]))))
            << out.all().toStdString();
        ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_PluList/GridPlu")))
            << out.all().toStdString();
    }
    QThread::msleep(400);
    shots.take(QStringLiteral("assigned"));
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT ItemCode FROM Scale_PluList WHERE Scale_ID = ? "
                                        "AND ItemCode IS NOT NULL ORDER BY Plu_Num"),
                         {scale}),
              weighed);

    // "ارسال OffLine": the whole scale into plu.txt.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FScale_PluList/Btn_OffLine")))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(seen(QStringLiteral("plu file %1 slots 100 answer 0").arg(scale)))
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("written"));
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();

    QFile f(plu);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << plu.toStdString();
    const QByteArray bytes = f.readAll();
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 8) << bytes.toStdString(); // seven lines and the end after the last
    EXPECT_EQ(lines[0], QByteArray("[IP]\r"));
    EXPECT_EQ(lines[1], QByteArray("192.168.1.50\r"));
    EXPECT_EQ(lines[2], QByteArray("[DATA]\r"));
    EXPECT_EQ(lines[6], QByteArray("[END]\r"));
    auto decode = QStringDecoder("windows-1256");
    for (int i = 0; i < 3; ++i) {
        const QStringList row = SqliteRows(
            yearFile,
            QStringLiteral("SELECT CAST(K_PrRe AS INTEGER), HasTax, K_Name1 FROM KalaId WHERE "
                           "K_CodeFani = ?"),
            {weighed[i]});
        ASSERT_EQ(row.size(), 1);
        const QString price = row[0].section(u':', 0, 0);
        const QString tax = row[0].section(u':', 1, 1);
        QString dbName = row[0].section(u':', 2);
        dbName.replace(QChar(0x06CC), QChar(0x064A)); // the code page's yeh
        const QByteArray line = lines[3 + i];
        EXPECT_TRUE(line.startsWith(QStringLiteral("%1,%2,").arg(i + 1).arg(weighed[i]).toLatin1()))
            << line.toStdString();
        EXPECT_TRUE(
            line.endsWith(QStringLiteral(",0,%1,0,%2,0,0,TRUE,W\r").arg(price, tax).toLatin1()))
            << line.toStdString();
        // The name in the single-byte code page, read back as the loader reads it.
        ASSERT_TRUE(decode.isValid());
        EXPECT_EQ(QString(decode(line)).section(u',', 2, 2), dbName) << line.toStdString();
        EXPECT_EQ(line.count(','), 10);
    }

    keys.key("Escape"); // the assignment window
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSCale/GridScale"), 20000)) << out.all().toStdString();

    // F2 in the scale grid: a second scale through the dialog, Enter from box to box.
    keys.key("F2");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_NE/Cx_Name"))) << out.all().toStdString();
    keys.type(QStringLiteral("Bar"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_NE/Cx_IP"))) << out.all().toStdString();
    keys.key("Home");
    keys.type(QStringLiteral("192168001011"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_NE/Cx_port"))) << out.all().toStdString();
    keys.type(QStringLiteral("5002"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_NE/Cx_Location"))) << out.all().toStdString();
    keys.type(QStringLiteral("2"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FScale_NE/Btn_Ok"))) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("new-scale"));
    keys.key("Return");
    ASSERT_TRUE(seen(QStringLiteral("new scale answer 1"))) << out.all().toStdString();
    // The box belongs to the window that was active once the dialog closed; the keyboard goes
    // back to the scales.
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return", scalesWindow)) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT Scale_IP, Scale_Port, COUNT(p.Plu_Num) "
                                                  "FROM Scale s JOIN Scale_PluList p ON "
                                                  "p.Scale_ID = s.Scale_ID WHERE Scale_Name = "
                                                  "'Bar' GROUP BY Scale_IP, Scale_Port")),
              QStringList{QStringLiteral("192.168.001.011:5002:100")});
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FSCale/GridScale"), 20000)) << out.all().toStdString();
    keys.key("Escape"); // the scales
    ASSERT_TRUE(seen(QStringLiteral("scales closed"))) << out.all().toStdString();

    // The Dibal export from the same menu: the scale kind, then the codes of weighed goods.
    // The goods list has the keyboard again, on the button whose menu opened the scales.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/BtnOperations"))) << out.all().toStdString();
    QThread::msleep(800);
    shots.take(QStringLiteral("back"));
    keys.key("space");
    ASSERT_TRUE(menuTo(QStringLiteral("ارتباط با ترازو"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(seen(QStringLiteral("menu item ارسال ليست کالاهاي وزني براي دیبال")))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FExportToDataTarazo/LstKind")))
        << out.all().toStdString();
    keys.key("Down");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FExportToDataTarazo/Btn_Generate")))
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("dibal"));
    keys.key("space");
    ASSERT_TRUE(seen(QStringLiteral("dibal codes 3"))) << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT K_CodeFani FROM KalaId WHERE "
                                                  "Point_Flag = 1 AND Active = 1 ORDER BY "
                                                  "K_Code")),
              (QStringList{QStringLiteral("100001"), QStringLiteral("100002"),
                           QStringLiteral("100003")}));
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FExportToDataTarazo/Btn_Generate")))
        << out.all().toStdString();
    keys.key("Escape");
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
