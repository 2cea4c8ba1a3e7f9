/*
 * Gives each database test an installation of its own without running the schema steps every time.
 * A seeded template is built once per engine, and every TestInstallation starts as a copy of it:
 * copied files for SQLite, CREATE DATABASE ... TEMPLATE for PostgreSQL. Templates come from a
 * folder shared between processes, guarded by a file lock, or are built privately when there is no
 * such folder. The schema steps must be registered before a template is asked for, because its key
 * is a hash of them. DbTest ties one installation to each test case.
 */
#include "tests/support/TestDatabase.h"

#include "database/Registration.h"
#include "database/Schema.h"

#include "platform/db/ConstraintMap.h"
#include "platform/db/Query.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tavrik::test {

using db::Connection;
using db::ConnectionSettings;
using db::Engine;
using db::Query;

namespace {

// Splits the variable into key=value parts at spaces, so a value cannot contain a space.
// "host=localhost port=5433" gives two entries; a part without "=" or with nothing before it is
// skipped, and a repeated key keeps its last value.
QHash<QString, QString> pgParams()
{
    QHash<QString, QString> h;
    const QString spec = qEnvironmentVariable("TAVRIK_TEST_PG");
    for (const QString& part : spec.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            h.insert(part.left(eq), part.mid(eq + 1));
    }
    return h;
}

// The installation and the year database are created first, since the rows below go into the
// master database and name the year database. The rows are committed together.
void seedCompany(database::Installer& inst, const QString& yearDb)
{
    inst.ensureInstallation();
    inst.create(yearDb, database::Area::CompanyYear);
    Connection m(inst.settingsFor(database::kMasterDb, database::Area::Master));
    m.open();
    m.begin();
    Query(m, QStringLiteral("INSERT INTO Company (Co_Id, Co_Name, Co_DbName, Co_Tel1) VALUES (1, "
                            ":N, 'Test', '021-1')"))
        .bind(QStringLiteral("N"), QStringLiteral("شرکت آزمایشی"))
        .exec();
    // Year 1403 of the Persian calendar is a leap year: it runs from 20 March 2024 to 20 March
    // 2025, both included.
    Query(m, QStringLiteral("INSERT INTO Years (Co_Id, Year_Id, Year_Name, Year_DbNAme, "
                            "Year_BeginDate, Year_LastDate) "
                            "VALUES (1, 1403, '1403', :DB, :B, :E)"))
        .bind(QStringLiteral("DB"), yearDb)
        .bind(QStringLiteral("B"), QDate(2024, 3, 20).startOfDay())
        .bind(QStringLiteral("E"), QDate(2025, 3, 20).startOfDay())
        .exec();
    Query(m, QStringLiteral("INSERT INTO Active_Co (Co_Id) VALUES (1)")).exec();
    Query(m,
          QStringLiteral("INSERT INTO Active_Year (Co_Id, A_Year, L_Year) VALUES (1, 1403, 1403)"))
        .exec();
    Query(m, QStringLiteral("INSERT INTO Co_Options (Co_Id) VALUES (1)")).exec();
    m.commit();
}

// The templates are shared by the processes of one ctest run when TAVRIK_TEST_TEMPLATES names a
// folder (ctest's first entry empties it): each test program would otherwise build its own
// installation on both engines, which in the sanitised build takes longer than most of its
// tests. A template is keyed by the schema steps registered when it is built, since a program
// that links the devices or the reports has steps of theirs. One process builds it under a lock
// of its own; the others wait and copy it. Without the variable each process builds its own.
QString sharedTemplates()
{
    return qEnvironmentVariable("TAVRIK_TEST_TEMPLATES");
}

// Any change to a step's number, name or SQL gives another key, and so another template. A code
// step adds just the fact that it has code, so editing its body keeps the key, and a template left
// from before the edit would be used again. The 16 hex digits kept are 64 bits of the hash.
QString schemaKey()
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const database::Area area :
         {database::Area::Master, database::Area::CompanyYear, database::Area::Branch}) {
        for (const database::SchemaStep& step : database::SchemaRegistry::steps(area)) {
            h.addData(QStringLiteral("%1:%2:%3:%4:%5\n")
                          .arg(int(area))
                          .arg(step.number)
                          .arg(step.name, step.sql)
                          .arg(step.code ? 1 : 0)
                          .toUtf8());
        }
    }
    return QString::fromLatin1(h.result().toHex().left(16));
}

