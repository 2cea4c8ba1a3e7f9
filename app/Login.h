#pragma once

// The cashier login: the station found by this computer's host name, the cashier's user name
// and password checked on the server, the scheduled, worked and open shift of now, and the
// station's devices and the cashier's capabilities loaded into the process-wide values. The
// login window (app/ui/ULogin.h) asks this class what to do with each press of "ورود".

#include "platform/db/Connection.h"

#include <QString>
#include <cstdint>
#include <functional>

namespace tavrik::app {

class TCashierLogin
{
public:
    // What the window does after a step.
    enum class Step
    {
        Stay,
        Success,
        End
    };
    enum class Focus
    {
        None,
        Name,
        Password
    };
    struct Answer
    {
        Step step = Step::Stay;
        bool clearName = false;
        bool clearPassword = false;
        Focus focus = Focus::None;
    };

    explicit TCashierLogin(db::Connection& c);

    // The whole login, for the user name as typed and the password box's text.
    Answer B_VorodClick(const QString& typedName, const QString& typedPassword);
    // The user-name box changed. The count of wrong passwords is the cashier's, kept in the
    // database, so that editing the name or restarting the program does not reset it; only
    // this window's copy is cleared.
    void NameChanged() { ErrPass = 0; }

    // Steps of the login, each showing its own refusal.
    bool LoadCashStation();
    bool CheckCashierShift(const QString& cashierCode);
    void Login(int Gw_Code, const QString& famil_karbar, const QString& Ch_Name);
    void DeactivateUser(const QString& scrambledUserName);

    // Wrong user names in a row in this window, and the cashier's wrong passwords as the
    // database counted them.
    std::uint16_t ErrName = 0;
    std::uint16_t ErrPass = 0;

    // Where Login shows the cashier and the station (the main window's status panes).
    static inline std::function<void(const QString& cashierPane, const QString& stationPane)>
        ShowStatus;
    // This computer's host name; GetHostNameAndIP unless replaced (tests).
    static inline std::function<QString()> HostName;

private:
    db::Connection& m_conn;
};

namespace LoginTexts {
inline const QString Caption = QStringLiteral("ورود اطلاعات کاربر");
inline const QString NoStation = QStringLiteral("اين كامپيوتر در سرور بعنوان صندوق تعريف نشده است");
inline const QString TaxSettings =
    QStringLiteral("با توجه به فعال بودن سامانه مودیان ، تنظیمات سیستم فروشگاهی را بررسی کنید.");
inline const QString EnterName = QStringLiteral("نام کاربر وارد کنيد");
inline const QString EnterPassword = QStringLiteral("رمز ورود کاربر وارد کنيد");
inline const QString WrongData = QStringLiteral("اطلاعات داده شده اشتباه مي باشد!!!");
inline const QString IllegalTries = QStringLiteral(
    "سعي بر ورود غير مجاز به سيستم!\n\rدر صورتي که مجدداً سعي نماييد به صورت غير مجاز به سيستم "
    "دسترسي پيدا نماييد\r\nنرم افزار غير فعال گشته و براي فعال سازي مجدد بايد از متخصصين شرکت کمک "
    "بگيريد");
inline const QString Inactive =
    QStringLiteral("کاربر محترم شما در حال حاضر در سيستم به صورت غير فعال معرفي شده ايد!!!");
inline const QString WrongPassword = QStringLiteral("رمز عبور وارد شده اشتباه مي باشد!!");
// The warning after the third wrong password, around the user name.
QString PasswordWarning(const QString& trimmedUserName);
inline const QString Deactivated = QStringLiteral("کد کاربري شما عير فعال شد");
inline const QString NoSchedule = QStringLiteral("هيچ نوبتي براي اين تاريخ و زمان تعريف نشده است ");
inline const QString NotInWorkShift =
    QStringLiteral("كاربر محترم ،شما در حال حاضر در شيفت كاري خود قرار نداريد.");
inline const QString NoOpenShift = QStringLiteral("کاربر محترم،شيفت بازي براي کار وجود ندارد.");
inline const QString ShiftClosedHere =
    QStringLiteral("برای این صندوق و در این شیفت کاری سند اختتاميه صادر شده است.");
inline const QString CashierPane = QStringLiteral("نام کاربر: ");
inline const QString StationPane = QStringLiteral("ایستگاه فروش :");
} // namespace LoginTexts

} // namespace tavrik::app
