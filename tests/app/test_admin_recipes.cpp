// tavrik-admin as a shop owner uses it: the README's new-station-and-cashier sequence ends in
// a cashier who logs in, and a demo or create-year stopped at any moment (Ctrl+C, SIGTERM, SIGKILL)
// is completed by the next run into a database a cashier logs into.
#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/Login.h"
#include "app/LoginValues.h"
#include "database/Installer.h"
#include "database/Schema.h"
#include "platform/db/Query.h"
#include "tests/support/BuildFolder.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDatabase.h"
#include "tests/tools/ReadmeRecipe.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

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

// Where one installation lives: a folder of SQLite files or a PostgreSQL database of its own.
struct Place
{
    std::unique_ptr<QTemporaryDir> dir;
    db::ConnectionSettings base;
    QStringList where; // tavrik-admin's options that name it
    QString pgDb;
};

// Runs tavrik-admin on `place`; with stopAfterMs >= 0 sends `signal` after that long. Touches
// nothing but its arguments, so runs on different places may go side by side in threads.
AdminRun adminAt(const Place& place, QStringList args, int stopAfterMs = -1,
                 int stopSignal = SIGKILL)
{
    args << place.where;
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("TAVRIK_CASHIER_PASSWORD"), QStringLiteral("ali-pw-7"));
    if (!place.base.password.isEmpty())
        e.insert(QStringLiteral("TAVRIK_DB_PASSWORD"), place.base.password);
    p.setProcessEnvironment(e);
    p.start(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), args);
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

// The places, runs and logins of both suites below; `engine()` is the engine under test.
class AdminPlaces : public ::testing::Test
{
protected:
    virtual Engine engine() const = 0;

    void SetUp() override
    {
        app::TCashierLogin::HostName = [] { return QStringLiteral("till-1"); };
        fresh();
    }
    void TearDown() override
    {
        app::TCashierLogin::HostName = nullptr;
        app::ResetLoginValues();
        drop(m_place);
        for (Place& p : m_others)
            drop(p);
    }

    // A new empty place for an installation.
    Place newPlace()
    {
        Place p;
        p.dir = std::make_unique<QTemporaryDir>();
        if (engine() == Engine::SQLite) {
            p.base.engine = Engine::SQLite;
            p.base.dataFolder = p.dir->filePath(QStringLiteral("data"));
            p.where = {QStringLiteral("--data"), p.base.dataFolder};
            return p;
        }
        static int n = 0;
        p.pgDb = QStringLiteral("tavrik_adm%1_%2").arg(QCoreApplication::applicationPid()).arg(++n);
        db::Connection admin(test::postgresSettings(QStringLiteral("public")));
        admin.open();
        admin.execute(QStringLiteral("CREATE DATABASE ") + p.pgDb);
        p.base = test::postgresSettings(QString());
        p.base.pgDatabase = p.pgDb;
        p.where = {QStringLiteral("--engine"), QStringLiteral("postgresql"),
                   QStringLiteral("--database"), p.pgDb};
        if (!p.base.host.isEmpty())
            p.where << QStringLiteral("--host") << p.base.host;
        p.where << QStringLiteral("--port") << QString::number(p.base.port);
        if (!p.base.user.isEmpty())
            p.where << QStringLiteral("--user") << p.base.user;
        return p;
    }
    void drop(Place& p)
    {
        if (!p.pgDb.isEmpty()) {
            db::Connection admin(test::postgresSettings(QStringLiteral("public")));
            admin.open();
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + p.pgDb +
                          QStringLiteral(" WITH (FORCE)"));
            p.pgDb.clear();
        }
        p.dir.reset();
    }
    void fresh()
    {
        drop(m_place);
        m_place = newPlace();
    }

    AdminRun admin(QStringList args, int stopAfterMs = -1, int stopSignal = SIGKILL)
    {
        return adminAt(m_place, std::move(args), stopAfterMs, stopSignal);
    }
    static database::Installer installer(const Place& p) { return database::Installer(p.base); }
    QString activeYear(const Place& p)
    {
        db::Connection m(installer(p).settingsFor(database::kMasterDb, database::Area::Master));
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
        return loginAt(m_place, host, user, password);
    }
    app::TCashierLogin::Step loginAt(const Place& p, const QString& host, const QString& user,
                                     const QString& password)
    {
        app::TCashierLogin::HostName = [host] { return host; };
        app::ResetLoginValues();
        db::Connection year(installer(p).settingsFor(activeYear(p), database::Area::CompanyYear));
        year.open();
        app::TCashierLogin l(year);
        return l.B_VorodClick(user, password).step;
    }
    // Every schema step of its area is in the database.
    bool whole(const Place& p, const QString& yearDb)
    {
        const database::Installer i = installer(p);
        if (!i.exists(yearDb) || i.exists(database::Installer::buildingName(yearDb)))
            return false;
        db::Connection y(i.settingsFor(yearDb, database::Area::CompanyYear));
        y.open();
        const auto steps = database::SchemaRegistry::steps(database::Area::CompanyYear);
        return db::Query::scalar(y, QStringLiteral("SELECT COUNT(*) FROM SchemaSteps")).toInt() ==
               int(steps.size());
    }

    Place m_place;
    std::vector<Place> m_others; // the places of runs that went side by side
    test::ScriptedAnswerer answers;
};

