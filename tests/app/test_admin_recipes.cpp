// tavrik-admin as a shop owner uses it: the README's new-station-and-cashier sequence ends in
// a cashier who logs in, and a demo or create-year stopped at any moment (Ctrl+C, SIGTERM, SIGKILL)
// is completed by the next run into a database a cashier logs into.
#include "app/AppGlobals.h"
#include "app/Login.h"
#include "app/LoginValues.h"
#include "database/Installer.h"
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/tools/ReadmeRecipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>

using namespace tavrik;
using db::Engine;

namespace {

struct AdminRun
{
    int exit = -1;
    QString out;
    QString err;
    bool finished = true; // false when it was stopped before its end
};

class AdminRecipes : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        app::TCashierLogin::HostName = [] { return QStringLiteral("till-1"); };
        fresh();
    }
    void TearDown() override
    {
        app::TCashierLogin::HostName = nullptr;
        app::ResetLoginValues();
        dropPg();
    }

    // A new empty place for an installation.
    void fresh()
    {
        dropPg();
        m_dir = std::make_unique<QTemporaryDir>();
        if (GetParam() == Engine::SQLite) {
            m_base = {};
            m_base.engine = Engine::SQLite;
            m_base.dataFolder = m_dir->filePath(QStringLiteral("data"));
            m_where = {QStringLiteral("--data"), m_base.dataFolder};
            return;
        }
        static int n = 0;
        m_pgDb = QStringLiteral("tavrik_adm%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        db::Connection admin(test::postgresSettings(QStringLiteral("public")));
        admin.open();
        admin.execute(QStringLiteral("CREATE DATABASE ") + m_pgDb);
        m_base = test::postgresSettings(QString());
        m_base.pgDatabase = m_pgDb;
        m_where = {QStringLiteral("--engine"), QStringLiteral("postgresql"),
                   QStringLiteral("--database"), m_pgDb};
        if (!m_base.host.isEmpty())
            m_where << QStringLiteral("--host") << m_base.host;
        m_where << QStringLiteral("--port") << QString::number(m_base.port);
        if (!m_base.user.isEmpty())
            m_where << QStringLiteral("--user") << m_base.user;
    }
    void dropPg()
    {
        if (m_pgDb.isEmpty())
            return;
        db::Connection admin(test::postgresSettings(QStringLiteral("public")));
        admin.open();
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_pgDb +
                      QStringLiteral(" WITH (FORCE)"));
        m_pgDb.clear();
    }

    // Runs tavrik-admin; with stopAfterMs >= 0 sends `signal` after that long.
    AdminRun admin(QStringList args, int stopAfterMs = -1, int stopSignal = SIGKILL)
    {
        args << m_where;
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("TAVRIK_CASHIER_PASSWORD"), QStringLiteral("ali-pw-7"));
        if (!m_base.password.isEmpty())
            e.insert(QStringLiteral("TAVRIK_DB_PASSWORD"), m_base.password);
        p.setProcessEnvironment(e);
        p.start(QStringLiteral(TAVRIK_ADMIN_PATH), args);
        AdminRun r;
        if (!p.waitForStarted(10000))
            return r;
        if (stopAfterMs >= 0 && !p.waitForFinished(stopAfterMs)) {
            ::kill(pid_t(p.processId()), stopSignal);
            r.finished = false;
        }
        p.waitForFinished(120000);
        r.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    database::Installer installer() const { return database::Installer(m_base); }
    QString activeYear()
    {
        db::Connection m(installer().settingsFor(database::kMasterDb, database::Area::Master));
        m.open();
        return db::Query::scalar(m, QStringLiteral("SELECT y.Year_DbNAme FROM Active_Year a JOIN "
                                                   "Years y ON y.Co_Id = a.Co_Id AND y.Year_Id = "
                                                   "a.A_Year"))
            .toString();
    }
    // The whole login of a cashier at the station of a host.
    app::TCashierLogin::Step login(const QString& host, const QString& user,
                                   const QString& password)
    {
        app::TCashierLogin::HostName = [host] { return host; };
        app::ResetLoginValues();
        db::Connection year(installer().settingsFor(activeYear(), database::Area::CompanyYear));
        year.open();
        app::TCashierLogin l(year);
        return l.B_VorodClick(user, password).step;
    }
    // Every schema step of its area is in the database.
    bool whole(const QString& yearDb)
    {
        const database::Installer i = installer();
        if (!i.exists(yearDb) || i.exists(database::Installer::buildingName(yearDb)))
            return false;
        db::Connection y(i.settingsFor(yearDb, database::Area::CompanyYear));
        y.open();
        const auto steps = database::SchemaRegistry::steps(database::Area::CompanyYear);
        return db::Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM SchemaSteps")).toInt() ==
               int(steps.size());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    db::ConnectionSettings m_base;
    QStringList m_where;
    QString m_pgDb;
    test::ScriptedAnswerer answers;
};

