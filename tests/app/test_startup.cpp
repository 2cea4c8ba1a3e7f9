// The start-up sequence: its exit paths in this process, and the real program as a process:
// one instance only, and the refused screen size. Also the splash caption, the branch module
// and the server-connection settings window.
#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/UDM2.h"
#include "app/UDM_POS.h"
#include "app/program/Composition.h"
#include "app/ui/UPropertis.h"
#include "app/ui/USplash.h"
#include "app/ui/UStartup.h"
#include "database/Demo.h"
#include "exchange/UDM_Branch.h"
#include "platform/db/Query.h"
#include "platform/station/IniFile.h"
#include "platform/station/SettingsFile.h"
#include "platform/win/SingleInstance.h"
#include "tests/app/StartupFixture.h"
#include "tests/support/BuildFolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

using namespace tavrik;
using namespace tavrik::app;
using namespace tavrik::app::ui;
using db::Query;

namespace {

class Startup : public tavrik::test::StartupTest
{
protected:
    StartupResult run()
    {
        // The modules are composed before the start-up runs. The option set below ends the message
        // loop once the main window is shown, so the call returns and its result can be checked.
        program::ComposeTavrik();
        StartupOptions o;
        o.quitWhenShown = true;
        return RunStartup(*qApp, o);
    }
};

// A demo installation with its settings file in a folder of its own, for the real program.
class Station
{
public:
    // Installs the demo through an absolute path but writes the relative folder "data" into the
    // settings file. The two agree only because start() makes this folder the program's working
    // directory.
    Station()
    {
        db::ConnectionSettings s;
        s.engine = db::Engine::SQLite;
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        database::Installer installer(s);
        database::createDemo(installer, QStringLiteral("station"));
        for (const char* f : {"cfg", "run", "win"})
            QDir(dir.path()).mkpath(QString::fromLatin1(f));
        // The runtime folder must be open to its owner alone, as the XDG rules demand and Qt
        // checks. A folder made with the usual rights would also be readable by others.
        QFile(dir.filePath(QStringLiteral("run")))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        IniFile ini(dir.filePath(QStringLiteral("tavrik.INI")));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("Engine"), QStringLiteral("sqlite"));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("DataFolder"),
                     QStringLiteral("data"));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("ServerName"),
                     QStringLiteral(".\\TAVRIK"));
        ini.save();
    }
    // Starts the program with an offscreen screen of the given size.
    std::unique_ptr<QProcess> start(const QSize& screen, const QStringList& args)
    {
        // The size is part of the file name, so starts with different screens in one station do
        // not overwrite each other's configuration.
        const QString config = dir.filePath(
            QStringLiteral("screen-%1x%2.json").arg(screen.width()).arg(screen.height()));
        QFile f(config);
        f.open(QIODevice::WriteOnly);
        // Both DPI values are 96 and the pixel ratio is 1, so nothing is scaled and the program
        // sees exactly the width and height given here.
        f.write(QStringLiteral("{\"screens\": [{\"name\": \"s\", \"x\": 0, \"y\": 0, \"width\": "
                               "%1, \"height\": %2, "
                               "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                    .arg(screen.width())
                    .arg(screen.height())
                    .toUtf8());
        // Closing writes out the buffered text, which has to be on disk before the new process
        // reads it.
        f.close();
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
        // Settings, runtime and windows folders all lie inside this station. Two programs of one
        // station therefore find each other, while a program running elsewhere on the machine is
        // not noticed.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("cfg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TAVRIK_WINDOWS_DIR"), dir.filePath(QStringLiteral("win")));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(dir.path());
        // With this switch the message texts can be read from the error output, which is where
        // finish() collects them.
        p->start(::tavrik::test::builtFile(TAVRIK_EXE),
                 QStringList{QStringLiteral("--messages-to-stderr")} + args);
        // A failed start is only recorded, because ASSERT cannot be used in a function that
        // returns a value. The process object is handed back either way.
        EXPECT_TRUE(p->waitForStarted(10000));
        return p;
    }
    bool instanceListening() const
    {
        // Looks for the socket file of a running instance. QDir::System is needed because Qt lists
        // sockets among the system files and leaves them out otherwise.
        return !QDir(dir.filePath(QStringLiteral("run")))
                    .entryList({QStringLiteral("*.socket")}, QDir::System | QDir::Files)
                    .isEmpty();
    }
    // The folder is removed together with the station, so a station must be declared before the
    // processes that work in it and so outlive them.
    QTemporaryDir dir;
};

