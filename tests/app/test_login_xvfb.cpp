// The real program on a real X display: the README's run command on a fresh demo database
// shows the login window, and typing demo / demo reaches the main window with the cashier and
// the station in its status bar. Xvfb and xdotool drive it; without Xvfb the test is skipped
// (in CI it must run).
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Runs a tool to its end; its standard output.
QString run(const QString& exe, const QStringList& args, const QProcessEnvironment& env,
            int timeoutMs = 20000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(exe, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The X window ids with a name, when they appear within the time.
QString waitForWindow(const QString& name, const QProcessEnvironment& env, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        const QString ids =
            run(tool("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), name}, env);
        if (!ids.isEmpty())
            return ids.split(u'\n').first();
        QThread::msleep(200);
    }
    return {};
}

class XDisplay
{
public:
    bool start()
    {
        for (int n = 93; n < 120; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display = QStringLiteral(":%1").arg(n);
            server.start(tool("Xvfb"), {display, QStringLiteral("-screen"), QStringLiteral("0"),
                                        QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
            if (!server.waitForStarted(5000))
                return false;
            for (int i = 0; i < 50 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n));
                 ++i)
                QThread::msleep(100);
            if (server.state() == QProcess::Running)
                return true;
        }
        return false;
    }
    ~XDisplay()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished();
        }
    }
    QString display;
    QProcess server;
};

} // namespace

TEST(LoginOnX, TheRunCommandReachesTheMainWindowWithDemoDemo)
{
    if (tool("Xvfb").isEmpty() || tool("xdotool").isEmpty()) {
        if (qEnvironmentVariable("CI") == u"true")
            FAIL() << "Xvfb and xdotool are needed in CI";
        GTEST_SKIP() << "Xvfb or xdotool is not installed; the test on a real X display is skipped";
    }
    XDisplay x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";

    QTemporaryDir dir;
    for (const char* f : {"data", "run", "cfg", "win"})
        QDir(dir.path()).mkpath(QString::fromLatin1(f));
    QFile(dir.filePath(QStringLiteral("run")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), x.display);
    env.insert(QStringLiteral("TAVRIK_DATA"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("cfg")));
    env.insert(QStringLiteral("TAVRIK_WINDOWS_DIR"), dir.filePath(QStringLiteral("win")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavrik.mainform.info=true"));

    // The README's run command.
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qEnvironmentVariable("TAVRIK_SOURCE_DIR") + QStringLiteral("/scripts/run"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    auto stop = qScopeGuard([&] {
        if (program.state() != QProcess::NotRunning) {
            program.terminate();
            if (!program.waitForFinished(5000))
                program.kill();
            program.waitForFinished();
        }
    });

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
