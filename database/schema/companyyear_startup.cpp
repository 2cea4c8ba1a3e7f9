// The company-year database: the tables the start-up and the data modules read. Tables that
// belong to later areas (goods, persons, invoices, treasury, accounting) start here with the
// columns the start-up reads; their own areas add the rest with ALTER TABLE steps.
#include "database/Schema.h"

// These are plain CREATE TABLE statements, so the step needs a database that has none of these
// tables yet; a name already present makes its statement fail. No row is inserted here, so the
// DEFAULT 0 of the switches takes effect only once a row is written, and a reader must cope with
// an empty table. Options and Options_SMS have no @ID key, so whoever inserts their row has to
// supply rowID or R_ID. Lengths, positions and colours are nullable and can be NULL beside a
// switch that is 0. Step 6200 later adds the message texts to Options_SMS_AutoSend, so that table
// must exist by then.
REGISTER_SCHEMA_STEP(2000, CompanyYear, "option tables", R"SQL(
CREATE TABLE Options (
    rowID INTEGER NOT NULL,
    FirstSanadNum INTEGER,
    RPBarcode_AlertOnMojodi @BIT NOT NULL DEFAULT 0,
    RPBarcode_AlertOnPrice @BIT NOT NULL DEFAULT 0,
    RP_SingleErrorOnNotFindBarcode @BIT NOT NULL DEFAULT 0,
    DoRepGActionFraction @BIT NOT NULL DEFAULT 0,
    GActionFractionNuPrint SMALLINT,
    DoRepGActionCharge @BIT NOT NULL DEFAULT 0,
    GActionChargeNuPrint SMALLINT,
    F_Fo_Color INTEGER, F_Fo_GridColor INTEGER,
    F_Kh_Color INTEGER, F_Kh_GridColor INTEGER,
    F_Bfo_Color INTEGER, F_Bfo_GridColor INTEGER,
    F_Bkh_Color INTEGER, F_Bkh_GridColor INTEGER,
    PriceList_Def VARCHAR(20),
    RepAccount_BdateKind VARCHAR(10), RepAccount_DayAgo INTEGER,
    RepBuySale_BdateKind VARCHAR(10), RepBuySale_DayAgo INTEGER,
    RepFinance_BdateKind VARCHAR(10), RepFinance_DayAgo INTEGER,
    RepInventory_BdateKind VARCHAR(10), RepInventory_DayAgo INTEGER,
    VisUserIsActive @BIT NOT NULL DEFAULT 0,
    VGuysDef VARCHAR(1000), VKalaDef VARCHAR(1000), VAccDef VARCHAR(1000),
    VAnbarDef VARCHAR(1000), VBankDef VARCHAR(1000), VSandoghDef VARCHAR(1000),
    VHazinehDef VARCHAR(1000), VDaramadDef VARCHAR(1000),
    LastSanadNum_P INTEGER, LastSanadNum_T INTEGER,
    ActionOnIllegalCreadit VARCHAR(10),
    VDefAvarez @MONEY, VDefTax @MONEY,
    BuyerKind_DefShow VARCHAR(10),
    Send_PGatewayLink @BIT NOT NULL DEFAULT 0,
    PGetWayActiveID INTEGER,
    PGetWayWithKala @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Options PRIMARY KEY (rowID)
);
CREATE TABLE Options_Store (
    RowId @ID,
    D_Sandogh VARCHAR(20),
    CalcTaxIsEnable @BIT NOT NULL DEFAULT 0,
    IsMarketManActiveInStore @BIT NOT NULL DEFAULT 0,
    EnableF5 @BIT NOT NULL DEFAULT 0,
    IsVisibleTouchOnPOS @BIT NOT NULL DEFAULT 0,
    AutoGetCashierMoneyAfterCloseCash @BIT NOT NULL DEFAULT 0,
    SaveAnynomusGuysFactor @BIT NOT NULL DEFAULT 0,
    CoEnNameDispaly VARCHAR(100),
    P_ActionOnIllegalCreadit VARCHAR(10),
    OnRepeatBarcode VARCHAR(1),
    PosFactorPrice VARCHAR(2),
    TmpDBKind VARCHAR(1),
    BuyerKind_DefShow VARCHAR(10),
    SodoreWithSanad @BIT NOT NULL DEFAULT 0
);
CREATE TABLE Options_Retail (
    RowId @ID,
    BuyerKind_DefShow VARCHAR(10)
);
CREATE TABLE Options_WebStore (
    RowId @ID,
    ws_KalaHeight DOUBLE PRECISION,
    ws_KalaWidth DOUBLE PRECISION
);
CREATE TABLE Options_SMS_AutoSend (
    RowId @ID,
    F_Fo_AutoSend @BIT NOT NULL DEFAULT 0,
    F_Bkh_AutoSend @BIT NOT NULL DEFAULT 0,
    D_Vajh_AutoSend @BIT NOT NULL DEFAULT 0,
    P_Vajh_AutoSend @BIT NOT NULL DEFAULT 0,
    GCard_FractionAutoSend @BIT NOT NULL DEFAULT 0,
    GCard_ChargeAutoSend @BIT NOT NULL DEFAULT 0,
    F_Store_AutoSend @BIT NOT NULL DEFAULT 0,
    F_Retail_AutoSend @BIT NOT NULL DEFAULT 0,
    F_RetailPoint_AutoSend @BIT NOT NULL DEFAULT 0,
    F_StorePoint_AutoSend @BIT NOT NULL DEFAULT 0
);
CREATE TABLE Options_SMS (
    R_ID INTEGER NOT NULL,
    SendKind VARCHAR(20),
    G_UserName VARCHAR(100),
    G_Pass VARCHAR(100),
    G_PhoneNum VARCHAR(30),
    GetWayName VARCHAR(100),
    CONSTRAINT PK_Options_SMS PRIMARY KEY (R_ID)
);
CREATE TABLE Options_BAB (
    RowId @ID,
    BAB_IsActive @BIT NOT NULL DEFAULT 0,
    BAB_WeightHaveDecimalChar @BIT NOT NULL DEFAULT 0,
    BAB_KPriceIsRial @BIT NOT NULL DEFAULT 0,
    BAB_HaveSumPrice @BIT NOT NULL DEFAULT 0,
    BAB_HaveDiscountPrice @BIT NOT NULL DEFAULT 0,
    BAB_HaveTaxPrice @BIT NOT NULL DEFAULT 0,
    BAB_BarLen INTEGER,
    BAB_KCodeLen INTEGER, BAB_KCodeSP INTEGER,
    BAB_WeightLen INTEGER, BAB_WeightSP INTEGER,
    BAB_IntLen INTEGER, BAB_IntSP INTEGER,
    BAB_DecLen INTEGER, BAB_DecSP INTEGER,
    BAB_WeightDecimalPoint INTEGER,
    BAB_KPriceLen INTEGER, BAB_KPriceSP INTEGER,
    BAB_SumPriceLen INTEGER, BAB_SumPriceSP INTEGER,
    BAB_DiscountPriceLen INTEGER, BAB_DiscountPriceSP INTEGER,
    BAB_TaxPriceLen INTEGER, BAB_TaxPriceSP INTEGER,
    BAB_ScalePerfix INTEGER
);
CREATE TABLE Options_TScope (
    RowId @ID,
    BABT_IsActive @BIT NOT NULL DEFAULT 0,
    BABT_BarLen INTEGER,
    BABT_ReceiptLen INTEGER, BABT_ReceiptSP INTEGER,
    BABT_NuFactorLen INTEGER, BABT_NuFactorSP INTEGER,
    BABT_BoothNuLen INTEGER, BABT_BoothNuSP INTEGER,
    BABT_DeviceNuLen INTEGER, BABT_DeviceNuSP INTEGER
);
)SQL");