// Code steps declare the names of their keys and indexes as they run (ConstraintMap): the process
// that builds a template keeps the list beside it, and the processes that copy it declare them.
QString namesFile(const QString& key)
{
    return QDir(sharedTemplates()).filePath(QStringLiteral("names-") + key);
}

// Throws instead of returning false, so that a template whose names could not be stored is never
// renamed into place.
void keepDeclaredNames(const QString& key)
{
    QSaveFile out(namesFile(key));
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(db::ConstraintMap::declaredNames().join(u'\n').toUtf8()) < 0 || !out.commit())
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("cannot keep the constraint names in ") + namesFile(key));
}

void declareKeptNames(const QString& key)
{
    QFile in(namesFile(key));
    if (!in.open(QIODevice::ReadOnly))
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("the template's constraint names are missing: ") +
                              namesFile(key));
    for (const QString& n : QString::fromUtf8(in.readAll()).split(u'\n', Qt::SkipEmptyParts))
        db::ConstraintMap::declare(n);
}

// Holds an exclusive lock on the template `key` of the shared folder while it lives: the first
// processes of a run build their different templates side by side.
class TemplateLock
{
public:
    // The folder is made first because O_CREAT creates the file but not its parents. flock then
    // waits until the current holder is done. O_CLOEXEC keeps the descriptor out of programs this
    // process starts, which would otherwise hold the lock on after it is closed here.
    TemplateLock(const QString& folder, const QString& key)
    {
        if (!QDir().mkpath(folder))
            throw db::DbError(db::DbError::Kind::Other,
                              QStringLiteral("cannot make the template folder ") + folder);
        const QByteArray path =
            QFile::encodeName(QDir(folder).filePath(key + QStringLiteral(".lock")));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            throw db::DbError(db::DbError::Kind::Other,
                              QStringLiteral("cannot lock the template folder ") + folder);
    }
    ~TemplateLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    // A copy would close the same descriptor twice.
    TemplateLock(const TemplateLock&) = delete;
    TemplateLock& operator=(const TemplateLock&) = delete;

private:
    int m_fd = -1;
};

void buildSqliteTemplate(const QString& folder)
{
    ConnectionSettings s;
    s.engine = Engine::SQLite;
    s.dataFolder = folder;
    database::Installer inst(s);
    seedCompany(inst, QStringLiteral("Test_1403"));
}

// The name goes into the SQL unquoted, where PostgreSQL folds it to lower case, but into the
// connection settings as it stands, so it must be a plain lower-case identifier. CREATE DATABASE
// cannot run inside a transaction, hence no begin() here.
void buildPgTemplate(const QString& name)
{
    Connection admin(postgresSettings(QStringLiteral("public")));
    admin.open();
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name);
    admin.execute(QStringLiteral("CREATE DATABASE ") + name);
    admin.close();
    ConnectionSettings s = postgresSettings(QString());
    s.pgDatabase = name;
    database::Installer inst(s);
    seedCompany(inst, QStringLiteral("Test_1403"));
}

// SQLite: a folder with the seeded files, copied for each test.
QString sqliteTemplate()
{
    // Kept for the life of the process: the key is computed on the first call, and steps
    // registered later do not change the template.
    static QString path;
    if (!path.isEmpty())
        return path;
    const QString key = schemaKey();
    path = sharedTemplate(QStringLiteral("sqlite-") + key, [&key](const QString& folder) {
        buildSqliteTemplate(folder);
        keepDeclaredNames(key);
        return true;
    });
    if (!path.isEmpty()) {
        // The names reach ConstraintMap from the file because a process that merely copies the
        // template never runs the code steps that declare them.
        declareKeptNames(key);
    } else {
        static QTemporaryDir dir; // lives until the process ends
        buildSqliteTemplate(dir.path());
        path = dir.path();
    }
    return path;
}

