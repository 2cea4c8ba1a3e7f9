// The real sale window's scan, from Enter to the painted line, in the real program on an Xvfb
// display of 1024x768 over the demo company with 200,000 generated goods added: the program's
// own trace (tavrik.retail.trace) writes a line at the Enter and one when the window's first
// repaint after it is done; xdotool types each barcode and Enter. Prints each scan's time and
// the median, quickest, slowest and 90th percentile.
//
//   bench_scan_x [scans] [goods]      (60 scans and 200,000 goods unless given)
//
// TAVRIK_BENCH_PERF=1 records the program with perf while it scans (perf.data in the
// current folder).
#include "tests/app/DemoOnX.h"
#include "tests/support/BuildFolder.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

using namespace tavrik::test::x;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int scans = args.size() > 1 ? std::clamp(args[1].toInt(), 1, 1000) : 60;
    const int goods = args.size() > 2 ? std::clamp(args[2].toInt(), 0, 2'000'000) : 200'000;
    if (tool("Xvfb").isEmpty() || tool("xdotool").isEmpty()) {
        std::fprintf(stderr, "Xvfb and xdotool are needed\n");
        return 1;
    }
    XDisplay x;
    if (!x.start(QStringLiteral("1024x768x24"))) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    QProcessEnvironment env =
        programEnvironment(dir.path(), x.display,
                           QStringLiteral("tavrik.retail.info=true;tavrik.mainform.info=true;"
                                          "tavrik.retail.trace.debug=true"));
    const QString sources = ::tavrik::test::sourceFolder();
    env.insert(QStringLiteral("TAVRIK_SOURCE_DIR"), sources);
    env.insert(QStringLiteral("TAVRIK_BUILD_DIR"), ::tavrik::test::buildFolder());
    qputenv("TAVRIK_SOURCE_DIR", sources.toUtf8());
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString yearFile = MakeDemo(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH), data, env);
    if (yearFile.isEmpty()) {
        std::fprintf(stderr, "no demo database\n");
        return 1;
    }
    if (goods > 0)
        run(::tavrik::test::builtFile(TAVRIK_ADMIN_PATH),
            {QStringLiteral("add-goods"), QString::number(goods), QStringLiteral("--data"), data},
            env, 1800000);
    // Generated goods spread over the catalogue, without prices of their own (so no picker).
    const QStringList barcodes = SqliteRows(
        yearFile,
        QStringLiteral("SELECT K.Barcode FROM KalaId K JOIN Inventory I ON I.K_Code = K.K_Code "
                       "JOIN Cash C ON C.Defult_A_Code = I.A_Code WHERE K.Active = 1 AND "
                       "K.Point_Flag = 0 AND K.Serial_Flag = 0 AND K.Exp_Flag = 0 AND "
                       "K.Model_Flag = 0 AND K.Barcode IS NOT NULL AND I.Mojodi > 1 AND "
                       "K.K_PrRe > 0 AND NOT EXISTS (SELECT 1 FROM KalaPrices P WHERE P.K_Code "
                       "= K.K_Code) ORDER BY (K.rowid * 7919) % 100003 LIMIT ?"),
        {scans});
    if (barcodes.size() < scans) {
        std::fprintf(stderr, "only %d plain goods\n", int(barcodes.size()));
        return 1;
    }

    DemoProgram program(env);
    if (!program.failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(program.failed));
        return 1;
    }
    ProgramOutput& out = program.out;
    const XKeys& keys = program.keys;
    keys.key("ctrl+f");
    if (!out.waitForMatch(QStringLiteral("invoice \\d+ items"), 60000).hasMatch()) {
        std::fprintf(stderr, "no sale window\n%s\n", qPrintable(out.all()));
        return 1;
    }
    QThread::msleep(1000);
    QProcess perf;
    if (qEnvironmentVariable("TAVRIK_BENCH_PERF") == u"1" && !tool("perf").isEmpty()) {
        perf.start(tool("perf"),
                   {QStringLiteral("record"), QStringLiteral("-g"), QStringLiteral("-p"),
                    QString::number(program.running.process.processId()), QStringLiteral("-o"),
                    QStringLiteral("perf.data")});
        perf.waitForStarted();
        QThread::msleep(500);
    }
    std::vector<double> ms, paint;
    for (const QString& b : barcodes) {
        keys.type(b);
        keys.key("Return");
        const auto m =
            out.waitForMatch(QStringLiteral("trace scan painted (\\S+) paint (\\S+)"), 20000);
        if (!m.hasMatch()) {
            std::fprintf(stderr, "no trace after %s\n%s\n", qPrintable(b),
                         qPrintable(out.all().right(2000)));
            return 1;
        }
        ms.push_back(m.captured(1).toDouble());
        paint.push_back(m.captured(2).toDouble());
        std::printf("scan %zu %.2f ms (paint %.2f)\n", ms.size(), ms.back(), paint.back());
        std::fflush(stdout);
    }
    if (perf.state() == QProcess::Running) {
        perf.terminate();
        perf.waitForFinished(20000);
    }
    Screenshot(env, QStringLiteral("bench-scan-x"));
    std::sort(paint.begin(), paint.end());
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[size_t(q * double(sorted.size() - 1) + 0.5)]; };
    std::printf("scans %zu, goods %d: median %.2f ms, quickest %.2f, slowest %.2f, 90%% %.2f; "
                "median paint %.2f ms\n",
                sorted.size(), goods, at(0.5), sorted.front(), sorted.back(), at(0.9),
                paint[paint.size() / 2]);
    return 0;
}
