#pragma once

// The person record as the person editor holds it, its one mapping to the parameters of
// New_Guy and Edit_Guys, the messages of their answers, and the saves themselves: create,
// change and delete, each checked against the user's persons rights here as well as in the
// window, with the activity log after a success and the users' visibility lists after a
// creation. Every message goes through common/Dialogs.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrik::db {
class StoredProc;
}

namespace tavrik::persons {

// What the editor's boxes hold, as typed.
struct GuyFields
{
    QString code; // the code box (new) or the edited person's code
    // The personnel member or shareholder whose data filled the editor ("PERSONNEL", "SAHAM").
    QString sourceKind, sourceCode;
    QString name;
    int kind = -1; // nature: 0 buyer, 1 seller, 2 colleague; -1 none chosen
    bool retailBuyer = false;
    Currency credit;
    Currency opening;
    int openingSide = -1; // -1 none chosen, 0 debtor, 1 creditor
    bool active = true;
    QString address, tel, mobile, fax, postalCode, nationalCode, taxCode;
    QString officeName, officeAddr, officeTel1, officeTel2, mail, web, note, printTitle;
    std::optional<int> group; // customer group GG_Id
    QString regionCode;       // GR_Id as text; empty for none
    QString personnelCode;    // P_Code; empty for none
    QString gurantName, gurantTel, gurantMobile, gurantAddr, gurantDesc;
    QString rfidCode, rfidPass, sitePass, smsNumber, recommender;
    std::optional<int> taxKind, tradeKind, province, city;
    QString preTelCode;
    QList<int> groups; // ticked advertising groups in grid order
};

// The advertising groups as New_Guy and Edit_Guys take them: "id,id"; empty for none.
QString GroupList(const QList<int>& ids);

void FillNewGuy(db::StoredProc& sp, const GuyFields& f);
void FillEditGuys(db::StoredProc& sp, const GuyFields& f);

// The messages of the answers; empty where the answer shows none.
QString NewGuyMessage(int rv);
QString EditGuysMessage(int rv);
QString DelGuyMessage(int rv);
// The message of a database error of New_Guy by the key it names: the typed error's
// constraint, else the key's name in the server's text (a longer name before its prefix).
QString NewGuyErrorMessage(const db::DbError& e);
QString NewGuyErrorMessage(const QString& constraintOrText);

// Where a save's refusal sends the focus in continuous creation.
enum class GuyFocus
{
    None,
    Code,
    Name,
    ClubCode
};

struct SaveResult
{
    int rv = 0;           // the procedure's answer; 0 after a database error or no right
    bool dbError = false; // the call raised a database error (logged and shown)
    bool refused = false; // missing right: nothing was called
    QString code;         // the person's code after a creation
    bool ok() const { return !dbError && !refused && rv == 1; }
    // New_Guy's answers that close the continuous editor as cancelled.
    bool closesEditor() const { return rv == -1 || rv == -2; }
    GuyFocus focus() const;
};

// The values of the station and options a save reads: the current user, the business kind
// and the visibility options.
struct SaveSettings
{
    QString userCode;
    int businessKind = 8;
    bool visUserIsActive = false;
    QString vGuysDef;
    // From the process's values (app::ActiveUserCode, StationValues, Opt).
    static SaveSettings current();
};

// New_Guy with the editor's fields; shows the answer's message and on success logs the
// activity. The caller offers the phone book and maker, then updates the visibility lists.
SaveResult CreateGuy(db::Connection& c, const GuyFields& f, const SaveSettings& s);
// Edit_Guys; shows the message, logs the change after it succeeded.
SaveResult ChangeGuy(db::Connection& c, const GuyFields& f, const SaveSettings& s);
// Del_Guy; shows the message (the activity text of a database error), logs the deletion.
SaveResult DeleteGuy(db::Connection& c, const QString& code, const SaveSettings& s);

// The activity row of a person (1 create, 2 change, 3 delete); nothing without a user code.
void LogGuyActivity(db::Connection& c, const SaveSettings& s, int kind, const QString& code);

// After a creation: the new code into the users' visibility lists as the options say
// (business kind 2 or more and VisUserIsActive; VGuysDef "A" all, "N" the current user, "Q"
// asks). Answers whether a list was written.
bool UpdateVisibilityAfterCreate(db::Connection& c, const QString& code, const SaveSettings& s);
// One update of Users: the code appended to the lists of every user (empty user code) or one.
void AddGuyToUsersVisibility(db::Connection& c, const QString& code, const QString& userCode);

// The rights text and the persons' rights of the current user.
bool MayCreateGuy();
bool MayEditGuy();
bool MayDeleteGuy();
void ShowNoRightMessage();

namespace GuyTexts {
inline const QString NoRight =
    QStringLiteral("کاربر محترم ، شما اختيار انجام اين عمل را نداريد\r\nلطفاً براي بررسي اختيارات "
                   "خود با مدير برنامه تماس بگيريد");
inline const QString Created = QStringLiteral("شخص يا شرکت مورد نظر به درستي ايجاد شد");
inline const QString Changed = QStringLiteral("تغييرات مورد نظر به درستي اعمال شد");
inline const QString Deleted = QStringLiteral("به درستي حذف شد");
inline const QString DeleteDbError =
    QStringLiteral("اين شخص يا شرکت در اسناد حسابداري کارکرد دارد. شما قادر به حذف آن نميباشيد");
inline const QString DbError = QStringLiteral("خطا در هنگام انجام عمليات در بانک اطلاعاتي");
inline const QString AskOthers = QStringLiteral(
    "آیا می خواهید به غیر از شما، دسترسی یه این شخص برای سایر کاربران نیزایجاد شود؟");
inline const QString SureDelete = QStringLiteral("آيا مطمئن هستيد؟");
} // namespace GuyTexts

} // namespace tavrik::persons