class AdminRecipes : public AdminPlaces, public ::testing::WithParamInterface<Engine>
{
protected:
    Engine engine() const override { return GetParam(); }
};

// The stopped runs come in parts of their own, so that ctest's shards (see the CMake entry) run
// them side by side: each part is a share of the trials of one engine.
constexpr int kStopTrials = 30; // per engine, in pairs: a demo, then a create-year on its place
constexpr int kStopParts = 3;
struct StopPart
{
    Engine engine;
    int part; // 0 .. kStopParts - 1
};
class StoppedAdminRuns : public AdminPlaces, public ::testing::WithParamInterface<StopPart>
{
protected:
    Engine engine() const override { return GetParam().engine; }
};
std::vector<StopPart> stopParts()
{
    std::vector<StopPart> parts;
    for (Engine e : test::testEngines())
        for (int part = 0; part < kStopParts; ++part)
            parts.push_back({e, part});
    return parts;
}
std::string stopPartName(const ::testing::TestParamInfo<StopPart>& info)
{
    return std::string(info.param.engine == Engine::SQLite ? "SQLite" : "PostgreSQL") + "_part" +
           std::to_string(info.param.part + 1);
}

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

TEST_P(AdminRecipes, BackOfficeRightsAreGrantedToAGroupAndCheckedByName)
{
    AdminRun r = admin({QStringLiteral("demo"), kStationHost[0], kStationHost[1]});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // A misspelt right or member is refused whole: the right before it is not stored either.
    r = admin({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
               QStringLiteral("--right"), QStringLiteral("F_Anbar"), QStringLiteral("--right"),
               QStringLiteral("F_Unit=TI_Craete")});
    EXPECT_NE(r.exit, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("TI_Craete"))) << r.err.toStdString();
    r = admin({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("9"),
               QStringLiteral("--right"), QStringLiteral("F_Anbar")});
    EXPECT_NE(r.exit, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("there is no cashier group 9")))
        << r.err.toStdString();
    EXPECT_EQ(login(kStationHost[1], QStringLiteral("demo"), QStringLiteral("demo")),
              app::TCashierLogin::Step::Success)
        << answers.texts().join(u'|').toStdString();
    EXPECT_TRUE(app::UserAccess.F_Anbar.isEmpty());

    r = admin({QStringLiteral("grant-rights"), QStringLiteral("--group"), QStringLiteral("1"),
               QStringLiteral("--right"), QStringLiteral("F_Anbar"), QStringLiteral("--right"),
               QStringLiteral("F_Unit=TI_Create,TI_View"), QStringLiteral("--right"),
               QStringLiteral("F_KalaAnbar")});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("cashier group 1 granted"))) << r.out.toStdString();
    EXPECT_EQ(login(kStationHost[1], QStringLiteral("demo"), QStringLiteral("demo")),
              app::TCashierLogin::Step::Success)
        << answers.texts().join(u'|').toStdString();
    EXPECT_EQ(app::UserAccess.F_Anbar,
              (app::AccessToTaarif{app::TI_Create, app::TI_Edit, app::TI_Delete, app::TI_View}));
    EXPECT_EQ(app::UserAccess.F_Unit, (app::AccessToTaarif{app::TI_Create, app::TI_View}));
    EXPECT_TRUE(app::UserAccess.F_KalaAnbar);
}