QString finish(QProcess& p, int& code)
{
    EXPECT_TRUE(p.waitForFinished(60000));
    // A crash is turned into -1, so it cannot be mistaken for an exit code that the tests expect,
    // such as 0 or 5.
    code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardError());
}

} // namespace

TEST_P(Startup, ACleanStartReachesTheMainWindow)
{
    const StartupResult r = run();
    EXPECT_EQ(r.path, StartupPath::MessageLoop) << qPrintable(answers.texts().join(u'|'));
    EXPECT_EQ(r.exitCode, 0);
    // A clean start must not show a single message, not even one that would be answered
    // automatically.
    EXPECT_TRUE(answers.shown().isEmpty());
    EXPECT_EQ(ApplicationTitle, kAppTitle);
    // no display name: the platform would append it to every window's title
    EXPECT_EQ(QApplication::applicationDisplayName(), QApplication::applicationName());
    EXPECT_EQ(FDM0, nullptr); // everything is freed when the loop ends
    EXPECT_EQ(FSpalsh, nullptr);
}

TEST_P(Startup, TheDemoDatabaseStartsCleanly)
{
    db::ConnectionSettings s = inst().base();
    std::unique_ptr<db::Connection> admin;
    if (GetParam() == db::Engine::SQLite) {
        s.dataFolder = folder() + QStringLiteral("/demo");
        writeSettings({QStringLiteral("Server/DataFolder=") + s.dataFolder});
    } else {
        // The process id in the name keeps test processes that run at the same time on one server
        // out of each other's database.
        s.pgDatabase = QStringLiteral("tavrik_demo_%1").arg(QCoreApplication::applicationPid());
        // A connection to another database is needed, since PostgreSQL does not let a session drop
        // the database it is connected to. It is kept until the end for the final drop.
        admin = std::make_unique<db::Connection>(
            tavrik::test::postgresSettings(QStringLiteral("public")));
        admin->open();
        // Process ids come round again, so a database left by an earlier run with the same number
        // may exist and would make the CREATE fail.
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + s.pgDatabase);
        admin->execute(QStringLiteral("CREATE DATABASE ") + s.pgDatabase);
        writeSettings({QStringLiteral("Server/Database=") + s.pgDatabase});
    }
    database::Installer installer(s);
    const database::DemoResult demo = database::createDemo(installer, QStringLiteral("station"));
    ASSERT_TRUE(demo.created);
    const StartupResult r = run();
    EXPECT_EQ(r.path, StartupPath::MessageLoop) << qPrintable(answers.texts().join(u'|'));
    EXPECT_TRUE(answers.shown().isEmpty()) << qPrintable(answers.texts().join(u'|'));
    EXPECT_EQ(PosPriceField, QStringLiteral("List_PrRe"));
    EXPECT_TRUE(UseLocalTmpDB);
    EXPECT_EQ(Opt.D_Sandogh, QStringLiteral("1101"));
    // The demo backs up at its first start.
    EXPECT_EQ(QDir(folder() + QStringLiteral("/AutoBack"))
                  .entryList({QStringLiteral("*.txt")}, QDir::Files)
                  .size(),
              1);
    // FORCE ends the sessions still connected to the demo database, such as one held by the
    // installer above. Without it PostgreSQL refuses to drop a database in use. With SQLite there
    // is no admin connection and nothing to drop.
    if (admin)
        admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(s.pgDatabase));
}

