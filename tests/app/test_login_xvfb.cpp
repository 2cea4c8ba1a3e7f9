// The real program on a real X display: the README's run command on a fresh demo database
// shows the login window, and typing demo / demo reaches the main window with the cashier and
// the station in its status bar. Xvfb and xdotool drive it; without Xvfb the test is skipped
// (in CI it must run).
#include "tests/app/XDisplay.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tavrik::test::x;

TEST(LoginOnX, TheRunCommandReachesTheMainWindowWithDemoDemo)
{
    TAVRIK_START_X_DISPLAY(x);

    QTemporaryDir dir;
    const QProcessEnvironment env =
        programEnvironment(dir.path(), x.display, QStringLiteral("tavrik.mainform.info=true"));

    // The README's run command.
    RunningProgram running(env);
    QProcess& program = running.process;
    ASSERT_TRUE(program.waitForStarted(10000));

    const QString login = waitForWindow(QStringLiteral("ورود اطلاعات کاربر"), env, 180000);
    ASSERT_FALSE(login.isEmpty()) << "no login window; the program said:\n"
                                  << program.readAll().toStdString();
    run(tool("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), login}, env);
    for (int i = 0; i < 2; ++i) {
        run(tool("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
             QStringLiteral("demo")},
            env);
        run(tool("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, env);
    }

    // The status bar reports what it shows once the cashier is in.
    QString said;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && !said.contains(QStringLiteral("status bar:"))) {
        program.waitForReadyRead(200);
        said += QString::fromUtf8(program.readAll());
    }
    EXPECT_TRUE(said.contains(QStringLiteral("نام کاربر: نمونه"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("ایستگاه فروش :صندوق نمونه"))) << said.toStdString();
    EXPECT_TRUE(waitForWindow(QStringLiteral("ورود اطلاعات کاربر"), env, 1000).isEmpty())
        << "the login closed";
    EXPECT_FALSE(waitForWindow(QStringLiteral("4.0.4.6"), env, 5000).isEmpty())
        << "the main window is up";
    EXPECT_EQ(program.state(), QProcess::Running);
}
