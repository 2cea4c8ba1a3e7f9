#pragma once

// Goods groups and their sections (GI_Kala): reading the two levels, the group-code rules of
// the new-group dialog, and creating, renaming and deleting through the server procedures.
//
// Every write checks the user's right itself (F_GroupItem of the access record the caller
// passes, normally app::UserAccess), whichever window asks: a window that forgot its own check
// still cannot create a group without TI_Create.

#include "app/Access.h"
#include "goods/master/GoodsPicture.h"
#include "goods/master/MasterResult.h"
#include "platform/db/Connection.h"

#include <QList>
#include <optional>

namespace tavrik::goods::master {

namespace GroupTexts {
inline const QString Caption = QStringLiteral("ايجاد گروه و بخش کالا");
inline const QString DialogCaption = QStringLiteral("ايجاد و اصلاح");
inline const QString DupCode = QStringLiteral("کد نمي توان تکراري باشد");
inline const QString DupGroupName = QStringLiteral("گروه نمي توان نام تکراري داشته باشند");
inline const QString DupSectionName = QStringLiteral(" بخش نمي توان نام تکراري داشته باشند");
inline const QString CodeError = QStringLiteral("بروز خطا در هنگام ايجاد کد جديد");
inline const QString GroupsFull =
    QStringLiteral("کد گروه بيشتر از 100 شده است شما ديگر نمي توانيد گروه کالا ايجاد کنيد");
inline const QString GroupCreated = QStringLiteral("گروه جديد ايجاد شد");
inline const QString SectionsFull = QStringLiteral("براي هر گروه تنها ميتوان 1000 بخش ايجاد نمود");
inline const QString WrongGroup =
    QStringLiteral("کد گروهي که ميخواهيد بخش مورد نظر را در آن ايجاد نماييد اشتباه است");
inline const QString SectionCreated = QStringLiteral("کد بخش ايجاد شد");
inline const QString PickToDelete = QStringLiteral(
    "گروه يا بخشي را که مايل به حذف آن هستيد با 2 با کليک بر روي جدول بالا مشخص نماييد");
inline const QString PickToDeleteNoCode = QStringLiteral(
    "گروه يا بخشي را که مايل به حذف آن هستيد با 2 با کليک بر روس جدول بالا مشخص نماييد");
inline const QString DeleteSure = QStringLiteral("آيا مطمئن به حذف اين گروه يا بخش کالا هستيد؟");
inline const QString ReadOnlyRow =
    QStringLiteral("بخاطر صحت عملکرد سيستم شما قادر به حذف يا تغيير خصوصيات اين کد نمي باشيد");
inline const QString HasActivity = QStringLiteral("گروه يا بخش مورد نظر داراي کارکرد است");
inline const QString HasSections =
    QStringLiteral("گروه مورد نظر داراي بخش است ابتدا بايد بخشهاي گروه را حذف نماييد");
inline const QString Deleted = QStringLiteral("گروه / بخش مورد نظر به درستي حذف شد");
inline const QString PickToRename = QStringLiteral(
    "گروه يا بخشي را که مايل به تغيير نام آن هستيد با 2 با کليک بر روي جدول بالا مشخص نماييد");
inline const QString DupRename = QStringLiteral("نام گروه يا بخش نمي توان تکراري باشد!\n");
// The dialog.
inline const QString GroupNameLabel = QStringLiteral("نام گروه :");
inline const QString SectionNameLabel = QStringLiteral("نام بخش :");
inline const QString GroupNote = QStringLiteral("براي اين سيستم ميتوان 100 گروه کالا ايجاد نمود");
inline const QString SectionNote = QStringLiteral("هر گروه کالا ميتوان 1000 بخش مجزا داشته باشد");
inline const QString GroupTitle = QStringLiteral("گروه کالا");
inline const QString SectionTitle = QStringLiteral("بخش کالا");
inline const QString ProposalCaption = QStringLiteral("پيشنهاد کد گروه");
inline const QString ProposalPrompt = QStringLiteral("کد گروه مرود نظر حود را پيشنهاد دهيد؟");
inline const QString ProposalShown = QStringLiteral("کد پيشنهادي جهت گروه : %s");
inline const QString ProposalRange = QStringLiteral("کد گروه حتماً بايد بين 10 تا 99 باشد");
inline const QString ProposalDigits = QStringLiteral("کد گروه حتماً بايد از رقم تشکيل شده باشد");
inline const QString CodeBelow95 = QStringLiteral("کد پیشنهادی  باید از 95 کوچکتر باشد .");
inline const QString PickGroupFirst = QStringLiteral("ابتدا گروه کالا را انتخاب نماييد");
inline const QString NoSectionName = QStringLiteral("نام بخش کالا جديد را وارد نماييد");
inline const QString NoGroupName = QStringLiteral("نام گروه جديد را وارد نماييد");
inline const QString PictureLabel = QStringLiteral("انتخاب تصوير براي گروه :");
} // namespace GroupTexts

struct GroupRow
{
    QString code;
    QString name;
    QString parent; // the group's code for a section; empty for a group
    int level = 1;
    bool readOnly = false;
};

// The groups (level 1) in code order; at most 100.
QList<GroupRow> ReadGroups(db::Connection& c);
// The sections of a group in code order; at most 1000.
QList<GroupRow> ReadSections(db::Connection& c, const QString& groupCode);
// One row, with its picture when asked.
std::optional<GroupRow> ReadGroupRow(db::Connection& c, const QString& code,
                                     GoodsPicture* picture = nullptr,
                                     PictureFile* pictureState = nullptr);
// The first row, in code order, whose name (or code) begins with the text; the typed text is
// a bound value.
std::optional<GroupRow> FindGroupByName(db::Connection& c, const QString& prefix);
std::optional<GroupRow> FindGroupByCode(db::Connection& c, const QString& prefix);

// The proposal typed in the input box of the new-group dialog: a whole number of digits (any of
// the three kinds) from 10 to 99. Answers the message of a refusal, empty when it is taken.
QString CheckGroupCodeProposal(const QString& typed, int* code = nullptr);
// The confirm check of the new-group dialog: a group gets a code below 95. With no proposal the
// code is the greatest group code plus one (00 when there is none). Answers the message of a
// refusal, empty when the dialog may close.
QString CheckNewGroupCode(db::Connection& c, const std::optional<int>& proposal);

// The right a creation needs: the groups window's TI_Create of F_GroupItem; the goods window's
// quick creation needs that right only in some editions, none in others, and in one edition a
// right this program never grants (Never).
enum class CreateRight
{
    GroupItemCreate,
    NoneNeeded,
    Never
};

// The writes. `access` is the user's record; NoRight without TI_Create / TI_Edit / TI_Delete
// of F_GroupItem (a creation: by `right`). The messages are the window's, in the order it
// shows them.
MasterResult CreateGroup(db::Connection& c, const app::TAccess& access, const QString& name,
                         const QString& proposedCode, const GoodsPicture& picture,
                         const QString& formName, CreateRight right = CreateRight::GroupItemCreate);
MasterResult CreateSection(db::Connection& c, const app::TAccess& access, const QString& groupCode,
                           const QString& name, const GoodsPicture& picture,
                           const QString& formName,
                           CreateRight right = CreateRight::GroupItemCreate);
MasterResult RenameGroup(db::Connection& c, const app::TAccess& access, const QString& code,
                         const QString& name, const GoodsPicture& picture, const QString& formName);
// `confirm` asks the question first (true goes on); a read-only row is refused after it.
MasterResult DeleteGroup(db::Connection& c, const app::TAccess& access, const QString& code,
                         const std::function<bool()>& confirm, const QString& formName);

} // namespace tavrik::goods::master
