#pragma once

// The kill tests run this test program again as a child that works on the parent's database
// and stops where TAVRIK_ISSUE_STOP says until it is killed: the connection handed to it
// through the environment, and the child run to its stop and killed there.

#include "platform/db/ConnectionSettings.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <gtest/gtest.h>

namespace tavrik::test {

// The child's side: a value its parent put into its environment.
inline QString ChildValue(const char* name)
{
    return qEnvironmentVariable(name);
}

// The parent's side: this environment with the connection `s` for the child.
inline QProcessEnvironment ChildEnvironment(const db::ConnectionSettings& s)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TAVRIK_CHILD_ENGINE"),
             s.engine == db::Engine::PostgreSQL ? QStringLiteral("pg") : QStringLiteral("sqlite"));
    e.insert(QStringLiteral("TAVRIK_CHILD_DB"), s.database);
    e.insert(QStringLiteral("TAVRIK_CHILD_ATTACH"), s.attach.join(u','));
    e.insert(QStringLiteral("TAVRIK_CHILD_FOLDER"), s.dataFolder);
    e.insert(QStringLiteral("TAVRIK_CHILD_HOST"), s.host);
    e.insert(QStringLiteral("TAVRIK_CHILD_PORT"), QString::number(s.port));
    e.insert(QStringLiteral("TAVRIK_CHILD_USER"), s.user);
    e.insert(QStringLiteral("TAVRIK_CHILD_PASSWORD"), s.password);
    e.insert(QStringLiteral("TAVRIK_CHILD_PGDB"), s.pgDatabase);
    return e;
}

// The child's side: the connection its parent handed to it.
inline db::ConnectionSettings ChildConnectionSettings()
{
    const auto env = [](const char* name) { return qEnvironmentVariable(name); };
    db::ConnectionSettings s;
    s.engine = env("TAVRIK_CHILD_ENGINE") == u"pg" ? db::Engine::PostgreSQL : db::Engine::SQLite;
    s.database = env("TAVRIK_CHILD_DB");
    s.attach = env("TAVRIK_CHILD_ATTACH").split(u',', Qt::SkipEmptyParts);
    s.dataFolder = env("TAVRIK_CHILD_FOLDER");
    s.host = env("TAVRIK_CHILD_HOST");
    s.port = env("TAVRIK_CHILD_PORT").toInt();
    s.user = env("TAVRIK_CHILD_USER");
    s.password = env("TAVRIK_CHILD_PASSWORD");
    s.pgDatabase = env("TAVRIK_CHILD_PGDB");
    return s;
}

// Runs this program as the child test `filter` in `e`. With a `stop`, waits until the child
// writes that step's line and kills it there (a child that never reaches it fails the calling
// test); without one the child runs to its end. Answers the child's standard output; `p` holds
// how it ended.
inline QByteArray RunChild(QProcess& p, QProcessEnvironment e, const QString& filter,
                           const QByteArray& stop)
{
    if (stop.isEmpty())
        e.remove(QStringLiteral("TAVRIK_ISSUE_STOP"));
    else
        e.insert(QStringLiteral("TAVRIK_ISSUE_STOP"), QString::fromLatin1(stop));
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!p.waitForStarted(30000)) {
        ADD_FAILURE() << "the child did not start";
        return {};
    }
    QByteArray out;
    if (!stop.isEmpty()) {
        while (!out.contains(QByteArray(stop + '\n')) && p.state() == QProcess::Running &&
               p.waitForReadyRead(60000))
            out += p.readAllStandardOutput();
        EXPECT_TRUE(out.contains(stop)) << "the child did not reach " << stop.constData();
        p.kill();
    }
    p.waitForFinished(120000);
    out += p.readAllStandardOutput();
    return out;
}

} // namespace tavrik::test
