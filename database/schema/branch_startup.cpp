// The branch database: what the start-up and the point-of-sale module read of it.
#include "database/Schema.h"

REGISTER_SCHEMA_STEP(2000, Branch, "branch state and the centre's lists", R"SQL(
ALTER TABLE Br_Option ADD COLUMN Br_CntCode VARCHAR(20);
ALTER TABLE Br_Option ADD COLUMN BrLastState VARCHAR(1);
CREATE TABLE Cr_Option (
    RowId @ID,
    Cr_Name VARCHAR(100)
);
CREATE TABLE Branch (
    BrCode VARCHAR(20) NOT NULL,
    BrName VARCHAR(100),
    BrKind VARCHAR(5),
    CONSTRAINT PK_Branch PRIMARY KEY (BrCode)
);
)SQL");
