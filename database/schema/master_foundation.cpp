// The master database QV_MDB: companies, fiscal years, the active pair, versions and reports.
#include "database/Installer.h"
#include "database/Schema.h"

// Company comes first because the other tables, Co_Component apart, refer to it, and PostgreSQL
// needs the referenced table to exist. Years is keyed by company and year together, so two
// companies can use the same Year_Id. Active_Year and Co_Options are keyed by Co_Id alone and hold
// at most one row per company. Next_Year_Id, A_Year and L_Year have no foreign key, so the
// database accepts a number that has no row in Years. No foreign key cascades: a company's
// dependent rows must go before the company does.
REGISTER_SCHEMA_STEP(100, Master, "companies and fiscal years", R"SQL(
CREATE TABLE Company (
    Co_Id INTEGER NOT NULL,
    Co_Name VARCHAR(100) NOT NULL,
    Co_DbName VARCHAR(50),
    Co_Logo @BLOB,
    Co_Tel1 VARCHAR(30),
    Co_Address VARCHAR(255),
    CONSTRAINT PK_Company PRIMARY KEY (Co_Id)
);
CREATE TABLE Years (
    Co_Id INTEGER NOT NULL,
    Year_Id INTEGER NOT NULL,
    Year_Name VARCHAR(20) NOT NULL,
    Year_DbNAme VARCHAR(50) NOT NULL,
    Year_BeginDate @DATETIME,
    Year_LastDate @DATETIME,
    Next_Year_Id INTEGER,
    Create_Next_Year @BIT NOT NULL DEFAULT 0,
    Trans_Kala @BIT NOT NULL DEFAULT 0,
    Trans_Cheqe @BIT NOT NULL DEFAULT 0,
    Close_TmpAcc @BIT NOT NULL DEFAULT 0,
    Close_PerAcc @BIT NOT NULL DEFAULT 0,
    Trans_Hesab @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Years PRIMARY KEY (Co_Id, Year_Id),
    CONSTRAINT FK_Years_Company FOREIGN KEY (Co_Id) REFERENCES Company (Co_Id)
);
CREATE TABLE Active_Co (
    Co_Id INTEGER NOT NULL,
    CONSTRAINT PK_Active_Co PRIMARY KEY (Co_Id),
    CONSTRAINT FK_Active_Co_Company FOREIGN KEY (Co_Id) REFERENCES Company (Co_Id)
);
CREATE TABLE Active_Year (
    Co_Id INTEGER NOT NULL,
    A_Year INTEGER NOT NULL,
    L_Year INTEGER NOT NULL,
    CONSTRAINT PK_Active_Year PRIMARY KEY (Co_Id),
    CONSTRAINT FK_Active_Year_Company FOREIGN KEY (Co_Id) REFERENCES Company (Co_Id)
);
CREATE TABLE Co_Component (
    RowId @ID,
    IsBranchInApp @BIT NOT NULL DEFAULT 0
);
CREATE TABLE Co_Options (
    Co_Id INTEGER NOT NULL,
    AutoBackUp @BIT NOT NULL DEFAULT 0,
    AutoBackDay INTEGER NOT NULL DEFAULT 7,
    AutoFixSanad VARCHAR(10),
    BackupDefaultPath VARCHAR(255),
    LastAutoBackDate @DATETIME,
    CONSTRAINT PK_Co_Options PRIMARY KEY (Co_Id),
    CONSTRAINT FK_Co_Options_Company FOREIGN KEY (Co_Id) REFERENCES Company (Co_Id)
);
)SQL");

// The seed rows depend on their order: the UpdD row names UpdHID 1, so the UpdH row must be there
// first. Options then points at both by number, CurVerID 1 for UpdID 1 and CurrPatchID 1 for
// PatchID 1, without a foreign key to hold them together. AppVer stands in both Options and UpdH,
// so a change of version has to keep the two texts equal.
REGISTER_SCHEMA_STEP(110, Master, "versions", R"SQL(
CREATE TABLE Options (
    RowId @ID,
    AppVer VARCHAR(20) NOT NULL,
    CurVerID INTEGER,
    CurrPatchID INTEGER,
    QuorTaxServiceURL VARCHAR(255),
    QuorTaxServicePort VARCHAR(10)
);
CREATE TABLE UpdH (
    UpdID INTEGER NOT NULL,
    AppVer VARCHAR(20) NOT NULL,
    UpdDate @DATETIME,
    CONSTRAINT PK_UpdH PRIMARY KEY (UpdID)
);
CREATE TABLE UpdD (
    PatchID INTEGER NOT NULL,
    UpdHID INTEGER NOT NULL,
    PatchNu INTEGER,
    PatchDate @DATETIME,
    CONSTRAINT PK_UpdD PRIMARY KEY (PatchID),
    CONSTRAINT FK_UpdD_UpdH FOREIGN KEY (UpdHID) REFERENCES UpdH (UpdID)
);
INSERT INTO UpdH (UpdID, AppVer) VALUES (1, '4.0.4.6');
INSERT INTO UpdD (PatchID, UpdHID, PatchNu) VALUES (1, 1, 1);
INSERT INTO Options (AppVer, CurVerID, CurrPatchID, QuorTaxServiceURL, QuorTaxServicePort)
    VALUES ('4.0.4.6', 1, 1, '', '');
)SQL");

// The index serves a search by company and file name, or by company alone. It is not unique, so
// one company may hold several templates with the same RepFileName, and only RepID identifies a
// row. RG_ParentId and GroupID may be NULL and are not foreign keys, so deleting a group leaves
// its subgroups and items in place.
REGISTER_SCHEMA_STEP(120, Master, "report templates", R"SQL(
CREATE TABLE RepGroup (
    RG_RowID @ID,
    Co_Id INTEGER NOT NULL,
    RG_ParentId INTEGER,
    RG_Name VARCHAR(100),
    IsSystemGroup @BIT NOT NULL DEFAULT 0
);
CREATE TABLE RepItem (
    RepID @ID,
    Co_ID INTEGER NOT NULL,
    GroupID INTEGER,
    RepFileName VARCHAR(100) NOT NULL,
    RepUserName VARCHAR(100),
    BaseOnName VARCHAR(100),
    BaseOnID INTEGER,
    RepFileSize INTEGER,
    RepFileData @BLOB,
    IsReadOnly @BIT NOT NULL DEFAULT 0,
    RepUserDesc VARCHAR(255)
);
CREATE INDEX IX_RepItem_Name ON RepItem (Co_ID, RepFileName);
)SQL");
