#pragma once

// The personnel editor's rules: the checks on confirm in their order, the creation through
// New_Personnel (which takes the code itself, inside its own transaction), the correction of a
// member's row and its re-activation.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::persons {

struct PersonnelFields
{
    QString code; // correcting: the member's code
    QString name, fatherName, nationalCode, tel, mobile, address;
    QString birthDate, startDate, endDate; // solar texts "yyyy/mm/dd" as typed
    bool single = false;                   // marital item 1
    bool shifts = false;
    bool active = true;
    std::optional<int> workStatus; // LS_ID
    QString insuranceNo;
    int children = 0;
    bool male = false; // sex item 1
    QString nationality;
    bool marketer = false;
    Currency commission;
    bool messenger = false;
    QString sourceKind, sourceCode; // "GUYS" or "SAHAM"
};

enum class PersonnelFocus
{
    None,
    Name,
    BirthDate,
    Tel,
    WorkStatus,
    StartDate,
    EndDate
};

struct PersonnelCheck
{
    bool ok = true;
    QString message;
    PersonnelFocus focus = PersonnelFocus::None;
    bool clearName = false;
};

// `today` is the solar date text of today; `nameHolder` answers the code of another member
// with this exact name (empty for none), read only when correcting.
PersonnelCheck
CheckPersonnelFields(const PersonnelFields& f, const QString& today, bool correcting,
                     const std::function<QString(const QString&, const QString&)>& nameHolder);

// New_Personnel with the fields; shows its answer. The new code, empty when nothing was made.
QString CreatePersonnel(db::Connection& c, const PersonnelFields& f);
// The message of a New_Personnel database error by the key it names.
QString NewPersonnelErrorMessage(const QString& constraintOrText);
QString NewPersonnelMessage(int rv);

// Overwrites the member's row from the fields (salary rate 0); shows the outcome.
bool CorrectPersonnel(db::Connection& c, const PersonnelFields& f);

// Re-activation: the end of work cleared and the member active; with a new start the start of
// work becomes `now`.
void ReactivatePersonnel(db::Connection& c, const QString& code, bool newStart,
                         const QDateTime& now);

bool MayCreatePersonnel();

// del_personnel for the member; shows its answer, a database error logged under `form`. True
// when the member was deleted.
bool DeletePersonnel(db::Connection& c, const QString& code, const QString& form);
QString DelPersonnelMessage(int rv);

namespace PersonnelTexts {
inline const QString NoName = QStringLiteral("نام پرسنل جديد را وارد کنيد؟");
inline const QString NoBirth = QStringLiteral("تاريخ تولد پرسنل را وارد کنيد");
inline const QString BadDate = QStringLiteral("يک تاريخ منطقي وارد کنيد؟");
inline const QString BirthLater = QStringLiteral("تاريخ تولد نبايد بزرگتر از امروز باشد");
inline const QString NoPhone = QStringLiteral("تلفني براي دسترسي به پرسنل ثبت نشده است");
inline const QString NoStatus = QStringLiteral("وضعيت کاري پرسنل را انتخاب نماييد");
inline const QString NoStart = QStringLiteral("تاريخ شروع به کار پرسنل جديد را وارد کنيد؟");
inline const QString StartLater = QStringLiteral("تاريخ شروع به کار نمي تواند بعد از امروز باشد");
inline const QString NameTaken = QStringLiteral("نام پرسنل تکراري مي باشد");
inline const QString NoEnd = QStringLiteral("تاريخ پايان کار پرسنل جديد را وارد کنيد؟");
inline const QString EndBeforeStart =
    QStringLiteral("تاريخ پايان قرارداد نمي توان قبل از تاريخ شروع قرار داد باشد");
inline const QString Corrected = QStringLiteral("اطلاعات پرسنل مورد نظر اصلاح گرديد");
inline const QString Gone = QStringLiteral("اطلاعات پرسنل مورد نظر حذف شده است");
inline const QString Reactivated = QStringLiteral("ثبت اطلاعات به درستي انجام شد");
inline const QString ReactivateNote = QStringLiteral(
    "با فعال نمودن مجدد اين پرسنل در سيستم ، \rاگر تاريخ شروع به کار آن در ماهي باشد که اتمام کار "
    "براي آن ثبت گرديده باشد ،\rشما براي اين ماه ديگر قادر به ثبت حقوق نخواهيد بود");
inline const QString ReactivateAsk = QStringLiteral(
    "اگر مي خواهيد تاريخ شروع به کار همان تاريخ قبلي باشد کليد بله را فشار دهيد\rاگر مي خواهيد "
    "تاريخ شروع به کار تاريخ امروز باشد کليد خير را فشار دهيد\rاگر مي خواهيد هيچ تغييري صورت "
    "نگيرد کليد انصراف را فشار دهيد");
} // namespace PersonnelTexts

} // namespace tavrik::persons
