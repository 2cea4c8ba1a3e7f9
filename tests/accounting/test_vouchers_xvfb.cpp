// The voucher window in the real program on a real X display, by keyboard alone: the demo
// customer bought at the counter on credit; the statement's voucher number of the sale opens the
// sale's voucher read-only (a new article is refused there); then the main window's voucher tile
// opens it for work: a new voucher with a chosen number (Ctrl+N), two articles typed in the
// new-article panel, the issue (Ctrl+S) that ends on a new empty voucher, the step back
// (Page Up) and the un-issue (Shift+S).
#include "tests/app/DemoOnX.h"
#include "tests/app/DemoSales.h"
#include "tests/support/BuildFolder.h"

#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(VouchersOnX, AVoucherOpenedFromTheStatementThenEnteredAndIssuedByKeyboard)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    const DemoFolder demo(x.display,
                          QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                         "tavrik.persons.statement.info=true;"
                                         "tavrik.accounting.voucher.info=true"));
    QProcessEnvironment env = demo.env;
    const QString& yearFile = demo.yearFile;
    ASSERT_FALSE(yearFile.isEmpty()) << "no demo database";
    const auto [first, second] =
        SellTwiceAndReturnOnce(yearFile, demo.dir.filePath(QStringLiteral("scratch")));
    ASSERT_GT(first, 0);
    const QString saleVoucher = SqliteValue(
        yearFile,
        QStringLiteral("SELECT MIN(H.M_Num) FROM Sanad S JOIN LinkNumber L ON L.LinkId = "
                       "S.Act_Code JOIN HeadS H ON H.A_Num = S.Num WHERE L.NuRetail = ?"),
        {first});
    ASSERT_FALSE(saleVoucher.isEmpty());
    QStringList rights{QStringLiteral("grant-rights"), QStringLiteral("--data"),
                       demo.dir.filePath(QStringLiteral("data")), QStringLiteral("--group"),
                       QStringLiteral("1")};
    for (const char* r : {"FR_Bill_G", "FSanad", "DeSodereSanad", "FR_Create_Sanad"})
        rights << QStringLiteral("--right") << QString::fromLatin1(r);
    run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), rights, env);

    DemoProgram app(env, 100);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;

    // The statement of the demo customer (F9, code 2), as its own test builds it.
    keys.key("F9");
    QThread::msleep(1500);
    keys.key("Down");
    keys.type(QStringLiteral("2"));
    QThread::msleep(500);
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("party 2"), 20000)) << out.all().toStdString();
    QThread::msleep(500);
    keys.key("Return");
    keys.key("Return");
    keys.key("Return");
    ASSERT_TRUE(out.waitFor(QStringLiteral("built 2"), 20000)) << out.all().toStdString();
    QThread::msleep(800);
    // The first sale's row (two up from the return), its voucher number two columns on from
    // the description (Left goes on in a right-to-left grid); the keypad's plus opens it.
    keys.key("Up");
    keys.key("Up");
    keys.key("Left");
    keys.key("Left");
    keys.key("KP_Add");
    ASSERT_TRUE(out.waitFor(QStringLiteral("loaded %1 articles").arg(saleVoucher), 20000))
        << out.all().toStdString();
    ASSERT_TRUE(out.waitFor(QStringLiteral("read-only"), 5000)) << out.all().toStdString();
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("voucher-from-statement"));
    // Read-only: F2 is refused with the no-right message.
    keys.key("F2");
    QThread::msleep(800);
    Screenshot(env, QStringLiteral("voucher-readonly-refusal"));
    keys.key("Return");
    QThread::msleep(300);
    // Page Down steps to the next voucher, still read-only.
    const QString nextVoucher = SqliteValue(
        yearFile, QStringLiteral("SELECT MIN(M_Num) FROM HeadS WHERE M_Num > ? AND A_Num > 0"),
        {saleVoucher.toInt()});
    ASSERT_FALSE(nextVoucher.isEmpty());
    keys.key("Next");
    ASSERT_TRUE(out.waitForMatch(
                       QStringLiteral("loaded %1 articles \\d+ read-only").arg(nextVoucher), 20000)
                    .hasMatch())
        << out.all().toStdString();
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("voucher-readonly-next"));
    keys.key("Escape");
    QThread::msleep(800);
    keys.key("Escape"); // the statement
    QThread::msleep(800);

    // The main window's voucher tile: the window for work.
    keys.focus(app.mainWindow);
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Forosh"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(TabTo(keys, out, QStringLiteral("MainForm/B_Sanad"))) << out.all().toStdString();
    keys.key("Return");
    ASSERT_TRUE(
        out.waitForMatch(QStringLiteral("loaded \\d+ articles \\d+ open"), 20000).hasMatch())
        << out.all().toStdString();
    QThread::msleep(600);
    // Ctrl+N: the next number proposed; Ctrl+S and Yes make it.
    keys.key("ctrl+n");
    QThread::msleep(1000);
    Screenshot(env, QStringLiteral("voucher-new-number"));
    keys.key("ctrl+s");
    QThread::msleep(600);
    keys.key("Return"); // Yes
    const auto created = out.waitForMatch(QStringLiteral("loaded (\\d+) articles 0 open"), 20000);
    ASSERT_TRUE(created.hasMatch()) << out.all().toStdString();
    const QString number = created.captured(1);

    // The panel waits for the first article: the customer's detail account (eight digits) is
    // taken at once.
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/edtCodeHesab"))) << out.all().toStdString();
    keys.type(QStringLiteral("11030001"));
    keys.key("Return");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/edtNoteHesab"))) << out.all().toStdString();
    keys.type(QStringLiteral("انتقال به صندوق"));
    keys.key("Return");
    keys.type(QStringLiteral("250000"));
    keys.key("Return");
    keys.key("Return"); // no credit: the save asks
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("voucher-panel-question"));
    keys.key("Return"); // Yes
    ASSERT_TRUE(out.waitFor(QStringLiteral("saved on %1").arg(number), 20000))
        << out.all().toStdString();
    QThread::msleep(400);
    keys.key("Return"); // "saved"
    // The other side: the cash box's account through the picker (a code of another length).
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/edtCodeHesab"))) << out.all().toStdString();
    keys.type(QStringLiteral("1101"));
    keys.key("Return");
    QThread::msleep(1200);
    Screenshot(env, QStringLiteral("voucher-account-picker"));
    keys.key("Return"); // from the picker's filter to its list
    QThread::msleep(300);
    keys.key("Return"); // the account taken
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/edtNoteHesab"))) << out.all().toStdString();
    keys.type(QStringLiteral("انتقال به صندوق"));
    keys.key("Return");
    keys.key("Return"); // no debit
    keys.type(QStringLiteral("250000"));
    keys.key("Return");
    QThread::msleep(500);
    keys.key("Return"); // Yes
    ASSERT_TRUE(out.waitFor(QStringLiteral("saved on %1").arg(number), 20000))
        << out.all().toStdString();
    QThread::msleep(400);
    keys.key("Return");
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("voucher-balanced"));
    EXPECT_EQ(SqliteValue(yearFile,
                          QStringLiteral("SELECT T_BEDEH || ':' || T_BESTAN || ':' || Balance FROM "
                                         "HeadS WHERE M_Num = ?"),
                          {number.toInt()}),
              QStringLiteral("250000:250000:1"));

    // Ctrl+S issues it (Yes); the window goes on to a new empty voucher.
    keys.key("ctrl+s");
    QThread::msleep(600);
    keys.key("Return"); // Yes
    ASSERT_TRUE(out.waitFor(QStringLiteral("issue %1 answered 1").arg(number), 20000))
        << out.all().toStdString();
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("voucher-issued-message"));
    keys.key("Return");
    ASSERT_TRUE(
        out.waitFor(QStringLiteral("loaded %1 articles 0 open").arg(number.toInt() + 1), 20000))
        << out.all().toStdString();
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Fiexd FROM HeadS WHERE M_Num = ?"),
                          {number.toInt()}),
              QStringLiteral("1"));

    // Page Up steps back to the issued voucher; Shift+S takes it back from issue.
    keys.key("Prior");
    ASSERT_TRUE(out.waitFor(QStringLiteral("loaded %1 articles 2 open issued").arg(number), 20000))
        << out.all().toStdString();
    QThread::msleep(600);
    Screenshot(env, QStringLiteral("voucher-issued"));
    keys.key("shift+s");
    QThread::msleep(600);
    keys.key("Return"); // Yes
    ASSERT_TRUE(out.waitFor(QStringLiteral("un-issue %1 answered 1").arg(number), 20000))
        << out.all().toStdString();
    QThread::msleep(400);
    keys.key("Return");
    QThread::msleep(500);
    Screenshot(env, QStringLiteral("voucher-unissued"));
    EXPECT_EQ(SqliteValue(yearFile, QStringLiteral("SELECT Fiexd FROM HeadS WHERE M_Num = ?"),
                          {number.toInt()}),
              QStringLiteral("0"));
    keys.key("Escape");
    QThread::msleep(500);
    EXPECT_EQ(app.running.process.state(), QProcess::Running);
}
