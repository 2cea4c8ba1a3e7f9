#include "tests/support/TestDatabase.h"

#include "database/Registration.h"

#include "platform/db/Query.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdio>

namespace tavrik::test {

using db::Connection;
using db::ConnectionSettings;
using db::Engine;
using db::Query;

namespace {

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

// SQLite: a folder with the seeded files, copied for each test.
QString sqliteTemplate()
{
    static QTemporaryDir* dir = nullptr;
    if (!dir) {
        dir = new QTemporaryDir(); // lives until the process ends
        ConnectionSettings s;
        s.engine = Engine::SQLite;
        s.dataFolder = dir->path();
        database::Installer inst(s);
        seedCompany(inst, QStringLiteral("Test_1403"));
    }
    return dir->path();
}

// PostgreSQL: a template database seeded once per process.
QString pgTemplate()
{
    static QString name;
    if (name.isEmpty()) {
        name = QStringLiteral("tavrik_tpl_%1").arg(QCoreApplication::applicationPid());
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
    return name;
}

QAtomicInt g_counter;

} // namespace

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
        static bool said = false;
        if (!said) {
            said = true;
            std::fprintf(stderr, "PostgreSQL half skipped: TAVRIK_TEST_PG is not set\n");
        }
    }
    return e;
}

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
        m_pgDatabase = QStringLiteral("tavrik_t%1_%2")
                           .arg(QCoreApplication::applicationPid())
                           .arg(g_counter.fetchAndAddRelaxed(1));
        Connection admin(postgresSettings(QStringLiteral("public")));
        admin.open();
        admin.execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                          .arg(m_pgDatabase, tpl));
        m_base = postgresSettings(QString());
        m_base.pgDatabase = m_pgDatabase;
    }
    m_installer = std::make_unique<database::Installer>(m_base);
}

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
    m_inst.reset();
}

std::string engineParamName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

} // namespace tavrik::test