// PostgreSQL: a template database seeded once per process, or once per run under a name of
// the run's own (a server may outlive runs), kept in a shared folder.
QString pgTemplate()
{
    static QString name;
    if (!name.isEmpty())
        return name;
    const QString key = schemaKey();
    const QString folder =
        sharedTemplate(QStringLiteral("postgresql-") + key, [&key](const QString& building) {
            // 48 random bits as 12 hex digits, padded with zeros. With the 8 digits of the key the
            // name has 32 characters, within PostgreSQL's limit of 63 bytes, beyond which names
            // are cut.
            const QString built =
                QStringLiteral("tavrik_tpl_%1_%2")
                    .arg(key.left(8))
                    .arg(QRandomGenerator::system()->generate64() & 0xffffffffffffull, 12, 16,
                         QLatin1Char('0'));
            buildPgTemplate(built);
            keepDeclaredNames(key);
            // Written last, when the database is seeded and its names are kept. If it fails, the
            // false result makes sharedTemplate discard the folder, and the process falls back to
            // a template of its own.
            QSaveFile out(QDir(building).filePath(QStringLiteral("name")));
            return out.open(QIODevice::WriteOnly) && out.write(built.toLatin1()) >= 0 &&
                   out.commit();
        });
    if (folder.isEmpty()) {
        // The process id keeps programs running side by side apart. An id can come round again,
        // and buildPgTemplate drops a database left under the same name.
        name = QStringLiteral("tavrik_tpl_%1").arg(QCoreApplication::applicationPid());
        buildPgTemplate(name);
        return name;
    }
    QFile f(QDir(folder).filePath(QStringLiteral("name")));
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("the template's name is missing in ") + folder);
    declareKeptNames(key);
    name = QString::fromLatin1(f.readAll()).trimmed();
    return name;
}

QAtomicInt g_counter;

} // namespace

// Returns the folder of template `key`, calling `build` if it does not exist yet. An empty result
// means there is no shared folder or `build` returned false, and the caller must then make its
// own. The lock is held until the return, so `build` must not ask for the same key again: it would
// wait for itself.
QString sharedTemplate(const QString& key, const std::function<bool(const QString&)>& build)
{
    const QString shared = sharedTemplates();
    if (shared.isEmpty())
        return {};
    const QString folder = QDir(shared).filePath(key);
    TemplateLock lock(shared, key);
    // Checked under the lock: a process that waited for another to build finds the finished folder
    // here and does not build it again.
    if (QFileInfo::exists(folder))
        return folder;
    // Built beside it and renamed: a template folder is whole or absent, even when a test process
    // is killed while it builds one.
    const QString building = folder + QStringLiteral(".building");
    // Clears what a process that was killed, or a `build` that threw, left half done.
    QDir(building).removeRecursively();
    if (!QDir().mkpath(building))
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("cannot make the template folder ") + building);
    if (!build(building)) {
        QDir(building).removeRecursively();
        return {};
    }
    if (!QDir().rename(building, folder))
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("cannot keep the template folder ") + folder);
    return folder;
}

// Tells whether the variable is set, without trying to connect. A wrong host or password therefore
// shows up as failing PostgreSQL tests, not as skipped ones.
bool postgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("TAVRIK_TEST_PG");
}

std::vector<Engine> testEngines()
{
    std::vector<Engine> e{Engine::SQLite};
    if (postgresAvailable()) {
        e.push_back(Engine::PostgreSQL);
    } else {
        // The note is printed once per process, however many test suites ask for the engines.
        static bool said = false;
        if (!said) {
            said = true;
            std::fprintf(stderr, "PostgreSQL half skipped: TAVRIK_TEST_PG is not set\n");
        }
    }
    return e;
}

