// The tax authority's goods-identifier list of 100,000 rows (UTF-8 CSV, eight columns) imported
// into an empty TaxKalaExcel of the side database, read, checked and written in one transaction;
// beside raw SQLite inserting the same 100,000 rows through one prepared statement in one
// transaction (no file read, no check): the floor under the import.
#include "exchange/tax/TaxIdentifiers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace tavrik::exchange::tax;

namespace {

constexpr int kRows = 100000;

// Builds the list in memory, one CRLF-ended line per number and no heading line. The number padded
// to eight digits follows 27100, so every identifier is distinct and 13 digits long. Row 7 gives
// 2710000000007, taxable at 10; row 6 divides by three, so it is exempt at 0.
QByteArray identifierList()
{
    QByteArray out;
    for (int i = 0; i < kRows; ++i)
        out += QStringLiteral("27100%1,کالا,عمومی,1,%2,%3,واحد,شرح کالای شماره %4\r\n")
                   .arg(i, 8, 10, QLatin1Char('0'))
                   .arg(i % 3 ? QStringLiteral("مشمول") : QStringLiteral("معاف"))
                   .arg(i % 3 ? 10 : 0)
                   .arg(i)
                   .toUtf8();
    return out;
}

void ImportOf100000Rows(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("ids.csv"));
    {
        // The inner block ends the file object's life here, which flushes and closes the CSV
        // before the import reads it.
        QFile f(csv);
        f.open(QIODevice::WriteOnly);
        f.write(identifierList());
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an empty table: the check below expects all kRows to be counted as
        // added, and the same CSV is imported every time.
        QFile::remove(dir.filePath(QStringLiteral("upd.db")));
        auto side = OpenSideDatabase(dir.path());
        state.ResumeTiming();
        const IdentifierImport r = ImportTaxIdentifiers(*side, csv, true);
        if (r.added != kRows)
            state.SkipWithError("not every row was added");
    }
}

// Binds the same identifiers, rates and descriptions as identifierList, built inside the timed
// loop.
void RawSqliteInsertOf100000Rows(benchmark::State& state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray file = dir.filePath(QStringLiteral("raw.db")).toUtf8();
        QFile::remove(QString::fromUtf8(file));
        sqlite3* db = nullptr;
        sqlite3_open(file.constData(), &db);
        // The index exists before the first insert, so its upkeep for each row is part of the
        // measured time; creating it is not.
        sqlite3_exec(db,
                     "CREATE TABLE TaxKalaExcel (RowID INTEGER PRIMARY KEY AUTOINCREMENT, ID "
                     "varchar(20), Taxable bit NOT NULL, Tax Money, Desc Nvarchar(250)); CREATE "
                     "INDEX IX_ID ON TaxKalaExcel (ID);",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        // Without an open transaction SQLite would commit after every insert, and the loop would
        // measure 100,000 commits.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO TaxKalaExcel (ID, Taxable, Tax, Desc) VALUES (?, ?, ?, ?)",
                           -1, &st, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const QByteArray id =
                QByteArray("27100") + QByteArray::number(i).rightJustified(8, '0');
            const QByteArray desc = QStringLiteral("شرح کالای شماره %1").arg(i).toUtf8();
            // SQLite takes its own copy, since id and desc are gone at the end of each pass while
            // the bindings outlive the reset.
            sqlite3_bind_text(st, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 2, i % 3 ? 1 : 0);
            sqlite3_bind_int(st, 3, i % 3 ? 10 : 0);
            sqlite3_bind_text(st, 4, desc.constData(), int(desc.size()), SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(st);
        }
        // The statement goes before the connection, because sqlite3_close refuses to close while
        // one is still open. The commit is timed, the close is not.
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("TaxIdentifierImport/100000Rows", ImportOf100000Rows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("RawSqliteInsert/100000Rows", RawSqliteInsertOf100000Rows)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
