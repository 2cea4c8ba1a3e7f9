// The real program at 1024 x 768 on an X display, by keyboard alone, on a branch installation
// whose centre is the fake centre (in a thread of its own, since this thread waits on the
// program): the main window's synchronise tile opens the connect-to-centre window; the connect
// passes and unlocks sync-all, which takes the master data and stops at an exchange this
// version lacks; a connect the
// centre answers with a restriction keeps the operations locked, and the sale counter then
// refuses a new sale; an unreachable centre gives its message with every operation disabled.
// The screenshots are kept when the test fails (and with TAVRIK_KEEP_SHOTS=1).
#include "tests/app/DemoOnX.h"
#include "tests/support/FakeCentre.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

using namespace tavrik::test::x;
using tavrik::test::FakeCentre;
using CentreThread = tavrik::test::FakeCentreThread;

TEST(ConnectWindowOnX, ConnectSyncAllRestrictionAndAnUnreachableCentre)
{
    TAVRIK_START_X_DISPLAY(x, QStringLiteral("1024x768x24"));
    DemoFolder demo(x.display, QStringLiteral("tavrik.mainform.info=true;tavrik.focus.info=true;"
                                              "tavrik.exchange.branch.info=true;"
                                              "tavrik.retail.info=true"));
    ASSERT_FALSE(demo.yearFile.isEmpty()) << "no demo database";
    const QString data = QFileInfo(demo.yearFile).absolutePath();
    CentreThread fake;
    const int port = QUrl(fake.centre().base()).port();

    // A branch installation speaking plain http to its centre on this machine.
    const QString ini = QDir(data).filePath(QStringLiteral("tavrik.INI"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Server]\r\nEngine=sqlite\r\nDataFolder=.\r\nServerName=.\\TAVRIK\r\n"
                "ServerKind=2000\r\nAuthentication=auWindows\r\n\r\n[Installation]\r\n"
                "Role=SingleUser\r\nBusinessKind=8\r\nBranch=1\r\n\r\n[Centre]\r\nScheme=http\r\n"
                "AllowPlainHttp=1\r\n");
    }
    const QString branchFile = QDir(data).filePath(QStringLiteral("Branch.db"));
    ASSERT_TRUE(QFileInfo::exists(branchFile)) << QDir(data).entryList().join(u' ').toStdString();
    const QString written = SqliteScript(
        branchFile,
        {QStringLiteral("DELETE FROM Br_Option"),
         QStringLiteral("INSERT INTO Br_Option (BrCode, BrName, BrUser, BrPass, CrStaticIP, "
                        "CrPort, Br_AnbarID, BrLastState) VALUES (7, 'شعبه مرکزی شهر', ?, ?, "
                        "'127.000.000.001', ?, '1', 'N')")},
        {fake.centre().user, fake.centre().password, QString::number(port)});
    ASSERT_FALSE(written.startsWith(QStringLiteral("error"))) << written.toStdString();

    DemoProgram app(demo.env, 150);
    ASSERT_TRUE(app.failed.isEmpty()) << app.failed.toStdString();
    ProgramOutput& out = app.out;
    const XKeys& keys = app.keys;
    Shots shots(demo.env);
    const auto seen = [&](const QString& pattern, int timeoutMs = 20000) {
        return out.waitForMatch(pattern, timeoutMs).hasMatch();
    };
    const QString info = QStringLiteral("\\[  اطلاع ");
    const auto openWindow = [&] {
        // The tile holds the focus again after the window or a box closed; else Tab to it.
        if (!FocusOn(out, QStringLiteral("MainForm/btnSyncWithCenter"), 3000) &&
            !TabTo(keys, out, QStringLiteral("MainForm/btnSyncWithCenter")))
            return false;
        keys.key("space");
        return seen(
            QStringLiteral("window opened branch 7 address http://127.0.0.1:%1/").arg(port));
    };

    // 1. Connect: the server check's box, then sync-all is the way on.
    ASSERT_TRUE(openWindow()) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGetDataFromCenter/BEtesal")))
        << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("opened"));
    keys.key("space");
    ASSERT_FALSE(VisibleWindow(info, demo.env).isEmpty()) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("connected-box"));
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGetDataFromCenter/btnSyncAllData")))
        << out.all().toStdString();
    ASSERT_TRUE(seen(QStringLiteral("connect passed state N"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("connected"));
    // Sync-all: every exchange in turn, the centre listing nothing. The balances' sending
    // answers false when the branch has none to send: then the abort box comes.
    keys.key("space");
    const auto ended =
        out.waitForMatch(QStringLiteral("sync-all (passed|stopped at step 6)"), 60000);
    ASSERT_TRUE(ended.hasMatch()) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("sync-all-memo"));
    if (ended.captured(1) != u"passed") {
        ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    }
    keys.key("Escape");

    // 2. The centre restricts the branch: two boxes, the operations stay locked.
    fake.inThread([&] {
        fake.centre().script(
            QStringLiteral("GetBrConfig"),
            {FakeCentre::Part::list(QStringLiteral("GetBrConfigResult"),
                                    QStringLiteral("BranchConfig"),
                                    {{{QStringLiteral("BrActState"), QStringLiteral("S")},
                                      {QStringLiteral("BrAutoSyncMinute"), QStringLiteral("0")},
                                      {QStringLiteral("BrCanTransData"), QStringLiteral("true")},
                                      {QStringLiteral("CloseActReason"), QStringLiteral("")}}})});
    });
    ASSERT_TRUE(openWindow()) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGetDataFromCenter/BEtesal")))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    QThread::msleep(500);
    shots.take(QStringLiteral("restricted-box"));
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    ASSERT_TRUE(seen(QStringLiteral("connect failed state S"))) << out.all().toStdString();
    EXPECT_EQ(SqliteValue(branchFile, QStringLiteral("SELECT BrLastState FROM Br_Option")),
              QStringLiteral("S"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/btnSyncWithCenter")))
        << out.all().toStdString();
    QThread::msleep(300);

    // The sale counter refuses a new sale while the centre's restriction holds.
    keys.key("ctrl+f");
    const QString refusal = VisibleWindow(info, demo.env);
    ASSERT_FALSE(refusal.isEmpty()) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("sale-refused"));
    EXPECT_FALSE(seen(QStringLiteral("invoice \\d+ items"), 1000)) << out.all().toStdString();
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return", app.mainWindow))
        << out.all().toStdString();

    // 3. Unreachable: its message, every operation disabled.
    fake.inThread([&] { fake.centre().refuseConnections(); });
    ASSERT_TRUE(openWindow()) << out.all().toStdString();
    ASSERT_TRUE(FocusOn(out, QStringLiteral("FGetDataFromCenter/BEtesal")))
        << out.all().toStdString();
    keys.key("space");
    ASSERT_FALSE(VisibleWindow(info, demo.env).isEmpty()) << out.all().toStdString();
    QThread::msleep(400);
    shots.take(QStringLiteral("unreachable-box"));
    ASSERT_TRUE(AnswerBox(keys, "\\[  اطلاع ", "Return")) << out.all().toStdString();
    ASSERT_TRUE(seen(QStringLiteral("connect failed state -"))) << out.all().toStdString();
    QThread::msleep(300);
    shots.take(QStringLiteral("unreachable"));
    keys.key("Escape");
    ASSERT_TRUE(FocusOn(out, QStringLiteral("MainForm/btnSyncWithCenter")))
        << out.all().toStdString();
}
