// Runs tavrik-admin (TAVRIK_ADMIN_PATH) as a shop's administrator would: arguments, extra
// environment and what is typed at its prompts.
#pragma once

#include "tests/support/BuildFolder.h"

#include <QByteArray>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace tavrik::test {

struct AdminRun
{
    int exit;
    QString out;
    QString err;
};

// The cashier password of the calling environment never reaches tavrik-admin: a test that means
// to give one passes it in `env`. Standard input is closed after `input`, so a prompt reads the
// end of input and does not wait.
inline AdminRun admin(const QStringList& args, const QHash<QString, QString>& env = {},
                      const QByteArray& input = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.remove(QStringLiteral("TAVRIK_CASHIER_PASSWORD"));
    for (auto it = env.begin(); it != env.end(); ++it)
        e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.start(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace tavrik::test
