// The real program at 1024 x 768 on an X display, by keyboard alone, for a cashier whose group
// may create accounts: the chart of accounts from the main window's extra tiles, a subsidiary
// found by its code in the tree, a detail account made under it (F2: the code entry on the
// detail page with its parents preset and the next code proposed), the tree standing on the new
// account, and the account picked with Enter. The windows report their steps under
// tavrik.accounting.*; the database says what was written. Screenshots of each step are kept
// when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(ChartOnX, AnAccountMadeInTheTreeIsPickedByKeyboard)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.accounting.*.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString granted =
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("grant-rights"), QStringLiteral("--data"), demo.dir.filePath("data"),
             QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--right"),
             QStringLiteral("F_Account=TI_Create")},
            demo.env, 60000);
    ASSERT_TRUE(granted.contains(QStringLiteral("granted"))) << granted.toStdString();

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    const qint64 pid = app.running.process.processId();
    Shots shots(demo.env);

    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Options"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_AccCodes"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("shown tree \\d+ list \\d+ view tree"), 20000).hasMatch())
        << out.all().toStdString();
    const QString chart = newerWindow(keys, pid, app.mainWindow);
    ASSERT_FALSE(chart.isEmpty()) << out.all().toStdString();
    keys.focus(chart);
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/RH_SEdit1"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("chart-tree"));

    // Down to the code search: the debtors' subsidiary, whose detail accounts are the demo
    // persons'.
    keys.key("Down");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/SEdit1"))) << out.all().toStdString();
    keys.type(QStringLiteral("1103"));
    ASSERT_TRUE(out.waitFor(QStringLiteral("located 1103"), 20000)) << out.all().toStdString();
    const QString last =
        SqliteValue(demo.yearFile, QStringLiteral("SELECT MAX(Acc_Code) FROM Accounting_Code "
                                                  "WHERE P_Code = '1103'"));
    ASSERT_FALSE(last.isEmpty()) << "the demo's debtors have no detail accounts";
    const QString proposed =
        QStringLiteral("1103") + QString::number(last.mid(4).toInt() + 1).rightJustified(4, u'0');

    // F2: the detail page, group, general account and subsidiary preset, the next code
    // proposed, the keyboard in the name box.
    keys.key("F2");
    ASSERT_TRUE(out.waitFor(QStringLiteral("shown page 3 accounts"), 20000))
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("code ") + proposed, 5000)) << out.all().toStdString();
    const QString entry = newerWindow(keys, pid, chart);
    ASSERT_FALSE(entry.isEmpty()) << out.all().toStdString();
    keys.focus(entry);
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FAccCode_NE/cxTextEdit4"))) << out.all().toStdString();
    keys.type(QStringLiteral("Test debtor"));
    QThread::msleep(400);
    shots.take(QStringLiteral("code-entry"));
    keys.key("ctrl+s");
    ASSERT_TRUE(out.waitFor(QStringLiteral("New_Acc_Code %1 answered 0").arg(proposed), 20000))
        << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("created"));
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", chart)) << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("tree on ") + proposed, 20000))
        << out.all().toStdString();
    // Back in the chart the keyboard is in the name search (as at every activation), the tree
    // on the new account: Enter goes to the tree, Enter there takes the account.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/RH_SEdit1"))) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("chart-new-account"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/cxDBTreeList1"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("taken from the tree ") + proposed, 20000))
        << out.all().toStdString();
    EXPECT_EQ(
        SqliteValue(demo.yearFile,
                    QStringLiteral("SELECT Acc_Name || '|' || P_Code || '|' || Acc_Level FROM "
                                   "Accounting_Code WHERE Acc_Code = ?"),
                    {proposed}),
        QStringLiteral("Test debtor|1103|4"));
    EXPECT_EQ(SqliteValue(demo.yearFile, QStringLiteral("SELECT Has_Child FROM Accounting_Code "
                                                        "WHERE Acc_Code = '1103'")),
              QStringLiteral("1"));

    // Again, now on the list of final accounts: Shift+Tab to the view switch's second item,
    // Space; the code filter narrows the list, Esc closes it.
    keys.focus(app.mainWindow);
    keys.key("ctrl+shift+a");
    ASSERT_TRUE(out.waitFor(QStringLiteral("shown tree"), 20000)) << out.all().toStdString();
    const QString again = newerWindow(keys, pid, app.mainWindow);
    ASSERT_FALSE(again.isEmpty()) << out.all().toStdString();
    keys.focus(again);
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/RH_SEdit1"))) << out.all().toStdString();
    ASSERT_TRUE(PressUntil(keys, out, "shift+Tab", QStringLiteral("FFindCode/RzRadioGroup2_1"), 4))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/cxTextEdit2"))) << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("view list rows"), 20000)) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("chart-list"));
    keys.key("Down");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FFindCode/cxTextEdit3"))) << out.all().toStdString();
    keys.type(QStringLiteral("1103"));
    ASSERT_TRUE(out.waitFor(QStringLiteral("list filter code shows 3"), 20000))
        << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("chart-list-filtered"));
    keys.key("Escape");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("focus: MainForm/"), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