TEST_P(Startup, RefusalsEndOnTheirExitPath)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        QString text;
        int reply;
        StartupPath path;
    };
    // The order matters, because the cases share one database and each starts from what the one
    // before left. The third puts back the year that the second deleted, and the fourth undoes the
    // patch number of the third.
    const Case cases[] = {
        {"no server name",
         [&] {
             writeSettings({QStringLiteral("Installation/Role=NetworkClient"),
                            QStringLiteral("Server/ServerName=")});
         },
         Dm0Texts::NoServerName, 0, StartupPath::ExitA},
        {"no active company",
         [&] {
             // Called without lines so that the empty server name of the first case no longer
             // applies. The start then gets as far as the missing year and ends without any
             // message.
             writeSettings();
             masterSql(QStringLiteral("DELETE FROM Active_Year"));
         },
         QString(), 0, StartupPath::ExitA},
        {"company-year patch 314",
         [&] {
             masterSql(QStringLiteral(
                 "INSERT INTO Active_Year (Co_Id, A_Year, L_Year) VALUES (1, 1403, 1403)"));
             year().execute(QStringLiteral("UPDATE VerUpdD SET PatchNu = 314"));
         },
         Dm1Texts::VersionDiffers, 0, StartupPath::ExitB},
        {"no local database and no server tables",
         [&] {
             // Back to 315, which the version check lets pass. With 314 still in place the start
             // would end on ExitB before it came to the local database.
             year().execute(QStringLiteral("UPDATE VerUpdD SET PatchNu = 315"));
             // An ordinary file takes the place of a folder, so the path "blocker/x" beneath it
             // cannot be created and the local database is out of reach.
             QFile blocker(folder() + QStringLiteral("/blocker"));
             blocker.open(QIODevice::WriteOnly);
             writeSettings({QStringLiteral("Server/TmpDBEngine=blocker/x")});
         },
         PosTexts::LocalUnreachable, mrNo, StartupPath::Terminated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the globals of a fresh program, as the start before it has already
        // filled them.
        ResetAppGlobals();
        ExecutableNameOverride = QStringLiteral("tavrik");
        answers.clear();
        c.arrange();
        // A reply of 0 means that the case expects no question, so no answer is set.
        if (c.reply != 0)
            answers.answerMessage(c.reply);
        const StartupResult r = run();
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.exitCode, 0);
        // An empty text stands for no message at all. It needs its own branch, because a list
        // holding one empty string is not equal to an empty list.
        EXPECT_EQ(answers.texts(), c.text.isEmpty() ? QStringList() : QStringList{c.text});
        EXPECT_EQ(FDM0, nullptr);
        EXPECT_EQ(FDM1, nullptr);
    }
}

TEST_P(Startup, TheComposedModulesComeAfterThePointOfSaleModuleAndGoBeforeIt)
{
    program::ComposeTavrik();
    bool createdAfterPos = false, freedBeforePos = false, branchMade = false;
    std::vector<StartupModule> modules = program::TavrikStartupModules();
    // A copy taken before the entry is changed. The wrappers below call this copy; through the
    // entry itself they would call themselves without end.
    auto branch = modules.front();
    modules.front().create = [&, branch] {
        // Read before the real create runs: a non-null pointer here proves that the point-of-sale
        // module was already made. The free wrapper makes the same check at the other end.
        createdAfterPos = FDM_POS != nullptr;
        branch.create();
        branchMade = exchange::FDM_Branch != nullptr;
    };
    modules.front().free = [&, branch] {
        freedBeforePos = FDM_POS != nullptr;
        branch.free();
    };
    SetStartupModules(modules);
    const StartupResult r = run();
    // The wrappers refer to local variables of this test, so the normal modules are put back
    // before the function can return.
    SetStartupModules(program::TavrikStartupModules());
    EXPECT_EQ(r.path, StartupPath::MessageLoop) << qPrintable(answers.texts().join(u'|'));
    EXPECT_TRUE(createdAfterPos);
    EXPECT_TRUE(branchMade);
    EXPECT_TRUE(freedBeforePos);
    EXPECT_EQ(exchange::FDM_Branch, nullptr);
}

