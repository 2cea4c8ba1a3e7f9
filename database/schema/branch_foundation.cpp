// The branch database: the branch's own options (its tables come with branch synchronisation).
#include "database/Schema.h"

REGISTER_SCHEMA_STEP(100, Branch, "branch options", R"SQL(
CREATE TABLE Br_Option (
    RowId @ID,
    BranchCode VARCHAR(20),
    BranchName VARCHAR(100)
);
)SQL");
