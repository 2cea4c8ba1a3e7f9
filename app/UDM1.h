#pragma once

// TFDM1: the company-year module. Owns MSConnection1, the connection every window uses, its
// tables and lookups, the first-connection work (options, automatic backup), the handlers of
// lost connections and database errors, the error and activity logs and the report entry
// points.

#include "app/DataSet.h"
#include "app/KalaQueries.h"
#include "app/ReportService.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/station/CardReader.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace tavrik::app {

enum Type_SabtInsanad
{
    S_Hazine,
    S_DarAmad,
    S_Daryaft,
    S_Pardakht,
    S_Variz
};
enum Type_Factors
{
    F_Fo,
    F_KH,
    F_BFO,
    F_BKH
};
enum Type_ResidVajh
{
    R_DV,
    R_PV
};
enum Type_EditResidVajh
{
    E_R_DV,
    E_R_PV
};
enum Type_GhbazAnbar
{
    Non_selected,
    Resid_Kala,
    Havaleh_Kala
};
enum Type_EditGhbazAnbar
{
    ED_Non_selected,
    ED_Resid_Kala,
    ED_Havaleh_Kala
};
enum Type_BYCheqe
{
    Non_selected_BYCheqe,
    BYCheqe_DV,
    BYCheqe_PV
};
enum Type_Draft
{
    SDK_NONE,
    SDK_PishFactorForosh,
    SDK_PishFactorKharid,
    SDK_SefaresheForosh,
    SDK_EstelameKharid,
    SDK_RequestKhaid
};
enum SF_kind
{
    SF_FO,
    SF_KH,
    SF_BFO,
    SF_BKH,
    SF_PishFactor_Fo,
    SF_PishFactor_KH
};
enum Type_FS_Kind
{
    S_FS_KH,
    S_FS_FO
};
enum Type_Ed_Bill_S
{
    EBS_FO,
    EBS_KH
};
enum Type_S_Fz
{
    SFz_Masraf,
    SFz_Zayeat,
    SFz_Mafghod
};
enum Type_Edit_Fz
{
    Ed_Fz_Masraf,
    Ed_Fz_Zayeat,
    Ed_Fz_Mafghod
};
enum Type_FGuysOption
{
    FGO_None,
    FGO_GuyGroup,
    FGO_GuyRegion
};
// The serial port of the customer display; the counter opens it.
struct TComPortSettings
{
    QString Port = QStringLiteral("COM1");
    int BaudRate = 9600;
    int DataBits = 8;
    char Parity = 'N';
    int StopBits = 1;
    bool FlowControl = false;
};

class TFDM1 : public QObject
{
    Q_OBJECT
public:
    // Runs DataModuleCreate; the caller tests MSConnection1 afterwards.
    explicit TFDM1(QObject* parent = nullptr);
    ~TFDM1() override;

    void DataModuleCreate();
    void ConnectFDM1DataSet();
    void DisConnectFDM1DataSet();
    void ModuleRefresh();
    // The first connection's work; runs once per process, after the version and
    // installation checks passed.
    void CRTemp_MSConnection1AfterConnect();
    int CountConnectedUsers();
    static bool IsProcessRunning(const QString& name);
    void SaveLastAutoBackupDate();

    // Logs (the error-log writers are the plain routines of platform/station/ErrorLog.h).
    void SabteUserActivity(int UserID, int Ac_Kind, const QString& Ac_Desc, const QString& Ref_Nu);
    void SabtePrHistory(const QString& K_Code, const QString& UserId, Currency oldPrKh,
                        Currency oldPrFo, Currency oldPrRe, Currency oldPrF2, Currency oldPrF3,
                        Currency oldPrf4, Currency oldPrF5);

    // Report members: they forward to the module's report support, which the program layer
    // installs (MakeReportService); without one they throw.
    QString CreateSelectReport(const QString& ReportName);
    // Clears frxReport1 and loads a template of the report folder; a missing file is shown.
    bool LoadReport(const QString& fileName);
    void ShowMyReport(bool ShowHeader, bool SendFax);
    report::Report& AddHeadrToReport(report::Report& MyRep);
    void CreateTifFile(const QString& ReportName);
    void ChangeResulation(const QString& ReportName);
    void frxReport1AfterPrintReport(const report::PrintOutcome& outcome);
    void frxDesigner1SaveReport(report::Report& Report, bool SaveAs);
    // Hands the report support what it works with: the connections, the active company, the
    // report and fax folders, the print options and the error log. Runs once the options are
    // read and the report folder is known; again after either changed.
    void SetReportSettings();
    // The report support: frxReport1, the variant chooser, output, header, fax and the
    // designer's saves (its type is the report kind's; code that uses it links that kind).
    // Throws when no support was installed before the module was made.
    bool HasReports() const { return m_reports != nullptr; }
    TReportSupport& Reports() { return reports().Support(); }
    report::Report& frxReport1() { return reports().CurrentReport(); }