TEST_P(Startup, ASecondStartInThisSessionIsRefused)
{
    std::unique_ptr<win::InstanceGuard> first;
    // The first call finds no other instance and hands over the guard. As long as the guard lives,
    // the start below counts as a second one, although it runs in the same process.
    ASSERT_FALSE(win::IsAnotherInstanceRunning(first, QStringLiteral("TAVRIK")));
    const StartupResult r = run();
    EXPECT_EQ(r.path, StartupPath::AnotherInstance);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(answers.texts(), QStringList{StartupTexts::AlreadyRunning});
}

TEST_P(Startup, TheBranchModuleReadsTheCentresLastWord)
{
    writeSettings({QStringLiteral("Installation/Branch=1")});
    ASSERT_EQ(startModules(), 4);
    struct Case
    {
        const char* sql;
        const char* state;
    };
    // The three steps build on each other: no row, then a row with NULL, then that same row set to
    // "L". The first two both read as "N", so a missing state and an empty one are treated alike.
    for (const Case& c : {Case{"DELETE FROM branch.Br_Option", "N"},
                          Case{"INSERT INTO branch.Br_Option (BrLastState) VALUES (NULL)", "N"},
                          Case{"UPDATE branch.Br_Option SET BrLastState = 'L'", "L"}}) {
        year().execute(QString::fromLatin1(c.sql));
        // The state is read while the module is constructed, so each step needs a new one.
        exchange::TFDM_Branch branch;
        EXPECT_EQ(BrLastState, QString::fromLatin1(c.state)) << c.sql;
    }
    // The table still holds "L" from the last step, yet the result is "N": outside a branch
    // installation the stored state does not count.
    Installation.IsBranch = false;
    exchange::TFDM_Branch notBranch;
    EXPECT_EQ(BrLastState, QStringLiteral("N"));
}

TEST_P(Startup, TheSettingsWindowTestsThePortAndSavesTheServer)
{
    ASSERT_EQ(startModules(), 4);
    TFPropertis w;
    w.Cx_Engine->setCurrentIndex(1); // PostgreSQL
    w.Cx_IP->setText(QStringLiteral("127.0.0.1"));
    // Listening and closing again yields a port number that was free a moment ago, so nothing is
    // expected to answer on it.
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    const quint16 unused = closedPort.serverPort();
    closedPort.close();
    w.Cx_Port->setText(QString::number(unused));
    w.TestClick();
    QStringList lines;
    for (int i = 0; i < w.CxResualt->count(); ++i)
        lines << w.CxResualt->item(i)->text();
    lines.removeAll(QStringLiteral("Ping IS Ok")); // when this system lets the program ping
    EXPECT_EQ(lines, QStringList{QStringLiteral("TelNet Is Not Ok")});
    EXPECT_TRUE(answers.shown().isEmpty());

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    w.Cx_Port->setText(QString::number(server.serverPort()));
    // A successful test ends with a question, unlike the failed one above, which showed no
    // message. The No given here answers it.
    answers.answerMessage(mrNo);
    w.TestClick();
    // Only the last line is compared, because lines of a ping may stand before it.
    EXPECT_EQ(w.CxResualt->item(w.CxResualt->count() - 1)->text(), QStringLiteral("Telnet Is Ok"));
    ASSERT_EQ(answers.texts().size(), 1);

    // Saving needs a server name; "2014" is written as typed.
    answers.clear();
    w.Cx_ServerName->clear(); // it shows the installation's name
    EXPECT_FALSE(w.SaveSettings());
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("نام سرور را وارد نماييد")});
    // The blanks around the name are there on purpose: the file must hold it without them.
    w.Cx_ServerName->setText(QStringLiteral("  .\\TAVRIK "));
    w.Cx_SqlVer->setEditText(QStringLiteral("2014"));
    w.Cx_Engine->setCurrentIndex(0);
    EXPECT_TRUE(w.SaveSettings());
    // A new object reads the file back from disk, so the checks see what was really written and
    // not what the window remembers.
    IniFile ini(SettingsFilePath());
    ini.load();
    EXPECT_EQ(ini.value(QStringLiteral("Server"), QStringLiteral("ServerName")),
              QStringLiteral(".\\TAVRIK"));
    EXPECT_EQ(ini.value(QStringLiteral("Server"), QStringLiteral("ServerKind")),
              QStringLiteral("2014"));
    EXPECT_EQ(ini.value(QStringLiteral("Server"), QStringLiteral("Authentication")),
              QStringLiteral("auServer"));
    // The master module accepts what the window wrote.
    freeModules();
    answers.clear();
    // Engine index 0 was saved above, where index 1 is PostgreSQL, so the modules are started
    // again only in the run on SQLite.
    if (GetParam() == db::Engine::SQLite) {
        ASSERT_EQ(startModules(), 4) << qPrintable(answers.texts().join(u'|'));
        EXPECT_EQ(FDM0->MDB_ServerKind, QStringLiteral("2014"));
    }
}

