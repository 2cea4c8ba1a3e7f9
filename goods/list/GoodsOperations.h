#pragma once

// The goods list's operations on one goods item and on many: deletion through Del_Kala with one
// message per refusal, deletion of goods without use, activation and deactivation, a new
// section for marked goods, the sub-codes of a goods item, its web description, and what the
// list's print and the labels of marked goods read. Operations over all goods act on the goods
// the user may see, never on goods outside the user's list; every change of a goods item is
// noticed to the branches in the same transaction.

#include "goods/entry/GoodsEntry.h"
#include "goods/master/GoodsPicture.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlFragment.h"
#include "platform/db/Value.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tavrik::goods::list {

namespace OpTexts {
inline const QString SureDelete =
    QStringLiteral("آيا مطمئن هستيد که مايليد کالاي انتخاب شده بطور دائم حذف شود");
inline const QString Deleted = QStringLiteral("کالاي مورد نظر به درستي حذف شد");
inline const QString DeleteError = QStringLiteral("خطا در حذف اطلاعات از بانک اطلاعاتي");
inline const QString SureDeleteAll =
    QStringLiteral("آيا مطمئن هستيد که مايليد همه کالاها، بطور دائم حذف شود");
inline const QString SureDeleteMarked =
    QStringLiteral("آيا مطمئن هستيد که مايليد کالاهاي انتخاب شده بطور دائم حذف شود");
inline const QString SureDeactivateAll =
    QStringLiteral("آيا مطمئن به غير فعال کردن همه کالاها هستيد؟");
inline const QString SureActivateAll = QStringLiteral("آيا مطمئن به  فعال کردن همه کالاها هستيد؟");
inline const QString SureDeactivateMarked =
    QStringLiteral("آيا مطمئن به غير فعال کردن کالاهاي انتخابي هستيد؟");
inline const QString SureActivateMarked =
    QStringLiteral("آيا مطمئن به  فعال کردن کالاهاي انتخابي هستيد؟");
inline const QString GroupCaption = QStringLiteral("انتخاب گروه و بخش");
inline const QString GroupHeading =
    QStringLiteral("انتخاب گروه و بخش جديد براي کالاهاي انتخاب شده");
inline const QString NoSection = QStringLiteral("بخش مورد نظر را انتخاب نمائيد");
inline const QString SureGroup = QStringLiteral("آيا مطمئن به تغيير گروه و بخش کالا مي باشد؟");
inline const QString ActDelete = QStringLiteral("حذف کالا");
inline const QString ActDeleteIdleAll = QStringLiteral("حذف کالا راکد");
inline const QString ActDeleteIdleMarked = QStringLiteral("حذف کالای راکد");
inline const QString ActGroup = QStringLiteral("تغییر گروه و بخش کالا");
// Sub-codes.
inline const QString SubCaption = QStringLiteral("افزودن کد فرعي به کالا");
inline const QString SubListCaption = QStringLiteral("ليست کدهاي فرعي");
inline const QString SubEmpty = QStringLiteral("کد مورد نظر را وارد نمائيد.");
inline const QString SubAdded = QStringLiteral("ايجاد کد کالا بدرستي انجام شد.");
inline const QString SubIsCode =
    QStringLiteral("کد وارد شده،بعنوان کد براي کالايي استفاده شده است.");
inline const QString SubIsFani =
    QStringLiteral("کد وارد شده،بعنوان کد فني براي کالايي استفاده شده است.");
inline const QString SubIsUser =
    QStringLiteral("کد وارد شده،بعنوان کد کاربر براي کالايي استفاده شده است.");
inline const QString SubIsBarcode =
    QStringLiteral("کد وارد شده،بعنوان بارکد براي کالايي استفاده شده است.");
inline const QString SubFailed = QStringLiteral("اشکال در ايجاد کد کالا");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString SureRemove = QStringLiteral("آيا مطمئن به حذف هستيد؟");
inline const QString Removed = QStringLiteral("حذف بدرستي انجام شد.");
inline const QString ActSubAdd = QStringLiteral("کد فرعی");
inline const QString ActSubRemove = QStringLiteral("حذف کد فرعی");
// Web properties.
inline const QString NotOnWeb = QStringLiteral("اين کالا جهت نمايش در وب سايت غير فعال است.");
inline const QString WebFailed = QStringLiteral("ثبت با مشکل واجه شد");
inline const QString WebSaved = QStringLiteral("ثبت بدرستی انجام شد");
// Prices.
inline const QString ActPrice = QStringLiteral("اصلاح قیمت کالا");
// Printing.
inline const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
inline const QString NoLabelGoods = QStringLiteral("کالایی برای چاپ وجود ندارد");
inline const QString NoBarcode = QStringLiteral("براي اين كالا باركد تعريف نشده است");
inline const QString NoUserCode = QStringLiteral("براي اين كالا كد كاربر تعريف نشده است");
inline const QString NoFani = QStringLiteral("براي اين كالا كد فني تعريف نشده است");
inline const QString ListReport = QStringLiteral("Rep_kala");
inline const QString LabelReport = QStringLiteral("ChapEtiket");
} // namespace OpTexts

