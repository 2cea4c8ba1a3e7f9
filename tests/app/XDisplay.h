#pragma once

// The real program on a real X display: an Xvfb server of its own, xdotool to drive it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace tavrik::test::x {

inline QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Runs a tool to its end; its standard output.
inline QString run(const QString& exe, const QStringList& args, const QProcessEnvironment& env,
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
inline QString waitForWindow(const QString& name, const QProcessEnvironment& env, int timeoutMs)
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

// Whether a client can connect to the X display `display` now; when not, `why` says whether
// its socket is there.
inline bool DisplayAnswers(const QString& display, QString* why = nullptr)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(tool("xdotool"), {QStringLiteral("getdisplaygeometry")});
    const bool finished = p.waitForFinished(20000);
    if (!finished) {
        p.kill();
        p.waitForFinished();
    }
    if (finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    if (why) {
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        *why = QStringLiteral("the display %1 does not answer (%2; its socket %3 %4)")
                   .arg(display,
                        finished ? QString::fromUtf8(p.readAllStandardError()).trimmed()
                                 : QStringLiteral("no answer in 20 s"),
                        socket,
                        QFileInfo::exists(socket) ? QStringLiteral("is there")
                                                  : QStringLiteral("is gone"));
    }
    return false;
}

class XDisplay
{
public:
    // Xvfb picks a free display itself and writes its number to standard output, so tests
    // starting servers at the same moment never share one. A server whose display takes no
    // connection is stopped and another started, up to three times; `failure` says why the
    // last one was given up.
    // `screen`: width x height x depth of the screen.
    bool start(const QString& screen = QStringLiteral("1366x768x24"))
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (startOnce(screen) && DisplayAnswers(display, &failure))
                return true;
            stop();
            display.clear();
        }
        return false;
    }
    // Whether the server still runs and its display takes connections; when not, `why` says
    // what was seen and what the server wrote.
    bool alive(QString* why = nullptr)
    {
        if (server.state() != QProcess::Running) {
            if (why)
                *why = QStringLiteral("Xvfb of %1 has ended (exit code %2): %3")
                           .arg(display)
                           .arg(server.exitCode())
                           .arg(QString::fromUtf8(server.readAllStandardError()).trimmed());
            return false;
        }
        return DisplayAnswers(display, why);
    }
    ~XDisplay() { stop(); }
    QString display;
    QString failure;
    QProcess server;

private:
    bool startOnce(const QString& screen)
    {
        server.start(tool("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                    QStringLiteral("-screen"), QStringLiteral("0"), screen,
                                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(5000)) {
            failure = QStringLiteral("Xvfb did not start: ") + server.errorString();
            return false;
        }
        QByteArray number;
        for (int i = 0; i < 300 && !number.contains('\n') && server.state() == QProcess::Running;
             ++i) {
            server.waitForReadyRead(100);
            number += server.readAllStandardOutput();
        }
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        if (!ok || !number.contains('\n') || server.state() != QProcess::Running) {
            failure = QStringLiteral("Xvfb gave no display number: ") +
                      QString::fromUtf8(server.readAllStandardError()).trimmed();
            return false;
        }
        display = QStringLiteral(":%1").arg(n);
        return true;
    }
    void stop()
    {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            if (!server.waitForFinished(5000))
                server.kill();
            server.waitForFinished();
        }
    }
};

// Declares `var`, an Xvfb display of its own, started (with the screen given, e.g. "1024x768x24",
// or the default). Without Xvfb or xdotool the test is
// skipped on a developer's machine and fails in CI, where both are installed.
#define TAVRIK_START_X_DISPLAY(var, ...)                                                           \
    if (tavrik::test::x::tool("Xvfb").isEmpty() || tavrik::test::x::tool("xdotool").isEmpty()) {   \
        if (qEnvironmentVariable("CI") == u"true")                                                 \
            FAIL() << "Xvfb and xdotool are needed in CI";                                         \
        GTEST_SKIP() << "Xvfb or xdotool is not installed; the test on a real X display is "       \
                        "skipped";                                                                 \
    }                                                                                              \
    tavrik::test::x::XDisplay var;                                                                 \
    ASSERT_TRUE(var.start(__VA_ARGS__)) << var.failure.toStdString()

