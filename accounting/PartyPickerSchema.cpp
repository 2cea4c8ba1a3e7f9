// The company-year database: each user's list of the accounts the account-party picker shows
// ("ALL" or codes separated by commas; no list shows every account), beside the persons' list.
#include "platform/db/SchemaSteps.h"

REGISTER_SCHEMA_STEP(9150, CompanyYear, "users' account visibility list", R"SQL(
ALTER TABLE Users ADD COLUMN Vi_Acc VARCHAR(1000);
)SQL");
