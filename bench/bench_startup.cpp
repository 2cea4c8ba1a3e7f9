// Process start to the shown main window on the demo SQLite database, offscreen: the program
// runs with a flag that ends it once its window is shown. The figure is the median.
#include "database/Demo.h"
#include "database/Installer.h"
#include "platform/station/IniFile.h"
#include "tests/support/BuildFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

struct DemoStation
{
    DemoStation()
    {
        tavrik::db::ConnectionSettings s;
        s.engine = tavrik::db::Engine::SQLite;
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        tavrik::database::Installer installer(s);
        tavrik::database::createDemo(installer, QStringLiteral("station"));
        for (const char* f : {"cfg", "run", "win"})
            QDir(dir.path()).mkpath(QString::fromLatin1(f));
        QFile(dir.filePath(QStringLiteral("run")))
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
        tavrik::app::IniFile ini(dir.filePath(QStringLiteral("tavrik.INI")));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("Engine"), QStringLiteral("sqlite"));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("DataFolder"),
                     QStringLiteral("data"));
        ini.setValue(QStringLiteral("Server"), QStringLiteral("ServerName"),
                     QStringLiteral(".\\TAVRIK"));
        ini.save();
        // The first start makes the local database and the first automatic backup.
        run();
    }
    int run()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("cfg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("TAVRIK_WINDOWS_DIR"), dir.filePath(QStringLiteral("win")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(::tavrik::test::builtFile(TAVRIK_EXE),
                {QStringLiteral("--quit-when-shown"), QStringLiteral("--messages-to-stderr")});
        p.waitForFinished(60000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QTemporaryDir dir;
};

void BM_StartToMainWindow(benchmark::State& state)
{
    static DemoStation station;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int code = station.run();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        if (code != 0) {
            state.SkipWithError("the program did not reach its main window");
            break;
        }
    }
}
BENCHMARK(BM_StartToMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
