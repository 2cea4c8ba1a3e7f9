// The SQL function Guy_AccCode(person code, heading): the person's account code, the lowest
// of its accounts in Guys_Acc (under the heading when one is given, NULL or '' for any);
// NULL when it has none. SQLite runs it as a C++ function on the calling connection;
// PostgreSQL gets an SQL function in each company-year schema, reading through the caller's
// search path (the year schema first), so it follows the schema when the schema is renamed.
#include "database/Schema.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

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

// The SQLite functions of this file, installed on every SQLite connection opened after this
// runs; registerDatabase() calls it.
extern "C" void TAVRIK_SQLITE_FUNCTIONS_FN(persons)()
{
    tavrik::db::addSqliteFunctionInstaller([](sqlite3* h) {
        sqlite3_create_function_v2(h, "Guy_AccCode", 2, SQLITE_UTF8, nullptr, guyAccCode, nullptr,
                                   nullptr, nullptr);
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