// Defined_Value starts with a non-unique index, so a Note may repeat within a Kind and Typ until
// step 2800 makes it unique. That step renames the later rows first: if IDs 4 and 9 both hold
// "Box", 4 keeps it and 9 becomes "Box (9)". It cuts the text to 200 characters, and the suffix
// adds at most 23, which fits the 250 of Note. In HeadS and HeadS2, A_Num and M_Num are each
// unique within one table, but not across the two. Fiexd has no default, so a test for 0 skips
// rows where it is NULL. Nothing here ties Balance to the two totals.
REGISTER_SCHEMA_STEP(2010, CompanyYear, "accounting settings and lists", R"SQL(
CREATE TABLE Accounting_Lvl (
    Acc_Lvl INTEGER NOT NULL,
    Lvl_Name VARCHAR(50),
    Lvl_Len INTEGER NOT NULL DEFAULT 0,
    Parent_len INTEGER NOT NULL DEFAULT 0,
    CONSTRAINT PK_Accounting_Lvl PRIMARY KEY (Acc_Lvl)
);
CREATE TABLE AutoCode (
    RowId @ID,
    Acc_KH VARCHAR(20), Acc_FO VARCHAR(20), Acc_BKH VARCHAR(20), Acc_BFO VARCHAR(20),
    Acc_Mojodi_begin_year VARCHAR(20), Acc_FO_Takhfif VARCHAR(20), Acc_KH_Tkhafif VARCHAR(20),
    Acc_KH_Hazine VARCHAR(20), Acc_FO_S_Kala VARCHAR(20), Acc_KH_S_Kala VARCHAR(20),
    Acc_Sandogh VARCHAR(20), Acc_Bank_Jary VARCHAR(20), Acc_AsnadDaryafty VARCHAR(20),
    Acc_AsnadPardakhty VARCHAR(20), Acc_Bedeh VARCHAR(20), Acc_Bestan VARCHAR(20),
    Acc_Hazine VARCHAR(20), Acc_Daramad VARCHAR(20), Acc_Bank_Inflow VARCHAR(20),
    Acc_Bank_Hazineh VARCHAR(20), Acc_HoghooghPardakti VARCHAR(20)
);
CREATE TABLE AutoHesab (
    RowId @ID,
    AccCode_Sarmayeh VARCHAR(20)
);
CREATE TABLE Defined_Value (
    ID @ID,
    Kind INTEGER NOT NULL,
    Typ INTEGER NOT NULL,
    Num INTEGER NOT NULL,
    Note VARCHAR(250)
);
CREATE INDEX IX_Defined_Value_Kind ON Defined_Value (Kind, Typ, Num);
CREATE TABLE HeadS (
    A_Num INTEGER NOT NULL,
    M_Num INTEGER NOT NULL,
    User_Date @DATETIME,
    Fiexd @BIT,
    Balance @BIT NOT NULL DEFAULT 1,
    T_BEDEH @MONEY NOT NULL DEFAULT 0,
    T_BESTAN @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PK_HeadS PRIMARY KEY (A_Num)
);
CREATE UNIQUE INDEX IX_HeadS_M_Num ON HeadS (M_Num);
CREATE TABLE HeadS2 (
    A_Num INTEGER NOT NULL,
    M_Num INTEGER NOT NULL,
    User_Date @DATETIME,
    Fiexd @BIT,
    Balance @BIT NOT NULL DEFAULT 1,
    T_BEDEH @MONEY NOT NULL DEFAULT 0,
    T_BESTAN @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PK_HeadS2 PRIMARY KEY (A_Num)
);
CREATE UNIQUE INDEX IX_HeadS2_M_Num ON HeadS2 (M_Num);
CREATE TABLE ShortCut (
    RowId @ID,
    Sc_Key VARCHAR(50),
    Sc_Action VARCHAR(100)
);
CREATE TABLE Entity (
    RowId @ID,
    E_Name VARCHAR(100)
);
CREATE TABLE SahamDaran (
    RowId @ID,
    S_Name VARCHAR(100)
);
CREATE TABLE P_Detail (
    RowId @ID,
    P_Name VARCHAR(100)
);
CREATE TABLE Personnel (
    RowId @ID,
    P_Code VARCHAR(20),
    P_Name VARCHAR(100)
);
CREATE TABLE Assets (
    RowId @ID,
    As_Name VARCHAR(100)
);
CREATE TABLE Ks_Group (
    RowId @ID,
    KsG_Name VARCHAR(100)
);
CREATE TABLE KalaS (
    KS_Code VARCHAR(15) NOT NULL,
    KS_Name VARCHAR(100),
    Ks_HasTax @BIT NOT NULL DEFAULT 0,
    Ks_TaxRate @MONEY NOT NULL DEFAULT 0,
    Ks_DutyRate @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PK_KalaS PRIMARY KEY (KS_Code)
);
)SQL");

