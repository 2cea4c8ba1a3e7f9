#pragma once

// A station for the data-module tests: a working folder of its own (the current folder while
// the test runs), the settings file pointing at the test installation, the user's registry,
// Windows folder and error log in that folder, and the data modules created and freed in the
// start-up's order.

#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace tavrik::test {

class StartupTest : public DbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings file: [Server] for the test installation plus the extra lines
    // ("Section/Key=Value"), which replace keys of the same name; "Section/Key=" removes one.
    void writeSettings(const QStringList& extra = {});
    QString settingsText() const;
    // Creates FDM0, FDM1, FDM2 and FDM_POS as the start-up does, stopping where it would;
    // answers how far it came (0 none open, 1 master, 2 company-year, 4 all).
    int startModules();
    void freeModules();
    QString folder() const { return m_dir->path(); }
    QString errorLog() const;
    // Runs SQL on the master database.
    void masterSql(const QString& sql);

    ScriptedAnswerer answers;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
    QStringList m_extra;
};

} // namespace tavrik::test
