// The centre's web service client on the loopback: 1,000 calls of a 200-row goods list
// (ws_GetkalaId, every one of a goods row's 39 members filled) against the fake centre, and
// the parse of one such answer per row, beside the raw QXmlStreamReader walking the same
// answer (every element's text read, nothing checked or stored): the floor under the reader.
#include "exchange/centre/CentreClient.h"
#include "tests/support/FakeCentre.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

using namespace tavrik::exchange::centre;
using tavrik::test::FakeCentre;

namespace {

// Every per-row figure below divides by this count, and the call benchmark checks its answer
// against it. The registered names say 200 in plain text, so they must change with it.
constexpr int kRows = 200;

// Each row differs from the others in its codes and names: for i = 7 the K_Code is "107", the
// Barcode "6267" and the RowID "1007". K_CodeKala_Moshabeh is present but empty, so an empty
// element is part of what gets read.
QList<FakeCentre::Row> goodsRows()
{
    QList<FakeCentre::Row> rows;
    for (int i = 0; i < kRows; ++i) {
        const QString n = QString::number(i);
        rows << FakeCentre::Row{{"Active", "true"},
                                {"All_Inventory", "125.5"},
                                {"Barcode", "626" + n},
                                {"Color_Flag", "false"},
                                {"CtrMojodi", "true"},
                                {"DutyRate", "3"},
                                {"Exp_Flag", "false"},
                                {"HasTax", "true"},
                                {"K_Code", "10" + n},
                                {"K_CodeFani", "F-" + n},
                                {"K_CodeKala_Moshabeh", ""},
                                {"K_CodeUser", "U" + n},
                                {"K_Desc", "شرح کالای " + n},
                                {"K_GI", "0101"},
                                {"K_Name1", "چای کیسه ای " + n},
                                {"K_Name2", "Tea bag " + n},
                                {"K_NuInBox", "24"},
                                {"K_PrFo", "1250000"},
                                {"K_PrKH", "980000.5"},
                                {"K_PrRe", "1350000"},
                                {"K_PropID1", "1"},
                                {"K_PropID2", "2"},
                                {"K_PropID3", "3"},
                                {"K_PropID4", "4"},
                                {"K_PropID5", "5"},
                                {"K_Type", "1"},
                                {"M_Code", "12"},
                                {"Make_Flag", "false"},
                                {"Model_Flag", "false"},
                                {"P_Fo2", "1300000"},
                                {"Point_Flag", "false"},
                                {"R_Unit1_2", "1"},
                                {"RowID", QString::number(1000 + i)},
                                {"RowKind", "E"},
                                {"Serial_flag", "false"},
                                {"TaxRate", "9"},
                                {"U_Code1", "1"},
                                {"U_Code2", "2"},
                                {"VisibilityOnFactorSearch", "true"}};
    }
    return rows;
}

FakeCentre* g_centre = nullptr; // made after the application, gone before it

// There is no null check: it may be called only once main has set the pointer, which holds for
// benchmark bodies because registering them does not run them.
FakeCentre& centre()
{
    return *g_centre;
}

// Wraps the same list that CallsOfA200RowList scripts, so the two parse benchmarks read the kind
// of answer the client receives in a call.
QByteArray answerBody(FakeCentre& c)
{
    return c.responseBody(QStringLiteral("ws_GetkalaId"),
                          {FakeCentre::Part::list(QStringLiteral("ws_GetkalaIdResult"),
                                                  QStringLiteral("KalaId2"), goodsRows())});
}

// The script, the client and the request are made once, ahead of the loop; only the calls are
// timed, and they share one client.
void CallsOfA200RowList(benchmark::State& state)
{
    FakeCentre& c = centre();
    c.script(QStringLiteral("ws_GetkalaId"),
             {FakeCentre::Part::list(QStringLiteral("ws_GetkalaIdResult"),
                                     QStringLiteral("KalaId2"), goodsRows())});
    CentreSettings s;
    s.http.allowPlainHttp = true;
    CentreServiceClient client(true, c.descriptionAddress(), s);
    ws_GetkalaId request;
    // The credentials come from the fake itself, so the request carries the ones it holds.
    setCredentials(request, {qint16(c.brCode), c.user, c.password});
    for (auto _ : state) {
        const auto r = client.call(request);
        // Any count but 200 marks the run as failed, so a wrong answer cannot pass for a fast one.
        if (r.ws_GetkalaIdResult.value().size() != kRows)
            state.SkipWithError("the list came back short");
    }
    // A rate inverted is seconds per row: 1,000 iterations make 200,000 rows, and over 2 s that is
    // 100,000 rows a second, shown as 10 us. The library divides by CPU time unless real time is
    // asked for, so waiting on the socket does not count here.
    state.counters["row"] =
        benchmark::Counter(double(state.iterations()) * kRows,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void ParsePerRow(benchmark::State& state)
{
    // Built before the loop, so making the answer stays out of the parse time.
    const QByteArray body = answerBody(centre());
    const Namespaces ns;
    for (auto _ : state) {
        const auto r = ReadResponse<ws_GetkalaId>(body, ns);
        // Using the size keeps the compiler from dropping the parsed result as unused.
        benchmark::DoNotOptimize(r.ws_GetkalaIdResult.value().size());
    }
    state.counters["row"] =
        benchmark::Counter(double(state.iterations()) * kRows,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Takes the same body and the same divisor as ParsePerRow, so the two row counters can be set side
// by side.
void RawXmlReaderPerRow(benchmark::State& state)
{
    const QByteArray body = answerBody(centre());
    for (auto _ : state) {
        // A stream reader only goes forward, so each pass needs a new one over the shared body.
        QXmlStreamReader x(body);
        qsizetype chars = 0;
        while (!x.atEnd()) {
            // toString() copies each piece of text out of the reader's buffer, so the floor
            // includes making a string per text; the sum gives the loop a result that must be
            // computed.
            if (x.readNext() == QXmlStreamReader::Characters)
                chars += x.text().toString().size();
        }
        benchmark::DoNotOptimize(chars);
    }
    state.counters["row"] =
        benchmark::Counter(double(state.iterations()) * kRows,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared after the application, so it is destroyed first when main returns.
    FakeCentre fake;
    g_centre = &fake;
    // The fixed count replaces the library's own choice of iterations; the two parse benchmarks
    // below leave that choice to it.
    benchmark::RegisterBenchmark("CentreCalls/200RowGoodsList", CallsOfA200RowList)
        ->Iterations(1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("CentreParse/200RowGoodsList", ParsePerRow)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("RawXmlReader/200RowGoodsList", RawXmlReaderPerRow)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
