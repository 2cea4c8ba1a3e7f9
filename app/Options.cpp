/*
 * Copies option tables of the database into the process-wide Opt, so that other code can use the
 * settings without querying again. The functions that take a company number read that company's
 * row through the master connection; the others read the company-year database. Most of them
 * return before the first assignment when no row is found, which leaves the earlier values in Opt;
 * the exceptions are noted where they occur. Order matters where fields are shared:
 * GetDesktopOption sets the default customer and warehouse that the cashier login later replaces,
 * and RefVisibilityDef rewrites part of what ReadOptionsRow loaded.
 */
#include "app/Options.h"

#include "app/AppGlobals.h"
#include "common/Clock.h"
#include "platform/db/Query.h"

namespace tavrik::app {

using db::Query;

namespace {

// Hands the same query back so that the caller can chain first() on it. The SQL must name the
// parameter :Co_ID.
Query& coQuery(Query& q, int coId)
{
    q.bind(QStringLiteral("Co_ID"), coId);
    return q;
}

// Zero, negative values and values over 320 become 320: 0, -5 and 500 give 320, while 150 and 320
// stay as they are.
double clampPictureSize(double v)
{
    return (v <= 0 || v > 320) ? 320 : v;
}

} // namespace

// Turns a stored code into its position in the list: with {"P", "D", "PD"}, "PD" gives 2. The
// comparison is exact and case-sensitive, so callers trim first. A code that is not listed leaves
// value untouched. The position is what gets stored in Opt, so reordering a list or inserting into
// it changes the meaning of the numbers.
void MapCode(const QString& code, std::initializer_list<const char*> codes, int& value)
{
    int i = 0;
    for (const char* c : codes) {
        if (code == QLatin1String(c)) {
            value = i;
            return;
        }
        ++i;
    }
}

// Returns the settings to the caller instead of storing them in Opt, except for BackupDefaultPath.
// Without a row for the company the caller gets a default-built TBackupOption, and the path in Opt
// is untouched.
TBackupOption GetBackupOption(db::Connection& master, int coId)
{
    TBackupOption b;
    Query q(master,
            QStringLiteral("SELECT AutoBackUp, AutoBackDay, AutoFixSanad, BackupDefaultPath, "
                           "LastAutoBackDate FROM Co_Options WHERE Co_Id = :Co_ID"));
    if (coQuery(q, coId).first()) {
        // On a network client automatic backup is reported as off, whatever the column holds.
        b.AutoBackUp = q[u"AutoBackUp"].toBool() && Installation.Role != InstallRole::NetworkClient;
        b.AutoBackDay = q[u"AutoBackDay"].toInt();
        Opt.BackupDefaultPath = q[u"BackupDefaultPath"].toString();
        // With no backup recorded, the date is placed one day further back than the interval, so
        // the interval has already passed: an AutoBackDay of 7 gives 8 days ago. AutoBackDay must
        // therefore be read first.
        b.LastAutoBackDate = q[u"LastAutoBackDate"].isNull()
                                 ? Clock::now().addDays(-(b.AutoBackDay + 1))
                                 : q[u"LastAutoBackDate"].toDateTime();
    }
    return b;
}

// The row check comes before the first assignment, so these fields are either filled from one row
// or left wholly unchanged.
void GetCoOptions(db::Connection& master, int coId)
{
    Query q(
        master,
        QStringLiteral("SELECT DB_Ver, Accountingkind, GuyBillColaps, TaxIsActive, CalcProfitOnFO, "
                       "SaveEachActionAtSelfSanad, DoCheckMifareDevice FROM Co_Options "
                       "WHERE Co_Id = :Co_ID"));
    if (!coQuery(q, coId).first())
        return;
    Opt.DB_Ver = q[u"DB_Ver"].toString();
    Opt.Accountingkind = q[u"Accountingkind"].toBool();
    Opt.TaxIsActive = q[u"TaxIsActive"].toBool();
    Opt.CalcProfitOnFO = q[u"CalcProfitOnFO"].toBool();
    Opt.SaveEachActionAtSelfSanad = q[u"SaveEachActionAtSelfSanad"].toBool();
    Opt.DoCheckMifareDevice = q[u"DoCheckMifareDevice"].toBool();
}

// AutoFixSanad is kept as the text the column holds, without the trimming and MapCode step that
// the desktop codes go through.
void GetV_RegulationOption(db::Connection& master, int coId)
{
    Query q(master,
            QStringLiteral("SELECT CheqeInEtebar, PassCheqeInEtebar, AutoFixSanad FROM Co_Options "
                           "WHERE Co_Id = :Co_ID"));
    if (coQuery(q, coId).first())
        Opt.AutoFixSanad = q[u"AutoFixSanad"].toString();
}

// COALESCE replaces a NULL code with a listed one before MapCode sees it: a NULL KindOfSearchKala
// arrives as 'N' and is stored as 1. A code that is present but not listed leaves the earlier
// number in Opt.
void GetDesktopOption(db::Connection& master, int coId)
{
    Query q(master,
            QStringLiteral(
                "SELECT P_WithR2, COALESCE(KindOfKalaTakhfif, 'P') AS KindOfKalaTakhfif, "
                "COALESCE(DefaultKalaTakhfif, 'P') AS DefaultKalaTakhfif, "
                "COALESCE(KindOfSearchKala, 'N') AS KindOfSearchKala, "
                "COALESCE(SysActionOnRepeatKala, 'N') AS SysActionOnRepeatKala, "
                "COALESCE(SearchKalaForm, 'O') AS SearchKalaForm, Def_G_Code, Def_A_Code, "
                "Profit_Label_Name, "
                "COALESCE(PriceStatusOfP2toP1, 'EQ') AS PriceStatusOfP2toP1, "
                "COALESCE(DefaultGridStyleName, 'Null') AS DefaultGridStyleName, Fo_DefPriceList, "
                "Fo_DefKindKalaPrice, Fo_DefValueKalaPrice, Kh_DefKindKalaPrice, Sanad_DefSort, "
                "CalcMandeInSelectTaraf, TaxSys_ActiveMemID, TaxSys_AutoSendAfterInvoice, "
                "TaxSys_AutoSendWithAlarm, "
                "TimeToLock, COALESCE(ShowAutoUpdateOnStart, 0) AS ShowAutoUpdateOnStart "
                "FROM Co_Options WHERE Co_Id = :Co_ID"));
    if (!coQuery(q, coId).first())
        return;
    Opt.P_WithR2 = q[u"P_WithR2"].toBool();
    // Trimmed because a code padded with blanks, such as "P ", would match nothing in the list.
    MapCode(q[u"KindOfKalaTakhfif"].toString().trimmed(), {"P", "D", "PD"}, Opt.KindOfKalaTakhfif);
    MapCode(q[u"DefaultKalaTakhfif"].toString().trimmed(), {"P", "D"}, Opt.DefaultKalaTakhfif);
    MapCode(q[u"KindOfSearchKala"].toString().trimmed(), {"G", "N", "C", "F"},
            Opt.KindOfSearchKala);
    MapCode(q[u"SysActionOnRepeatKala"].toString().trimmed(), {"A", "N", "Q"},
            Opt.SysActionOnRepeatKala);
    MapCode(q[u"SearchKalaForm"].toString().trimmed(), {"O", "N"}, Opt.SearchKalaForm);
    // These two are the company's defaults only; LoadCashStation overwrites them with the
    // station's own.
    Opt.Def_G_Code = q[u"Def_G_Code"].toString();
    Opt.Def_A_Code = q[u"Def_A_Code"].toString();
    Opt.Profit_Label_Name = q[u"Profit_Label_Name"].toString();
    // Selected, and then set to "EQ" whatever the column holds.
    Opt.PriceStatusOfP2toP1 = QStringLiteral("EQ");
    // A NULL column arrives as the four-letter text "Null", not as an empty string, so a test for
    // "no style" has to compare with that word.
    Opt.DefaultGridStyleName = q[u"DefaultGridStyleName"].toString();
    Opt.Fo_DefPriceList = q[u"Fo_DefPriceList"].toString();
    Opt.Fo_DefKindKalaPrice = q[u"Fo_DefKindKalaPrice"].toString();
    Opt.Fo_DefValueKalaPrice = q[u"Fo_DefValueKalaPrice"].toString();
    Opt.Kh_DefKindKalaPrice = q[u"Kh_DefKindKalaPrice"].toString();
    Opt.Sanad_DefSort = q[u"Sanad_DefSort"].toString();
    Opt.CalcMandeInSelectTaraf = q[u"CalcMandeInSelectTaraf"].toBool();
    Opt.TaxSys_ActiveMemID = q[u"TaxSys_ActiveMemID"].toString();
    Opt.TaxSys_AutoSendAfterInvoice = q[u"TaxSys_AutoSendAfterInvoice"].toBool();
    Opt.TaxSys_AutoSendWithAlarm = q[u"TaxSys_AutoSendWithAlarm"].toBool();
    Opt.TimeToLock = q[u"TimeToLock"].toInt();
    Opt.ShowAutoUpdateOnStart = q[u"ShowAutoUpdateOnStart"].toBool();
}

// Reads two tables and does not stop when the first has no row, so ReportPrintKind is set and the
// header settings are looked up in either case.
void GetPrinterOption(db::Connection& master, int coId)
{
    {
        // The enclosing block ends this query before the second one is created.
        Query q(master, QStringLiteral("SELECT P_ShowPrintOption, P_PrinterOutPut FROM Co_Options "
                                       "WHERE Co_Id = :Co_ID"));
        if (coQuery(q, coId).first()) {
            Opt.P_ShowPrintOption = q[u"P_ShowPrintOption"].toBool();
            // Lowered as well as trimmed, so "S " becomes "s" and is stored as 1. An empty code is
            // set to 0 directly, the same as "p", because MapCode would leave the old value in
            // place.
            const QString out = q[u"P_PrinterOutPut"].toString().trimmed().toLower();
            if (out.isEmpty())
                Opt.P_PrinterOutPut = 0;
            else
                MapCode(out, {"p", "s", "d"}, Opt.P_PrinterOutPut);
        }
    }
    Opt.ReportPrintKind = 1;
    Query q(master, QStringLiteral(
                        "SELECT COALESCE(Co_HeaderV, 1) AS Co_HeaderV, COALESCE(Co_QuorLogoV, 1) "
                        "AS Co_QuorLogoV, COALESCE(Co_HBandHeight, 120) AS Co_HBandHeight "
                        "FROM Co_POptions WHERE Co_Id = :Co_ID"));
    // The defaults 1, 1 and 120 in the SQL cover NULL columns of an existing row. With no row at
    // all the three fields keep their earlier values.
    if (coQuery(q, coId).first()) {
        Opt.Co_HeaderV = q[u"Co_HeaderV"].toBool();
        Opt.Co_QuorLogoV = q[u"Co_QuorLogoV"].toBool();
        Opt.Co_HBandHeight = q[u"Co_HBandHeight"].toInt();
    }
}

// The flags are matched by column name, so the order of the SELECT is free, but a new flag needs
// both a column in the SQL and an assignment below.
void GetAlertOption(db::Connection& master, int coId)
{
    Query q(master,
            QStringLiteral("SELECT AlertOnEtebar, AlertOnRepeririveCheqe, AlertOnNegativeChash, "
                           "AlertOnNegativeBank, TaskReminderIsActive, CanRepeatBNCheqe "
                           "FROM Co_Options WHERE Co_Id = :Co_ID"));
    if (!coQuery(q, coId).first())
        return;
    Opt.AlertOnEtebar = q[u"AlertOnEtebar"].toBool();
    Opt.AlertOnRepeririveCheqe = q[u"AlertOnRepeririveCheqe"].toBool();
    Opt.AlertOnNegativeChash = q[u"AlertOnNegativeChash"].toBool();
    Opt.AlertOnNegativeBank = q[u"AlertOnNegativeBank"].toBool();
    Opt.TaskReminderIsActive = q[u"TaskReminderIsActive"].toBool();
    Opt.CanRepeatBNCheqe = q[u"CanRepeatBNCheqe"].toBool();
}

// Takes the first row by rowID and ignores further ones. VisUserIsActive and the eight texts from
// VGuysDef to VDaramadDef are loaded again by RefVisibilityDef, so a change in how they are read
// belongs in both functions.
void ReadOptionsRow(db::Connection& year)
{
    // Every column named here must exist: a missing one fails the first connection.
    Query q(year,
            QStringLiteral(
                "SELECT FirstSanadNum, RPBarcode_AlertOnMojodi, RPBarcode_AlertOnPrice, "
                "RP_SingleErrorOnNotFindBarcode, "
                "DoRepGActionFraction, GActionFractionNuPrint, F_Bfo_Color, F_Bfo_GridColor, "
                "PriceList_Def, "
                "RepAccount_BdateKind, RepBuySale_DayAgo, RepFinance_BdateKind, RepFinance_DayAgo, "
                "RepInventory_BdateKind, RepInventory_DayAgo, VisUserIsActive, VGuysDef, VKalaDef, "
                "VAccDef, "
                "VAnbarDef, VBankDef, VSandoghDef, VHazinehDef, VDaramadDef, LastSanadNum_P, "
                "LastSanadNum_T, "
                "DoRepGActionCharge, GActionChargeNuPrint, F_Fo_Color, F_Fo_GridColor, F_Kh_Color, "
                "F_Kh_GridColor, "
                "F_Bkh_Color, F_Bkh_GridColor, RepAccount_DayAgo, RepBuySale_BdateKind, "
                "ActionOnIllegalCreadit, "
                "VDefAvarez, VDefTax FROM Options ORDER BY rowID LIMIT 1"));
    if (!q.first())
        return;
    // The lambdas hold q by reference and read its current row, so they must not be used once q
    // has moved on or closed.
    auto i = [&](const char16_t* n) { return q[n].toInt(); };
    auto b = [&](const char16_t* n) { return q[n].toBool(); };
    auto s = [&](const char16_t* n) { return q[n].toString(); };
    Opt.FirstSanadNum = i(u"FirstSanadNum");
    Opt.RPBarcode_AlertOnMojodi = b(u"RPBarcode_AlertOnMojodi");
    Opt.RPBarcode_AlertOnPrice = b(u"RPBarcode_AlertOnPrice");
    Opt.RP_SingleErrorOnNotFindBarcode = b(u"RP_SingleErrorOnNotFindBarcode");
    Opt.DoRepGActionFraction = b(u"DoRepGActionFraction");
    Opt.GActionFractionNuPrint = i(u"GActionFractionNuPrint");
    Opt.F_Bfo_Color = i(u"F_Bfo_Color");
    Opt.F_Bfo_GridColor = i(u"F_Bfo_GridColor");
    Opt.PriceList_Def = s(u"PriceList_Def");
    Opt.RepAccount_BdateKind = s(u"RepAccount_BdateKind");
    Opt.RepBuySale_DayAgo = i(u"RepBuySale_DayAgo");
    Opt.RepFinance_BdateKind = s(u"RepFinance_BdateKind");
    Opt.RepFinance_DayAgo = i(u"RepFinance_DayAgo");
    Opt.RepInventory_BdateKind = s(u"RepInventory_BdateKind");
    Opt.RepInventory_DayAgo = i(u"RepInventory_DayAgo");
    Opt.VisUserIsActive = b(u"VisUserIsActive");
    Opt.VGuysDef = s(u"VGuysDef");
    Opt.VKalaDef = s(u"VKalaDef");
    Opt.VAccDef = s(u"VAccDef");
    Opt.VAnbarDef = s(u"VAnbarDef");
    Opt.VBankDef = s(u"VBankDef");
    Opt.VSandoghDef = s(u"VSandoghDef");
    Opt.VHazinehDef = s(u"VHazinehDef");
    Opt.VDaramadDef = s(u"VDaramadDef");
    Opt.LastSanadNum_P = i(u"LastSanadNum_P");
    Opt.LastSanadNum_T = i(u"LastSanadNum_T");
    Opt.DoRepGActionCharge = b(u"DoRepGActionCharge");
    Opt.GActionChargeNuPrint = i(u"GActionChargeNuPrint");
    Opt.F_Fo_Color = i(u"F_Fo_Color");
    Opt.F_Fo_GridColor = i(u"F_Fo_GridColor");
    Opt.F_Kh_Color = i(u"F_Kh_Color");
    Opt.F_Kh_GridColor = i(u"F_Kh_GridColor");
    Opt.F_Bkh_Color = i(u"F_Bkh_Color");
    Opt.F_Bkh_GridColor = i(u"F_Bkh_GridColor");
    Opt.RepAccount_DayAgo = i(u"RepAccount_DayAgo");
    Opt.RepBuySale_BdateKind = s(u"RepBuySale_BdateKind");
    Opt.ActionOnIllegalCreadit = s(u"ActionOnIllegalCreadit");
    // Amounts, so they are read as Currency and not through the integer lambda.
    Opt.VDefAvarez = q[u"VDefAvarez"].toCurrency();
    Opt.VDefTax = q[u"VDefTax"].toCurrency();
}

// Spreads the rows of Accounting_Lvl over five separate fields: the row with Acc_Lvl 3 goes to
// levels[2], which is Lvl_Len3. A level without a row keeps its earlier length, and if a level
// appears twice, the row read last wins.
void ReadAccountLevels(db::Connection& year)
{
    Query q(year, QStringLiteral("SELECT Acc_Lvl, Lvl_Len FROM Accounting_Lvl"));
    q.exec();
    int* levels[] = {&Opt.Lvl_Len1, &Opt.Lvl_Len2, &Opt.Lvl_Len3, &Opt.Lvl_Len4, &Opt.Lvl_Len5};
    while (q.next()) {
        const int lvl = q[u"Acc_Lvl"].toInt();
        // Guards the array: level 0 would give index -1 and level 6 would give index 5, one past
        // the end.
        if (lvl >= 1 && lvl <= 5)
            *levels[lvl - 1] = q[u"Lvl_Len"].toInt();
    }
}

void ReadAutoHesab(db::Connection& year)
{
    // Written on every call, with no row check here, so the old code does not survive the way it
    // does in the readers that return early.
    Opt.AccCode_Sarmayeh =
        Query::scalar(
            year, QStringLiteral("SELECT AccCode_Sarmayeh FROM AutoHesab ORDER BY RowId LIMIT 1"))
            .toString();
}

// A missing row skips only the automatic-sending flags. There is no early return, because the
// gateway account comes from another table and still has to be read.
void GetSmsOptions(db::Connection& year)
{
    {
        Query q(year, QStringLiteral(
                          "SELECT F_Fo_AutoSend, F_Bkh_AutoSend, D_Vajh_AutoSend, P_Vajh_AutoSend\n"
                          ",GCard_FractionAutoSend, GCard_ChargeAutoSend, F_Store_AutoSend, "
                          "F_Retail_AutoSend\n,F_RetailPoint_AutoSend,F_StorePoint_AutoSend\n"
                          "FROM Options_SMS_AutoSend ORDER BY RowId LIMIT 1"));
        if (q.first()) {
            Opt.F_Fo_AutoSend = q[u"F_Fo_AutoSend"].toBool();
            Opt.F_Bkh_AutoSend = q[u"F_Bkh_AutoSend"].toBool();
            Opt.D_Vajh_AutoSend = q[u"D_Vajh_AutoSend"].toBool();
            Opt.P_Vajh_AutoSend = q[u"P_Vajh_AutoSend"].toBool();
            Opt.GCard_FractionAutoSend = q[u"GCard_FractionAutoSend"].toBool();
            Opt.GCard_ChargeAutoSend = q[u"GCard_ChargeAutoSend"].toBool();
            Opt.F_Store_AutoSend = q[u"F_Store_AutoSend"].toBool();
            Opt.F_Retail_AutoSend = q[u"F_Retail_AutoSend"].toBool();
            Opt.F_RetailPoint_AutoSend = q[u"F_RetailPoint_AutoSend"].toBool();
            Opt.F_StorePoint_AutoSend = q[u"F_StorePoint_AutoSend"].toBool();
        }
    }
    ReadSmsGatewayAccount(year);
}

// Empties the three fields when the row is missing, so that an earlier account does not stay in
// Opt. The row must have both R_ID 1 and the SendKind 'Getway', in exactly that spelling.
void ReadSmsGatewayAccount(db::Connection& year)
{
    Query q(year, QStringLiteral("SELECT COALESCE(G_UserName, '') AS G_UserName, "
                                 "COALESCE(G_PhoneNum, '') AS G_PhoneNum, COALESCE(GetWayName, "
                                 "'') AS GetWayName\nFROM Options_SMS WHERE R_ID = 1 AND SendKind "
                                 "= 'Getway'"));
    const bool found = q.first();
    Opt.G_UserName = found ? q[u"G_UserName"].toString().trimmed() : QString();
    Opt.G_PhoneNum = found ? q[u"G_PhoneNum"].toString().trimmed() : QString();
    Opt.GetWayName = found ? q[u"GetWayName"].toString().trimmed() : QString();
}

// Each side is limited on its own, so the proportions can change: a stored height of 400 and width
// of 200 become 320 and 200.
void GetWebOption(db::Connection& year)
{
    Query q(year,
            QStringLiteral(
                "SELECT ws_KalaHeight, ws_KalaWidth FROM Options_WebStore ORDER BY RowId LIMIT 1"));
    if (!q.first())
        return;
    Opt.ws_KalaHeight = clampPictureSize(q[u"ws_KalaHeight"].toDouble());
    Opt.ws_KalaWidth = clampPictureSize(q[u"ws_KalaWidth"].toDouble());
}

// Copies the heading codes of the first AutoCode row. CheckReceiptAccounts queries the same table
// directly, so it sees an edit at once, while these copies stay old until this function runs
// again.
void RefReshSarfaslCode(db::Connection& year)
{
    Query q(year,
            QStringLiteral(
                "SELECT Acc_Bedeh, Acc_Bestan, Acc_Hazine, Acc_Bank_Jary, Acc_Sandogh, "
                "Acc_Daramad, Acc_Bank_Inflow, Acc_Bank_Hazineh, Acc_AsnadDaryafty, "
                "Acc_AsnadPardakhty, Acc_HoghooghPardakti FROM AutoCode ORDER BY RowId LIMIT 1"));
    if (!q.first())
        return;
    Opt.Acc_Bedeh = q[u"Acc_Bedeh"].toString();
    Opt.Acc_Bestan = q[u"Acc_Bestan"].toString();
    Opt.Acc_Hazine = q[u"Acc_Hazine"].toString();
    Opt.Acc_Bank_Jary = q[u"Acc_Bank_Jary"].toString();
    Opt.Acc_Sandogh = q[u"Acc_Sandogh"].toString();
    Opt.Acc_Daramad = q[u"Acc_Daramad"].toString();
    Opt.Acc_Bank_Inflow = q[u"Acc_Bank_Inflow"].toString();
    Opt.Acc_Bank_Hazineh = q[u"Acc_Bank_Hazineh"].toString();
    Opt.Acc_AsnadDaryafty = q[u"Acc_AsnadDaryafty"].toString();
    Opt.Acc_AsnadPardakhty = q[u"Acc_AsnadPardakhty"].toString();
    Opt.Acc_HoghooghPardakti = q[u"Acc_HoghooghPardakti"].toString();
}

// Renews the visibility settings without the rest of ReadOptionsRow. It asks for the row with
// rowID 1, where ReadOptionsRow takes the lowest rowID, so the two agree as long as row 1 is the
// first.
void RefVisibilityDef(db::Connection& year)
{
    Query q(year, QStringLiteral(
                      "SELECT VisUserIsActive, VGuysDef, VKalaDef, VAccDef, VAnbarDef, VBankDef, "
                      "VSandoghDef, VHazinehDef, VDaramadDef FROM Options WHERE rowID = 1"));
    if (!q.first())
        return;
    Opt.VisUserIsActive = q[u"VisUserIsActive"].toBool();
    Opt.VGuysDef = q[u"VGuysDef"].toString();
    Opt.VKalaDef = q[u"VKalaDef"].toString();
    Opt.VAccDef = q[u"VAccDef"].toString();
    Opt.VAnbarDef = q[u"VAnbarDef"].toString();
    Opt.VBankDef = q[u"VBankDef"].toString();
    Opt.VSandoghDef = q[u"VSandoghDef"].toString();
    Opt.VHazinehDef = q[u"VHazinehDef"].toString();
    Opt.VDaramadDef = q[u"VDaramadDef"].toString();
}

// Loads the BAB_ settings, flags first and then the lengths and SP values as integers. With SELECT
// * the column names stand only in the lookups below, so they are what must change when a column
// of Options_BAB is renamed.
void RefreshOptionBAB(db::Connection& year)
{
    Query q(year, QStringLiteral("SELECT * FROM Options_BAB ORDER BY RowId LIMIT 1"));
    if (!q.first())
        return;
    auto i = [&](const char16_t* n) { return q[n].toInt(); };
    auto b = [&](const char16_t* n) { return q[n].toBool(); };
    Opt.BAB_IsActive = b(u"BAB_IsActive");
    Opt.BAB_WeightHaveDecimalChar = b(u"BAB_WeightHaveDecimalChar");
    Opt.BAB_KPriceIsRial = b(u"BAB_KPriceIsRial");
    Opt.BAB_HaveSumPrice = b(u"BAB_HaveSumPrice");
    Opt.BAB_HaveDiscountPrice = b(u"BAB_HaveDiscountPrice");
    Opt.BAB_HaveTaxPrice = b(u"BAB_HaveTaxPrice");
    Opt.BAB_BarLen = i(u"BAB_BarLen");
    Opt.BAB_KCodeLen = i(u"BAB_KCodeLen");
    Opt.BAB_KCodeSP = i(u"BAB_KCodeSP");
    Opt.BAB_WeightLen = i(u"BAB_WeightLen");
    Opt.BAB_WeightSP = i(u"BAB_WeightSP");
    Opt.BAB_IntLen = i(u"BAB_IntLen");
    Opt.BAB_IntSP = i(u"BAB_IntSP");
    Opt.BAB_DecLen = i(u"BAB_DecLen");
    Opt.BAB_DecSP = i(u"BAB_DecSP");
    Opt.BAB_WeightDecimalPoint = i(u"BAB_WeightDecimalPoint");
    Opt.BAB_KPriceLen = i(u"BAB_KPriceLen");
    Opt.BAB_KPriceSP = i(u"BAB_KPriceSP");
    Opt.BAB_SumPriceLen = i(u"BAB_SumPriceLen");
    Opt.BAB_SumPriceSP = i(u"BAB_SumPriceSP");
    Opt.BAB_DiscountPriceLen = i(u"BAB_DiscountPriceLen");
    Opt.BAB_DiscountPriceSP = i(u"BAB_DiscountPriceSP");
    Opt.BAB_TaxPriceLen = i(u"BAB_TaxPriceLen");
    Opt.BAB_TaxPriceSP = i(u"BAB_TaxPriceSP");
    // Kept as text so that an unset value (empty) differs from a stored 0 ("0"). Going through a
    // 64-bit integer gives plain digits without leading zeros, so 21 becomes "21".
    Opt.BAB_ScalePerfix = q[u"BAB_ScalePerfix"].isNull()
                              ? QString()
                              : QString::number(q[u"BAB_ScalePerfix"].toInt64());
}

// Works like RefreshOptionBAB, for the BABT_ settings and the first row of Options_TScope; without
// a row the earlier settings stay.
void RefreshOPtionBABFactor(db::Connection& year)
{
    Query q(year, QStringLiteral("SELECT * FROM Options_TScope ORDER BY RowId LIMIT 1"));
    if (!q.first())
        return;
    auto i = [&](const char16_t* n) { return q[n].toInt(); };
    Opt.BABT_IsActive = q[u"BABT_IsActive"].toBool();
    Opt.BABT_BarLen = i(u"BABT_BarLen");
    Opt.BABT_ReceiptLen = i(u"BABT_ReceiptLen");
    Opt.BABT_ReceiptSP = i(u"BABT_ReceiptSP");
    Opt.BABT_NuFactorLen = i(u"BABT_NuFactorLen");
    Opt.BABT_NuFactorSP = i(u"BABT_NuFactorSP");
    Opt.BABT_BoothNuLen = i(u"BABT_BoothNuLen");
    Opt.BABT_BoothNuSP = i(u"BABT_BoothNuSP");
    Opt.BABT_DeviceNuLen = i(u"BABT_DeviceNuLen");
    Opt.BABT_DeviceNuSP = i(u"BABT_DeviceNuSP");
}

// Works in two stages: the switch and the chosen gateway's number come from Options, then that
// gateway's name and account from Bank_EPayment.
void GetGetWayLinkOption(db::Connection& year)
{
    {
        Query q(year, QStringLiteral(
                          "SELECT Send_PGatewayLink, PGetWayActiveID, PGetWayWithKala FROM Options "
                          "ORDER BY rowID LIMIT 1"));
        if (!q.first())
            return;
        Opt.Send_PGatewayLink = q[u"Send_PGatewayLink"].toBool();
        Opt.PGetWayActiveID = q[u"PGetWayActiveID"].toInt();
        Opt.PGetWayWithKala = q[u"PGetWayWithKala"].toBool();
    }
    // With sending switched off the account is not looked up, and PayLinkName, UserName and Pass
    // keep their earlier values, so code that uses them should test Send_PGatewayLink first.
    if (!Opt.Send_PGatewayLink)
        return;
    Query q(year, QStringLiteral("SELECT * FROM Bank_EPayment WHERE Active = 1 AND RowID = :AID"));
    q.bind(QStringLiteral("AID"), Opt.PGetWayActiveID);
    // The SQL also asks for Active = 1, so a chosen gateway that is switched off counts as not
    // found and the three fields are left as they were.
    if (q.first()) {
        Opt.PayLinkName = q[u"PayLinkName"].toString();
        Opt.UserName = q[u"UserName"].toString();
        Opt.Pass = q[u"Pass"].toString();
    }
}

// Loads the store options from the first row of Options_Store. PosFactorPrice is the one column
// with a default in the SQL: NULL becomes 'RE'.
void ReadPosOptions(db::Connection& year)
{
    Query q(
        year,
        QStringLiteral(
            "SELECT D_Sandogh, CalcTaxIsEnable, IsMarketManActiveInStore, EnableF5, "
            "IsVisibleTouchOnPOS, "
            "AutoGetCashierMoneyAfterCloseCash, SaveAnynomusGuysFactor, CoEnNameDispaly, "
            "P_ActionOnIllegalCreadit, "
            "OnRepeatBarcode, COALESCE(PosFactorPrice, 'RE') AS PosFactorPrice FROM Options_Store "
            "ORDER BY RowId LIMIT 1"));
    if (!q.first())
        return;
    Opt.D_Sandogh = q[u"D_Sandogh"].toString();
    Opt.CalcTaxIsEnable = q[u"CalcTaxIsEnable"].toBool();
    Opt.IsMarketManActiveInStore = q[u"IsMarketManActiveInStore"].toBool();
    Opt.EnableF5 = q[u"EnableF5"].toBool();
    Opt.IsVisibleTouchOnPOS = q[u"IsVisibleTouchOnPOS"].toBool();
    Opt.AutoGetCashierMoneyAfterCloseCash = q[u"AutoGetCashierMoneyAfterCloseCash"].toBool();
    Opt.SaveAnynomusGuysFactor = q[u"SaveAnynomusGuysFactor"].toBool();
    Opt.CoEnNameDispaly = q[u"CoEnNameDispaly"].toString();
    Opt.P_ActionOnIllegalCreadit = q[u"P_ActionOnIllegalCreadit"].toString();
    // Stored as text but kept as a flag: only exactly "R" gives true, so "r", "R " and an empty
    // value give false.
    Opt.OnRepeatBarcode = q[u"OnRepeatBarcode"].toString() == u"R";
    Opt.PosFactorPrice = q[u"PosFactorPrice"].toString();
}

} // namespace tavrik::app
