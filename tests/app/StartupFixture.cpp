/*
 * Gives each test a temporary folder as its station and points the process-wide folders, registry
 * root, log name and globals into it. The settings file is built from the test installation's
 * connection plus the test's extra lines, and has to be written before the data modules start. The
 * modules live in global pointers, which starting fills and freeing clears. Tear-down frees them
 * first, while their folder and database still exist.
 */
#include "tests/app/StartupFixture.h"

#include "app/AppGlobals.h"
#include "app/DbHelpers.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/UDM_POS.h"
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/station/ErrorLog.h"
#include "platform/win/KeyboardLayout.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/SingleInstance.h"
#include "platform/win/SystemFolders.h"

#include <QDir>
#include <QFile>
#include <QMap>

namespace tavrik::test {

void StartupTest::SetUp()
{
    DbTest::SetUp();
    m_dir = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(m_dir->isValid());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    QDir(m_dir->path()).mkpath(QStringLiteral("windows"));
    QDir(m_dir->path()).mkpath(QStringLiteral("xkb"));
    QFile ir(m_dir->filePath(QStringLiteral("xkb/ir")));
    ir.open(QIODevice::WriteOnly);
    ir.close();
    win::setWindowsDir(m_dir->filePath(QStringLiteral("windows")));
    win::setDrivesRoot(m_dir->filePath(QStringLiteral("drives")));
    win::setXkbSymbolsFolder(m_dir->filePath(QStringLiteral("xkb")));
    win::RegistryKey::setRoot(m_dir->filePath(QStringLiteral("registry")));
    win::setInstanceFolder(m_dir->filePath(QStringLiteral("run")));
    app::setErrorLogFileName(m_dir->filePath(QStringLiteral("tavrik.log")));
    // Globals outlive a test in the same process, so values left by an earlier one are cleared
    // here.
    app::ResetAppGlobals();
    app::Opt = app::TOptionValues();
    app::ExecutableNameOverride = QStringLiteral("tavrik");
    m_extra.clear();
    writeSettings();
}

void StartupTest::TearDown()
{
    freeModules();
    app::setServerClock({});
    Clock::reset();
    app::ExecutableNameOverride.clear();
    app::ResetAppGlobals();
    app::Opt = app::TOptionValues();
    app::setErrorLogFileName(QString());
    // The working folder is left before m_dir.reset() deletes the tree, so that the process does
    // not stand in a removed folder.
    QDir::setCurrent(m_previousFolder);
    m_dir.reset();
    DbTest::TearDown();
}

QString StartupTest::settingsText() const
{
    QMap<QString, QMap<QString, QString>> ini;
    const db::ConnectionSettings& b = const_cast<StartupTest*>(this)->inst().base();
    auto& server = ini[QStringLiteral("Server")];
    server[QStringLiteral("ServerName")] = QStringLiteral(".\\TAVRIK");
    if (b.engine == db::Engine::SQLite) {
        server[QStringLiteral("Engine")] = QStringLiteral("sqlite");
        server[QStringLiteral("DataFolder")] = b.dataFolder;
    } else {
        server[QStringLiteral("Engine")] = QStringLiteral("postgresql");
        server[QStringLiteral("Host")] = b.host;
        server[QStringLiteral("ServerPort")] = QString::number(b.port);
        server[QStringLiteral("Database")] = b.pgDatabase;
        server[QStringLiteral("UserName")] = b.user;
        if (!b.password.isEmpty())
            server[QStringLiteral("Password")] = b.password;
    }
    // Only the first slash and the first equals sign split an entry: "A/B=c/d=e" gives section
    // "A", key "B" and value "c/d=e".
    for (const QString& e : m_extra) {
        const QString section = e.section(u'/', 0, 0);
        const QString rest = e.section(u'/', 1);
        const QString key = rest.section(u'=', 0, 0);
        const QString value = rest.section(u'=', 1);
        // "Server/Host=" removes the key, while "Server/Host" without the equals sign keeps it
        // with an empty value.
        if (value.isEmpty() && rest.endsWith(u'='))
            ini[section].remove(key);
        else
            ini[section][key] = value;
    }
    QString out;
    // QMap iterates in key order, so sections and keys come out sorted and not in the order they
    // were set.
    for (auto s = ini.cbegin(); s != ini.cend(); ++s) {
        out += u'[' + s.key() + QStringLiteral("]\r\n");
        for (auto k = s->cbegin(); k != s->cend(); ++k)
            out += k.key() + u'=' + k.value() + QStringLiteral("\r\n");
    }
    return out;
}

void StartupTest::writeSettings(const QStringList& extra)
{
    // Stored first because settingsText() reads it. The list replaces the one of an earlier call,
    // so extras do not add up.
    m_extra = extra;
    QFile f(m_dir->filePath(QStringLiteral("tavrik.INI")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(settingsText().toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Returns 0, 1 or 4. On an early return the modules made so far stay in their global pointers
// until freeModules(), which has to run before another start, as the pointers are overwritten
// here.
int StartupTest::startModules()
{
    app::FDM0 = new app::TFDM0();
    if (!app::FDM0->MDB_Connection.isOpen() || app::FDM0->AcitveDbName.isEmpty())
        return 0;
    app::FDM1 = new app::TFDM1();
    if (!app::FDM1->MSConnection1.isOpen())
        return 1;
    app::FDM2 = new app::TFDM2();
    app::FDM_POS = new app::TFDM_POS();
    return 4;
}

// Deletes in the reverse order of creation. Deleting null does nothing and each pointer is
// cleared, so this also works after a partial start or when a test has already called it.
void StartupTest::freeModules()
{
    delete app::FDM_POS;
    app::FDM_POS = nullptr;
    delete app::FDM2;
    app::FDM2 = nullptr;
    delete app::FDM1;
    app::FDM1 = nullptr;
    delete app::FDM0;
    app::FDM0 = nullptr;
}

QString StartupTest::errorLog() const
{
    // A log that cannot be opened, for example because nothing has been written yet, reads as
    // empty text.
    QFile f(app::ErrorLogFileName());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void StartupTest::masterSql(const QString& sql)
{
    master().execute(sql);
}

} // namespace tavrik::test
