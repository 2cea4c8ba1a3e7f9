// The SQL functions of persons. Guy_AccCode(person code, heading): the person's account code, the
// lowest of its accounts in Guys_Acc (under the heading when one is given, NULL or '' for any);
// NULL when it has none. SQLite runs it as a C++ function on the calling connection;
// PostgreSQL gets an SQL function in each company-year schema, reading through the caller's
// search path (the year schema first), so it follows the schema when the schema is renamed.
#include "database/Schema.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>
#include <string>

namespace {

void guyAccCode(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    static const char* const sql =
        "SELECT MIN(Acc_Code) FROM Guys_Acc WHERE G_Code = ?1 AND (?2 IS NULL OR ?2 = '' OR "
        "SUBSTR(Acc_Code, 1, LENGTH(?2)) = ?2)";
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_bind_value(st, 1, argv[0]);
    sqlite3_bind_value(st, 2, argv[1]);
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    else
        sqlite3_result_null(ctx);
    sqlite3_finalize(st);
}

// Runs `sql` with the function's arguments bound in order and answers its first row's statement
// (stepped once), or nullptr.
sqlite3_stmt* firstRow(sqlite3_context* ctx, const char* sql, int argc, sqlite3_value** argv)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return nullptr;
    }
    for (int i = 0; i < argc; ++i)
        sqlite3_bind_value(st, i + 1, argv[i]);
    if (sqlite3_step(st) != SQLITE_ROW) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

// Last_Code(group): the next free code under an account group, the group's code followed by the
// child's digits (the next level's length in Accounting_Lvl, else four more), one above the
// highest used by an account or a person's account; NULL for no such group or none left.
void lastCode(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const char* const sql = R"SQL(
WITH p AS (
    SELECT a.Acc_Code AS code,
           COALESCE((SELECT l.Lvl_Len FROM Accounting_Lvl l WHERE l.Acc_Lvl = a.Acc_Level + 1),
                    LENGTH(a.Acc_Code) + 4) AS len
    FROM Accounting_Code a WHERE a.Acc_Code = ?1
)
SELECT p.code, p.len, (SELECT MAX(CAST(SUBSTR(x.code, LENGTH(p.code) + 1) AS INTEGER)) FROM (
        SELECT Acc_Code AS code FROM Accounting_Code UNION SELECT Acc_Code FROM Guys_Acc) x
    WHERE LENGTH(x.code) = p.len AND SUBSTR(x.code, 1, LENGTH(p.code)) = p.code
      AND SUBSTR(x.code, LENGTH(p.code) + 1) NOT GLOB '*[^0-9]*')
FROM p
)SQL";
    sqlite3_stmt* st = firstRow(ctx, sql, argc, argv);
    if (!st) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string code = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const int len = sqlite3_column_int(st, 1);
    const sqlite3_int64 next = sqlite3_column_int64(st, 2) + 1;
    sqlite3_finalize(st);
    const int digits = len - int(code.size());
    std::string tail = std::to_string(next);
    if (digits <= 0 || int(tail.size()) > digits) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string result = code + std::string(size_t(digits) - tail.size(), '0') + tail;
    sqlite3_result_text(ctx, result.c_str(), int(result.size()), SQLITE_TRANSIENT);
}

// RegionFullName(id): the region's name after its parents' names, " - " between them; bounded
// in depth so that a loop of parents ends.
void regionFullName(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    static const char* const sql = R"SQL(
WITH RECURSIVE up(id, parent, name, depth) AS (
    SELECT GR_Id, PGR_Id, GR_Name, 1 FROM Guy_Region WHERE GR_Id = ?1
    UNION ALL
    SELECT r.GR_Id, r.PGR_Id, r.GR_Name, up.depth + 1
    FROM Guy_Region r JOIN up ON r.GR_Id = up.parent WHERE up.depth < 32
)
SELECT group_concat(name, ' - ') FROM (SELECT name FROM up ORDER BY depth DESC)
)SQL";
    sqlite3_stmt* st = firstRow(ctx, sql, argc, argv);
    if (!st || sqlite3_column_type(st, 0) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0));
    sqlite3_finalize(st);
}

// The SQLite functions of this file, installed on every SQLite connection opened after this
// runs; registerDatabase() calls it.
extern "C" void TAVRIK_SQLITE_FUNCTIONS_FN(persons)()
{
    tavrik::db::addSqliteFunctionInstaller([](sqlite3* h) {
        sqlite3_create_function_v2(h, "Guy_AccCode", 2, SQLITE_UTF8, nullptr, guyAccCode, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "Last_Code", 1, SQLITE_UTF8, nullptr, lastCode, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "RegionFullName", 1, SQLITE_UTF8, nullptr, regionFullName,
                                   nullptr, nullptr, nullptr);
    });
}

} // namespace

REGISTER_SCHEMA_CODE(6010, CompanyYear, "person account function", [](tavrik::db::Connection& c) {
    if (c.isSQLite())
        return;
    c.execute(QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION Guy_AccCode(p_code text, p_heading text) RETURNS varchar
LANGUAGE sql STABLE AS $$
    SELECT MIN(Acc_Code)::varchar FROM Guys_Acc
    WHERE G_Code = Guy_AccCode.p_code
      AND (COALESCE(p_heading, '') = '' OR substr(Acc_Code, 1, length(p_heading)) = p_heading)
$$;
)SQL"));
});