// `database` is the caller's choice within the server database that pgDatabase names; callers
// overwrite pgDatabase to reach a template or a test's own copy. A port that is not a number
// becomes 0, not 5432.
ConnectionSettings postgresSettings(const QString& database)
{
    const auto p = pgParams();
    ConnectionSettings s;
    s.engine = Engine::PostgreSQL;
    s.host = p.value(QStringLiteral("host"));
    s.port = p.value(QStringLiteral("port"), QStringLiteral("5432")).toInt();
    s.user = p.value(QStringLiteral("user"));
    s.password = p.value(QStringLiteral("password"));
    s.pgDatabase = p.value(QStringLiteral("dbname"), QStringLiteral("postgres"));
    s.database = database;
    return s;
}

TestInstallation::TestInstallation(Engine engine)
{
    // Must precede the templates, whose key is computed from the registered steps.
    database::registerDatabase();
    if (engine == Engine::SQLite) {
        const QString tpl = sqliteTemplate();
        m_dir = std::make_unique<QTemporaryDir>();
        for (const QString& f : QDir(tpl).entryList(QDir::Files)) {
            if (!QFile::copy(QDir(tpl).filePath(f), m_dir->filePath(f)))
                throw db::DbError(db::DbError::Kind::Other,
                                  QStringLiteral("cannot copy the template ") + f);
        }
        m_base.engine = Engine::SQLite;
        m_base.dataFolder = m_dir->path();
    } else {
        const QString tpl = pgTemplate();
        // The process id separates test programs and the counter separates installations within
        // one, for example tavrik_t4711_0 and then tavrik_t4711_1.
        m_pgDatabase = QStringLiteral("tavrik_t%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(g_counter.fetchAndAddRelaxed(1));
        Connection admin(postgresSettings(QStringLiteral("public")));
        admin.open();
        // PostgreSQL refuses to copy a database that other sessions are connected to, so no
        // connection to the template may stay open. This one goes to the database named in the
        // settings instead.
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                          .arg(m_pgDatabase, tpl));
        m_base = postgresSettings(QString());
        m_base.pgDatabase = m_pgDatabase;
    }
    m_installer = std::make_unique<database::Installer>(m_base);
}

// The cached connections close before their database is dropped or their folder removed. FORCE
// ends sessions still open, such as one from newYearConnection that a test kept. An error is
// printed, not thrown, since an exception leaving a destructor ends the program.
TestInstallation::~TestInstallation()
{
    m_year.reset();
    m_master.reset();
    if (!m_pgDatabase.isEmpty()) {
        try {
            Connection admin(postgresSettings(QStringLiteral("public")));
            admin.open();
            admin.execute(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
        } catch (const db::DbError& e) {
            std::fprintf(stderr, "could not drop %s: %s\n", qPrintable(m_pgDatabase), e.what());
        }
    }
}

ConnectionSettings TestInstallation::masterSettings() const
{
    return m_installer->settingsFor(database::kMasterDb, database::Area::Master);
}

ConnectionSettings TestInstallation::yearSettings() const
{
    return m_installer->settingsFor(yearDb(), database::Area::CompanyYear);
}

// Opened on first use and then shared by later calls; the reference is good until the installation
// is destroyed.
Connection& TestInstallation::master()
{
    if (!m_master) {
        m_master = std::make_unique<Connection>(masterSettings());
        m_master->open();
    }
    return *m_master;
}

Connection& TestInstallation::year()
{
    if (!m_year) {
        m_year = std::make_unique<Connection>(yearSettings());
        m_year->open();
    }
    return *m_year;
}

// A second session on the same year database, owned by the caller, for tests where two connections
// must see or block each other. It does not share transactions with year().
std::unique_ptr<Connection> TestInstallation::newYearConnection() const
{
    auto c = std::make_unique<Connection>(yearSettings());
    c->open();
    return c;
}

void DbTest::SetUp()
{
    m_inst = std::make_unique<TestInstallation>(GetParam());
}

void DbTest::TearDown()
{
    // Runs before the fixture's destructor, so a derived fixture should release its own
    // connections before calling this.
    m_inst.reset();
}

// gtest allows just letters, digits and underscores in these names, and they must differ within a
// suite.
std::string engineParamName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace tavrik::test
