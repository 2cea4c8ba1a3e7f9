#include "database/Installer.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteFiles.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString Installer::buildingName(const QString& logical)
{
    return logical + QStringLiteral("__building");
}

void Installer::createEmpty(const QString& logical)
{
    if (m_base.engine == Engine::SQLite) {
        // The databases hold password hashes: the folder is the owner's alone (when made
        // here) and every file is created 0600.
        const bool newFolder = !QFileInfo::exists(m_base.dataFolder);
        if (!QDir().mkpath(m_base.dataFolder))
            throw DbError(
                DbError::Kind::OpenFailed,
                QStringLiteral("cannot create the data folder %1").arg(m_base.dataFolder));
        if (newFolder)
            QFile::setPermissions(m_base.dataFolder, QFileDevice::ReadOwner |
                                                         QFileDevice::WriteOwner |
                                                         QFileDevice::ExeOwner);
        const QByteArray path = QFile::encodeName(m_base.sqliteFile(logical));
        if (const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
        sqlite3* h = nullptr;
        int rc = sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                 nullptr);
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
}

void Installer::publish(const QString& building, const QString& logical)
{
    if (m_base.engine == Engine::SQLite) {
        // Its write-ahead log copied in first: the name moves with the one file.
        if (!db::SettleSqliteFile(m_base.sqliteFile(building)))
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("cannot close %1").arg(m_base.sqliteFile(building)));
        const QByteArray from = QFile::encodeName(m_base.sqliteFile(building));
        const QByteArray to = QFile::encodeName(m_base.sqliteFile(logical));
        // The file is closed and complete on disk before it gets its name; rename(2) gives the
        // name in one step, and the folder is synced so that the name survives a power cut.
        if (int fd = ::open(from.constData(), O_RDONLY); fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
        if (::rename(from.constData(), to.constData()) != 0)
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("cannot rename %1 to %2: %3")
                              .arg(QString::fromLocal8Bit(from), QString::fromLocal8Bit(to),
                                   QString::fromLocal8Bit(strerror(errno))));
        if (int dir = ::open(QFile::encodeName(m_base.dataFolder).constData(), O_RDONLY);
            dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return;
    }
    Connection c(adminSettings(m_base));
    c.open();
    const QString from = ConnectionSettings::schemaName(building);
    const QString to = ConnectionSettings::schemaName(logical);
    {
        db::Transaction t(c);
        c.execute(QStringLiteral("ALTER SCHEMA ") + from + QStringLiteral(" RENAME TO ") + to);
        // Functions made with SET search_path FROM CURRENT name the schema they were built in:
        // they follow it to its real name in the same transaction.
        db::Query f(c, QStringLiteral("SELECT p.oid::regprocedure::text, cfg FROM pg_proc p JOIN "
                                      "pg_namespace n ON n.oid = p.pronamespace, "
                                      "unnest(p.proconfig) AS cfg WHERE n.nspname = :N AND cfg "
                                      "LIKE 'search_path=%'"));
        f.bind(QStringLiteral("N"), to);
        f.exec();
        QList<std::pair<QString, QString>> fixes;
        while (f.next()) {
            QStringList path = f.at(1).toString().mid(int(qstrlen("search_path="))).split(u',');
            for (QString& part : path) {
                part = part.trimmed();
                if (part == from || part == QStringLiteral("\"%1\"").arg(from))
                    part = to;
            }
            fixes.push_back({f.at(0).toString(), path.join(QStringLiteral(", "))});
        }
        f.close();
        for (const auto& [function, path] : fixes)
            c.execute(QStringLiteral("ALTER FUNCTION ") + function +
                      QStringLiteral(" SET search_path = ") + path);
        t.commit();
    }
}

void Installer::create(const QString& logical, Area area,
                       const std::function<void(Connection&)>& fill)
{
    if (exists(logical))
        throw DbError(DbError::Kind::Other,
                      QStringLiteral("database %1 already exists").arg(logical));
    // The master and branch databases of PostgreSQL hold functions that name their own schema,
    // so they are built in place; each step commits on its own, and the next run's upgrade
    // completes an interrupted build. Everything else is built under a name of its own and
    // gets its real name only when whole: an interrupted build is never taken for a database.
    const bool inPlace = m_base.engine == Engine::PostgreSQL && area != Area::CompanyYear;
    const QString building = inPlace ? logical : buildingName(logical);
    if (!inPlace)
        drop(building); // what an interrupted run left
    createEmpty(building);
    try {
        {
            Connection c(settingsFor(building, area));
            c.open();
            upgrade(c, area);
            if (fill)
                fill(c);
        }
        if (!inPlace)
            publish(building, logical);
    } catch (...) {
        try {
            drop(building);
        } catch (const DbError&) {
            // the next run drops it
        }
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
    const QString prefix = c.isSQLite()
                               ? QStringLiteral("main.")
                               : ConnectionSettings::schemaName(c.settings().database) + u'.';
    c.execute(ddl(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + prefix +
                      QStringLiteral("SchemaSteps (Step INTEGER PRIMARY KEY, Name VARCHAR(200), "
                                     "AppliedAt @DATETIME)"),
                  c.engine()));
    QSet<int> done;
    {
        db::Query q(c,
                    QStringLiteral("SELECT Step FROM ") + prefix + QStringLiteral("SchemaSteps"));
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
        try {
            db::Transaction t(c);
            if (step.code)
                step.code(c);
            else
                c.execute(ddl(step.sql, c.engine()));
            db::Query ins(
                c, QStringLiteral("INSERT INTO ") + prefix +
                       QStringLiteral("SchemaSteps (Step, Name, AppliedAt) VALUES (:S, :N, :T)"));
            ins.bind(QStringLiteral("S"), step.number)
                .bind(QStringLiteral("N"), step.name)
                .bind(QStringLiteral("T"), QDateTime::currentDateTime())
                .exec();
            t.commit();
        } catch (DbError& e) {
            throw DbError(e.kind(),
                          QStringLiteral("schema step %1 (%2) failed: %3")
                              .arg(step.number)
                              .arg(step.name, e.message()),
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
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(m_base.sqliteFile(logical) + QLatin1String(suffix));
        return;
    }
    Connection c(adminSettings(m_base));
    c.open();
    c.execute(QStringLiteral("DROP SCHEMA IF EXISTS ") + ConnectionSettings::schemaName(logical) +
              QStringLiteral(" CASCADE"));
}

void Installer::ensureInstallation()
{
    for (const auto& [name, area] :
         {std::pair{kMasterDb, Area::Master}, std::pair{kBranchDb, Area::Branch}}) {
        if (exists(name))
            upgrade(name, area);
        else
            create(name, area);
    }
}

} // namespace tavrik::database
