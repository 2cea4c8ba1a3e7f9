// The last prices of a goods item from its stock movements, on both engines:
//
//   LastPr_FO(K_Code, Acc_Code)  the price of the latest sale movement (FO, RE) of the goods
//   LastPr_Kh(K_Code, Acc_Code)  the price of the latest purchase or opening movement (KH, AV)
//
// Latest is by date, then by row; with Acc_Code the movements of that party only (NULL: any
// party). 0 when there is none. The price is the stored one, exact.
//
// SQLite gets them as C++ functions on every connection, reading through the calling
// connection; PostgreSQL gets SQL functions in each company-year schema (step 5600).
#include "database/Schema.h"
#include "platform/db/Connection.h"

#include <sqlite3.h>

namespace tavrik::database {

namespace {

void lastPrice(sqlite3_context* ctx, sqlite3_value** argv, const char* sqlAny, const char* sqlAcc)
{
    const bool withAcc = sqlite3_value_type(argv[1]) != SQLITE_NULL;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(sqlite3_context_db_handle(ctx), withAcc ? sqlAcc : sqlAny, -1, &st,
                           nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        sqlite3_result_error(ctx, "Kardex cannot be read", -1);
        return;
    }
    sqlite3_bind_value(st, 1, argv[0]);
    if (withAcc)
        sqlite3_bind_value(st, 2, argv[1]);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
        sqlite3_result_value(ctx, sqlite3_column_value(st, 0)); // copied before the finalize
    else if (rc == SQLITE_ROW || rc == SQLITE_DONE)
        sqlite3_result_int64(ctx, 0);
    else
        sqlite3_result_error(ctx, sqlite3_errmsg(sqlite3_context_db_handle(ctx)), -1);
    sqlite3_finalize(st);
}

#define TAVRIK_LAST_PRICE_SQL(kinds, acc)                                                          \
    "SELECT Kr_Price FROM Kardex WHERE K_Code = ?1 AND Kr_Kind IN " kinds acc                      \
    " ORDER BY Kr_Date DESC, RowId DESC LIMIT 1"

void lastPrFo(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    lastPrice(ctx, argv, TAVRIK_LAST_PRICE_SQL("('FO', 'RE')", ""),
              TAVRIK_LAST_PRICE_SQL("('FO', 'RE')", " AND Acc_Code = ?2"));
}

void lastPrKh(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    lastPrice(ctx, argv, TAVRIK_LAST_PRICE_SQL("('KH', 'AV')", ""),
              TAVRIK_LAST_PRICE_SQL("('KH', 'AV')", " AND Acc_Code = ?2"));
}

#undef TAVRIK_LAST_PRICE_SQL

const char* const kPostgresPriceFunctions = R"SQL(
CREATE OR REPLACE FUNCTION LastPr_FO(p_code text, p_acc text) RETURNS numeric LANGUAGE sql STABLE
SET search_path FROM CURRENT AS $$
    SELECT COALESCE((SELECT Kr_Price FROM Kardex WHERE K_Code = p_code AND Kr_Kind IN ('FO', 'RE')
                     AND (p_acc IS NULL OR Acc_Code = p_acc)
                     ORDER BY Kr_Date DESC, RowId DESC LIMIT 1), 0)
$$;
CREATE OR REPLACE FUNCTION LastPr_Kh(p_code text, p_acc text) RETURNS numeric LANGUAGE sql STABLE
SET search_path FROM CURRENT AS $$
    SELECT COALESCE((SELECT Kr_Price FROM Kardex WHERE K_Code = p_code AND Kr_Kind IN ('KH', 'AV')
                     AND (p_acc IS NULL OR Acc_Code = p_acc)
                     ORDER BY Kr_Date DESC, RowId DESC LIMIT 1), 0)
$$;
)SQL";

} // namespace

extern "C" void TAVRIK_SQLITE_FUNCTIONS_FN(prices)()
{
    db::addSqliteFunctionInstaller([](sqlite3* h) {
        sqlite3_create_function_v2(h, "LastPr_FO", 2, SQLITE_UTF8, nullptr, lastPrFo, nullptr,
                                   nullptr, nullptr);
        sqlite3_create_function_v2(h, "LastPr_Kh", 2, SQLITE_UTF8, nullptr, lastPrKh, nullptr,
                                   nullptr, nullptr);
    });
}

} // namespace tavrik::database

REGISTER_SCHEMA_CODE(5600, CompanyYear, "last sale and purchase price functions",
                     [](tavrik::db::Connection& c) {
                         if (!c.isSQLite())
                             c.execute(
                                 QString::fromUtf8(tavrik::database::kPostgresPriceFunctions));
                     });
