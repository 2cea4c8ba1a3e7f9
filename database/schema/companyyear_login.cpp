// The company-year database: what the cashier login and the shift close add to the tables of
// cash stations, cashiers and shifts.
#include "database/Schema.h"

// The wrong-password count lives with the cashier so that neither a new window nor a restart
// of the program forgets it. The two account codes are the cashier's own account, which the
// shift's sales leave the money on, and the account of the cashier's shortages and overages;
// the cashier settlement posts to both.
REGISTER_SCHEMA_STEP(2500, CompanyYear, "cashier login counters and accounts", R"SQL(
ALTER TABLE Cashier ADD COLUMN Chr_ErrPass INTEGER NOT NULL DEFAULT 0;
ALTER TABLE Cashier ADD COLUMN Chr_AccCode VARCHAR(20);
ALTER TABLE Cashier ADD COLUMN Chr_KasrEzafeAcc VARCHAR(20);
CREATE INDEX IX_Cashier_UserName ON Cashier (Chr_UserName);
)SQL");

// The cash boxes a station pays into besides the store's default one.
REGISTER_SCHEMA_STEP(2510, CompanyYear, "cash boxes", R"SQL(
CREATE TABLE CashSandogh (
    Cs_Id @ID,
    Cs_AccCode VARCHAR(20) NOT NULL,
    Cs_Alias VARCHAR(100),
    Cs_IsActive @BIT NOT NULL DEFAULT 1
);
CREATE UNIQUE INDEX IX_CashSandogh_AccCode ON CashSandogh (Cs_AccCode);
)SQL");

// The close of a station's shift: what the cashier sold and counted, per cash box, and the
// payments and refunds of the counter that give the system's figure of each box. The retail
// tables start here with the columns the close reads; the sale counter adds the rest.
REGISTER_SCHEMA_STEP(2520, CompanyYear, "shift close figures", R"SQL(
ALTER TABLE Pos_ShiftD ADD COLUMN CloseTime @DATETIME;
ALTER TABLE Pos_ShiftD ADD COLUMN Tot_FO @MONEY NOT NULL DEFAULT 0;
ALTER TABLE Pos_ShiftD ADD COLUMN P_Bedehkar @MONEY NOT NULL DEFAULT 0;
ALTER TABLE Pos_ShiftD ADD COLUMN Fo_NuDInSanad INTEGER;
ALTER TABLE Pos_ShiftD ADD COLUMN BFO_NuDInSanad INTEGER;
ALTER TABLE Pos_ShiftD ADD COLUMN Fo_NuGetVajh INTEGER;
ALTER TABLE Pos_ShiftVajh ADD COLUMN Cs_AccCode VARCHAR(20);
ALTER TABLE Pos_ShiftVajh ADD COLUMN SayByChrAmount @MONEY NOT NULL DEFAULT 0;
ALTER TABLE Pos_ShiftVajh ADD COLUMN ChrRealVajh @MONEY NOT NULL DEFAULT 0;
ALTER TABLE Pos_ShiftVajh ADD COLUMN SysFinalValue @MONEY NOT NULL DEFAULT 0;
ALTER TABLE H_Retail ADD COLUMN R_Id INTEGER;
CREATE UNIQUE INDEX IX_H_Retail_R_Id ON H_Retail (R_Id);
CREATE TABLE Pos_Vajh (
    RowId @ID,
    R_Id INTEGER NOT NULL,
    PV_kind SMALLINT NOT NULL DEFAULT 0,
    PV_Price @MONEY NOT NULL DEFAULT 0,
    PV_DtAcc VARCHAR(20)
);
CREATE INDEX IX_Pos_Vajh_R_Id ON Pos_Vajh (R_Id);
CREATE TABLE Pos_BVajh (
    RowId @ID,
    PSh_ID INTEGER,
    HBFO_Id INTEGER,
    PBV_Cash_Code VARCHAR(10),
    PBV_Cashier_Code VARCHAR(10),
    PBV_Price @MONEY NOT NULL DEFAULT 0,
    PBV_DtAcc VARCHAR(20),
    iS_Waste @BIT NOT NULL DEFAULT 0
);
CREATE INDEX IX_Pos_BVajh_Shift ON Pos_BVajh (PSh_ID, PBV_Cash_Code, PBV_Cashier_Code);
)SQL");

// The person the sales-return window starts with is read with its account and contact data;
// the persons area adds the rest of these tables.
REGISTER_SCHEMA_STEP(2530, CompanyYear, "person data of the sales-return preset", R"SQL(
ALTER TABLE Guys ADD COLUMN Tel VARCHAR(30);
ALTER TABLE Guys ADD COLUMN Addr VARCHAR(250);
ALTER TABLE Guys ADD COLUMN G_Credit VARCHAR(30);
ALTER TABLE Guys ADD COLUMN Note VARCHAR(250);
CREATE TABLE Guys_Acc (
    RowId @ID,
    G_Code VARCHAR(20) NOT NULL,
    Acc_Code VARCHAR(20) NOT NULL
);
CREATE INDEX IX_Guys_Acc_G_Code ON Guys_Acc (G_Code);
)SQL");

// Back-office rights a cashier group's login grants (the capability text holds only the
// counter's); tavrik-admin grant-rights writes them.
REGISTER_SCHEMA_STEP(2540, CompanyYear, "back-office rights of cashier groups", R"SQL(
CREATE TABLE CashierGroupRights (
    ChrG_Id INTEGER NOT NULL,
    R_Name VARCHAR(60) NOT NULL,
    R_Members VARCHAR(400),
    CONSTRAINT PK_CashierGroupRights PRIMARY KEY (ChrG_Id, R_Name),
    CONSTRAINT FK_CashierGroupRights_Group FOREIGN KEY (ChrG_Id) REFERENCES CashierGroup (ChrG_Id)
        ON DELETE CASCADE
);
)SQL");