// A new goods item from the list: New_Kala, then in the same transaction the users' goods
// lists (`grant`) and, for external supply with an agreement, the agreement row; a failure of
// either leaves nothing of the creation.
struct CreateAnswer
{
    entry::SaveAnswer save;
    QString agreementMessage; // shown after the creation's own message, empty without one
};
CreateAnswer CreateKala(db::Connection& c, const entry::KalaEntry& e, entry::KalaGrant grant,
                        const QString& activeUser, const QString& formName);

// Del_Kala's answer as the window shows it.
QString DelKalaMessage(int returnValue);

struct DeleteAnswer
{
    int code = 0; // RETURN_VALUE, 0 after a database error
    bool deleted = false;
    bool dbError = false;
    QString message;
};
// Del_Kala for one goods item; a database error is logged with `formName`.
DeleteAnswer DeleteKala(db::Connection& c, const QString& code, const QString& formName);

struct BulkDeleteAnswer
{
    int deleted = 0;
    int kept = 0;         // refused for a use
    bool stopped = false; // a database error ended the run (the deletions before stay)
    QString message;      // the run's closing message (empty after a stop)
};
// The goods of `codes` that Del_Kala would delete, deleted through Del_KalaWithoutUse a block
// of codes at a time, in order (`allGoods` picks the activity text). `progress` is told before
// each block (done, total) and answers false to stop.
BulkDeleteAnswer DeleteWithoutUse(db::Connection& c, const QStringList& codes, bool allGoods,
                                  const QString& formName,
                                  const std::function<bool(int, int)>& progress = {});

// Active set to `active` for the goods of `codes`, or for every goods item the user may see
// when `codes` is nullopt, each noticed to the branches, in one transaction.
int SetGoodsActive(db::Connection& c, const std::optional<QStringList>& codes,
                   const std::optional<QStringList>& visibility, bool active);

// A new section (K_GI) for each goods item, noticed to the branches, in one transaction.
int ChangeGoodsSection(db::Connection& c, const QStringList& codes, const QString& section);

// ---- sub-codes ----
struct SubCodeAnswer
{
    int code = 0;
    bool added = false;
    bool dbError = false;
    QString message;
};
SubCodeAnswer AddSubCode(db::Connection& c, const QString& goods, const QString& subCode,
                         const QString& formName);
void RemoveSubCode(db::Connection& c, const QString& goods, const QString& subCode);
QStringList SubCodesOf(db::Connection& c, const QString& goods);

// ---- web description ----
struct WebProperty
{
    QString description;
    int rate = 0;
    master::GoodsPicture small, medium, large;
};
std::optional<WebProperty> ReadWebProperty(db::Connection& c, const QString& goods);
struct WebAnswer
{
    int code = 0;
    bool saved = false;
    QString message;
};
// UpdateKalaProperty, then the score on 1.
WebAnswer WriteWebProperty(db::Connection& c, const QString& goods, const WebProperty& w,
                           const QString& formName);

// ---- printing ----
struct PrintStatement
{
    QString sql;
    std::vector<std::pair<QString, db::Value>> params;
};
// The goods list's print: the template's statement narrowed by the name box (contains, bound)
// and the group or section, within the user's goods.
PrintStatement BuildPrintStatement(const QString& name, const QString& group,
                                   const QString& section,
                                   const std::optional<QStringList>& visibility);
// The labels of the marked goods, in the order given.
PrintStatement BuildLabelStatement(const QStringList& codes);

} // namespace tavrik::goods::list
