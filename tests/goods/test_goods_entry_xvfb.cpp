// The real program on a real X display, by keyboard alone, as a user whose cashier group was
// granted the goods rights: from the goods masters' panel it opens the goods window, chooses a
// group, makes its first section from the section box (F2, the groups' dialog) and takes it,
// creates a maker from the maker box, types a name, picks the unit, has the
// barcode proposed from the maker's code, types the prices and saves; in continuous creation a
// second goods item follows with the name kept. The rows are read from the database, and the
// first goods item is then sold at the counter by its barcode.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

namespace {

bool closeEntryInfo(const XKeys& keys)
{
    const QString box = waitForWindow(QStringLiteral("اطلاع"), keys.env, 20000);
    if (box.isEmpty())
        return false;
    keys.focus(box);
    keys.key("Return");
    QThread::msleep(400);
    return true;
}

} // namespace

TEST(GoodsEntryOnX, AUserCreatesTwoGoodsByKeyboardAndSellsTheFirstByItsBarcode)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;"
                                                    "tavrik.goods.entry.info=true;"
                                                    "tavrik.retail.info=true"));
    const QProcessEnvironment& env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    // The demo's groups have no sections yet: the user makes one from the window.
    ASSERT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM GI_Kala WHERE GI_Lvl = 2")),
              QStringList{QStringLiteral("0")});
    ASSERT_EQ(
        SqliteRows(yearFile, QStringLiteral("SELECT A_Code FROM AnbarId WHERE A_Code < '900'"))
            .size(),
        1);
    const QString data = QFileInfo(yearFile).absolutePath();
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
             QStringLiteral("--right"), QStringLiteral("F_Kala"), QStringLiteral("--right"),
             QStringLiteral("F_Sazandeh"), QStringLiteral("--data"), data},
            env);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    // The goods masters' panel, then its tile of the goods window after the six others.
    for (int i = 0; i < 7; ++i)
        keys.key("Tab");
    keys.key("Return");
    QThread::msleep(500);
    for (int i = 0; i < 6; ++i)
        keys.key("Tab");
    keys.key("Return");
    const QString window = waitForWindow(QStringLiteral("ايجاد و اصلاح کالا"), env, 20000);
    ASSERT_FALSE(window.isEmpty()) << out.all().toStdString();
    QThread::msleep(800);

    // The group; F2 in the section box makes a section of it in the groups' dialog, which
    // comes with the group preset and the name focused.
    keys.key("Down");
    keys.key("Return");
    QThread::msleep(300);
    keys.key("F2");
    QThread::msleep(800);
    keys.focusNewest(app.running.process.processId());
    keys.type(QStringLiteral("Dairy"));
    Screenshot(env, QStringLiteral("goodsentry-0-section"));
    keys.key("ctrl+s");
    const auto section = out.waitForMatch(QStringLiteral("section from goods 1 (\\S+)"), 20000);
    ASSERT_TRUE(section.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(closeEntryInfo(keys)) << out.all().toStdString();
    // Back in the window the section box is dropped down on the new section: Enter takes it,
    // Enter again moves on with the code proposed, to the maker box.
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("goodsentry-0b-section-chosen"));
    keys.key("Return");
    QThread::msleep(300);
    keys.key("Return");
    QThread::msleep(300);
    // A maker from the maker box.
    keys.key("F2");
    ASSERT_FALSE(waitForWindow(QStringLiteral("ايجاد و اصلاح اسامي توليد کنندگان کالا"), env, 20000)
                     .isEmpty());
    keys.type(QStringLiteral("Entry Maker"));
    keys.key("Return");
    keys.key("Return");
    keys.type(QStringLiteral("62612345"));
    keys.key("Return");
    Screenshot(env, QStringLiteral("goodsentry-1-maker"));
    keys.key("Return");
    ASSERT_TRUE(closeEntryInfo(keys)) << out.all().toStdString();
    keys.focus(window);
    // The name, the unit (the first, by its code), the barcode from the maker's code.
    keys.key("Return");
    keys.type(QStringLiteral("Entry Milk"));
    keys.key("Return");
    keys.key("Down");
    keys.key("Return");
    keys.key("F2");
    QThread::msleep(300);
    keys.key("Return");
    keys.type(QStringLiteral("1000"));
    keys.key("Return");
    keys.type(QStringLiteral("1200"));
    keys.key("Return");
    keys.type(QStringLiteral("1500"));
    keys.key("Return");
    keys.type(QStringLiteral("1600"));
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("goodsentry-2-filled"));
    keys.key("ctrl+s");
    QThread::msleep(1500);
    Screenshot(env, QStringLiteral("goodsentry-2b-saved"));
    const auto first = out.waitForMatch(QStringLiteral("goods created (\\S+) (\\d+)"), 20000);
    ASSERT_TRUE(first.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(closeEntryInfo(keys));
    keys.focus(window);
    QThread::msleep(300);
    Screenshot(env, QStringLiteral("goodsentry-3-next"));

    // The second: the name kept and selected, typed anew; the unit stays, a barcode again.
    keys.type(QStringLiteral("Entry Yogurt"));
    keys.key("Return");
    keys.key("Return");
    keys.key("F2");
    QThread::msleep(300);
    keys.key("Return");
    keys.type(QStringLiteral("1100"));
    keys.key("Return");
    keys.key("Return"); // no wholesale price
    keys.type(QStringLiteral("1500"));
    keys.key("ctrl+s");
    const auto second = out.waitForMatch(
        QStringLiteral("goods created (?!%1)(\\S+) (\\d+)").arg(first.captured(1)), 20000);
    ASSERT_TRUE(second.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(closeEntryInfo(keys));
    keys.focus(window);
    // Esc asks, a name being typed; Yes closes.
    keys.key("Escape");
    QThread::msleep(500);
    keys.focusNewest(app.running.process.processId());
    keys.key("Return");
    QThread::msleep(500);

    EXPECT_EQ(section.captured(1), QStringLiteral("01001"));
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT GI_Code || '|' || GI_PCode || '|' || "
                                                  "GI_Lvl FROM GI_Kala WHERE GI_Name = 'Dairy'")),
              QStringList{QStringLiteral("01001|01|2")});
    EXPECT_EQ(first.captured(1), QStringLiteral("01-001-00000001"));
    EXPECT_EQ(second.captured(1), QStringLiteral("01-001-00000002"));
    EXPECT_EQ(first.captured(2), QStringLiteral("6261234500016"));
    EXPECT_EQ(second.captured(2), QStringLiteral("6261234500023"));
    EXPECT_EQ(
        SqliteRows(yearFile,
                   QStringLiteral("SELECT K_Code || '|' || K_Name1 || '|' || Barcode || '|' || "
                                  "CAST(K_PrKH AS INTEGER) || '|' || CAST(K_PrFo AS "
                                  "INTEGER) || '|' || CAST(K_PrRe AS INTEGER) || '|' || "
                                  "CAST(P_Fo2 AS INTEGER) || '|' || M_Code || '|' || U_Code1 "
                                  "FROM KalaId WHERE K_GI = '01001' ORDER BY K_Code")),
        (QStringList{QStringLiteral("01-001-00000001|Entry Milk|6261234500016|1000|1200|"
                                    "1500|1600|62612345|1"),
                     QStringLiteral("01-001-00000002|Entry Yogurt|6261234500023|1100|0|"
                                    "1500|1600|62612345|1")}));
    EXPECT_EQ(SqliteRows(yearFile, QStringLiteral("SELECT COUNT(*) FROM Inventory WHERE K_Code "
                                                  "LIKE '01-001-%'")),
              QStringList{QStringLiteral("2")});

    // At the counter the first is sold by its barcode.
    keys.key("ctrl+f");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("invoice (\\d+) items"), 30000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(300);
    keys.type(first.captured(2));
    keys.key("Return");
    const auto sold = out.waitForMatch(QStringLiteral("invoice (\\d+) items 1"), 20000);
    ASSERT_TRUE(sold.hasMatch()) << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("goodsentry-4-sold"));
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
