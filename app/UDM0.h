#pragma once

// TFDM0: the master-database module. Created first by the start-up; its creation makes the
// process-wide start-up settings, reads the settings file, connects, reads the active company
// and fiscal year and checks that QV_MDB belongs to this version. Every later module reads
// its public fields.

#include "app/AppGlobals.h"
#include "database/Schema.h"
#include "platform/db/Connection.h"
#include "platform/station/IniFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <functional>

namespace tavrik::app {

enum class TMSProvider
{
    prAuto,
    prNativeClient,
    prSQL
};

class TFDM0 : public QObject
{
    Q_OBJECT
public:
    // Runs DataModuleCreate.
    explicit TFDM0(QObject* parent = nullptr);
    ~TFDM0() override;

    void DataModuleCreate();
    // Reconnects MDB_Connection to QV_MDB and reads the active company and year.
    void ConnectToQV();
    // (-1, -1): the active pair stored in QV_MDB.
    void ReadActiveCoProp(int Co_ID, int Year_ID);
    // The databases are ours to find, not files to attach: these report what is missing.
    bool find_and_attach_QV();
    bool Attach_If_find_DB(const QString& ActiveDB_Name);
    // The database exists and this login may use it.
    bool Is_DB_InDbCatalog(const QString& DB_Name);
    // Whether MDB_ServerName names this computer.
    bool IsServerLocal();
    void SetAppKitt();
    void DoInitial();

    // Where a database of the installation is reached, with this module's settings.
    db::ConnectionSettings connectionSettings(const QString& logical, database::Area area) const;
    // The settings file as DoInitial read it.
    const IniFile& settingsFile() const { return m_ini; }

    db::Connection MDB_Connection;

    QString MDB_ServerName;
    QString Authenticate_Type;
    QString MDB_UserName;
    QString MDb_Password; // never logged or shown
    QString MDB_ServerKind;
    QString MDB_Port;
    QString MDB_Provider;
    TMSProvider ProviderKind = TMSProvider::prAuto;
    QString Co_Name;
    QString Co_A_Year;
    QString AcitveDbName;
    QString Co_Tel;
    int Active_Co_Id = 0;
    int Active_Year_Id = 0;
    bool ThisYearIsActive = false;
    bool ThisYearIsFirst = false;
    QDateTime BeginYearDate;
    QDateTime EndYearDate;
    QByteArray MainLogo; // the company logo's image data, empty when none
    QString QuorTaxServiceURL;
    QString QuorTaxServicePort;