    // The folder of the report templates for a company-year database name.
    static QString ReportFolderFor(const QString& appFolder, const QString& dbName);

    db::Connection MSConnection1;

    // Tables.
    TDataSet TSath{QStringLiteral("TSath"),
                   QStringLiteral("SELECT Acc_Lvl, Lvl_Name, Lvl_Len, Parent_len, "
                                  "Lvl_Len - Parent_len AS Len FROM Accounting_Lvl")};
    TDataSet THeads{QStringLiteral("THeads"), QStringLiteral("SELECT * FROM HeadS ORDER BY M_Num")};
    TDataSet THeads2{QStringLiteral("THeads2"),
                     QStringLiteral("SELECT * FROM HeadS2 ORDER BY M_Num")};
    TDataSet Tdefined{QStringLiteral("Tdefined"),
                      QStringLiteral("SELECT * FROM Defined_Value ORDER BY Kind, Num")};
    TDataSet TUnit{QStringLiteral("TUnit"), QStringLiteral("SELECT * FROM Unit1")};
    TDataSet TModel{QStringLiteral("TModel"), QStringLiteral("SELECT * FROM Model")};
    TDataSet TColor{QStringLiteral("TColor"), QStringLiteral("SELECT * FROM Color")};
    TDataSet TEntity{QStringLiteral("TEntity"), QStringLiteral("SELECT * FROM Entity")};
    TDataSet TSahamdaran{QStringLiteral("TSahamdaran"), QStringLiteral("SELECT * FROM SahamDaran")};
    TDataSet TOptions{QStringLiteral("TOptions"), QStringLiteral("SELECT * FROM Options")};
    TDataSet T_P_Detail{QStringLiteral("T_P_Detail"), QStringLiteral("SELECT * FROM P_Detail")};
    TDataSet TPersonnel{QStringLiteral("TPersonnel"), QStringLiteral("SELECT * FROM Personnel")};
    TDataSet TAutoCode{QStringLiteral("TAutoCode"), QStringLiteral("SELECT * FROM AutoCode")};
    TDataSet TAssets{QStringLiteral("TAssets"), QStringLiteral("SELECT * FROM Assets")};
    TDataSet TAutoHesab{QStringLiteral("TAutoHesab"), QStringLiteral("SELECT * FROM AutoHesab")};
    TDataSet TGroupS{QStringLiteral("TGroupS"), QStringLiteral("SELECT * FROM Ks_Group")};
    TDataSet TKalaS{QStringLiteral("TKalaS"), QStringLiteral("SELECT * FROM KalaS")};
    TDataSet TOptionRetail{QStringLiteral("TOptionRetail"),
                           QStringLiteral("SELECT * FROM Options_Retail")};
    TDataSet TOptionStore{QStringLiteral("TOptionStore"),
                          QStringLiteral("SELECT * FROM Options_Store")};
    TDataSet TOptionWebStore{QStringLiteral("TOptionWebStore"),
                             QStringLiteral("SELECT * FROM Options_WebStore")};
    TDataSet TShortCut{QStringLiteral("TShortCut"), QStringLiteral("SELECT * FROM ShortCut")};

    // Lookups filtered by a visibility list, bound as :List ("ALL" or comma-separated codes).
    TDataSet TAnbarID;
    TDataSet TGuys;
    TDataSet Tbank;
    TDataSet TSandogh;
    TDataSet THazineh;
    TDataSet TDaramad;
    // Report templates of the active company, on the master connection.
    TDataSet MsRepGroup{
        QStringLiteral("MsRepGroup"),
        QStringLiteral("SELECT * FROM RepGroup WHERE Co_Id = :Co_ID ORDER BY RG_RowID")};
    TDataSet MsRepItems{
        QStringLiteral("MsRepItems"),
        QStringLiteral("SELECT * FROM RepItem WHERE Co_ID = :Co_ID ORDER BY RepID")};
    // Branches of the central office whose kind is in the macro &BrKinds.
    TDataSet TBranch{QStringLiteral("TBranch"),
                     QStringLiteral("SELECT * FROM branch.Branch WHERE BrKind IN (&BrKinds)")};

    // The goods lookup texts (the goods area builds the lists from them).
    TKalaLookupTexts KalaQueries;

    TComPortSettings ComPort;

