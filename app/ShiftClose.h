#pragma once

// The shift close and the cashier settlement: the counted amounts per cash box handed to
// Close_Cash and GetPosVajh with its messages. The main window's CloseSelectedShift and the
// window TFPos_ShiftVajh (app/ui/UCloseCash.h) use these; the closing report prints through
// the report support (app/report/CloseCashReport.h).

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavrik::app {

// One row of the counting grid.
struct TShiftVajhRow
{
    Currency amount; // ViewPrice: what the cashier counted
    QString name;    // ViewSc_Name
    QString accCode; // VAccCode
    int id = 0;      // VID
};

// The store's default cash box first (when the option names one), then every other active
// cash box by account code; numbered from 1.
QList<TShiftVajhRow> LoadShiftVajhRows(db::Connection& c);
// "acc,0,amount" per row joined by "#"; amounts as whole numbers.
QString BuildCashSayByCashier(const QList<TShiftVajhRow>& rows);
// The plus key in an amount: adds the total when it is above zero, or when the amount is
// positive and at least the total's size; otherwise the amount stays.
Currency AddTotalToAmount(Currency amount, Currency total);

// Whether the cashier sold anything at this station in the shift.
bool ShiftHasSales(db::Connection& c, int shiftId, const QString& cashierCode,
                   const QString& cashCode);

// Close_Cash with its messages; true when the shift was closed.
bool RunCloseCash(db::Connection& c, int shiftId, const QString& cashierCode,
                  const QString& cashCode, const QString& sayByCashier);
// GetPosVajh with its messages, then the send to the centre on a branch installation.
bool SettleCashierCash(db::Connection& c, int shiftId, const QString& cashierCode,
                       const QString& cashCode);

// Sends a closed shift to the central office (installed by the branch synchronisation,
// exchange/UDM_Branch); an empty function counts as a failed send.
inline std::function<bool(int ShiftID, const QString& ChCode, const QString& ChrCode,
                          const QString& ShiftDate)>
    SendClosedShiftDataToCenter;

namespace ShiftCloseTexts {
inline const QString Caption = QStringLiteral("تائيديه دريافت وجه صندوقداران");
inline const QString Prompt = QStringLiteral(
    "لطفا مقادیر وجوه دریافتی خود را با دقت شمارش نموده و در جدول زیر وارد نمایید :");
inline const QString BadEntry = QStringLiteral("خطا در ورود داده");
inline const QString EarlierShiftQuestion =
    QStringLiteral("آیا مایل هستید هماکنون اطلاعات شیفت قبل را وارد نمایید؟");
inline const QString NoSales =
    QStringLiteral("شما در این شیفت دارای هیچ فروشی نمی باشید\r\nبنابراین لزومی ندارد اطلاعات وجوه "
                   "فروش را ثبت نموده و "
                   "شیفت را ببندید");
inline const QString CloseError = QStringLiteral("بروز خطا در اختتام صندوق");
inline const QString ClosedBefore = QStringLiteral("برای این صندوق قبلا اختتامیه صادر شده است");
inline const QString CloseLogSource = QStringLiteral("اختتام صندوق");
inline const QString ReturnValueIs = QStringLiteral("RETURN_VALUE is : ");
inline const QString Closed = QStringLiteral("اختتامیه ایستگاه فروش بدرستی انجام شد");
inline const QString NoDiffAccount =
    QStringLiteral("حساب کسورات و اضافات برای صندوقدار ایجاد نشده است");
inline const QString BadCashierAccount = QStringLiteral("کد حسابداری صندوقدار صحیح نمی باشد");
inline const QString SettleError =
    QStringLiteral("بروز خطا در اجرای پروسه دریافت وجه و تسویه با صندوقدار");
inline const QString SettleLogSource = QStringLiteral("دریافت وجه صندوقدار");
inline const QString Settled = QStringLiteral("عملیات تسویه صندوقدار بدرستی انجام شد");
inline const QString SentToCentre =
    QStringLiteral("ارسال داده ای شیفت برای مرکز به درستی انجام شد");
inline const QString SendFailed =
    QStringLiteral("در ارسال داد های شیفت بسته شده به مرکز خطایی رخ داده است\r\nلطفا بعد از سپری "
                   "شدن دقایقی از قسمت ارسال "
                   "شیفتهای بسته شده جهت مرکز استفاده نمایید");
inline const QString ShiftText = QStringLiteral("اطلاعات فروش شیفت %1");
inline const QString OnDate = QStringLiteral(" به تاریخ ");
inline const QString Rial = QStringLiteral("ریال");
inline const QString ThisShiftWarning =
    QStringLiteral("با صدور اختتامیه برای صندوق دیگر نمی توانید در این شیفت  کاری عملیات ویرایش و "
                   "یا صدور فاکتور جدید را "
                   "انجام دهید");
inline const QString EarlierShiftWarning =
    QStringLiteral("لطفا در ورود اطلاعات دقت نمایید ، این اطلاعات قابل اصلاح نمی باشند");
inline const QString GoOnQuestion = QStringLiteral("آیا مایل به ادامه عملیات بستن شیفت می باشید؟");
inline const QString ZeroTotal =
    QStringLiteral("شما هیچ مقداری به عنوان وجه صندوق دریافت نکرده اید و این نمی تواند صحیح "
                   "باشد\r\nلطفا اعداد خود را با دقت "
                   "بیشتری وارد نمایید");
} // namespace ShiftCloseTexts

} // namespace tavrik::app
