#pragma once

// The warehouses: who may see which, the list the warehouses window shows, the visibility
// lists a new warehouse enters, the edit of a warehouse row with its negative-stock test, and
// the one reading of the deletion procedure's answers that every caller shares.

#include "platform/db/Connection.h"
#include "platform/db/SqlFragment.h"
#include "platform/ui/GridColumn.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tavrik::goods {

// A warehouse visibility list as users hold it: "ALL" lets every warehouse through, a list of
// codes joined by "," only those. An empty list grants none: it is not read as "ALL".
struct WarehouseVisibility
{
    bool all = false;
    QStringList codes; // when not all; empty: none granted

    static WarehouseVisibility parse(const QString& list);
    bool allows(const QString& code) const { return all || codes.contains(code.trimmed()); }
    // The condition on a warehouse code column (program text: codes quoted); empty for ALL.
    db::SqlFragment condition(const db::SqlFragment& column) const;
};

// The list the warehouse windows pass: the user's list `ViAnbar` while per-user visibility
// lists are in force (Opt.VisUserIsActive), otherwise "ALL", as the company-year module opens
// its shared warehouse list.
QString WarehouseListInForce();

// The warehouses window's list: codes below "900" that the list lets through, with the keeper.
tavrik::ui::GridSource WarehouseListSource(const WarehouseVisibility& visible);

// One warehouse row.
struct WarehouseRow
{
    QString A_Code;
    QString A_Name;
    bool CtrlMojodi = false;
    QString M_PCode; // empty: no keeper
};
std::optional<WarehouseRow> ReadWarehouse(db::Connection& c, const QString& code);

// The new warehouse's code added to the users' visibility lists, in one statement: every
// user's list (`userCode` empty) or one user's. "ALL" stays "ALL", a list gets ",code", an
// empty or NULL list becomes the code alone. Then the current user's list (`activeUser`) is
// read back into `viAnbar`; when that user has no row the list is left as it was.
void AddAnbarToUserLists(db::Connection& c, const QString& code, const QString& userCode,
                         const QString& activeUser, QString& viAnbar);

// Whether a goods row of the warehouse holds negative stock.
bool HasNegativeStock(db::Connection& c, const QString& code);

// The edit of a warehouse in one transaction: name, keeper (empty: none) and, when
// `ctrlMojodi` differs from the stored flag, the flag, which is then refused while a goods
// row of the warehouse holds negative stock (nothing is saved).
enum class WarehouseEdit
{
    Saved,
    Gone,          // another station deleted it
    NegativeStock, // the stock-control change was refused
};
WarehouseEdit EditWarehouse(db::Connection& c, const QString& code, const QString& name,
                            bool ctrlMojodi, const QString& keeper);

// How a caller reacts to an answer of Del_AnberID (one numbering for every caller).
struct DelAnberIdReaction
{
    enum Kind
    {
        Deleted,      // show the text, refresh the shared warehouse list
        AskWithGoods, // ask the text; Yes calls again with Del_Kala set
        Refused,      // show the text
        Silent,       // an answer the procedure does not give: nothing shown
    } kind = Silent;
    QString text;
};
DelAnberIdReaction DelAnberIdAnswer(int returnValue);

namespace WarehouseTexts {
inline const QString NoRight =
    QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات "
                   "خود با مدير برنامه تماس بگيريد");
inline const QString NegativeStock =
    QStringLiteral("اين انبار حاوي کالايي با موجودي منفي مي باشد.  نمي توان در اين حالت بر روي "
                   "انبار کنترل موجودي قرار داد");
inline const QString Created = QStringLiteral("انبار جديد به درستي ايجاد شد");
inline const QString AskAllGoods =
    QStringLiteral("انبار جديد به درستي ايجاد شد\rآيا مي خواهيد تمامي کالاهاي تعريف شده براي سيستم "
                   "در انبار جديد ايجاد شود؟");
inline const QString AskOthers = QStringLiteral("آیا می خواهید به غیر از شما، دسترسی یه این انبار "
                                                "برای سایر کاربران نیز ایجاد شود؟");
inline const QString Changed = QStringLiteral("مشخصات انبار عوض شد");
inline const QString GoneSingle = QStringLiteral("اطلاعات انبار مورد نظر حذف شده است");
inline const QString GoneNetwork =
    QStringLiteral("اطلاعات انبار مورد نظر در شبکه اطلاعاتي حذف شده است");
inline const QString AskDelete = QStringLiteral("مطمئن به حذف اين انبار هستيد؟");
inline const QString NoWarehouse = QStringLiteral("هيج انباري وجود ندارد");
inline const QString DuplicateCode = QStringLiteral("کد انبار نمي توان تکراري باشد");
inline const QString DuplicateName = QStringLiteral("نام انبار نمي توان تکراري باشد");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString DeleteError = QStringLiteral("خطا در حذف اطلاعات از بانک اطلاعاتي");
inline const QString OperationError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
// Create_Anbar's answers.
QString CreateAnswer(int returnValue);
// Create_All_Kala_in_Anbar's answers.
QString CreateAllGoodsAnswer(int returnValue);
} // namespace WarehouseTexts

} // namespace tavrik::goods
