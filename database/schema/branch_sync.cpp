// The branch database: the link to the central office (its login, the centre's address, the
// state the centre last gave the branch, the automatic synchronisation) and the log of the
// exchanges with the centre that failed.
#include "database/Schema.h"

REGISTER_SCHEMA_STEP(10100, Branch, "link to the centre and its failure log", R"SQL(
ALTER TABLE Br_Option ADD COLUMN BrCode SMALLINT;
ALTER TABLE Br_Option ADD COLUMN BrName VARCHAR(100);
ALTER TABLE Br_Option ADD COLUMN BrUser VARCHAR(50);
ALTER TABLE Br_Option ADD COLUMN BrPass VARCHAR(200);
ALTER TABLE Br_Option ADD COLUMN CrStaticIP VARCHAR(15);
ALTER TABLE Br_Option ADD COLUMN CrPort VARCHAR(5);
ALTER TABLE Br_Option ADD COLUMN ATrOnStart @BIT;
ALTER TABLE Br_Option ADD COLUMN ATrOnFinish @BIT;
ALTER TABLE Br_Option ADD COLUMN Br_AnbarID VARCHAR(20);
ALTER TABLE Br_Option ADD COLUMN BrLStateReason VARCHAR(1000);
ALTER TABLE Br_Option ADD COLUMN BrAutoSyncMinute INTEGER;
ALTER TABLE Br_Option ADD COLUMN BrCanTransData @BIT;
ALTER TABLE Br_Option ADD COLUMN BrLastAutoSyncTime @DATETIME;
CREATE TABLE BrLogBrAct (
    RowId @ID,
    LogTime @DATETIME NOT NULL,
    PrcName VARCHAR(250),
    PrcResult VARCHAR(1),
    ResultDec @TEXT,
    BrUser VARCHAR(1000),
    LogDesc @TEXT,
    ErrParamList @TEXT
);
)SQL");
