// A conversion of a master goods into 20 of its sector goods: the two working documents, their
// lines and Sabte_TabdilKala with its stock movements and voucher, in one transaction
// (RunConversion), as the conversion window's Ctrl+S runs it once its checks passed. The number
// is taken outside the timing, as the window proposes it before.
//
// The warehouse-and-goods picker over a warehouse of 200,000 goods: the page it reads when a
// warehouse is chosen, a keystroke in its name box (words most goods hold, words few hold), a
// node's children, the serial page's serial box (a serial one goods holds, one 1,111 goods
// hold, one every goods does), its name search for a row beyond the page (found near the list's
// end, not found), and the whole list read at once for comparison.
#include "bench/BenchSupport.h"
#include "goods/Registration.h"
#include "goods/procedures/goods_sector.h"
#include "goods/sector/Conversion.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace tavrik;
using namespace tavrik::goods::sector;

namespace {

constexpr int kLines = 20;
std::unique_ptr<test::TestInstallation> g_installations[2];

test::TestInstallation& installation(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    c.execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (1, 'کارتن'), (2, 'عدد')"));
    c.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
    c.execute(QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active, "
                             "All_Inventory) VALUES ('M', 'کارتن', 1, 1, 1000000)"));
    c.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) VALUES ('001', 'M', "
                             "1000000)"));
    for (int n = 1; n <= kLines; ++n) {
        const QString code = QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'));
        db::Query(c, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, U_Code1, Active) VALUES "
                                    "(:C, :N, 2, 1)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), QStringLiteral("عدد %1").arg(n))
            .exec();
        db::Query(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', :C)"))
            .bind(QStringLiteral("C"), code)
            .exec();
        db::Query(c, QStringLiteral("INSERT INTO KalaSector (MasterCode, MasterRate, SectorCode, "
                                    "SectorRate, changekind) VALUES ('M', 1, :C, 100, 'SE')"))
            .bind(QStringLiteral("C"), code)
            .exec();
    }
    c.execute(QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                             "Has_Child) VALUES ('1105', 'موجودی کالا', 3, 0), ('1107', 'در "
                             "جریان تبدیل', 3, 0)"));
    c.execute(QStringLiteral("INSERT INTO AutoCode (Acc_Tabdil_Mojodi, Acc_Tabdil_Ersal, "
                             "Acc_Tabdil_Daryaft) VALUES ('1107', '1105', '1105')"));
    if (e == db::Engine::PostgreSQL)
        c.execute(QStringLiteral("ANALYZE"));
    return *p;
}

constexpr int kCatalogue = 200000;
std::unique_ptr<test::TestInstallation> g_catalogues[2];

// 200,000 goods in warehouse 001 ("کالای 17 معمولی"), every thousandth also "نادر", each
// tracking serials with one serial ("SN-17"). One in a hundred tracks expiry with two batches.
test::TestInstallation& catalogue(db::Engine e)
{
    auto& p = g_catalogues[e == db::Engine::SQLite ? 0 : 1];
    if (p)
        return *p;
    p = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = p->year();
    c.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
    db::Transaction t(c);
    db::Query(c, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                "WHERE i < :N) INSERT INTO KalaId (K_Code, K_Name1, Active, "
                                "All_Inventory, Exp_Flag, Serial_Flag) SELECT 'G' || CAST(i AS "
                                "VARCHAR(10)), 'کالای ' || CAST(i AS VARCHAR(10)) || CASE WHEN i "
                                "% 1000 = 0 THEN ' نادر' ELSE ' معمولی' END, 1, 5, CASE WHEN i % "
                                "100 = 0 THEN 1 ELSE 0 END, 1 FROM n"))
        .bind(QStringLiteral("N"), kCatalogue)
        .exec();
    c.execute(QStringLiteral("INSERT INTO Inventory (A_Code, K_Code, Mojodi) SELECT '001', "
                             "K_Code, 5 FROM KalaId"));
    db::Query(c, QStringLiteral("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, Exp_Date, "
                                "Mojodi) SELECT '001', K_Code, 'B1', :D, 2 FROM KalaId WHERE "
                                "Exp_Flag = 1 UNION ALL SELECT '001', K_Code, 'B2', :D, 3 FROM "
                                "KalaId WHERE Exp_Flag = 1"))
        .bind(QStringLiteral("D"), QDateTime(QDate(2026, 1, 1), QTime(0, 0)))
        .exec();
    c.execute(QStringLiteral("INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, Mojodi) SELECT "
                             "'001', K_Code, 'SN-' || SUBSTR(K_Code, 2), 1 FROM KalaId"));
    t.commit();
    c.execute(QStringLiteral("ANALYZE"));
    return *p;
}

database::TreeListQuery pickerQuery(const char* kind, const char* words)
{
    database::TreeListQuery q;
    q.List_Kind = QString::fromLatin1(kind);
    q.A_Code = QStringLiteral("001");
    q.nameWords = QString::fromUtf8(words);
    return q;
}