    // Selection values that windows hand to each other.
    Type_SabtInsanad Selected_SabtInSanad = S_Hazine;
    Type_Factors Selected_Factor_Kind = F_Fo;
    Type_ResidVajh Selected_ResidVajh_Kind = R_DV;
    Type_EditResidVajh Selected_Edit_ResidVajh = E_R_DV;
    Type_GhbazAnbar Selected_GhabzKala = Non_selected;
    Type_EditGhbazAnbar Selected_EditGhabzKala = ED_Non_selected;
    Type_BYCheqe Selected_BYearCheqe = Non_selected_BYCheqe;
    Type_Draft Selected_DraftKind = SDK_NONE;
    SF_kind S_F_K = SF_FO;
    Type_FS_Kind Selected_FS_Kind = S_FS_KH;
    Type_Ed_Bill_S Ed_Bill_S_Kind = EBS_FO;
    Type_S_Fz S_Fz_Kind = SFz_Masraf;
    Type_Edit_Fz Edit_Fz_Kind = Ed_Fz_Masraf;
    Type_FGuysOption FGuysOption = FGO_None;
    bool PFactor_Visible = false;
    std::unique_ptr<TCard> MyCreditCard;
    QString CntCodeInBranch;

    // For tests and the start-up's checks.
    int retriesLeft() const { return FRetriesConnectDB; }
    bool autoBackUp() const { return AutoBackUp; }
    int autoBackDay() const { return AutoBackDay; }

private:
    ReportService& reports();
    std::vector<TDataSet*> tables();
    std::vector<TDataSet*> lookups();
    // The connection-loss and error handlers.
    db::Connection::LostAction MSConnection1ConnectionLost(db::Connection& c, const db::DbError& e,
                                                           bool isRead);
    void MSConnection1Error(db::Connection& c, const db::DbError& e);
    // Asks whether to reconnect and does so; false when not asked, declined or failed.
    bool OfferReconnect();
    bool versionAndInstallationChecks();
    void AutomaticBackup();
    void StartupCleanup();

    int FRetriesConnectDB = 3;
    bool AutoBackUp = false;
    int AutoBackDay = 0;
    bool FirstTimeExecute = true;
    std::unique_ptr<ReportService> m_reports;
    bool m_inReconnect = false;
    bool m_lostHandled = false; // the loss handler dealt with the error being raised
    bool m_lostReconnected = false;
    bool m_lostUnknown = false; // the lost statement was a write that may have committed
};

inline TFDM1* FDM1 = nullptr;

namespace Dm1Texts {
inline const QString ConnectFailed =
    QStringLiteral("550)خطا در برقراري ارتباط با بانک اطلاعاتی نرم افزار.\r\n");
inline const QString NoVersionRows =
    QStringLiteral("جدول مربوط به ویرایش های نرم افزار در بانک اطلاعاتی App خالی می باشد.");
inline const QString VersionDiffers =
    QStringLiteral("ورژن فایل اجرایی برنامه با ورژن پایگاه داده نرم افزار APP یکسان نیست");
inline const QString BranchWithCentreData =
    QStringLiteral("برنامه شما نسخه شعبه می باشد . ولی در جدول داده ها برای مرکز تنظیمات انجام شده "
                   "است\rلطفا با پشتیبانی "
                   "شرکت تماس بگیرید");
inline const QString CentreWithBranchData =
    QStringLiteral("برنامه شما نسخه مرکز می باشد . ولی در جدول داده ها برای شعبه تنظیمات انجام شده "
                   "است\rلطفا با پشتیبانی "
                   "شرکت تماس بگیرید");
inline const QString BackupFailed = QStringLiteral(
    "خطا در تهيه پشتيباني خودكار\r\nجهت رفع اشكال با شركت Quorvant تماس حاصل نماييد");
inline const QString ReconnectQuestion =
    QStringLiteral("ارتباط شما با سرور قطع شده است \r\nآیا می خواهید برای اتصال مجدد تلاش شود");
inline const QString CannotWork =
    QStringLiteral("در این حالت شما نمی توانید از نرم افزار خود استفاده نمایید\r\nبهتر است از نرم "
                   "افزار خارج شده و در "
                   "ابتدا ایراد را بر طرف نمایید");
inline const QString WrongDataType =
    QStringLiteral("خطا در نوع داده ارسال شده برای سرور\r\nلطفا در ورود داده ها دقت نمایید");
// A statement lost with the connection is never run again: the user is told what became of it.
inline const QString RestoredNotDone =
    QStringLiteral("ارتباط با سرور دوباره برقرار شد، اما آخرین عملیات انجام نشد.\r\nلطفاً آن را "
                   "دوباره انجام دهید.");
inline const QString RestoredOutcomeUnknown =
    QStringLiteral("ارتباط با سرور دوباره برقرار شد، اما معلوم نیست آخرین عملیات ثبت شده است یا "
                   "نه.\r\nلطفاً پیش از "
                   "تکرار، نتیجه آن را بررسی کنید.");
inline const QString PriceHistoryFailed = QStringLiteral("خطا در ثبت تغییر در قیمتها : ");
inline const QString LogSource = QStringLiteral("FDM1.MsConnection1");
} // namespace Dm1Texts

} // namespace tavrik::app
