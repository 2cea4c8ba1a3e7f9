#include "database/Installer.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sqlite3.h>

namespace tavrik::database {

using db::Connection;
using db::ConnectionSettings;
using db::DbError;
using db::Engine;

Installer::Installer(ConnectionSettings base) : m_base(std::move(base)) {}

ConnectionSettings Installer::settingsFor(const QString& logical, Area area) const
{
    ConnectionSettings s = m_base;
    s.database = logical;
    s.attach.clear();
    if (area == Area::CompanyYear)
        s.attach = {kMasterDb, kBranchDb};
    return s;
}

namespace {
// A connection to the PostgreSQL installation database itself, for creating schemas.
ConnectionSettings adminSettings(ConnectionSettings s)
{
    s.database = QStringLiteral("public");
    s.attach.clear();
    return s;
}
} // namespace

bool Installer::exists(const QString& logical) const
{
    if (m_base.engine == Engine::SQLite)
        return QFileInfo::exists(m_base.sqliteFile(logical));
    Connection c(adminSettings(m_base));
    c.open();
    db::Query q(c, QStringLiteral("SELECT 1 FROM pg_namespace WHERE nspname = :N"));
    q.bind(QStringLiteral("N"), ConnectionSettings::schemaName(logical));
    return q.first();
}

void Installer::create(const QString& logical, Area area)
{
    if (exists(logical))
        throw DbError(DbError::Kind::Other, QStringLiteral("database %1 already exists").arg(logical));
    if (m_base.engine == Engine::SQLite) {
        if (!QDir().mkpath(m_base.dataFolder))
            throw DbError(DbError::Kind::OpenFailed,
                          QStringLiteral("cannot create the data folder %1").arg(m_base.dataFolder));
        const QByteArray path = QFile::encodeName(m_base.sqliteFile(logical));
        sqlite3* h = nullptr;
        int rc = sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc == SQLITE_OK) // writes the header, so that the file is a database from now on
            rc = sqlite3_exec(h, "PRAGMA user_version=0", nullptr, nullptr, nullptr);
        QString why = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        sqlite3_close(h);
        if (rc != SQLITE_OK)
            throw DbError(DbError::Kind::OpenFailed,
                          QStringLiteral("cannot create %1: %2").arg(QString::fromUtf8(path), why));
    } else {
        Connection c(adminSettings(m_base));
        c.open();
        c.execute(QStringLiteral("CREATE SCHEMA ") + ConnectionSettings::schemaName(logical));
    }
    try {
        upgrade(logical, area);
    } catch (...) {
        drop(logical);
        throw;
    }
}

int Installer::upgrade(const QString& logical, Area area)
{
    // A company-year database needs the others in place for its qualified names.
    ConnectionSettings s = settingsFor(logical, area);
    Connection c(s);
    c.open();
    return upgrade(c, area);
}

int Installer::upgrade(Connection& c, Area area)
{
    return runSteps(c, area, SchemaRegistry::steps(area));
}

int Installer::runSteps(Connection& c, Area area, const std::vector<SchemaStep>& steps)
{
    const QString prefix = c.isSQLite() ? QStringLiteral("main.")
                                        : ConnectionSettings::schemaName(c.settings().database) + u'.';
    c.execute(ddl(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + prefix +
                      QStringLiteral("SchemaSteps (Step INTEGER PRIMARY KEY, Name VARCHAR(200), "
                                     "AppliedAt @DATETIME)"),
                  c.engine()));
    QSet<int> done;
    {
        db::Query q(c, QStringLiteral("SELECT Step FROM ") + prefix + QStringLiteral("SchemaSteps"));
        q.exec();
        while (q.next())
            done.insert(q.at(0).toInt());
    }
    int ran = 0;
    for (const SchemaStep& step : steps) {
        if (done.contains(step.number))
            continue;
        if (progress)
            progress(QStringLiteral("%1 %2: step %3 %4")
                         .arg(areaName(area), c.settings().database)
                         .arg(step.number)
                         .arg(step.name));
        c.begin();
        try {
            if (step.code)
                step.code(c);
            else
                c.execute(ddl(step.sql, c.engine()));
            db::Query ins(c, QStringLiteral("INSERT INTO ") + prefix +
                                 QStringLiteral("SchemaSteps (Step, Name, AppliedAt) VALUES (:S, :N, :T)"));
            ins.bind(QStringLiteral("S"), step.number)
                .bind(QStringLiteral("N"), step.name)
                .bind(QStringLiteral("T"), QDateTime::currentDateTime())
                .exec();
            c.commit();
        } catch (DbError& e) {
            c.rollback();
            throw DbError(e.kind(),
                          QStringLiteral("schema step %1 (%2) failed: %3").arg(step.number).arg(step.name, e.message()),
                          e.nativeCode(), e.constraint());
        }
        ++ran;
    }
    if (ran > 0 && c.isSQLite())
        c.refreshSchemaInfo();
    return ran;
}

void Installer::drop(const QString& logical)
{
    if (m_base.engine == Engine::SQLite) {
        QFile::remove(m_base.sqliteFile(logical));
        QFile::remove(m_base.sqliteFile(logical) + QStringLiteral("-journal"));
        return;
    }
    Connection c(adminSettings(m_base));
    c.open();
    c.execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + ConnectionSettings::schemaName(logical) +
              QStringLiteral(" CASCADE"));
}

void Installer::ensureInstallation()
{
    for (const auto& [name, area] : {std::pair{kMasterDb, Area::Master}, std::pair{kBranchDb, Area::Branch}}) {
        if (exists(name))
            upgrade(name, area);
        else
            create(name, area);
    }
}

} // namespace tavrik::database