// A picture of the whole display of `env` as `name`.png in the folder TAVRIK_TEST_SHOTS names,
// for a person to look at; nothing when it names none.
inline void Screenshot(const QProcessEnvironment& env, const QString& name)
{
    const QString folder = qEnvironmentVariable("TAVRIK_TEST_SHOTS");
    if (folder.isEmpty() || tool("import").isEmpty())
        return;
    QDir().mkpath(folder);
    run(tool("import"),
        {QStringLiteral("-window"), QStringLiteral("root"),
         QDir(folder).filePath(name + QStringLiteral(".png"))},
        env);
}

// The environment of the real program on display `display`: its data, runtime, config, state
// and Windows folders in `dir`, and the log categories `logRules` switched on.
inline QProcessEnvironment programEnvironment(const QString& dir, const QString& display,
                                              const QString& logRules)
{
    for (const char* f : {"data", "run", "cfg", "win", "state"})
        QDir(dir).mkpath(QString::fromLatin1(f));
    QFile(QDir(dir).filePath(QStringLiteral("run")))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("TAVRIK_DATA"), QDir(dir).filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QDir(dir).filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(dir).filePath(QStringLiteral("cfg")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QDir(dir).filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("TAVRIK_WINDOWS_DIR"), QDir(dir).filePath(QStringLiteral("win")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), logRules);
    return env;
}

// The real program as the README's run command starts it (scripts/run), ended when this goes:
// asked to stop, then killed.
class RunningProgram
{
public:
    explicit RunningProgram(const QProcessEnvironment& env)
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        start();
    }
    ~RunningProgram() { stop(); }
    // Ends the program and starts it again on the same environment.
    void restart()
    {
        stop();
        start();
    }
    QProcess process;

private:
    void start()
    {
        process.start(qEnvironmentVariable("TAVRIK_SOURCE_DIR") + QStringLiteral("/scripts/run"),
                      {});
    }
    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished();
    }
};

// Collects what the program writes and waits for a text or a pattern in it, each after what
// was found before.
class ProgramOutput
{
public:
    explicit ProgramOutput(QProcess& p) : m_p(p) {}
    QRegularExpressionMatch waitForMatch(const QString& pattern, int timeoutMs)
    {
        const QRegularExpression r(pattern);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            m_p.waitForReadyRead(100);
            m_all += QString::fromUtf8(m_p.readAll());
            const QRegularExpressionMatch m = r.match(m_all, m_from);
            if (m.hasMatch()) {
                m_from = m.capturedEnd();
                return m;
            }
        }
        return {};
    }
    bool waitFor(const QString& text, int timeoutMs)
    {
        return waitForMatch(QRegularExpression::escape(text), timeoutMs).hasMatch();
    }
    // The last place the focus went to ("window/control"), as tavrik.focus writes it.
    QString focus()
    {
        m_p.waitForReadyRead(50);
        m_all += QString::fromUtf8(m_p.readAll());
        const qsizetype at = m_all.lastIndexOf(QStringLiteral("focus: "));
        return at < 0 ? QString() : m_all.mid(at + 7).section(u'\n', 0, 0).trimmed();
    }
    QString all() const { return m_all; }
    // Reads what the program wrote so far without waiting for anything in it.
    QString drain()
    {
        m_p.waitForReadyRead(200);
        m_all += QString::fromUtf8(m_p.readAll());
        return m_all;
    }
    QProcess& process() { return m_p; }
    // Forgets what was read, for a program started again.
    void reset()
    {
        m_all.clear();
        m_from = 0;
    }

private:
    QProcess& m_p;
    QString m_all;
    qsizetype m_from = 0;
};

} // namespace tavrik::test::x