// Codes are text keys, so '007' and '7' are different goods. Inventory is keyed by warehouse and
// goods together: an item held in three warehouses has three rows, each with its own quantity and
// limits. No foreign key is declared in this step, so its tables could be created in any order,
// but deleting a KalaId or AnbarId row leaves its Inventory rows behind. Barcode and K_CodeUser
// have no unique index, so a lookup by either can match several goods. K_Code is 15 wide here and
// in Pos_Basket, TouchKeyKala, TmpPrintLabel and Pr_History; widening it means changing them
// together.
REGISTER_SCHEMA_STEP(2020, CompanyYear, "goods, warehouses and persons used at start", R"SQL(
CREATE TABLE Model (
    M_Code VARCHAR(10) NOT NULL,
    M_Name VARCHAR(100),
    M_Desc VARCHAR(250),
    CONSTRAINT PK_Model PRIMARY KEY (M_Code)
);
CREATE TABLE Color (
    C_Code VARCHAR(10) NOT NULL,
    C_Name VARCHAR(100),
    C_Desc VARCHAR(250),
    CONSTRAINT PK_Color PRIMARY KEY (C_Code)
);
CREATE TABLE AnbarId (
    A_Code VARCHAR(5) NOT NULL,
    A_Name VARCHAR(100),
    CONSTRAINT PK_AnbarId PRIMARY KEY (A_Code)
);
CREATE TABLE KalaId (
    K_Code VARCHAR(15) NOT NULL,
    K_Name1 VARCHAR(250),
    K_CodeUser VARCHAR(30),
    K_CodeFani VARCHAR(30),
    Barcode VARCHAR(30),
    Active @BIT NOT NULL DEFAULT 1,
    VisibilityOnFactorSearch @BIT NOT NULL DEFAULT 1,
    K_PrKH @MONEY NOT NULL DEFAULT 0,
    K_PrFo @MONEY NOT NULL DEFAULT 0,
    K_PrRe @MONEY NOT NULL DEFAULT 0,
    P_Fo2 @MONEY NOT NULL DEFAULT 0,
    P_Fo3 @MONEY NOT NULL DEFAULT 0,
    P_Fo4 @MONEY NOT NULL DEFAULT 0,
    P_Fo5 @MONEY NOT NULL DEFAULT 0,
    HasTax @BIT NOT NULL DEFAULT 0,
    TaxRate @MONEY NOT NULL DEFAULT 0,
    DutyRate @MONEY NOT NULL DEFAULT 0,
    K_TaxCode VARCHAR(30),
    U_Code1 INTEGER,
    Model_Flag @BIT NOT NULL DEFAULT 0,
    Exp_Flag @BIT NOT NULL DEFAULT 0,
    Serial_Flag @BIT NOT NULL DEFAULT 0,
    Point_Flag @BIT NOT NULL DEFAULT 0,
    K_HasDimension @BIT NOT NULL DEFAULT 0,
    K_Thickness @QTY,
    K_NuInBox @QTY,
    CONSTRAINT PK_KalaId PRIMARY KEY (K_Code)
);
CREATE TABLE Inventory (
    A_Code VARCHAR(5) NOT NULL,
    K_Code VARCHAR(15) NOT NULL,
    Mojodi @QTY NOT NULL DEFAULT 0,
    kala_Min @QTY NOT NULL DEFAULT 0,
    Kala_Max @QTY NOT NULL DEFAULT 0,
    L_P_Kharid @MONEY NOT NULL DEFAULT 0,
    L_P_Forosh @MONEY NOT NULL DEFAULT 0,
    CONSTRAINT PK_Inventory PRIMARY KEY (A_Code, K_Code)
);
CREATE TABLE Guys (
    Guy_Code VARCHAR(20) NOT NULL,
    G_Name VARCHAR(150),
    Mobile VARCHAR(20),
    Tax_Code VARCHAR(20),
    Tax_GKind SMALLINT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Guys PRIMARY KEY (Guy_Code)
);
CREATE TABLE Users (
    User_Code VARCHAR(4) NOT NULL,
    User_Name VARCHAR(50),
    Vi_Guys VARCHAR(1000),
    user_isdelete @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_Users PRIMARY KEY (User_Code)
);
CREATE TABLE GroupWorks (
    GW_Code INTEGER NOT NULL,
    GW_Name VARCHAR(100),
    CONSTRAINT PK_GroupWorks PRIMARY KEY (GW_Code)
);
CREATE TABLE Group_Access (
    RowId @ID,
    GW_Code INTEGER NOT NULL
);
CREATE TABLE Bank (
    B_Code VARCHAR(10) NOT NULL,
    B_Name VARCHAR(100),
    B_Acc_Code VARCHAR(20),
    CONSTRAINT PK_Bank PRIMARY KEY (B_Code)
);
CREATE TABLE Sandogh (
    S_Code VARCHAR(10) NOT NULL,
    S_Name VARCHAR(100),
    CONSTRAINT PK_Sandogh PRIMARY KEY (S_Code)
);
CREATE TABLE Hazineh (
    H_Code VARCHAR(20) NOT NULL,
    H_Name VARCHAR(100),
    CONSTRAINT PK_Hazineh PRIMARY KEY (H_Code)
);
CREATE TABLE Daramad (
    D_Code VARCHAR(20) NOT NULL,
    D_Name VARCHAR(100),
    CONSTRAINT PK_Daramad PRIMARY KEY (D_Code)
);
CREATE TABLE Bank_EPayment (
    RowID @ID,
    B_Code VARCHAR(10),
    Active @BIT NOT NULL DEFAULT 0,
    PayLinkName VARCHAR(100),
    UserName VARCHAR(100),
    Pass VARCHAR(100)
);
CREATE TABLE Kala_Prop1 (Kp_Id @ID, Kp_Name VARCHAR(100));
CREATE TABLE Kala_Prop2 (Kp_Id @ID, Kp_Name VARCHAR(100));
CREATE TABLE Kala_Prop3 (Kp_Id @ID, Kp_Name VARCHAR(100));
CREATE TABLE Kala_Prop4 (Kp_Id @ID, Kp_Name VARCHAR(100));
CREATE TABLE Kala_Prop5 (Kp_Id @ID, Kp_Name VARCHAR(100));
CREATE TABLE ActionScript (
    RowId @ID,
    Ac_Component VARCHAR(100),
    Ac_Script @TEXT
);
CREATE TABLE SalaryAgent (
    Ag_Code INTEGER NOT NULL,
    Ag_Name VARCHAR(100),
    Ag_Type SMALLINT NOT NULL DEFAULT 1,
    CONSTRAINT PK_SalaryAgent PRIMARY KEY (Ag_Code)
);
)SQL");

