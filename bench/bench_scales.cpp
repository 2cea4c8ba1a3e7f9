// The Radin scales' memory file for a scale of 10,000 filled slots: the file built from slots
// in memory, and the whole write as the windows do it (the slots with their goods read from the
// company database, the file written into the Tmp folder and copied into the scales' folder).
#include "devices/Registration.h"
#include "devices/scales/PluFile.h"
#include "devices/scales/ScaleStore.h"
#include "platform/db/Query.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::devices;

namespace {

// Measures the scale file twice, once from slots made in memory and once from a database that
// installation() fills on first use and keeps for that engine. memorySlots() gives its slots the
// same item codes, names, prices and tax flags as the database rows, so the two figures describe
// like contents. The number of slots also stands as 10000 in the two recursive queries below;
// change all three together, or ReadAndWrite fails its size check.
constexpr int kSlots = 10'000;

std::unique_ptr<test::TestInstallation> g_installations[2];

// 10,000 weighed goods with six-digit technical codes and Persian names, and one scale whose
// 10,000 slots hold them.
test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& y = p->year();
        // Row 1 becomes goods S1 with technical code 100001, price 10001 and tax; row 10000
        // becomes S10000 with code 110000, price 20000 and no tax. The codes therefore keep six
        // digits throughout.
        y.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO KalaId (K_Code, K_Name1, K_CodeFani, Active, Point_Flag, HasTax, "
            "K_PrRe) SELECT 'S' || CAST(i AS VARCHAR(10)), 'پنیر لیقوان فله، کیسه ' || "
            "CAST(i AS VARCHAR(10)), CAST(100000 + i AS VARCHAR(10)), 1, 1, i % 2, 10000 + i "
            "FROM n"));
        y.execute(QStringLiteral("INSERT INTO Scale (Scale_Name, Scale_IP, Scale_Port) VALUES "
                                 "('B', '192.168.001.010', 5001)"));
        // Slot i holds the technical code 100000 + i, which is how it meets its goods. The scale
        // must be inserted before this, because its id is looked up rather than assumed.
        y.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
            "INSERT INTO Scale_PluList (Scale_ID, Plu_Num, ItemCode) SELECT (SELECT "
            "MIN(Scale_ID) FROM Scale), i, CAST(100000 + i AS VARCHAR(10)) FROM n"));
    }
    return *p;
}

QList<PluSlot> memorySlots()
{
    QList<PluSlot> out;
    for (int i = 1; i <= kSlots; ++i) {
        PluSlot s;
        s.Plu_Num = i;
        s.ItemCode = QString::number(100000 + i);
        s.Prod_id = s.ItemCode;
        s.K_Name1 = QStringLiteral("پنیر لیقوان فله، کیسه ") + QString::number(i);
        s.KPrice = Currency::fromRials(10000 + i);
        s.HasTax = i % 2;
        s.Point_Flag = true;
        out << s;
    }
    return out;
}

void BuildFromMemory(benchmark::State& state)
{
    // Made once, ahead of the loop, so that only the building of the bytes is timed.
    const QList<PluSlot> slotList = memorySlots();
    for (auto _ : state)
        benchmark::DoNotOptimize(PluFileBytes(QStringLiteral("192.168.001.010"), slotList));
}

void ReadAndWrite(benchmark::State& state, db::Engine e)
{
    db::Connection& y = installation(e).year();
    const qint64 scaleId =
        db::Query::scalar(y, QStringLiteral("SELECT MIN(Scale_ID) FROM Scale")).toInt64();
    QTemporaryDir dir;
    // Both folders lie under the temporary directory, which is removed with its contents when dir
    // goes out of scope after the last pass. filePath only composes the paths and creates nothing.
    const PluFolders folders{dir.filePath(QStringLiteral("tmp")),
                             dir.filePath(QStringLiteral("c/VurivData"))};
    ScaleRecord scale;
    scale.Scale_ID = scaleId;
    scale.Scale_IP = QStringLiteral("192.168.001.010");
    for (auto _ : state) {
        const QList<PluSlot> slotList = ReadPluSlots(y, scaleId, QStringLiteral("K_PrRe"));
        // The count is checked first, so a short read fails the run without a file being written
        // from it.
        if (slotList.size() != kSlots ||
            WritePluFile(folders, &scale, slotList) != PluWrite::Written)
            state.SkipWithError("the file was not written whole");
    }
}

} // namespace

int main(int argc, char** argv)
{
    devices::registerDevices();
    benchmark::RegisterBenchmark("PluFile10000/FromMemory", BuildFromMemory)
        ->Unit(benchmark::kMillisecond);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("PluFile10000/ReadAndWrite/" + n).c_str(), ReadAndWrite, e)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_installations[0].reset();
    g_installations[1].reset();
    return 0;
}
