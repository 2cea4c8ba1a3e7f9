#pragma once

// The options that steer windows all over the system, read once per process from the option
// tables of the company-year database and the company rows of QV_MDB. Each value keeps its
// column's name. The readers take the first row of their query; an empty result leaves texts
// empty and numbers and flags 0 or false. A database error is not caught here.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>

namespace tavrik::app {

struct TOptionValues
{
    // GetBackupOption (QV_MDB Co_Options); AutoBackUp and AutoBackDay are TFDM1's fields.
    QString BackupDefaultPath;

    // GetCoOptions
    QString DB_Ver;
    bool Accountingkind = false;
    bool TaxIsActive = false;
    bool CalcProfitOnFO = false;
    bool SaveEachActionAtSelfSanad = false;
    bool DoCheckMifareDevice = false;

    // GetV_RegulationOption
    QString AutoFixSanad;

    // GetDesktopOption
    bool P_WithR2 = false;
    int KindOfKalaTakhfif = 0;     // 'P' 0, 'D' 1, 'PD' 2
    int DefaultKalaTakhfif = 0;    // 'P' 0, 'D' 1
    int KindOfSearchKala = 0;      // 'G' 0, 'N' 1, 'C' 2, 'F' 3
    int SysActionOnRepeatKala = 0; // 'A' 0, 'N' 1, 'Q' 2
    int SearchKalaForm = 0;        // 'O' 0, 'N' 1
    QString Def_G_Code;
    QString Def_A_Code;
    QString Profit_Label_Name;
    QString PriceStatusOfP2toP1;
    QString DefaultGridStyleName; // the predefined grid style of that name; 'Null' for none
    QString Fo_DefPriceList;
    QString Fo_DefKindKalaPrice;
    QString Fo_DefValueKalaPrice;
    QString Kh_DefKindKalaPrice;
    QString Sanad_DefSort;
    bool CalcMandeInSelectTaraf = false;
    QString TaxSys_ActiveMemID;
    bool TaxSys_AutoSendAfterInvoice = false;
    bool TaxSys_AutoSendWithAlarm = false;
    int TimeToLock = 0;
    bool ShowAutoUpdateOnStart = false;

    // GetPrinterOption
    bool P_ShowPrintOption = false;
    int P_PrinterOutPut = 0; // 'p' 0 print, 's' 1 preview, 'd' 2 XML export
    int ReportPrintKind = 0; // always 1 once read
    bool Co_HeaderV = false;
    bool Co_QuorLogoV = false;
    int Co_HBandHeight = 0;

    // GetSmsOptions
    bool F_Fo_AutoSend = false, F_Bkh_AutoSend = false, D_Vajh_AutoSend = false,
         P_Vajh_AutoSend = false;
    bool GCard_FractionAutoSend = false, GCard_ChargeAutoSend = false, F_Store_AutoSend = false;
    bool F_Retail_AutoSend = false, F_RetailPoint_AutoSend = false, F_StorePoint_AutoSend = false;
    // The gateway account of Options_SMS; its password is not read from that table (the SMS
    // settings name a file of the owner's alone).
    QString G_UserName, G_PhoneNum, GetWayName;

    // GetWebOption
    double ws_KalaHeight = 0;
    double ws_KalaWidth = 0;

    // The Options row of the company-year database
    int FirstSanadNum = 0;
    bool RPBarcode_AlertOnMojodi = false, RPBarcode_AlertOnPrice = false;
    bool RP_SingleErrorOnNotFindBarcode = false;
    bool DoRepGActionFraction = false;
    int GActionFractionNuPrint = 0;
    int F_Bfo_Color = 0, F_Bfo_GridColor = 0;
    QString PriceList_Def;
    QString RepAccount_BdateKind;
    int RepBuySale_DayAgo = 0;
    QString RepFinance_BdateKind;
    int RepFinance_DayAgo = 0;
    QString RepInventory_BdateKind;
    int RepInventory_DayAgo = 0;
    bool VisUserIsActive = false;
    QString VGuysDef, VKalaDef, VAccDef, VAnbarDef, VBankDef, VSandoghDef, VHazinehDef, VDaramadDef;
    int LastSanadNum_P = 0, LastSanadNum_T = 0;
    bool DoRepGActionCharge = false;
    int GActionChargeNuPrint = 0;
    int F_Fo_Color = 0, F_Fo_GridColor = 0, F_Kh_Color = 0, F_Kh_GridColor = 0;
    int F_Bkh_Color = 0, F_Bkh_GridColor = 0;
    int RepAccount_DayAgo = 0;
    QString RepBuySale_BdateKind;
    QString ActionOnIllegalCreadit;
    Currency VDefAvarez, VDefTax;

    // Account levels and AutoHesab
    int Lvl_Len1 = 0, Lvl_Len2 = 0, Lvl_Len3 = 0, Lvl_Len4 = 0, Lvl_Len5 = 0;
    QString AccCode_Sarmayeh;