TAVRIK_INSTANTIATE_DB_TEST(Startup);

// Although it stands after the instantiation, this test runs for each engine too, because
// GoogleTest combines tests and parameters only when the program starts.
TEST_P(Startup, TheSettingsWindowShowsTheInstallationsEngineWhileTheServerIsDown)
{
    QTcpServer closedPort;
    ASSERT_TRUE(closedPort.listen(QHostAddress::LocalHost));
    const QString port = QString::number(closedPort.serverPort());
    closedPort.close();
    writeSettings(
        {QStringLiteral("Server/Engine=postgresql"), QStringLiteral("Server/Host=127.0.0.1"),
         QStringLiteral("Server/ServerPort=") + port, QStringLiteral("Server/Database=tavrik_none"),
         QStringLiteral("Server/DataFolder=")});
    // a stray master file of the embedded engine in the folder changes nothing
    QFile stray(QDir::current().filePath(QStringLiteral("QV_MDB.db")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    const auto previous = ShowServerSettingsWindow;
    // The hook set below refers to local variables, so the previous one must come back however the
    // test ends, also after a failed ASSERT.
    auto restore = qScopeGuard([&] { ShowServerSettingsWindow = previous; });
    QString shownEngine, shownPort;
    QStringList results;
    // Runs while the module is still being constructed. The values are copied out here because the
    // window is gone when the hook returns.
    ShowServerSettingsWindow = [&](const TFDM0& module) {
        TFPropertis w(nullptr, &module);
        shownEngine = w.Cx_Engine->currentData().toString();
        shownPort = w.Cx_Port->text();
        w.TestClick();
        for (int i = 0; i < w.CxResualt->count(); ++i)
            results << w.CxResualt->item(i)->text();
    };
    // Yes to the message about the unreachable server is what opens the settings window, so it
    // must be set before the module is constructed.
    answers.answerMessage(mrYes);
    TFDM0 module;
    ASSERT_FALSE(answers.texts().isEmpty());
    EXPECT_EQ(answers.texts().first(), Dm0Texts::ServerUnreachable);
    EXPECT_EQ(shownEngine, u"postgresql") << "not the embedded engine";
    EXPECT_EQ(shownPort, port) << "not 1433";
    EXPECT_FALSE(results.contains(QStringLiteral("SQLite Is Ok")))
        << results.join(u'|').toStdString();
}

TEST_P(Startup, AnExceptionNoWindowCaughtIsLoggedAndShown)
{
    answers.answerMessage(mrOk);
    ReportUnhandledException(std::runtime_error("broken handler"));
    ASSERT_EQ(answers.messages().size(), 1);
    EXPECT_EQ(answers.messages().first().msg, QStringLiteral("broken handler"));
    EXPECT_EQ(answers.messages().first().type, mtError);
    const QString log = errorLog();
    // No form is involved, so the log carries 29 dashes where a form's name would stand.
    EXPECT_TRUE(log.startsWith(QStringLiteral("Occure an error in Form :(") + QString(29, u'-') +
                               QStringLiteral(") On:")))
        << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral(":broken handler\r\n")));
}

