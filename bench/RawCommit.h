#pragma once

// The raw floor under a document's save: a header row and its lines written in one transaction
// and committed, through the engine's own C API on a connection of ours (so with the program's
// own durability: write-ahead log and full syncs on SQLite, the server's settings on
// PostgreSQL), each row one prepared statement.

#include "database/Schema.h"
#include "platform/db/Connection.h"

#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace tavrik::bench {

class RawCommit
{
public:
    // Makes the table when it is missing (call once before several writers start).
    static void CreateTable(db::Connection& c)
    {
        c.execute(database::ddl(QStringLiteral("CREATE TABLE IF NOT EXISTS BenchRawRows (Writer "
                                               "INTEGER NOT NULL, Nu INTEGER NOT NULL, Line "
                                               "INTEGER NOT NULL, Price @MONEY, PRIMARY KEY "
                                               "(Writer, Nu, Line))"),
                                c.engine()));
    }

    explicit RawCommit(db::Connection& c)
    {
        if (c.isSQLite()) {
            m_sqlite = c.sqliteHandle();
            sqlite3_busy_timeout(m_sqlite, 60000);
            if (sqlite3_prepare_v2(m_sqlite, "INSERT INTO BenchRawRows VALUES (?, ?, ?, ?)", -1,
                                   &m_insert, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(m_sqlite));
            return;
        }
        const QVariant v = c.qt().driver()->handle();
        m_pg = *static_cast<PGconn* const*>(v.constData());
        m_statement = "bench_raw_rows_" + std::to_string(reinterpret_cast<quintptr>(this));
        PGresult* r = PQprepare(m_pg, m_statement.c_str(),
                                "INSERT INTO BenchRawRows VALUES ($1, $2, $3, $4)", 4, nullptr);
        check(r, PGRES_COMMAND_OK);
    }
    ~RawCommit()
    {
        sqlite3_finalize(m_insert);
        if (m_pg)
            PQclear(PQexec(m_pg, ("DEALLOCATE " + m_statement).c_str()));
    }
    RawCommit(const RawCommit&) = delete;
    RawCommit& operator=(const RawCommit&) = delete;

    // Writes rows 0 .. rows-1 of document `nu` of `writer` and commits them.
    void commit(int writer, int nu, int rows)
    {
        if (m_sqlite) {
            exec("BEGIN IMMEDIATE");
            for (int line = 0; line < rows; ++line) {
                sqlite3_bind_int(m_insert, 1, writer);
                sqlite3_bind_int(m_insert, 2, nu);
                sqlite3_bind_int(m_insert, 3, line);
                sqlite3_bind_int64(m_insert, 4, 12500 + line);
                const int rc = sqlite3_step(m_insert);
                sqlite3_reset(m_insert);
                if (rc != SQLITE_DONE) {
                    exec("ROLLBACK");
                    throw std::runtime_error(sqlite3_errmsg(m_sqlite));
                }
            }
            exec("COMMIT");
            return;
        }
        check(PQexec(m_pg, "BEGIN"), PGRES_COMMAND_OK);
        const std::string w = std::to_string(writer), n = std::to_string(nu);
        for (int line = 0; line < rows; ++line) {
            const std::string l = std::to_string(line), p = std::to_string(12500 + line);
            const char* values[] = {w.c_str(), n.c_str(), l.c_str(), p.c_str()};
            check(PQexecPrepared(m_pg, m_statement.c_str(), 4, values, nullptr, nullptr, 0),
                  PGRES_COMMAND_OK);
        }
        check(PQexec(m_pg, "COMMIT"), PGRES_COMMAND_OK);
    }

private:
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_sqlite, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_sqlite));
    }
    void check(PGresult* r, ExecStatusType want)
    {
        const bool ok = PQresultStatus(r) == want;
        const std::string message = ok ? std::string() : PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) {
            PQclear(PQexec(m_pg, "ROLLBACK"));
            throw std::runtime_error(message);
        }
    }

    sqlite3* m_sqlite = nullptr;
    sqlite3_stmt* m_insert = nullptr;
    PGconn* m_pg = nullptr;
    std::string m_statement;
};

} // namespace tavrik::bench
