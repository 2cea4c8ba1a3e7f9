// The company-year database: its version rows.
#include "database/Schema.h"

// Creates the version header and detail tables and gives each its first row; the header row goes
// in first because the detail row's UpdHID 1 refers to it through the foreign key.
REGISTER_SCHEMA_STEP(100, CompanyYear, "versions", R"SQL(
CREATE TABLE VerUpdH (
    UpdID INTEGER NOT NULL,
    AppVer VARCHAR(20) NOT NULL,
    LastPatchID INTEGER,
    UpdDate @DATETIME,
    CONSTRAINT PK_VerUpdH PRIMARY KEY (UpdID)
);
CREATE TABLE VerUpdD (
    RID INTEGER NOT NULL,
    UpdHID INTEGER NOT NULL,
    PatchNu INTEGER,
    PatchDate @DATETIME,
    CONSTRAINT PK_VerUpdD PRIMARY KEY (RID),
    CONSTRAINT FK_VerUpdD_VerUpdH FOREIGN KEY (UpdHID) REFERENCES VerUpdH (UpdID)
);
INSERT INTO VerUpdH (UpdID, AppVer, LastPatchID) VALUES (1, '4.0.4.6', 1);
INSERT INTO VerUpdD (RID, UpdHID, PatchNu) VALUES (1, 1, 315);
)SQL");