// The page the picker reads when the warehouse is chosen, or after a keystroke in its name box.
void PickerPage(benchmark::State& state, db::Engine e, const char* kind, const char* words)
{
    db::Connection& c = catalogue(e).year();
    const database::TreeListQuery q = pickerQuery(kind, words);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = database::TreeListGoods(c, q).size();
    state.counters["rows"] = double(rows);
}

// Opening an expiry goods node: its batches.
void PickerNodeChildren(benchmark::State& state, db::Engine e)
{
    db::Connection& c = catalogue(e).year();
    const auto nodes = database::TreeListGoods(c, pickerQuery("Kala_Exp", ""));
    if (nodes.isEmpty()) {
        state.SkipWithError("no expiry goods");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(database::TreeListChildren(c, QStringLiteral("Kala_Exp"),
                                                            QStringLiteral("001"), nodes.first()));
}

// The serial page after a keystroke in its serial box.
void PickerSerialPage(benchmark::State& state, db::Engine e, const char* words)
{
    db::Connection& c = catalogue(e).year();
    database::TreeListQuery q = pickerQuery("Kala_Serial", "");
    q.serialWords = QString::fromLatin1(words);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = database::TreeListGoods(c, q).size();
    state.counters["rows"] = double(rows);
}

// The serial page's name search (F6) from the top: the first goods whose name or serial holds
// the text, wherever it stands in the list.
void PickerSerialSeek(benchmark::State& state, db::Engine e, const char* text)
{
    db::Connection& c = catalogue(e).year();
    database::TreeListQuery q = pickerQuery("Kala_Serial", "");
    q.seek = database::TreeListSeek::Holds;
    q.seekText = QString::fromLatin1(text);
    q.limit = 1;
    std::size_t rows = 0;
    for (auto _ : state)
        rows = database::TreeListGoods(c, q).size();
    state.counters["rows"] = double(rows);
}

// The whole goods-only list of the warehouse, as the picker read it before.
void PickerWholeList(benchmark::State& state, db::Engine e)
{
    db::Connection& c = catalogue(e).year();
    std::size_t rows = 0;
    for (auto _ : state)
        rows = database::TreeListOfKala(c, QStringLiteral("Kala_Only"), QStringLiteral("001"), 1)
                   .size();
    state.counters["rows"] = double(rows);
}

// Two boxes (200 pieces) into ten pieces of each sector goods at 2 rials: 400 rials both ways.
void Convert20Lines(benchmark::State& state, db::Engine e)
{
    db::Connection& c = installation(e).year();
    ConversionLines lines;
    for (int n = 1; n <= kLines; ++n) {
        ConversionLine l;
        l.Sector_KCode = QStringLiteral("S%1").arg(n, 2, 10, QLatin1Char('0'));
        l.Sector_ACode = QStringLiteral("001");
        l.Sector_Qty = Quantity::fromWhole(10);
        l.Sector_Price = Currency::fromRials(2);
        lines.add(l, SectorQtyRate(Quantity::fromWhole(100), Quantity::fromWhole(100)));
    }
    ConversionForm f;
    f.dateText = QStringLiteral("1403/05/10");
    f.description = QStringLiteral("تبدیل");
    f.sourceCode = QStringLiteral("M");
    f.A_Code = QStringLiteral("001");
    f.quantity = Quantity::fromWhole(2);
    for (auto _ : state) {
        state.PauseTiming();
        f.number = NextConversionNumber(c);
        state.ResumeTiming();
        if (!RunConversion(c, f, lines).done)
            state.SkipWithError("the conversion was refused");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The goods procedures are the goods library's own.
    goods::registerGoods();
    QCoreApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string engine = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        benchmark::RegisterBenchmark(("Convert20Lines/" + engine).c_str(), Convert20Lines, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200);
        const auto page = [&](const char* name, const char* kind, const char* words) {
            benchmark::RegisterBenchmark(("PickerPage/" + std::string(name) + "/" + engine).c_str(),
                                         PickerPage, e, kind, words)
                ->Unit(benchmark::kMillisecond);
        };
        page("Opened", "Kala_Only", "");
        page("WordsMostHold", "Kala_Only", "معمولی");
        page("WordsFewHold", "Kala_Only", "نادر");
        page("ExpiryNodes", "Kala_Exp", "");
        benchmark::RegisterBenchmark(("PickerSerialPage/OneHolds/" + engine).c_str(),
                                     PickerSerialPage, e, "SN-123457")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickerSerialPage/ThousandHold/" + engine).c_str(),
                                     PickerSerialPage, e, "SN-199")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickerSerialPage/AllHold/" + engine).c_str(),
                                     PickerSerialPage, e, "SN")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickerSerialSeek/NearTheEnd/" + engine).c_str(),
                                     PickerSerialSeek, e, "SN-99999")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickerSerialSeek/NotFound/" + engine).c_str(),
                                     PickerSerialSeek, e, "absent")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickerNodeChildren/" + engine).c_str(), PickerNodeChildren,
                                     e)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("PickerWholeList/" + engine).c_str(), PickerWholeList, e)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return bench::RunBenchmarks(argc, argv, [] {
        g_installations[0].reset();
        g_installations[1].reset();
        g_catalogues[0].reset();
        g_catalogues[1].reset();
    });
}
