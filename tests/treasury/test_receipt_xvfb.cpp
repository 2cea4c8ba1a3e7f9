// The real program at 1024 x 768 on an X display, by keyboard alone, for the demo cashier whose
// group is given the receipt right: the sales panel's tile opens a receipt, the party picker
// that opens with it takes the demo customer, two cash lines go in through the cash line
// dialog (one amount typed in Persian digits), one is corrected and one deleted, and the
// window is closed with its line kept; a second receipt window recalls it from the menu, a
// second opening of the receipt is refused with its message and Esc leaves. The window
// reports its steps under tavrik.treasury.money.
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <gtest/gtest.h>

using namespace tavrik;
using namespace tavrik::test::x;

namespace {

} // namespace

TEST(ReceiptOnX, AReceiptTakesTwoCashLinesCorrectsAndDeletesOneAndIsRecalled)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.treasury.*.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString& yearFile = demo.yearFile;
    QString said;
    ASSERT_TRUE(
        demo.admin({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
                    QStringLiteral("--right"), QStringLiteral("F_ResidVajh_D")},
                   &said))
        << said.toStdString();
    ASSERT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM Sandogh WHERE "
                                                   "S_Acc_Code IS NOT NULL")),
              QStringLiteral("1"))
        << "the demo has no fund with its account";

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    QProcess& program = app.running.process;
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    auto totals = [&](int items, int total) {
        return out
            .waitForMatch(QStringLiteral("document (\\d+) items %1 total %2").arg(items).arg(total),
                          20000)
            .hasMatch();
    };
    // The party picker opens with the window: the customer by its code.
    QString party; // the detail account the picker gives the demo customer
    auto pickParty = [&] {
        if (!FocusOn(out, QStringLiteral("FSelectTarafHesab/cxTextEdit1")))
            return false;
        QThread::msleep(300);
        PickPartyByCode(keys, QStringLiteral("1"));
        const auto m = out.waitForMatch(QStringLiteral("party (\\d+)"), 20000);
        party = m.captured(1);
        return m.hasMatch();
    };

    // The sales panel, then the receipt's tile.
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Forosh"), 80))
        << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_ResidVajh")))
        << out.all().toStdString();
    keys.key("Return");
    const auto started = out.waitForMatch(QStringLiteral("receipt document (\\d+)"), 20000);
    ASSERT_TRUE(started.hasMatch()) << out.all().toStdString();
    const QString first = started.captured(1);
    QThread::msleep(500);
    shots.take(QStringLiteral("receipt-party-picker"));
    ASSERT_TRUE(pickParty()) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/C_V_Kind"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("receipt-party-chosen"));

    // F2 with no kind chosen: the kind chooser, its cash button, the cash line dialog.
    keys.key("F2");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/cxButton1"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("receipt-kind-chooser"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FVajhNaghd/RzListBox1"))) << out.all().toStdString();
    keys.key("F2"); // the fund: its one account is taken and the date comes next
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FVajhNaghd/EdTarikh"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FVajhNaghd/CxPrice"))) << out.all().toStdString();
    keys.type(QStringLiteral("۱۲۰۰۰"));
    keys.key("Return");
    keys.type(QStringLiteral("F-77"));
    keys.key("Return"); // the description is written from the deposit number
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FVajhNaghd/cxVajhDesk"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("cash-line-dialog"));
    keys.key("Return");
    ASSERT_TRUE(totals(1, 12000)) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FVajhNaghd/EdTarikh"))) << out.all().toStdString();
    keys.key("Return");
    keys.type(QStringLiteral("5000"));
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(totals(2, 17000)) << out.all().toStdString();
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Tv_Naghdi"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("receipt-two-lines"));

    // F5: the average due date of the two lines, both dated today, on today's base.
    keys.key("F5");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("average of 2 days 0 amount 17000"), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FPurchasep/M_M_RAS"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("average-due-date"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/Tv_Naghdi"))) << out.all().toStdString();

    // F4 on the last line: its amount corrected.
    keys.key("F4");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FEditVajh/EdTarikhNaghdi")))
        << out.all().toStdString();
    keys.key("Return");
    keys.type(QStringLiteral("7000"));
    QThread::msleep(300);
    shots.take(QStringLiteral("line-edit-dialog"));
    keys.key("ctrl+s");
    ASSERT_TRUE(totals(2, 19000)) << out.all().toStdString();
    // F3 on it: asked, then deleted.
    QThread::msleep(300);
    keys.key("F3");
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    ASSERT_TRUE(totals(1, 12000)) << out.all().toStdString();
    EXPECT_EQ(SqliteRows(yearFile,
                         QStringLiteral("SELECT V_Price, V_No, Se_Acc FROM TmpDVajh "
                                        "WHERE V_Id = ?"),
                         {first}),
              QStringList{QStringLiteral("12000:F-77:%1").arg(party)});

    // Esc asks, and the document with its line stays to be recalled.
    QThread::msleep(300);
    keys.focus(app.mainWindow);
    keys.key("Escape");
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("kept %1 items 1").arg(first), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(800);

    // A new receipt; the menu's recall lists the party's unfinished document.
    keys.focus(app.mainWindow);
    keys.key("ctrl+b");
    const auto second = out.waitForMatch(QStringLiteral("receipt document (\\d+)"), 20000);
    ASSERT_TRUE(second.hasMatch()) << out.all().toStdString();
    ASSERT_TRUE(pickParty()) << out.all().toStdString();
    QThread::msleep(300);
    keys.key("shift+F4");
    QThread::msleep(500);
    keys.key("Down"); // the second entry: the recall
    keys.key("Down");
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FNCAction/cxGridHeader"))) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("unfinished-receipts"));
    const qint64 pid = program.processId();
    keys.focusNewest(pid);
    keys.key("Return");
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("recalled %1").arg(first), 20000).hasMatch())
        << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", app.mainWindow)) << out.all().toStdString();
    ASSERT_TRUE(totals(1, 12000)) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("receipt-recalled"));

    // A second receipt while this one is open: refused, this one in front.
    keys.key("ctrl+b");
    ASSERT_TRUE(AnswerBox(keys, "اطلاع", "Return", app.mainWindow)) << out.all().toStdString();
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT COUNT(*) FROM TmpHVajh")),
              QStringLiteral("1"));

    // Esc: asked again, and the window closes.
    keys.key("Escape");
    ASSERT_TRUE(AnswerBox(keys, "تاييد", "Return")) << out.all().toStdString();
    ASSERT_TRUE(out.waitForMatch(QStringLiteral("tavrik.treasury.money.*closed"), 20000).hasMatch())
        << out.all().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
}
