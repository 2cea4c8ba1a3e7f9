#pragma once

// The raw floor under a list's page: the same statement through the engine's own C API
// (sqlite3 on the year's handle, libpq on the driver's connection), each cell read as text.

#include "platform/db/Connection.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tavrik::bench {

// Runs `sql[0]` and `sql[1]` in turn (an order and its reverse), each to answer `rows` rows of
// `columns` columns.
inline void RawPages(benchmark::State& state, db::Connection& c, const QByteArray (&sql)[2],
                     int columns, int rows)
{
    int turn = 0;
    if (c.engine() == db::Engine::SQLite) {
        sqlite3* h = c.sqliteHandle();
        sqlite3_stmt* st[2] = {nullptr, nullptr};
        for (int i = 0; i < 2; ++i) {
            if (sqlite3_prepare_v2(h, sql[i].constData(), -1, &st[i], nullptr) != SQLITE_OK) {
                state.SkipWithError(sqlite3_errmsg(h));
                sqlite3_finalize(st[0]);
                return;
            }
        }
        for (auto _ : state) {
            sqlite3_stmt* q = st[turn++ % 2];
            int n = 0;
            while (sqlite3_step(q) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i)
                    benchmark::DoNotOptimize(sqlite3_column_text(q, i));
                ++n;
            }
            sqlite3_reset(q);
            if (n != rows) {
                state.SkipWithError("the raw page is not whole");
                break;
            }
        }
        sqlite3_finalize(st[0]);
        sqlite3_finalize(st[1]);
        return;
    }
    const QVariant v = c.qt().driver()->handle();
    PGconn* pg = *static_cast<PGconn* const*>(v.constData());
    for (auto _ : state) {
        PGresult* r =
            PQexecParams(pg, sql[turn++ % 2].constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        const int n = PQresultStatus(r) == PGRES_TUPLES_OK ? PQntuples(r) : -1;
        for (int row = 0; row < n; ++row)
            for (int i = 0; i < columns; ++i)
                benchmark::DoNotOptimize(PQgetvalue(r, row, i));
        PQclear(r);
        if (n != rows) {
            state.SkipWithError("the raw page is not whole");
            break;
        }
    }
}

} // namespace tavrik::bench
