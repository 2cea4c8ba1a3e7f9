#pragma once

// The real program on a real X display: an Xvfb server of its own, xdotool to drive it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

class XDisplay
{
public:
    // Xvfb picks a free display itself and writes its number to standard output, so tests
    // starting servers at the same moment never share one.
    bool start()
    {
        server.start(tool("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1366x768x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server.waitForStarted(5000))
            return false;
        QByteArray number;
        for (int i = 0; i < 100 && !number.contains('\n') && server.state() == QProcess::Running;
             ++i) {
            server.waitForReadyRead(100);
            number += server.readAllStandardOutput();
        }
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        if (!ok || server.state() != QProcess::Running)
            return false;
        display = QStringLiteral(":%1").arg(n);
        return true;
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

} // namespace tavrik::test::x
