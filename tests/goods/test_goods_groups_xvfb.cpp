// The real program on a real X display, by keyboard alone, as a user whose cashier group was
// granted the goods masters' rights: from the main window's goods masters tiles it creates a
// unit, a group, a model that comes in colours and a colour, gives the model to a demo goods
// item found in the models window's goods list and the colour to the model. The windows report
// their steps under tavrik.goods.master.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

// Focuses the information box that opened and closes it with Enter.
bool closeGroupsInfo(const XKeys& keys)
{
    const QString box = waitForWindow(QStringLiteral("اطلاع"), keys.env, 20000);
    if (box.isEmpty())
        return false;
    keys.focus(box);
    keys.key("Return");
    QThread::msleep(300);
    return true;
}

} // namespace

TEST(GoodsMastersOnX, AUserWithTheRightsCreatesAUnitAGroupAndAColouredModel)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;"
                                                    "tavrik.goods.master.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString granted = run(
        ::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
        {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
         QStringLiteral("--right"), QStringLiteral("F_Kala"), QStringLiteral("--right"),
         QStringLiteral("F_Unit"), QStringLiteral("--right"), QStringLiteral("F_GroupItem"),
         QStringLiteral("--right"), QStringLiteral("F_Model"), QStringLiteral("--right"),
         QStringLiteral("F_Color"), QStringLiteral("--right"), QStringLiteral("F_ModelColor"),
         QStringLiteral("--right"), QStringLiteral("F_KalaModel"), QStringLiteral("--data"), data},
        env);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const auto expectLog = [&out](const QString& pattern) {
        const auto m = out.waitForMatch(pattern, 20000);
        EXPECT_TRUE(m.hasMatch()) << pattern.toStdString() << "\n" << out.all().toStdString();
        return m;
    };

    // The goods masters' tile is the last of the top bar, seven tiles after the first one.
    for (int i = 0; i < 7; ++i)
        keys.key("Tab");
    keys.key("Return");
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("goodsmaster-1-panel"));

    // A unit, decimal, with its tax id.
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("مديريت واحد هاي کالا"), env, 20000).isEmpty())
        << out.all().toStdString();
    keys.key("F2");
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد واحد"), env, 20000).isEmpty());
    keys.type(QStringLiteral("Roll7"));
    keys.key("Tab");
    keys.key("Down"); // the decimal choice
    keys.key("Tab");
    keys.type(QStringLiteral("164"));
    Screenshot(env, QStringLiteral("goodsmaster-2-unit"));
    keys.key("Return");
    keys.key("Return");
    const auto unit = expectLog(QStringLiteral("new unit 123 (\\d+)"));
    ASSERT_TRUE(closeGroupsInfo(keys));
    Screenshot(env, QStringLiteral("goodsmaster-3-units"));
    // The list stands on the new unit: Down from the search box into the grid, Home to the tax
    // id column, and the id typed over.
    keys.key("Down");
    keys.key("Home");
    keys.type(QStringLiteral("TX-165"));
    keys.key("Return");
    expectLog(QStringLiteral("unit tax id %1 0").arg(unit.captured(1)));
    Screenshot(env, QStringLiteral("goodsmaster-3b-unit-tax-id"));
    keys.key("Escape");
    QThread::msleep(500);

    // A group, its code the next after the demo's.
    keys.key("Tab");
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد گروه و بخش کالا"), env, 20000).isEmpty());
    keys.key("F2");
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد و اصلاح"), env, 20000).isEmpty());
    keys.type(QStringLiteral("Tools8"));
    Screenshot(env, QStringLiteral("goodsmaster-4-group"));
    keys.key("ctrl+s");
    const auto group = expectLog(QStringLiteral("new group 1 (\\d+)"));
    ASSERT_TRUE(closeGroupsInfo(keys));
    Screenshot(env, QStringLiteral("goodsmaster-5-groups"));
    keys.key("Escape");
    QThread::msleep(500);

    // A model of the demo maker that comes in colours.
    keys.key("Tab");
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد و اصلاح طرح کالا"), env, 20000).isEmpty());
    keys.key("Down"); // the first maker
    keys.key("Return");
    keys.type(QStringLiteral("Stripe9"));
    keys.key("Return");
    keys.key("Down"); // "yes", it comes in colours
    keys.key("Return");
    keys.key("Return");
    Screenshot(env, QStringLiteral("goodsmaster-6-model"));
    keys.key("Return");
    const auto model = expectLog(QStringLiteral("new model 1 (\\d+)"));
    ASSERT_TRUE(closeGroupsInfo(keys));

    // A colour.
    keys.key("Tab");
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد و اصلاح"), env, 20000).isEmpty());
    keys.type(QStringLiteral("Red3"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    const auto colour = expectLog(QStringLiteral("new colour 1 (\\d+)"));
    ASSERT_TRUE(closeGroupsInfo(keys));

    // The model goes to a demo goods item the models window's goods list finds by its code:
    // from the name box back to the code box, the code, Enter to the goods, Enter to the maker's
    // models, the keypad's +.
    const QString goodsCode = SqliteValue(
        yearFile,
        QStringLiteral("SELECT K.K_Code FROM KalaId K WHERE K.M_Code = (SELECT Maker_Code "
                       "FROM Model WHERE M_Name = 'Stripe9') AND EXISTS (SELECT 1 FROM "
                       "Inventory I WHERE I.K_Code = K.K_Code) ORDER BY K.K_Code "
                       "DESC LIMIT 1"));
    ASSERT_FALSE(goodsCode.isEmpty()) << "no demo goods of the model's maker";
    keys.key("Tab");
    keys.key("Tab");
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("تعيين طرح هاي کالا"), env, 20000).isEmpty())
        << out.all().toStdString();
    expectLog(QStringLiteral("models of goods \\S+ free"));
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("goodsmaster-7a-allgoods"));
    keys.key("shift+Tab");
    keys.type(goodsCode);
    expectLog(QStringLiteral("models of goods %1 free [1-9]").arg(goodsCode));
    keys.key("Return");
    keys.key("Return");
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("goodsmaster-7-kalamodel"));
    keys.key("KP_Add");
    expectLog(QStringLiteral("model assigned %1 1").arg(model.captured(1)));
    ASSERT_TRUE(closeGroupsInfo(keys));
    Screenshot(env, QStringLiteral("goodsmaster-8-assigned"));
    keys.key("Escape");
    QThread::msleep(500);

    // The colour goes to the model.
    keys.key("shift+Tab");
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("تخصيص رنگ به طرح کالا"), env, 20000).isEmpty());
    QThread::msleep(500);
    keys.key("Return");
    keys.key("KP_Add");
    expectLog(QStringLiteral("colour assigned %1 %2 1").arg(model.captured(1), colour.captured(1)));
    ASSERT_TRUE(closeGroupsInfo(keys));
    Screenshot(env, QStringLiteral("goodsmaster-9-colours"));
    keys.key("Escape");

    // What the database holds.
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT Name || '|' || PointFlag || '|' || "
                                        "Tax_UnitID FROM Unit1 WHERE U_Code1 = ?"),
                         {unit.captured(1).toLongLong()}),
              QStringList{QStringLiteral("Roll7|1|TX-165")});
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT GI_Name FROM GI_Kala WHERE GI_Code = ? "
                                        "AND GI_Lvl = 1"),
                         {group.captured(1)}),
              QStringList{QStringLiteral("Tools8")});
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT M_Name || '|' || Has_Color FROM Model "
                                        "WHERE M_Code = ?"),
                         {model.captured(1)}),
              QStringList{QStringLiteral("Stripe9|1")});
    EXPECT_FALSE(SqliteRows(yearFile,
                            QStringLiteral("SELECT 1 FROM Color_Model_Inventory WHERE M_Code = ? "
                                           "AND C_Code = ?"),
                            {model.captured(1), colour.captured(1)})
                     .isEmpty());
    EXPECT_FALSE(SqliteRows(yearFile,
                            QStringLiteral("SELECT 1 FROM Model_Inventory WHERE M_Code = ? AND "
                                           "K_Code = ?"),
                            {model.captured(1), goodsCode})
                     .isEmpty());
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}