// Cash stations, cashiers, their groups, the shift schedules and the shifts.
REGISTER_SCHEMA_STEP(2030, CompanyYear, "cash stations, cashiers and shifts", R"SQL(
CREATE TABLE Cash (
    Ch_Id @ID,
    Ch_Code VARCHAR(10) NOT NULL,
    Ch_Name VARCHAR(100),
    Ch_Place VARCHAR(100),
    Ch_PcName VARCHAR(100),
    Ch_Ip VARCHAR(45),
    Defult_A_Code VARCHAR(5),
    Defult_G_Code VARCHAR(20),
    P1_IsActive @BIT NOT NULL DEFAULT 0,
    P1_Name VARCHAR(200),
    P1_Qty SMALLINT NOT NULL DEFAULT 1,
    P1_FileName VARCHAR(200),
    P2_IsActive @BIT NOT NULL DEFAULT 0,
    P2_Name VARCHAR(200),
    P2_Qty SMALLINT NOT NULL DEFAULT 1,
    P2_FileName VARCHAR(200),
    Display_IsActive @BIT NOT NULL DEFAULT 0,
    Display_Port VARCHAR(50),
    MoneyBox_IsActive @BIT NOT NULL DEFAULT 0,
    MoneyBox_Port VARCHAR(50),
    Balance_IsActive @BIT NOT NULL DEFAULT 0,
    Balance_Port VARCHAR(50)
);
CREATE UNIQUE INDEX IX_Cash_Ch_Code ON Cash (Ch_Code);
CREATE TABLE CashierGroup (
    ChrG_Id INTEGER NOT NULL,
    ChrG_Name VARCHAR(100),
    ChrG_Capability VARCHAR(50),
    ChrG_Accessibility VARCHAR(50),
    CONSTRAINT PK_CashierGroup PRIMARY KEY (ChrG_Id)
);
CREATE TABLE Cashier (
    Chr_Id @ID,
    Chr_Code VARCHAR(10) NOT NULL,
    Chr_Name VARCHAR(100),
    Chr_Famil VARCHAR(100),
    Chr_Kind VARCHAR(1) NOT NULL DEFAULT 'P',
    Chr_UserName VARCHAR(200),
    Chr_Pass VARCHAR(255),
    Chr_IsActive @BIT NOT NULL DEFAULT 1,
    Chr_GroupId INTEGER,
    CONSTRAINT FK_Cashier_CashierGroup FOREIGN KEY (Chr_GroupId) REFERENCES CashierGroup (ChrG_Id)
);
CREATE UNIQUE INDEX IX_Cashier_Chr_Code ON Cashier (Chr_Code);
CREATE TABLE H_Pos_Schedule (
    Row_Id @ID,
    PS_Name VARCHAR(100),
    PS_AzDate @DATETIME NOT NULL,
    PS_TaDate @DATETIME NOT NULL
);
CREATE TABLE D_Pos_Schedule (
    Row_Id @ID,
    P_RowId INTEGER NOT NULL,
    PS_AzTime VARCHAR(8) NOT NULL,
    PS_TaTime VARCHAR(8) NOT NULL,
    CONSTRAINT FK_D_Pos_Schedule_H FOREIGN KEY (P_RowId) REFERENCES H_Pos_Schedule (Row_Id)
        ON DELETE CASCADE
);
CREATE TABLE Pos_Workshift (
    Row_Id @ID,
    Ps_DrowId INTEGER NOT NULL,
    Chr_Id INTEGER NOT NULL,
    Ch_Id INTEGER NOT NULL,
    CONSTRAINT FK_Pos_Workshift_D FOREIGN KEY (Ps_DrowId) REFERENCES D_Pos_Schedule (Row_Id)
        ON DELETE CASCADE
);
CREATE TABLE Pos_ShiftH (
    PSh_ID @ID,
    PS_DRowID INTEGER NOT NULL,
    ShiftDate @DATETIME NOT NULL,
    OpenAtDate @DATETIME,
    CloseAtDate @DATETIME,
    CONSTRAINT FK_Pos_ShiftH_D FOREIGN KEY (PS_DRowID) REFERENCES D_Pos_Schedule (Row_Id)
);
CREATE TABLE Pos_ShiftD (
    RowId @ID,
    PSH_HID INTEGER NOT NULL,
    Ch_Code VARCHAR(10) NOT NULL,
    Chr_Code VARCHAR(10) NOT NULL,
    CloseDate @DATETIME,
    CONSTRAINT FK_Pos_ShiftD_H FOREIGN KEY (PSH_HID) REFERENCES Pos_ShiftH (PSh_ID)
);
CREATE UNIQUE INDEX IX_Pos_ShiftD ON Pos_ShiftD (PSH_HID, Ch_Code, Chr_Code);
CREATE TABLE Pos_ShiftVajh (
    RowId @ID,
    PSh_HID INTEGER NOT NULL,
    Ch_Code VARCHAR(10) NOT NULL,
    Chr_Code VARCHAR(10) NOT NULL,
    Acc_Code VARCHAR(20),
    Price @MONEY NOT NULL DEFAULT 0
);
CREATE INDEX IX_Pos_ShiftVajh ON Pos_ShiftVajh (PSh_HID, Ch_Code, Chr_Code);
CREATE TABLE H_Retail (
    R_Nu INTEGER NOT NULL,
    PSh_ID INTEGER,
    Cashier_Code VARCHAR(10),
    Cash_Code VARCHAR(10),
    SumPrice @MONEY NOT NULL DEFAULT 0,
    SumTakhfif @MONEY NOT NULL DEFAULT 0,
    UnTakhfif @MONEY NOT NULL DEFAULT 0,
    Tot_Af @MONEY NOT NULL DEFAULT 0,
    Tot_Ka @MONEY NOT NULL DEFAULT 0,
    WithSaveSanadForosh @BIT NOT NULL DEFAULT 0,
    CONSTRAINT PK_H_Retail PRIMARY KEY (R_Nu)
);
CREATE INDEX IX_H_Retail_Shift ON H_Retail (PSh_ID, Cashier_Code, Cash_Code);
)SQL");

