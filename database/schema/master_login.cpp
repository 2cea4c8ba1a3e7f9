// The master database: the company's menu font, which the main window applies.
#include "database/Schema.h"

REGISTER_SCHEMA_STEP(2500, Master, "menu font of the main window", R"SQL(
ALTER TABLE Co_Options ADD COLUMN MenuFontName VARCHAR(100);
ALTER TABLE Co_Options ADD COLUMN MenuFontSize INTEGER;
ALTER TABLE Co_Options ADD COLUMN MenuFontStyle VARCHAR(10);
)SQL");
