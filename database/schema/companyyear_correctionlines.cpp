// The company-year database: what the correction copy of an issued counter invoice reads
// besides the sale counter's tables: the count of single units of a basket's goods.
#include "database/Schema.h"

using namespace tavrik::database;

REGISTER_SCHEMA_CODE(3330, CompanyYear, "basket unit counts", [](tavrik::db::Connection& c) {
    // Empty for the baskets written before it: the correction then counts the basket's
    // quantity in whole units.
    addColumnsIfMissing(c, QStringLiteral("Pos_Basket"), {{"K_Num", "INTEGER"}});
});
