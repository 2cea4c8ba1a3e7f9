// One opening-stock line (its stock, movement and receipt line, the receipt's line count) in its
// own transaction, on an opening receipt of 10 lines and of 10,000: the two figures must match,
// whatever the receipt holds. On SQLite beside it the same writes through the C API on the same
// file, and the ratio.
#include "bench/BenchSupport.h"
#include "database/procedures/opening_stock.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <sqlite3.h>

using namespace tavrik;

namespace {

constexpr int kSpare = 20'000; // goods left for the timed lines and the raw ones

// An installation with its opening receipt, kept between runs because filling 10,000 lines is
// slow. A null inst means it has not been built yet.
struct Receipt
{
    std::unique_ptr<test::TestInstallation> inst;
    int next = 0; // the next goods without an opening line
};
// Keyed by the engine and the number of lines the receipt was first filled with, not the number it
// holds now. References into a std::map stay valid when other entries are added.
std::map<std::pair<int, int>, Receipt> g_receipts;

// Pads to six digits: goods(7) is G000007. The set-up and both timed sides build codes here, so a
// number names the same goods throughout.
QString goods(int i)
{
    return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Goods i must already have its KalaId and Inventory rows, which receipt() writes. Callers advance
// their number after each call, so no goods is posted twice.
void postLine(db::Connection& c, int i)
{
    db::Transaction t(c);
    database::PostOpeningStockLine(c, QStringLiteral("001"), goods(i), Quantity::fromWhole(5),
                                   Quantity(), Currency::fromRials(1000),
                                   QDateTime(QDate(2024, 3, 20), QTime(8, 0)));
    t.commit();
}

// Builds the installation on first use and afterwards returns the same one, with the lines earlier
// runs have added.
Receipt& receipt(db::Engine e, int lines)
{
    Receipt& r = g_receipts[{int(e), lines}];
    if (r.inst)
        return r;
    r.inst = std::make_unique<test::TestInstallation>(e);
    db::Connection& c = r.inst->year();
    const bool sqlite = e == db::Engine::SQLite;
    // Syncs are off only while the receipt is filled; they are turned on again before returning,
    // so that the timed commits pay for them.
    c.execute(sqlite ? QStringLiteral("PRAGMA synchronous = OFF")
                     : QStringLiteral("SET synchronous_commit = off"));
    c.execute(QStringLiteral("INSERT INTO AnbarId (A_Code, A_Name) VALUES ('001', 'مرکزی')"));
    {
        // Goods are created for the receipt and for every later line: 20,010 for a receipt of 10,
        // 30,000 for one of 10,000. Doing this here keeps it out of the timing.
        db::Transaction t(c);
        db::Query k(c, QStringLiteral("INSERT INTO KalaId (K_Code, K_Name1) VALUES (:K, :K)"));
        db::Query i(c, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) VALUES ('001', :K)"));
        for (int n = 0; n < lines + kSpare; ++n) {
            k.bind(QStringLiteral("K"), goods(n)).exec();
            i.bind(QStringLiteral("K"), goods(n)).exec();
        }
        t.commit();
    }
    // The receipt's lines as the window writes them: each in its own transaction.
    for (; r.next < lines; ++r.next)
        postLine(c, r.next);
    c.execute(sqlite ? QStringLiteral("PRAGMA synchronous = FULL")
                     : QStringLiteral("SET synchronous_commit = on"));
    return r;
}

// The same writes through SQLite's C API on the same file, statements prepared once.
struct RawLine
{
    // Prepares the five statements in the order write() runs them. The handle is borrowed from the
    // connection, which must outlive this object.
    explicit RawLine(sqlite3* handle) : h(handle)
    {
        for (const char* sql :
             {"UPDATE Inventory SET Mojodi = Mojodi + 5, BYearMojodi = 5, BYearArzesh = 1000 "
              "WHERE A_Code = '001' AND K_Code = ?1",
              "UPDATE KalaId SET All_Inventory = All_Inventory + 5, Q_BYM = COALESCE(Q_BYM, 0) + 5 "
              "WHERE K_Code = ?1",
              "INSERT INTO Kardex (K_Code, A_Code, Kr_Date, Kr_Kind, Kr_In, Kr_Price, Doc_Kind) "
              "VALUES (?1, '001', '2024-03-20 08:00:00', 'AV', 5, 1000, 'AV')",
              "INSERT INTO D_Resid (Id_Resid, A_Code, K_Code, K_Qty1, K_Qty2, Price) SELECT "
              "Id_Ghabz, '001', ?1, 5, 0, 1000 FROM H_Ghabz WHERE NuGhabz = -1",
              "UPDATE H_Ghabz SET Items = COALESCE(Items, 0) + 1 WHERE NuGhabz = -1"}) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
            statements.push_back(st);
        }
    }
    // The statements are finalized but the handle stays open, as the connection owns it.
    ~RawLine()
    {
        for (sqlite3_stmt* st : statements)
            sqlite3_finalize(st);
    }
    // Writes one line in one transaction. BEGIN IMMEDIATE takes the write lock at the start rather
    // than at the first update. The code is bound without a copy, so its bytes must live until the
    // last statement has run.
    void write(const QByteArray& code)
    {
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (sqlite3_stmt* st : statements) {
            // The last statement, which raises the line count, has no parameter to bind.
            if (sqlite3_bind_parameter_count(st) > 0)
                sqlite3_bind_text(st, 1, code.constData(), int(code.size()), SQLITE_STATIC);
            sqlite3_step(st);
            // A statement must be reset before it can be bound and run again for the next goods.
            sqlite3_reset(st);
        }
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3* h;
    std::vector<sqlite3_stmt*> statements;
};

// Times lines added to a receipt that keeps growing: r.next carries on from the previous run. The
// spare goods are split in two halves. For a receipt of 10, timed lines may use numbers 10 to
// 10,009 and raw ones 10,010 to 20,009, so neither side touches the other's rows.
void OpeningLine(benchmark::State& state, db::Engine e, int lines)
{
    Receipt& r = receipt(e, lines);
    db::Connection& c = r.inst->year();
    const int last = lines + kSpare / 2; // the rest is the raw floor's
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        if (r.next >= last) {
            state.SkipWithError("no goods left for another line");
            break;
        }
        postLine(c, r.next++);
    }
    // Mean seconds per line: 2,000 lines in 4 seconds give 0.002. The lower limit of 1 avoids
    // dividing by zero.
    const double figure = double(timer.nsecsElapsed()) / 1e9 /
                          double(std::max<benchmark::IterationCount>(1, state.iterations()));
    // Read after the loop, so it includes the timed lines: 2,010 for a first run on the receipt of
    // 10.
    state.counters["receipt_lines"] = double(r.next);
    if (e == db::Engine::SQLite) {
        RawLine raw(c.sqliteHandle());
        int rawNext = last;
        bench::ReportBesideRaw(
            state, figure,
            [&] {
                // Once the spare goods run out, further calls write nothing.
                if (rawNext < lines + kSpare)
                    raw.write(goods(rawNext++).toUtf8());
            },
            101);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<db::Engine> engines = {db::Engine::SQLite};
    if (test::postgresAvailable())
        engines.push_back(db::Engine::PostgreSQL);
    for (db::Engine e : engines) {
        const std::string n = e == db::Engine::SQLite ? "SQLite" : "PostgreSQL";
        for (int lines : {10, 10'000})
            benchmark::RegisterBenchmark(
                ("OpeningStockLine/" + n + "/after_" + std::to_string(lines)).c_str(), OpeningLine,
                e, lines)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(2000);
    }
    // Clearing the map releases the installations, which are otherwise kept for the whole run.
    return bench::RunBenchmarks(argc, argv, [] { g_receipts.clear(); });
}
