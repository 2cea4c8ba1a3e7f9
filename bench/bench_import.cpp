// The goods import of a workbook of 100,000 rows (name, barcode and user code as text cells,
// three prices as numbers, the default section), read from its .xlsx file and written through
// Last_Kala_Code and New_Kala in batches, beside the plain insert of the same rows (the goods
// and their warehouse rows by prepared statements, in the same batches) on each engine.
#include "exchange/import/SheetImport.h"
#include "goods/Registration.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

using namespace tavrik;
using namespace tavrik::exchange::import;

namespace {

// The workbook, the success check and the rows-per-second figure all rest on this one count.
constexpr int kRows = 100'000;

QString name(int i)
{
    return QStringLiteral("کالای وارداتی شماره %1").arg(i);
}
// Pads the number to eight digits, so 42 gives 6269900000042. Every row gets a different barcode
// of thirteen characters; the last digit is part of the counter, not a computed check digit.
QString barcode(int i)
{
    return QStringLiteral("62699%1").arg(i, 8, 10, QLatin1Char('0'));
}

// Writes the workbook on the first call and returns the same path later, so both engines import
// one file. The directory is static because its destructor deletes the file, which must last until
// the final import.
const QString& workbookPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("goods.xlsx"));
        lxw_workbook_options o{};
        // In this mode the library writes each row out when the next one begins and keeps memory
        // flat. Rows must therefore be written in ascending order, as the loop does; an earlier
        // row can't be returned to.
        o.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(QFile::encodeName(p).constData(), &o);
        lxw_worksheet* s = workbook_add_worksheet(book, nullptr);
        // Goods start on the very first row, with no heading, so the number created can be
        // compared with kRows directly.
        for (int i = 0; i < kRows; ++i) {
            worksheet_write_string(s, i, 0, name(i).toUtf8().constData(), nullptr);
            worksheet_write_string(s, i, 1, barcode(i).toUtf8().constData(), nullptr);
            worksheet_write_string(s, i, 2, QByteArray("U" + QByteArray::number(i)).constData(),
                                   nullptr);
            // The prices repeat every 500 rows: row 777 gets 1277, 1777 and 1877. PlainInsert uses
            // the same formulas, so both write equal values.
            worksheet_write_number(s, i, 3, 1000 + i % 500, nullptr);
            worksheet_write_number(s, i, 4, 1500 + i % 500, nullptr);
            worksheet_write_number(s, i, 5, 1600 + i % 500, nullptr);
        }
        // The file is complete only after this call, which also frees the workbook.
        workbook_close(book);
        return p;
    }();
    return path;
}

std::unique_ptr<test::TestInstallation> g_installations[2];

// Builds the installation on first use with the rows the goods depend on: a warehouse, a unit and
// a group with its section. PlainInsert names these codes literally, and clear leaves them in
// place.
db::Connection& year(db::Engine e)
{
    auto& p = g_installations[e == db::Engine::SQLite ? 0 : 1];
    if (!p) {
        p = std::make_unique<test::TestInstallation>(e);
        db::Connection& y = p->year();
        y.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
        y.execute(QStringLiteral("INSERT INTO Unit1 (U_Code1, Name) VALUES (111, 'عدد')"));
        y.execute(QStringLiteral("INSERT INTO GI_Kala (GI_Code, GI_Name, GI_PCode, GI_Lvl) VALUES "
                                 "('01', 'گروه', NULL, 1), ('01001', 'بخش', '01', 2)"));
    }
    return p->year();
}

// Stock rows name their goods by K_Code, so they are deleted before the goods themselves.
void clear(db::Connection& c)
{
    c.execute(QStringLiteral("DELETE FROM Inventory"));
    c.execute(QStringLiteral("DELETE FROM KalaId"));
}

void Import(benchmark::State& state, db::Engine e)
{
    db::Connection& c = year(e);
    // Fetched before the loop so that writing the workbook is not counted as import time.
    const QString& path = workbookPath();
    for (auto _ : state) {
        const ImportResult r = ImportFile(ImportKind::Goods, c, path);
        // A partial import counts as a failure too, since its time would not stand for the full
        // row count.
        if (r.created != kRows)
            state.SkipWithError(r.message.toStdString().c_str());
        // Emptying the tables is off the clock. It also leaves them empty for the next benchmark,
        // which shares this installation and inserts the same goods.
        state.PauseTiming();
        clear(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void PlainInsert(benchmark::State& state, db::Engine e)
{
    db::Connection& c = year(e);
    for (auto _ : state) {
        // Steps by the import's own batch size, so both sides commit equally often; the inner
        // loop's min cuts the last batch short when the rows don't divide evenly.
        for (int first = 0; first < kRows; first += ImportBatchRows) {
            // Declared before the two queries, so they are destroyed first when the batch ends.
            // Both statements are prepared once a batch and bound again for each row.
            db::Transaction t(c);
            db::Query goods(c,
                            QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1, Barcode, "
                                           "K_CodeUser, K_GI, U_Code1, K_PrKH, K_PrFo, K_PrRe) "
                                           "VALUES (:K, :N, :B, :U, '01001', 111, :P1, :P2, :P3)"));
            db::Query stock(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES "
                                              "('001', :K)"));
            for (int i = first; i < std::min(kRows, first + ImportBatchRows); ++i) {
                // Codes count from 1 while rows count from 0: row 0 becomes 01-001-00000001.
                const QString code =
                    QStringLiteral("01-001-%1").arg(i + 1, 8, 10, QLatin1Char('0'));
                goods.bind(QStringLiteral("K"), code)
                    .bind(QStringLiteral("N"), name(i))
                    .bind(QStringLiteral("B"), barcode(i))
                    .bind(QStringLiteral("U"), QStringLiteral("U%1").arg(i))
                    .bind(QStringLiteral("P1"), Currency::fromWhole(1000 + i % 500))
                    .bind(QStringLiteral("P2"), Currency::fromWhole(1500 + i % 500))
                    .bind(QStringLiteral("P3"), Currency::fromWhole(1600 + i % 500))
                    .exec();
                // Follows the goods insert because the stock row refers to the code just written.
                stock.bind(QStringLiteral("K"), code).exec();
            }
            t.commit();
        }
        state.PauseTiming();
        clear(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

int main(int argc, char** argv)
{
    // The goods procedures are the goods library's own.
    goods::registerGoods();
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        // One pass already covers 100,000 rows, so the count is fixed instead of being found by
        // trial runs.
        benchmark::RegisterBenchmark(("ImportGoods100k/" + n).c_str(), Import, e)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("PlainInsert100k/" + n).c_str(), PlainInsert, e)
            ->Unit(benchmark::kSecond)
            ->Iterations(1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& p : g_installations)
        p.reset();
    return 0;
}
