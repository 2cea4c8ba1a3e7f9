#pragma once

// Units of measure (Unit1): create through New_Unit, change a unit in one transaction that
// also marks decimal every goods item whose first unit it is, and delete through Del_Unit.
// Every write checks the user's right of the units window (F_Unit of the access record the
// caller passes, normally app::UserAccess), whichever window asks.

#include "app/Access.h"
#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"

#include <optional>

namespace tavrik::goods::master {

namespace UnitTexts {
inline const QString Caption = QStringLiteral("مديريت واحد هاي کالا");
inline const QString NewCaption = QStringLiteral("ايجاد واحد");
inline const QString EditCaption = QStringLiteral("اصلاح واحد");
inline const QString CreateError = QStringLiteral("بروز خطا در ثبت واحد جدید");
inline const QString DupNameAnswer = QStringLiteral("نام واحد تکراری است");
inline const QString DupCodeAnswer = QStringLiteral("کد واحد پیشنهادی تکراری است");
inline const QString CreateUnknown = QStringLiteral("بروز خطای مدیریت نشده در ثبت واحد جدید\r\n");
inline const QString Created = QStringLiteral("واحد جدید با موفقیت ایجاد شد");
inline const QString DupCode = QStringLiteral("کد واحد نمي توان تکراري باشد");
inline const QString DupName = QStringLiteral("نام واحد نمي توان تکراري باشد");
inline const QString Changed = QStringLiteral("انجام تغييرات با موفقيت انجام شد");
inline const QString DeleteSure =
    QStringLiteral("آيا مطمئن هستيد که مايليد بطور دائم موارد منتخب را حذف نماييد؟");
inline const QString DeleteError = QStringLiteral("بروز خطا در حذف واحد کالا");
inline const QString UsedByService =
    QStringLiteral("واحد مورد نظر به عنوان واحد کالای خدماتی استفاده شده است");
inline const QString UsedAsSecond =
    QStringLiteral("واحد مورد نظر به عنوان واحد دوم کالا استفاده شده است");
inline const QString UsedAsFirst =
    QStringLiteral("واحد مورد نظر به عنوان واحد اول کالا استفاده شده است");
inline const QString DeleteUnknown = QStringLiteral("بروز خطای مدیریت نشده در حذف واحد کالا\r\n");
inline const QString Deleted = QStringLiteral("حذف واحد کالا با موفقيت انجام شد");
} // namespace UnitTexts

struct UnitRow
{
    qint64 code = 0;
    QString name;
    bool decimal = false;
    QString taxId; // empty for NULL
};

std::optional<UnitRow> ReadUnit(db::Connection& c, qint64 code);

// New_Unit with the trimmed name and tax id; Done with the new unit's code as newCode.
MasterResult CreateUnit(db::Connection& c, const app::TAccess& access, const QString& name,
                        bool decimal, const QString& taxId, const QString& formName);
// The unit's name, decimal flag and tax id; a unit now decimal marks every goods item whose
// first unit it is (clearing the flag changes no goods item). NotFound when the unit is gone.
MasterResult ChangeUnit(db::Connection& c, const app::TAccess& access, qint64 code,
                        const QString& name, bool decimal, const QString& taxId,
                        const QString& formName);
MasterResult DeleteUnit(db::Connection& c, const app::TAccess& access, qint64 code,
                        const QString& formName);
// The unit's tax id alone, as typed into the units list (trimmed, at most 100 characters, NULL
// when empty); the same right as a change. No message on success: the list shows the value.
MasterResult SetUnitTaxId(db::Connection& c, const app::TAccess& access, qint64 code,
                          const QString& taxId, const QString& formName);

} // namespace tavrik::goods::master