const QString kStationHost[] = {QStringLiteral("--station-host"), QStringLiteral("till-1")};

} // namespace

TEST_P(AdminRecipes, TheReadmesNewStationAndCashierEndInALogin)
{
    const QList<QStringList> recipe =
        test::ReadmeAdminCommands(test::ReadmePath(), test::kNewStationRecipe);
    ASSERT_GE(recipe.size(), 5) << "no set-up sequence in " << test::ReadmePath().toStdString();
    ASSERT_EQ(recipe.last().value(0), QStringLiteral("join-shift"));
    AdminRun r = admin({QStringLiteral("demo"), kStationHost[0], kStationHost[1]});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    for (const QStringList& command : recipe) {
        if (&command == &recipe.last()) {
            // Before the last step the cashier works only in the new schedule, which the
            // demo's all-day schedule, found first, shadows.
            EXPECT_NE(
                login(QStringLiteral("till-2"), QStringLiteral("ali"), QStringLiteral("ali-pw-7")),
                app::TCashierLogin::Step::Success);
            EXPECT_TRUE(answers.texts().contains(app::LoginTexts::NotInWorkShift))
                << answers.texts().join(u'|').toStdString();
            answers.clear();
        }
        r = admin(command);
        ASSERT_EQ(r.exit, 0) << command.join(u' ').toStdString() << ": " << r.err.toStdString();
    }
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("cashier 07 works at station 02")))
        << r.out.toStdString();
    EXPECT_EQ(login(QStringLiteral("till-2"), QStringLiteral("ali"), QStringLiteral("ali-pw-7")),
              app::TCashierLogin::Step::Success)
        << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(app::ActiveCashCode, QStringLiteral("02"));
    EXPECT_TRUE(app::P1_IsActive);
    EXPECT_EQ(app::P1_FileName, QStringLiteral("Factor_Retail.fr3"));
    // a second join changes nothing; a station that is not there cannot be joined
    r = admin(recipe.last());
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    r = admin({QStringLiteral("join-shift"), QStringLiteral("--code"), QStringLiteral("07"),
               QStringLiteral("--station"), QStringLiteral("99")});
    EXPECT_NE(r.exit, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the station 99 does not exist")))
        << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_P(AdminRecipes, AnInterruptedDemoOrCreateYearIsCompletedByTheNextRun)
{
    // How long whole runs take, to stop the others within their course: the quickest of three
    // (the first runs of a process are the slowest), and the moment is drawn from the first
    // four fifths of it.
    int demoMs = std::numeric_limits<int>::max();
    int yearMs = std::numeric_limits<int>::max();
    AdminRun r;
    for (int i = 0; i < 3; ++i) {
        fresh();
        QElapsedTimer t;
        t.start();
        r = admin({QStringLiteral("demo"), kStationHost[0], kStationHost[1]});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        demoMs = std::min(demoMs, int(t.restart()));
        r = admin({QStringLiteral("create-year"), QStringLiteral("Extra_0")});
        ASSERT_EQ(r.exit, 0) << r.err.toStdString();
        yearMs = std::min(yearMs, int(t.elapsed()));
    }

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int stopSignals[] = {SIGINT, SIGTERM, SIGKILL};
    int stopped = 0;
    // Thirty trials, the even ones stopping a demo, the odd ones a create-year.
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", trial " << trial);
        const int sig = stopSignals[trial % 3];
        if (trial % 2 == 0) {
            fresh();
            r = admin({QStringLiteral("demo"), kStationHost[0], kStationHost[1]},
                      int(random.bounded(demoMs * 4 / 5 + 1)), sig);
            stopped += r.finished ? 0 : 1;
            r = admin({QStringLiteral("demo"), kStationHost[0], kStationHost[1]});
            ASSERT_EQ(r.exit, 0) << r.err.toStdString();
            answers.clear();
            ASSERT_EQ(login(kStationHost[1], QStringLiteral("demo"), QStringLiteral("demo")),
                      app::TCashierLogin::Step::Success)
                << answers.texts().join(u'|').toStdString();
            ASSERT_TRUE(whole(activeYear()));
            continue;
        }
        const QString name = QStringLiteral("Extra_%1").arg(trial);
        r = admin({QStringLiteral("create-year"), name}, int(random.bounded(yearMs * 4 / 5 + 1)),
                  sig);
        stopped += r.finished ? 0 : 1;
        r = admin({QStringLiteral("create-year"), name});
        EXPECT_TRUE(r.exit == 0 || r.err.contains(QStringLiteral("already exists")))
            << r.err.toStdString();
        EXPECT_TRUE(whole(name));
    }
    EXPECT_GT(stopped, 10) << "too few runs were stopped before their end";
}

TAVRIK_INSTANTIATE_DB_TEST(AdminRecipes);