    // RefReshSarfaslCode (TFDM2): default accounts
    QString Acc_Bedeh, Acc_Bestan, Acc_Hazine, Acc_Bank_Jary, Acc_Sandogh, Acc_Daramad;
    QString Acc_Bank_Inflow, Acc_Bank_Hazineh, Acc_AsnadDaryafty, Acc_AsnadPardakhty;
    QString Acc_HoghooghPardakti;

    // GetAlertOption (TFDM2)
    bool AlertOnEtebar = false, AlertOnRepeririveCheqe = false, AlertOnNegativeChash = false;
    bool AlertOnNegativeBank = false, TaskReminderIsActive = false, CanRepeatBNCheqe = false;

    // RefreshOptionBAB (TFDM2): weight and price barcodes
    bool BAB_IsActive = false, BAB_WeightHaveDecimalChar = false, BAB_KPriceIsRial = false;
    bool BAB_HaveSumPrice = false, BAB_HaveDiscountPrice = false, BAB_HaveTaxPrice = false;
    int BAB_BarLen = 0, BAB_KCodeLen = 0, BAB_KCodeSP = 0, BAB_WeightLen = 0, BAB_WeightSP = 0;
    int BAB_IntLen = 0, BAB_IntSP = 0, BAB_DecLen = 0, BAB_DecSP = 0, BAB_WeightDecimalPoint = 0;
    int BAB_KPriceLen = 0, BAB_KPriceSP = 0, BAB_SumPriceLen = 0, BAB_SumPriceSP = 0;
    int BAB_DiscountPriceLen = 0, BAB_DiscountPriceSP = 0, BAB_TaxPriceLen = 0, BAB_TaxPriceSP = 0;
    QString BAB_ScalePerfix;

    // RefreshOPtionBABFactor (TFDM2): scale receipts
    bool BABT_IsActive = false;
    int BABT_BarLen = 0, BABT_ReceiptLen = 0, BABT_ReceiptSP = 0, BABT_NuFactorLen = 0;
    int BABT_NuFactorSP = 0, BABT_BoothNuLen = 0, BABT_BoothNuSP = 0, BABT_DeviceNuLen = 0;
    int BABT_DeviceNuSP = 0;

    // GetGetWayLinkOption (TFDM2): payment link
    bool Send_PGatewayLink = false;
    bool PGetWayWithKala = false;
    int PGetWayActiveID = 0;
    QString PayLinkName, UserName, Pass; // Pass is never logged or shown

    // GetPOSOption (TFDM_POS), from Options_Store
    QString D_Sandogh;
    bool CalcTaxIsEnable = false, IsMarketManActiveInStore = false, EnableF5 = false;
    bool IsVisibleTouchOnPOS = false, AutoGetCashierMoneyAfterCloseCash = false;
    bool SaveAnynomusGuysFactor = false;
    QString CoEnNameDispaly;
    QString P_ActionOnIllegalCreadit;
    bool OnRepeatBarcode = false; // the column holds "R"
    QString PosFactorPrice;       // "RE" when Null
};

inline TOptionValues Opt;

// What GetBackupOption reads besides the values above.
struct TBackupOption
{
    bool AutoBackUp = false;
    int AutoBackDay = 0;
    QDateTime LastAutoBackDate; // LABD: the stored date, or now - (AutoBackDay + 1) days
};

// Readers on QV_MDB for the company coId.
TBackupOption GetBackupOption(db::Connection& master, int coId);
void GetCoOptions(db::Connection& master, int coId);
void GetV_RegulationOption(db::Connection& master, int coId);
void GetDesktopOption(db::Connection& master, int coId);
void GetPrinterOption(db::Connection& master, int coId);
void GetAlertOption(db::Connection& master, int coId);

// Readers on the company-year database.
void ReadOptionsRow(db::Connection& year);
void ReadAccountLevels(db::Connection& year);
void ReadAutoHesab(db::Connection& year);
void GetSmsOptions(db::Connection& year);
// The gateway account row of Options_SMS (R_ID 1, SendKind "Getway") into Opt, empty without
// the row; GetSmsOptions reads it at start, the gateway sends again before each message.
void ReadSmsGatewayAccount(db::Connection& year);
void GetWebOption(db::Connection& year);
void RefReshSarfaslCode(db::Connection& year);
void RefVisibilityDef(db::Connection& year);
void RefreshOptionBAB(db::Connection& year);
void RefreshOPtionBABFactor(db::Connection& year);
void GetGetWayLinkOption(db::Connection& year);
void ReadPosOptions(db::Connection& year);

// A coded text mapped to its number; a code outside the mapping leaves `value` as it was.
void MapCode(const QString& code, std::initializer_list<const char*> codes, int& value);

} // namespace tavrik::app