// A clothes shop (business kind 2) has five goods properties: the first one's value list is
// reached from the goods masters' panel, and a new value keeps the blanks typed around it.
TEST(GoodsMastersOnX, APropertyValueIsAddedInAShopWithProperties)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;"
                                                    "tavrik.goods.master.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    {
        QFile ini(QDir(env.value(QStringLiteral("TAVRIK_WINDOWS_DIR")))
                      .filePath(QStringLiteral("wini.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Installation]\r\nBusinessKind=2\r\n");
    }
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--right"), QStringLiteral("F_Kala"), QStringLiteral("--data"),
             QFileInfo(yearFile).absolutePath()},
            env);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    for (int i = 0; i < 7; ++i)
        keys.key("Tab");
    keys.key("Return");
    QThread::msleep(500);
    // Past units, groups, new model, new colour, colours of models and models of a goods item.
    for (int i = 0; i < 6; ++i)
        keys.key("Tab");
    keys.key("Return");
    ASSERT_FALSE(waitForWindow(QStringLiteral("درجــه"), env, 20000).isEmpty())
        << out.all().toStdString();
    keys.key("F2");
    keys.type(QStringLiteral(" Grade A "));
    Screenshot(env, QStringLiteral("goodsmaster-10-property"));
    keys.key("Return");
    const auto added = out.waitForMatch(QStringLiteral("property value 1 (\\d+)"), 20000);
    ASSERT_TRUE(added.hasMatch()) << out.all().toStdString();
    Screenshot(env, QStringLiteral("goodsmaster-11-properties"));
    keys.key("ctrl+s");
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT '[' || KPr_Name || ']' FROM Kala_Prop1 WHERE "
                                        "KPr1_ID = ?"),
                         {added.captured(1).toLongLong()}),
              QStringList{QStringLiteral("[ Grade A ]")});
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
