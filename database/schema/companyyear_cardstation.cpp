// The company-year database: which cash station took each card deduction at the counter, so
// that a station starting again after a crash gives back the pending deductions of its own
// sales that no longer exist, and never those of another station's open sale.
#include "database/Schema.h"

using tavrik::database::createTableIfMissing;

REGISTER_SCHEMA_CODE(3530, CompanyYear, "the station of each card deduction",
                     [](tavrik::db::Connection& c) {
                         createTableIfMissing(c, "GCard_TActionStation", R"SQL(
CREATE TABLE GCard_TActionStation (
    TA_NU BIGINT NOT NULL,
    Ch_Code VARCHAR(20) NOT NULL,
    CONSTRAINT PK_GCard_TActionStation PRIMARY KEY (TA_NU)
);
CREATE INDEX IX_GCard_TActionStation_Ch ON GCard_TActionStation (Ch_Code);
)SQL");
                     });