// Start-up alerts and reminders: their settings and the tables their counts read.
REGISTER_SCHEMA_STEP(2040, CompanyYear, "alerts and reminders", R"SQL(
CREATE TABLE Xman (
    RowId @ID,
    Activate @BIT NOT NULL DEFAULT 0,
    A_Fix_Sanad @BIT NOT NULL DEFAULT 0,
    A_PCheqe @BIT NOT NULL DEFAULT 0,
    A_Inflow @BIT NOT NULL DEFAULT 0,
    A_BackUp @BIT NOT NULL DEFAULT 0,
    A_DCheqe @BIT NOT NULL DEFAULT 0,
    A_AlertKalaMaxMin @BIT NOT NULL DEFAULT 0,
    NotBalanceSanadIsExists @BIT NOT NULL DEFAULT 0,
    A_NotLiquiFactor @BIT NOT NULL DEFAULT 0,
    A_GHest @BIT NOT NULL DEFAULT 0,
    A_Loan @BIT NOT NULL DEFAULT 0,
    A_FutureCommiment @BIT NOT NULL DEFAULT 0,
    A_SmsOnBD @BIT NOT NULL DEFAULT 0,
    A_ExistsInvoiceToSendForTax @BIT NOT NULL DEFAULT 0,
    PCheqeDate SMALLINT, InFlowDate SMALLINT, BackUpDate SMALLINT, DCheqeDate SMALLINT,
    GhestDate SMALLINT, FutureCommimentDate SMALLINT, LoanDate SMALLINT, SmsOnBDDate SMALLINT,
    NotSendToTax_DayNum SMALLINT
);
CREATE TABLE TaskRemider (
    RowId @ID,
    UserCode VARCHAR(4),
    TR_begindate @DATETIME,
    TR_duedate @DATETIME,
    TR_Time VARCHAR(5),
    TR_RiminderAlarm VARCHAR(255),
    Tr_Desc VARCHAR(500)
);
CREATE TABLE Task_Recu (
    RowId @ID,
    TR_ID INTEGER NOT NULL,
    Rc_Kind VARCHAR(1),
    Rc_Every INTEGER NOT NULL DEFAULT 0,
    Rc_EveryDay INTEGER NOT NULL DEFAULT 0,
    Rc_Day_Sun @BIT NOT NULL DEFAULT 0, Rc_Day_Mo @BIT NOT NULL DEFAULT 0,
    Rc_Day_Tu @BIT NOT NULL DEFAULT 0, Rc_Day_We @BIT NOT NULL DEFAULT 0,
    Rc_Day_Th @BIT NOT NULL DEFAULT 0, Rc_Day_Fr @BIT NOT NULL DEFAULT 0,
    Rc_Day_Sa @BIT NOT NULL DEFAULT 0
);
CREATE TABLE Cheqe (
    Ch_AutoId @ID,
    Ch_Status SMALLINT NOT NULL DEFAULT 0,
    Ch_Type VARCHAR(1),
    Ch_IsLastStatus VARCHAR(1),
    Ch_CanChangeStatus VARCHAR(1),
    Ch_Date @DATETIME,
    Ch_Price @MONEY NOT NULL DEFAULT 0
);
CREATE TABLE InFlow (
    RowId @ID,
    Ch_AutoId INTEGER NOT NULL,
    ActionType SMALLINT,
    ActionDate @DATETIME,
    Action_S_A_Num INTEGER
);
CREATE TABLE H_FO (
    Id_FO @ID,
    NuFO INTEGER,
    FO_Date @DATETIME,
    Usance VARCHAR(10),
    Debit_AccCode VARCHAR(20),
    IdLinkNumber INTEGER
);
CREATE TABLE H_Fo_Liqui (
    RowId @ID,
    Nu_Fo INTEGER NOT NULL,
    Fo_Pure @MONEY NOT NULL DEFAULT 0,
    Fo_Vajh @MONEY NOT NULL DEFAULT 0
);
CREATE TABLE TGH_DGhest (
    RowId @ID,
    Gh_GhestStatus VARCHAR(2),
    Gh_GhestDate @DATETIME
);
CREATE TABLE TLo_DLoan (
    RowId @ID,
    L_GhestStatus VARCHAR(2),
    L_GhestDate @DATETIME
);
CREATE TABLE FutUreCommiment (
    RowId @ID,
    DoState VARCHAR(1),
    CommimentDate VARCHAR(10)
);
CREATE TABLE Telephone (
    RowId @ID,
    T_Name VARCHAR(150),
    BierthDate @DATETIME
);
CREATE TABLE LinkNumberTax (
    RowId @ID,
    IdLinkNumber INTEGER NOT NULL
);
CREATE TABLE H_Draft (
    RowId @ID,
    D_Kind SMALLINT,
    IdLinkNumber INTEGER
);
)SQL");

// The user-activity and price-history logs.
REGISTER_SCHEMA_STEP(2050, CompanyYear, "activity and price logs", R"SQL(
CREATE TABLE UserActivity (
    RowId @ID,
    UserID INTEGER,
    Ac_Kind INTEGER NOT NULL,
    Ac_Desc VARCHAR(250),
    Ref_Nu VARCHAR(50),
    Ac_Date @DATETIME NOT NULL
);
CREATE TABLE Pr_History (
    RowId @ID,
    K_Code VARCHAR(15) NOT NULL,
    UCode VARCHAR(4),
    OldPrKh @MONEY, OldPrFo @MONEY, OldPrRe @MONEY,
    OldPrF2 @MONEY, OldPrF3 @MONEY, OldPrF4 @MONEY, OldPrF5 @MONEY,
    H_Date @DATETIME NOT NULL
);
)SQL");
