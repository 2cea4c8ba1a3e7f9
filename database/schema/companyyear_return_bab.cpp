// The company-year database: the layouts of the aggregate barcodes a sales return reads (one
// row per barcode kind). A code of a kind is a fixed-length text that carries the goods' user
// code and, by its layout, a serial number or an expiry date of that goods.
#include "database/Schema.h"

using tavrik::database::createTableIfMissing;
using tavrik::db::Connection;

REGISTER_SCHEMA_CODE(3420, CompanyYear, "aggregate barcode layouts", [](Connection& c) {
    createTableIfMissing(c, "Options_BAB_Aggregate", R"SQL(
CREATE TABLE Options_BAB_Aggregate (
    BAB_Kind VARCHAR(1) NOT NULL,
    BarLen INTEGER NOT NULL DEFAULT 0,
    UserCodeSP INTEGER NOT NULL DEFAULT 0,
    UserCodeLen INTEGER NOT NULL DEFAULT 0,
    SerialSP INTEGER NOT NULL DEFAULT 0,
    SerialLen INTEGER NOT NULL DEFAULT 0,
    ExpSP INTEGER NOT NULL DEFAULT 0,
    ExpLen INTEGER NOT NULL DEFAULT 0,
    CONSTRAINT PK_Options_BAB_Aggregate PRIMARY KEY (BAB_Kind)
);
)SQL");
});
