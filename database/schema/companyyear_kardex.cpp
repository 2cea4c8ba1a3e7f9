// The goods kardex reads one goods item's movements in one warehouse in date order.
#include "database/Schema.h"

REGISTER_SCHEMA_STEP(7400, CompanyYear, "goods kardex index", R"SQL(
CREATE INDEX IX_Kardex_Anbar_Kala ON Kardex (A_Code, K_Code, Kr_Date, RowId);
)SQL");
