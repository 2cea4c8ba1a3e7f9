#pragma once

#include "database/Installer.h"
#include "platform/db/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace tavrik::test {

// The engines the database tests run on: SQLite always, PostgreSQL when TAVRIK_TEST_PG names
// a server (libpq key=value text). Without it one line says the PostgreSQL half is skipped.
std::vector<db::Engine> testEngines();
bool postgresAvailable();
// Connection settings of the test server's installation database.
db::ConnectionSettings postgresSettings(const QString& database);

// A fresh installation per test: QV_MDB, Branch and the company-year database "Test_1403"
// with company 1 and fiscal year 1403 active. Copied from a template made once per process, or
// once per ctest run when TAVRIK_TEST_TEMPLATES names the run's template folder.
class TestInstallation
{
public:
    explicit TestInstallation(db::Engine engine);
    ~TestInstallation();

    db::Engine engine() const { return m_base.engine; }
    const db::ConnectionSettings& base() const { return m_base; }
    database::Installer& installer() { return *m_installer; }
    QString yearDb() const { return QStringLiteral("Test_1403"); }
    db::ConnectionSettings masterSettings() const;
    db::ConnectionSettings yearSettings() const;
    // Connections owned by the installation, opened on first use.
    db::Connection& master();
    db::Connection& year();
    // A new connection of its own (for concurrency tests).
    std::unique_ptr<db::Connection> newYearConnection() const;

private:
    db::ConnectionSettings m_base;
    std::unique_ptr<database::Installer> m_installer;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_pgDatabase;
    std::unique_ptr<db::Connection> m_master;
    std::unique_ptr<db::Connection> m_year;
};

// Parameterised over the engines: TEST_P(MySuite, ...) with `db()` the installation.
class DbTest : public ::testing::TestWithParam<db::Engine>
{
protected:
    void SetUp() override;
    void TearDown() override;
    TestInstallation& inst() { return *m_inst; }
    db::Connection& year() { return m_inst->year(); }
    db::Connection& master() { return m_inst->master(); }

private:
    std::unique_ptr<TestInstallation> m_inst;
};

// A template folder that the processes of one ctest run share (TAVRIK_TEST_TEMPLATES names the
// run's folder): made by `build`, in the folder it is given, by the first process that asks for
// `key`, while the others wait for it. Empty when the run shares none, or when `build` answered
// false (it then leaves nothing behind).
QString sharedTemplate(const QString& key, const std::function<bool(const QString&)>& build);

std::string engineParamName(const ::testing::TestParamInfo<db::Engine>& info);

} // namespace tavrik::test

#define TAVRIK_INSTANTIATE_DB_TEST(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::ValuesIn(::tavrik::test::testEngines()),   \
                             ::tavrik::test::engineParamName)
