// Process start to the shown main window on the demo SQLite database, offscreen: the program
// runs with a flag that ends it once its window is shown. The figure is the median, on the demo
// as it is and with 100,000 more persons; beside it a bare Qt window started the same way (this
// program run with --bare-window) and the ratio. One more start of each, outside the timing,
// measures its peak memory (the resident set the kernel reports when it ends): peak_mb beside
// raw_peak_mb.
#include "database/Demo.h"
#include "database/Installer.h"
#include "database/Registration.h"
#include "devices/Registration.h"
#include "platform/station/IniFile.h"
#include "tests/support/BuildFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct DemoStation
{
    explicit DemoStation(int morePersons)
    {
        // The schema steps and demo steps the demo is made of, as tavrik-admin registers them.
        tavrik::database::registerDatabase();
        tavrik::devices::registerDevices();
        tavrik::db::ConnectionSettings s;
        s.engine = tavrik::db::Engine::SQLite;
        s.dataFolder = dir.filePath(QStringLiteral("data"));
        tavrik::database::Installer installer(s);
        tavrik::database::createDemo(installer, QStringLiteral("station"));
        if (morePersons > 0)
            addPersons(morePersons);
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
    void addPersons(int n)
    {
        const QDir data(dir.filePath(QStringLiteral("data")));
        const QStringList years = data.entryList({QStringLiteral("Tavrik_*.db")});
        if (years.isEmpty())
            return;
        sqlite3* h = nullptr;
        sqlite3_open(QFile::encodeName(data.filePath(years.first())).constData(), &h);
        const QByteArray sql =
            QStringLiteral("INSERT INTO Guys (Guy_Code, G_Name, G_Kind, G_Active, Addr, Tel, "
                           "Mobile) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM "
                           "n WHERE i < %1) SELECT 'B' || i, 'شخص ' || i, i %% 4, 1, 'خیابان ' || "
                           "i, '021' || i, '0912' || i FROM n")
                .arg(n)
                .replace(QStringLiteral("%%"), QStringLiteral("%"))
                .toUtf8();
        sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM Guys", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            persons = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        sqlite3_close(h);
    }
    // With `peakMb`, started through this program's --peak-of, which reports the peak.
    int run(double* peakMb = nullptr)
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
        const QStringList args{QStringLiteral("--quit-when-shown"),
                               QStringLiteral("--messages-to-stderr")};
        const QString exe = ::tavrik::test::builtFile(TAVRIK_EXE);
        if (peakMb)
            p.start(QCoreApplication::applicationFilePath(),
                    QStringList{QStringLiteral("--peak-of"), exe} + args);
        else
            p.start(exe, args);
        p.waitForFinished(60000);
        if (peakMb)
            *peakMb = peakOf(p);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    static double peakOf(QProcess& p)
    {
        const QByteArray out = p.readAllStandardOutput();
        const qsizetype at = out.lastIndexOf("peak_kb ");
        return at < 0 ? -1 : out.mid(at + 8).trimmed().toDouble() / 1024.0;
    }
    QTemporaryDir dir;
    int persons = -1; // the persons of the company after addPersons
};

// A bare Qt window started, shown and ended the same way: the floor under any start.
int runBareWindow(double* peakMb = nullptr)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const QString self = QCoreApplication::applicationFilePath();
    if (peakMb)
        p.start(self, {QStringLiteral("--peak-of"), self, QStringLiteral("--bare-window")});
    else
        p.start(self, {QStringLiteral("--bare-window")});
    p.waitForFinished(60000);
    if (peakMb)
        *peakMb = DemoStation::peakOf(p);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Runs argv[0] with its arguments and prints its peak resident set ("peak_kb N") when it ends.
int runMeasuringPeak(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (pid < 0 || wait4(pid, &status, 0, &ru) != pid)
        return 126;
    std::printf("peak_kb %ld\n", ru.ru_maxrss);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}

DemoStation& station(int morePersons)
{
    static std::unique_ptr<DemoStation> plain, many;
    auto& s = morePersons > 0 ? many : plain;
    if (!s)
        s = std::make_unique<DemoStation>(morePersons);
    return *s;
}

void BM_StartToMainWindow(benchmark::State& state)
{
    DemoStation& s = station(int(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const int code = s.run();
        const double took = double(t.nsecsElapsed()) / 1e9;
        total += took;
        state.SetIterationTime(took);
        if (code != 0) {
            state.SkipWithError("the program did not reach its main window");
            break;
        }
    }
    const double figure =
        total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    std::vector<double> bare;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        runBareWindow();
        bare.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(bare.begin(), bare.end());
    state.counters["raw_ms"] = bare[bare.size() / 2] * 1e3;
    state.counters["ratio"] = figure / bare[bare.size() / 2];
    state.counters["persons"] = double(s.persons);
    double peak = -1, barePeak = -1;
    s.run(&peak);
    runBareWindow(&barePeak);
    state.counters["peak_mb"] = peak;
    state.counters["raw_peak_mb"] = barePeak;
}
BENCHMARK(BM_StartToMainWindow)
    ->Arg(0)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && QByteArray(argv[1]) == "--peak-of")
        return runMeasuringPeak(argv + 2);
    if (argc > 1 && QByteArray(argv[1]) == "--bare-window") {
        QApplication bare(argc, argv);
        QWidget w;
        w.resize(800, 600);
        w.show();
        QTimer::singleShot(0, &bare, &QCoreApplication::quit);
        return bare.exec();
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
