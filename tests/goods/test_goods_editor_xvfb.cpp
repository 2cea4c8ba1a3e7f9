// The goods editor at 1024 x 768 in the real program, by keyboard alone: opened from the goods
// list (F2), its boxes are walked by Tab in the order Enter takes, the buttons that create a
// group, section or maker reached on the way; F2 in the barcode box generates the barcode from
// the demo's eight-digit maker; Esc with the entry changed asks first; Ctrl+S saves, and the
// goods item is read back from the database. The screenshots are kept when the test fails (and
// with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(GoodsEditorOnX, AGoodsItemWithAGeneratedBarcodeByKeyboardAlone)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.goods.*.info=true"));
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    SqliteRows(yearFile, QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) "
                                        "VALUES ('01001', 'لبنیات', '01', 2)"));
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
    const auto focusOn = [&](const QString& control, int timeoutMs = 10000) {
        return out.waitForMatch(QStringLiteral("focus: FKala_NE/%1\\n").arg(control), timeoutMs)
            .hasMatch();
    };

    keys.key("ctrl+k");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("goods list opened rows"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(500);
    keys.key("F2");
    const QString entry = waitForWindow(QStringLiteral("ايجاد و اصلاح کالا"), demo.env, 20000);
    ASSERT_FALSE(entry.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);
    keys.focus(entry);
    ASSERT_TRUE(focusOn(QStringLiteral("LookupGroup"))) << out.all().toStdString();
    shots.take(QStringLiteral("opened"));

    // Tab takes the order Enter takes, through the buttons that create a group, a section and
    // a maker; Shift+Tab goes back.
    for (const char* control :
         {"S_GROUP", "LookupItem", "S_ITEMS", "cxKalaCode", "LookupSazandeh", "Btn_NewMaker"}) {
        keys.key("Tab");
        ASSERT_TRUE(focusOn(QString::fromLatin1(control))) << control << out.all().toStdString();
    }
    for (int i = 0; i < 6; ++i)
        keys.key("shift+Tab");
    ASSERT_TRUE(focusOn(QStringLiteral("LookupGroup"))) << out.all().toStdString();

    // The group and its section; the code is proposed and the demo's one maker is chosen.
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("LookupItem"))) << out.all().toStdString();
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("LookupSazandeh"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("cxKalaName"))) << out.all().toStdString();
    keys.type(QStringLiteral("X Milk"));
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("LookupUnit1"))) << out.all().toStdString();
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("CxKalaCodeUser"))) << out.all().toStdString();
    // Back to the barcode box, where F2 generates the barcode from the maker's code and the
    // focus stays; Enter goes on to the user code and the prices.
    keys.key("shift+Tab");
    ASSERT_TRUE(focusOn(QStringLiteral("Btn_Barcode"))) << out.all().toStdString();
    keys.key("shift+Tab");
    ASSERT_TRUE(focusOn(QStringLiteral("cxBarCode"))) << out.all().toStdString();
    keys.key("F2");
    QThread::msleep(500);
    shots.take(QStringLiteral("barcode"));
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("CxKalaCodeUser"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(focusOn(QStringLiteral("K_PriceKh"))) << out.all().toStdString();
    keys.type(QStringLiteral("800000"));
    keys.key("Return");
    keys.type(QStringLiteral("900000"));
    keys.key("Return");
    keys.type(QStringLiteral("1000000"));
    keys.key("Return");
    QThread::msleep(300);
    shots.take(QStringLiteral("filled"));
    // The other pages at this size, by their keys.
    for (const char* page : {"ctrl+2", "ctrl+3", "ctrl+4", "ctrl+5"}) {
        keys.key(page);
        QThread::msleep(300);
        shots.take(QString::fromLatin1(page).replace(u'+', u'-'));
    }
    keys.key("ctrl+1");
    ASSERT_TRUE(focusOn(QStringLiteral("K_PriceKh"))) << out.all().toStdString();

    // Esc with the entry made asks; Escape in the question keeps the window and its entry.
    keys.key("Escape");
    QThread::msleep(700);
    const QString question = keys.newestWindow(pid);
    ASSERT_NE(question, entry) << out.all().toStdString();
    keys.focus(question);
    shots.take(QStringLiteral("esc-question"));
    keys.key("Escape");
    QThread::msleep(500);
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد و اصلاح کالا"), demo.env, 5000).isEmpty());
    keys.focus(entry);
    keys.key("ctrl+s");
    const auto created = out.waitForMatch(QStringLiteral("create (\\S+) answer 1"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    QThread::msleep(800);
    shots.take(QStringLiteral("saved"));
    const QStringList row = SqliteRows(
        yearFile, QStringLiteral("SELECT K_Code, Barcode, M_Code, CAST(K_PrRe AS INTEGER) FROM "
                                 "KalaId WHERE K_Name1 = 'X Milk'"));
    ASSERT_EQ(row.size(), 1) << out.all().toStdString();
    const QStringList v = row.first().split(u':');
    ASSERT_EQ(v.size(), 4) << row.first().toStdString();
    EXPECT_EQ(v[0], created.captured(1));
    EXPECT_EQ(v[1].size(), 13) << v[1].toStdString();
    EXPECT_TRUE(v[1].startsWith(QStringLiteral("62600000"))) << v[1].toStdString();
    EXPECT_EQ(v[2], QStringLiteral("62600000"));
    EXPECT_EQ(v[3], QStringLiteral("1000000"));
}
