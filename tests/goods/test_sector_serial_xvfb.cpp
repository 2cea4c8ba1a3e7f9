// The warehouse-and-goods picker's serial page at 1024 x 768 on an X display, by keyboard
// alone, over the demo company's database: the warehouse chosen, Tab into the serial box, a
// serial typed narrows the list to the goods holding it, opened on that serial, and Enter twice
// takes it. No window of the program opens the picker on its serial page, so the picker is
// shown by itself (picker_on_x); it reports its steps under tavrik.goods.picker and the focus
// under tavrik.focus. The screenshots are kept when the test fails (and with
// TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(PickerSerialOnX, TheSerialBoxFindsASerialTypedAndTakesItsRow)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.focus.info=true;tavrik.goods.*.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // Two serial goods in the demo's warehouse 001, three serials between them.
    SqliteScript(
        yearFile,
        {QStringLiteral("INSERT OR IGNORE INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES "
                        "('01001', 'Tea', '01', 2)"),
         QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, Active, Serial_Flag, "
                        "All_Inventory, K_ProviderKind) SELECT '01-001-00000095', 'گوشی Xvfb', "
                        "'01001', MIN(U_Code1), 1, 1, 2, 'I' FROM Unit1"),
         QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, K_GI, U_Code1, Active, Serial_Flag, "
                        "All_Inventory, K_ProviderKind) SELECT '01-001-00000096', 'تبلت Xvfb', "
                        "'01001', MIN(U_Code1), 1, 1, 1, 'I' FROM Unit1"),
         QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', "
                        "'01-001-00000095', 2), ('001', '01-001-00000096', 1)"),
         QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, BWar, EWar, Mojodi) "
                        "VALUES ('001', '01-001-00000095', 'XV-1001', '1405/01/01', '1406/01/01', "
                        "1), ('001', '01-001-00000095', 'XV-2002', '1405/02/01', '1406/02/01', "
                        "1), ('001', '01-001-00000096', 'TB-5555', NULL, NULL, 1)")});
    ASSERT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM S_Inventory WHERE "
                                                   "SerialNu LIKE 'XV-%'")),
              QStringLiteral("2"));

    QProcess picker;
    picker.setProcessEnvironment(demo.env);
    picker.setProcessChannelMode(QProcess::MergedChannels);
    const auto startPicker = [&] {
        picker.start(::tavrik::test::builtFile(TAVRIK_PICKER_ON_X),
                     {QFileInfo(yearFile).absolutePath(), QFileInfo(yearFile).completeBaseName()});
        return picker.waitForStarted(10000);
    };
    ASSERT_TRUE(startPicker()) << picker.errorString().toStdString();
    ProgramOutput out(picker);
    const XKeys keys{demo.env, 150};
    Shots shots(demo.env);
    const auto focusOn = [&](const QString& control) {
        return FocusOn(out, QStringLiteral("FtreeListOfKala/") + control);
    };
    const auto pickerWindow = [&] {
        QElapsedTimer t;
        t.start();
        QString w;
        while (w.isEmpty() && t.elapsed() < 30000 && picker.state() != QProcess::NotRunning &&
               !out.drain().contains(kNoDisplay))
            w = VisibleWindow(QStringLiteral("انتخاب"), demo.env, 1000);
        return w;
    };
    QString window;
    const QString first = OnceMoreWithoutDisplay(
        out,
        [&] {
            window = pickerWindow();
            return !window.isEmpty();
        },
        [&] {
            picker.kill();
            picker.waitForFinished(10000);
            startPicker();
        });
    ASSERT_FALSE(window.isEmpty())
        << first.toStdString() << picker.errorString().toStdString() << out.all().toStdString();
    keys.focus(window);
    ASSERT_TRUE(focusOn(QStringLiteral("EdAnbarName"))) << out.drain().toStdString();

    // The warehouse: Enter to its list, Enter chooses it; the serial page opens on the name box.
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("GrdAnbar"))) << out.drain().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("picker list Kala_Serial 001 rows (\\d+)"), 20000)
                    .hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(focusOn(QStringLiteral("EdKalaName"))) << out.drain().toStdString();

    // Tab into the serial box; a serial typed leaves the one goods holding it, opened on it.
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("FtreeListOfKala/EdSerial"), 6))
        << out.drain().toStdString();
    keys.type(QStringLiteral("xv-2002"));
    // The goods is opened on its one serial as the list is read again.
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("picker node K:01-001-00000095 children 1\\n[^\\n]*"
                                                "picker list Kala_Serial 001 rows 1 words "
                                                "\\|\\|xv-2002 "),
                                 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("serial-typed"));

    // Enter to the tree, Enter takes the serial's row.
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("TreeKala"))) << out.drain().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("serial-row"));
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("picker answer 1 001 01-001-00000095 XV-2002"), 20000))
        << out.all().toStdString();
    EXPECT_TRUE(picker.waitForFinished(10000));
    EXPECT_EQ(picker.exitCode(), 0);
}
