#pragma once

// The branch's link to the central office: the centre's address from the branch settings, the
// branch login, and the check sequence every exchange runs before it talks to the centre (the
// address answers, the service is alive, the centre accepts the login, the service is of the
// program's version, both clocks show the same day, and the centre gives the branch its
// configuration). The sequence is one; the engine, the automatic worker and the connect window
// differ only in where each step reports and what the configuration updates.

#include "exchange/centre/CentreClient.h"
#include "exchange/centre/CentreMessages.h"
#include "exchange/centre/CentreSettings.h"

#include <QString>
#include <functional>
#include <memory>

namespace tavrik::db {
class Connection;
}

namespace tavrik::exchange::branch {

namespace BranchTexts {
inline const QString NotFound = QStringLiteral("وب سرور مورد نظر یافت نشد.");
inline const QString BadSettings =
    QStringLiteral("تنظیمات مربوط به اتصال شعبه به مرکز بصورت درست مقدار دهی نشده است\r\nلطفا در "
                   "ابتدا این تنظیمات را انجام دهید");
inline const QString ServiceFault = QStringLiteral(" خطا در اجرای تابع وب سرویس \r\n");
inline const QString EngineServerDown =
    QStringLiteral("ارتباط با مرکز وجود ندارد و دسترسی به مرکز امکان پذیر نمی باشد");
inline const QString EngineServerUp = QStringLiteral("ارتباط با مرکز به درستی برقرار است");
inline const QString ServerUp = QStringLiteral("ارتباط به مرکز به درستی برقرار است");
inline const QString ServerDown =
    QStringLiteral("ارتباط با مرکز وجود ندارد و مرکز از دسترس خارج می باشد");
inline const QString LoginFault = QStringLiteral("ارتباط با مرکز برقرار نمی باشد");
inline const QString VersionLine1 =
    QStringLiteral("ویرایش نرم افزار شما با وب سرویس یکسان نمی باشد");
inline const QString VersionLine2 =
    QStringLiteral("تا بر طرف کردن این ایراد نمی توانید با مرکز ارتباط داشته باشید");
inline const QString DateLine1 = QStringLiteral(
    "تاریخ سیستم شما با تاریخ مرکز یکسان نمی باشد و این امر باعث بروز خطا در اطلاعات شما در مرکز "
    "می گردد");
inline const QString DateLine2 = QStringLiteral("در  ابتدا باید این مشکل را مرتفع نمایید");
inline const QString DateLine3 = QStringLiteral("تاریخ سیستم شما برابر است با : ");
inline const QString DateLine4 = QStringLiteral("تاریخ سیستم مرکز برابر است با : ");
inline const QString ConfigEmptyLabel = QStringLiteral("Error on : GetBrConfig");
inline const QString ConfigEmpty = QStringLiteral("بروز خطا در دریافت تنظیمات خاص شعبه از مرکز");
inline const QString RestrictedLine1 =
    QStringLiteral("از سمت مرکز بر روی عملکرد شما محدودیت اعمال شده است");
inline const QString RestrictedLine2 =
    QStringLiteral("تا رفع محدودیت شما قادر به ثبت عملیات خرید و فروش نمی باشید");
inline const QString ReceiveFailed = QStringLiteral("خطا در دریافت دادها از مرکز");
inline const QString StagingCreateFailed = QStringLiteral("خطا در ایجاد جدول موقت");
inline const QString StagingDropFailed = QStringLiteral("خطا در حذف جدول موقت");
} // namespace BranchTexts

// The text of a login refusal (-1 to -8); empty for any other answer. The engine words -6 its
// own way.
QString LoginRefusalText(int answer, bool engineWording);

// "a.b.c.d" from the settings' four three-digit groups at positions 1, 5, 9 and 13
// ("010.001.005.020" gives "10.1.5.20"); empty when the text is not four groups of 0 to 255.
QString CentreHostFromStaticIp(const QString& staticIp);
// The centre's service description address from the settings ("<scheme>://host:port/
// Service.svc?wsdl", an empty port being 80); empty when the address cannot be made.
QString CentreServiceAddress(const QString& scheme, const QString& staticIp, const QString& port);

// The centre's installation settings the program uses (section [Centre] of the settings file),
// read at start-up by the branch module.
centre::CentreInstallation& CentreLink();

// The branch password as the settings hold it: a sealed text is opened with the station's key,
// a clear one is used as it is. Raises std::exception when a sealed text cannot be opened.
QString OpenBranchPassword(const QString& stored);

// Integer part plus one when the fraction is at least one half; negative values keep their
// integer part.
int RoundHalfUp(Currency value);

enum class ConnectVariant
{
    Engine,
    Worker,
    Window
};

// Where the sequence reports. `report` takes the step failures (an information box, or the
// error log on the worker); `box` the server check's fault, always an information box (handed
// to the GUI thread on the worker); `logFault` a row of the failure log (label, text,
// parameters; not used on the worker); `good` the engine's information text.
struct ConnectReports
{
    std::function<void(const QString&)> report;
    std::function<void(const QString&)> box;
    std::function<void(const QString&, const QString&, const QString&)> logFault;
    std::function<void(const QString&)> good;
};

struct ConnectOutcome
{
    QString centreDate, centreTime;
    bool configured = false; // the configuration arrived
    QString actState, closeReason;
    int syncMinutes = 0;
    bool canTransData = true;
};

struct ConnectInput
{
    ConnectVariant variant = ConnectVariant::Engine;
    QString address;
    centre::CentreSettings settings;
    // Engine only: reads the login values after the reachability check; false ends the
    // sequence (it reported).
    std::function<bool(centre::Credentials&)> readLogin;
    centre::Credentials login;
    // Worker and window: the branch settings the configuration updates.
    db::Connection* branchDb = nullptr;
};

// Runs the sequence; `client` receives the service client once it is made. True when every
// step passed (and, for the worker and the window, the centre put no restriction).
bool RunConnectSequence(ConnectInput in, const ConnectReports& reports, ConnectOutcome& out,
                        std::unique_ptr<centre::CentreServiceClient>& client);

} // namespace tavrik::exchange::branch
