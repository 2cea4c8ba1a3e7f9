// The master database: the per-company options the start-up and the data modules read.
#include "database/Schema.h"

// Company options read at the first connection and by the alerts module. One ALTER per
// column: SQLite adds a single column per statement.
REGISTER_SCHEMA_STEP(2000, Master, "company options of the start-up", R"SQL(
ALTER TABLE Co_Options ADD COLUMN DB_Ver VARCHAR(20);
ALTER TABLE Co_Options ADD COLUMN Accountingkind @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN GuyBillColaps @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN TaxIsActive @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN CalcProfitOnFO @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN SaveEachActionAtSelfSanad @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN DoCheckMifareDevice @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN CheqeInEtebar @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN PassCheqeInEtebar @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN P_WithR2 @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN KindOfKalaTakhfif VARCHAR(2);
ALTER TABLE Co_Options ADD COLUMN DefaultKalaTakhfif VARCHAR(1);
ALTER TABLE Co_Options ADD COLUMN KindOfSearchKala VARCHAR(1);
ALTER TABLE Co_Options ADD COLUMN SysActionOnRepeatKala VARCHAR(1);
ALTER TABLE Co_Options ADD COLUMN SearchKalaForm VARCHAR(1);
ALTER TABLE Co_Options ADD COLUMN Def_G_Code VARCHAR(20);
ALTER TABLE Co_Options ADD COLUMN Def_A_Code VARCHAR(5);
ALTER TABLE Co_Options ADD COLUMN Profit_Label_Name VARCHAR(100);
ALTER TABLE Co_Options ADD COLUMN PriceStatusOfP2toP1 VARCHAR(2);
ALTER TABLE Co_Options ADD COLUMN DefaultGridStyleName VARCHAR(100);
ALTER TABLE Co_Options ADD COLUMN Fo_DefPriceList VARCHAR(20);
ALTER TABLE Co_Options ADD COLUMN Fo_DefKindKalaPrice VARCHAR(20);
ALTER TABLE Co_Options ADD COLUMN Fo_DefValueKalaPrice VARCHAR(20);
ALTER TABLE Co_Options ADD COLUMN Kh_DefKindKalaPrice VARCHAR(20);
ALTER TABLE Co_Options ADD COLUMN Sanad_DefSort VARCHAR(1);
ALTER TABLE Co_Options ADD COLUMN CalcMandeInSelectTaraf @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN TaxSys_ActiveMemID VARCHAR(50);
ALTER TABLE Co_Options ADD COLUMN TaxSys_AutoSendAfterInvoice @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN TaxSys_AutoSendWithAlarm @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN TimeToLock INTEGER;
ALTER TABLE Co_Options ADD COLUMN ShowAutoUpdateOnStart @BIT;
ALTER TABLE Co_Options ADD COLUMN P_ShowPrintOption @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN P_PrinterOutPut VARCHAR(1);
ALTER TABLE Co_Options ADD COLUMN AlertOnEtebar @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN AlertOnRepeririveCheqe @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN AlertOnNegativeChash @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN AlertOnNegativeBank @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN TaskReminderIsActive @BIT NOT NULL DEFAULT 0;
ALTER TABLE Co_Options ADD COLUMN CanRepeatBNCheqe @BIT NOT NULL DEFAULT 0;
)SQL");

// Print options of a company's reports; a missing value prints the header with a band of 120.
REGISTER_SCHEMA_STEP(2010, Master, "company print options", R"SQL(
CREATE TABLE Co_POptions (
    Co_Id INTEGER NOT NULL,
    Co_HeaderV @BIT,
    Co_QuorLogoV @BIT,
    Co_HBandHeight INTEGER,
    CONSTRAINT PK_Co_POptions PRIMARY KEY (Co_Id),
    CONSTRAINT FK_Co_POptions_Company FOREIGN KEY (Co_Id) REFERENCES Company (Co_Id)
);
)SQL");