TEST_P(StoppedAdminRuns, AnInterruptedDemoOrCreateYearIsCompletedByTheNextRun)
{
    // How long whole runs take, to stop the others within their course: the quickest of three
    // (the first runs of a process are the slowest), and the moment is drawn from the first
    // four fifths of it. The parts of one engine run in processes of their own: in a ctest run
    // the first of them measures and the others read its figures.
    int demoMs = std::numeric_limits<int>::max();
    int yearMs = std::numeric_limits<int>::max();
    QString measureError;
    const auto measure = [&] {
        for (int i = 0; i < 3; ++i) {
            fresh();
            QElapsedTimer t;
            t.start();
            AdminRun r = admin({QStringLiteral("demo"), kStationHost[0], kStationHost[1]});
            if (r.exit == 0) {
                demoMs = std::min(demoMs, int(t.restart()));
                r = admin({QStringLiteral("create-year"), QStringLiteral("Extra_0")});
                yearMs = std::min(yearMs, int(t.elapsed()));
            }
            if (r.exit != 0) {
                measureError = r.err;
                return false;
            }
        }
        return true;
    };
    const QString shared = test::sharedTemplate(
        QStringLiteral("admin-run-times-%1").arg(int(engine())), [&](const QString& folder) {
            if (!measure())
                return false;
            QSaveFile out(QDir(folder).filePath(QStringLiteral("times")));
            return out.open(QIODevice::WriteOnly) &&
                   out.write(QByteArray::number(demoMs) + ' ' + QByteArray::number(yearMs)) > 0 &&
                   out.commit();
        });
    const bool triedHere = demoMs != std::numeric_limits<int>::max() || !measureError.isEmpty();
    if (!triedHere && shared.isEmpty()) {
        measure(); // no shared folder: this process measures for itself
    } else if (!triedHere) {
        QFile in(QDir(shared).filePath(QStringLiteral("times")));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << in.fileName().toStdString();
        const QList<QByteArray> times = in.readAll().split(' ');
        ASSERT_EQ(times.size(), 2);
        demoMs = times[0].toInt();
        yearMs = times[1].toInt();
    }
    ASSERT_TRUE(measureError.isEmpty()) << measureError.toStdString();
    ASSERT_GT(demoMs, 0);
    ASSERT_GT(yearMs, 0);

    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const int stopSignals[] = {SIGINT, SIGTERM, SIGKILL};
    // This part's share of the engine's thirty trials, the even ones stopping a demo on a place
    // of its own, the odd ones a create-year on the place the demo before it completed. A trial
    // keeps its number among the thirty, which picks its signal. The pairs go in three lanes
    // side by side (each lane's runs in order); what the runs left is checked afterwards, here.
    constexpr int kTrials = kStopTrials / kStopParts;
    static_assert(kTrials % 2 == 0 && kStopTrials % kStopParts == 0);
    const int firstTrial = GetParam().part * kTrials;
    constexpr int kLanes = 3;
    struct Trial
    {
        int stopAfterMs = 0;
        int signal = SIGKILL;
        AdminRun stopped, completed;
    };
    std::vector<Trial> trials(kTrials);
    m_others.resize(kTrials / 2);
    for (int trial = 0; trial < kTrials; ++trial) {
        Trial& t = trials[size_t(trial)];
        t.signal = stopSignals[(firstTrial + trial) % 3];
        t.stopAfterMs = int(random.bounded((trial % 2 == 0 ? demoMs : yearMs) * 4 / 5 + 1));
        if (trial % 2 == 0)
            m_others[size_t(trial / 2)] = newPlace();
    }
    const auto lane = [&](int firstPair) {
        for (int pair = firstPair; pair < kTrials / 2; pair += kLanes) {
            const Place& place = m_others[size_t(pair)];
            Trial& d = trials[size_t(2 * pair)];
            const QStringList demo = {QStringLiteral("demo"), kStationHost[0], kStationHost[1]};
            d.stopped = adminAt(place, demo, d.stopAfterMs, d.signal);
            d.completed = adminAt(place, demo);
            Trial& y = trials[size_t(2 * pair + 1)];
            const QStringList year = {QStringLiteral("create-year"),
                                      QStringLiteral("Extra_%1").arg(2 * pair + 1)};
            y.stopped = adminAt(place, year, y.stopAfterMs, y.signal);
            y.completed = adminAt(place, year);
        }
    };
    {
        // Threads of Qt's own, so that each lane's QProcess has its event dispatcher.
        std::vector<std::unique_ptr<QThread>> lanes;
        for (int l = 0; l < kLanes; ++l)
            lanes.emplace_back(QThread::create(lane, l));
        for (auto& l : lanes)
            l->start();
        for (auto& l : lanes)
            l->wait();
    }

    int stopped = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", trial " << firstTrial + trial);
        const Trial& t = trials[size_t(trial)];
        stopped += t.stopped.finished ? 0 : 1;
        const Place& place = m_others[size_t(trial / 2)];
        if (trial % 2 == 0) {
            ASSERT_EQ(t.completed.exit, 0) << t.completed.err.toStdString();
            answers.clear();
            ASSERT_EQ(
                loginAt(place, kStationHost[1], QStringLiteral("demo"), QStringLiteral("demo")),
                app::TCashierLogin::Step::Success)
                << answers.texts().join(u'|').toStdString();
            ASSERT_TRUE(whole(place, activeYear(place)));
            continue;
        }
        EXPECT_TRUE(t.completed.exit == 0 ||
                    t.completed.err.contains(QStringLiteral("already exists")))
            << t.completed.err.toStdString();
        EXPECT_TRUE(whole(place, QStringLiteral("Extra_%1").arg(trial)));
    }
    EXPECT_GT(stopped, kTrials / 3) << "too few runs were stopped before their end";
}

TAVRIK_INSTANTIATE_DB_TEST(AdminRecipes);
INSTANTIATE_TEST_SUITE_P(Engines, StoppedAdminRuns, ::testing::ValuesIn(stopParts()), stopPartName);