    // The engine and where it lives ([Server] keys of ours).
    db::Engine Engine = db::Engine::SQLite;
    QString DataFolder;
    QString DatabaseName;
    QString PgHost;
    int PortNumber = 0;
    // [Server] BusyRetrySeconds: how long a busy database is waited for (opening, procedures).
    int BusyRetrySeconds = db::ConnectionSettings().busyRetrySeconds;

private:
    void connectToServer();
    db::ConnectionSettings baseSettings() const;
    bool databaseExists(const QString& logical);
    int CurrecntQVUpdateID = 0;
    IniFile m_ini;
    bool m_iniRead = false;
};

inline TFDM0* FDM0 = nullptr;

// Shows the server-connection settings window modally (installed by the window layer) with
// the settings of the given module, which may still be under construction (FDM0 not set).
inline std::function<void(const TFDM0& module)> ShowServerSettingsWindow;
// The executable's name as the edition sees it, when it should not come from the file (tests).
inline QString ExecutableNameOverride;

// Size classes of child windows for a screen width or height; 0 below the smallest.
int WidthClass(int screenWidth);
int HeightClass(int screenHeight);
// Empties the temporary folder (files only; the folders stay). False when a file stays.
bool ClearTmpFolder();

namespace Dm0Texts {
inline const QString InitError = QStringLiteral("Error In Initiliaze Application");
inline const QString BuildNumber = QStringLiteral("Error in Set Build Number at Compile Time");
inline const QString TmpFolderNotCleared =
    QStringLiteral("برنامه قادر به حذف فايلهاي موقت مربوط به گزارشات نمي باشد\r\nلطفا تمامي "
                   "فايلهاي موقت برنامه را پاک کنيد");
inline const QString DateFormat =
    QStringLiteral("خطا! ، قالب تاریخ در سیستم شما بصورت صحیح مقدار دهی نشده است\r\nلطفاً در ابتدا "
                   "قالب تاریخ ویندوز خود "
                   "را به شکل YYYY/MM/DD اصلاح نمایید.");
inline const QString DecimalSeparator =
    QStringLiteral("خطا! ، قالب نمایش اعداد در سیستم شما بصورت صحیح مقدار دهی نشده است\r\nلطفا "
                   "برای جداکننده بین ارقام "
                   "صحیح و اعشار از . اسفاده شود.");
inline const QString NoServerName = QStringLiteral(
    "ناتوانی در یافتن نام سرور از فایل تنظیمات نرم افزار\r\nError in Reading ServerName from Wini");
inline const QString SingleUserForeignServer = QStringLiteral(
    "سیستم شما بصورت تک کاربره می باشد . ولی اطلاعات اتصال به پایگاه سیستم دیگری موجود است");
inline const QString ClientLocalServer =
    QStringLiteral("سیستم شما کلاینت می باشد . تنظیمات اتصال به سرور صحیح نمی باشد.");
inline const QString ServerUnreachable =
    QStringLiteral("1)خطا در برقراري ارتباط با سرور.\r\nلطفاً از روشن بودن و دسترسي به سرور مطمئن "
                   "شويد. ارتباط بين سيستم "
                   "هاي شبکه را چک نموده \r\nو صحت داده هاي فايل ارتباط با سرور را بررسي "
                   "کنيد.\r\nآیا مایل به انجام تنظیمات "
                   "اتصال به سرور هستید؟");
inline const QString MasterUnreachable =
    QStringLiteral("2)خطا در برقراري ارتباط با پایگاه داده مرکزی.\r\nلطفاً از روشن بودن و دسترسي به "
                   "سرور مطمئن شويد. "
                   "ارتباط بين سيستم هاي شبکه را چک نموده \r\nو صحت داده هاي فايل ارتباط با سرور "
                   "را بررسي کنيد.\r\nآیا "
                   "مایل به انجام تنظیمات اتصال به سرور هستید؟");
inline const QString BranchDatabase =
    QStringLiteral("بانک اطلاعاتی نصب شده در سیستم شما مربوط به شعبه می باشد.\rامکان اجرای این نوع "
                   "برنامه وجود ندارد");
inline const QString NoUpdateHeader =
    QStringLiteral("جدول مربوط به ویرایش ها خالی می باشد. - Qv Error In Options");
inline const QString NoPatch = QStringLiteral("جدول مربوط به Script در بانک QV خالی می باشد.");
inline const QString PatchDiffers = QStringLiteral(
    "ورژن فایل  اجرایی برنامه با ورژن پایگاه داده (QV_MDB) یکسان نمی باشد\r\nاین رخداد باعث بروز "
    "خطای غیر "
    "قابل جبران در نرم افزار میگردد. لذا برای \r\nبررسی و رفع مشکل با شرکت Quorvant تماس بگیرید.");
inline const QString MasterFilesMissing = QStringLiteral(
    "فایلهای سیستمی QV_MDB  در مسیر مورد نظر یافت نشد\r\nلطفاً نرم افزار را مجددا نصب نمایید.");
inline const QString YearFilesMissing =
    QStringLiteral("Cant Find Databse Files, Data Or Log\r\nاطلاعات مربوط به سال مالي شرکت مورد "
                   "نظر در سيستم وجود ندارد\r\n"
                   "لطفاً با مسئول پشتيباني سيستم تماس بگيريد!!!");
inline const QString RegistryError = QStringLiteral(" error raised, When Reading Registry : ");
} // namespace Dm0Texts

} // namespace tavrik::app