TEST(StartupChecks, OnlyAScreenOfExactly800By600IsRefused)
{
    // True means accepted. 800x601 and 801x600 differ from the refused size in one direction only,
    // and 640x480 passes although it is smaller, so this is an exact match and not a minimum size.
    for (const QSize& s : {QSize(800, 601), QSize(1024, 600), QSize(640, 480), QSize(801, 600)})
        EXPECT_TRUE(CheckScreenResolution(s)) << s.width() << "x" << s.height();
    EXPECT_FALSE(CheckScreenResolution(QSize(800, 600)));
}

TEST(StartupChecks, SplashCaptionShowsTheProcessIdInHexadecimal)
{
    // 4660 is 1·4096 + 2·256 + 3·16 + 4, which is 1234 in hexadecimal.
    EXPECT_EQ(TFSpalsh::captionFor(QStringLiteral("tavrik"), 4660),
              QStringLiteral("tavrik (1234) 111004"));
    TFSpalsh splash;
    EXPECT_EQ(splash.size(), QSize(425, 64));
    EXPECT_EQ(splash.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(splash.PBar1->maximum(), 100);
}

TEST(TheProgram, ASecondStartShowsItsMessageAndLeavesTheFirstRunning)
{
    Station station;
    auto first = station.start(QSize(1280, 800), {});
    QElapsedTimer t;
    t.start();
    // The second program may start only when the first one's socket exists. Started earlier, it
    // could become the first instance itself and the test would check the wrong process.
    while (!station.instanceListening() && t.elapsed() < 30000 &&
           first->state() == QProcess::Running)
        QThread::msleep(20);
    ASSERT_TRUE(station.instanceListening())
        << qPrintable(QString::fromUtf8(first->readAllStandardError()));
    auto second = station.start(QSize(1280, 800), {});
    // -2 is a value that finish() never produces for a crash and that no check expects, so a code
    // that was never set stands out.
    int code = -2;
    const QString err = finish(*second, code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(err.contains(StartupTexts::AlreadyRunning)) << qPrintable(err);
    // Leaves the first program a moment to react to the second start, so that an unwanted exit
    // would show in the next check.
    QThread::msleep(200);
    EXPECT_EQ(first->state(), QProcess::Running);
    first->terminate();
    first->waitForFinished(10000);
}

TEST(TheProgram, AScreenOfExactly800By600EndsWithCode5)
{
    Station station;
    {
        // The switch would end an accepted start with code 0, so the 5 can only come from the
        // refusal of the screen.
        auto p = station.start(QSize(800, 600), {QStringLiteral("--quit-when-shown")});
        int code = -2;
        const QString err = finish(*p, code);
        EXPECT_EQ(code, 5);
        EXPECT_TRUE(err.contains(StartupTexts::BadResolution)) << qPrintable(err);
    }
    {
        // The counterpart with the same switch and a screen one pixel wider: it must start, show
        // its window and leave with 0.
        auto p = station.start(QSize(801, 600), {QStringLiteral("--quit-when-shown")});
        int code = -2;
        const QString err = finish(*p, code);
        EXPECT_EQ(code, 0) << qPrintable(err);
        EXPECT_FALSE(err.contains(StartupTexts::BadResolution));
    }
}
