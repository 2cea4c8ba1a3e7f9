#pragma once

// A person's detail accounts under further account groups: the person's accounts, the groups
// still open to it, the creation of an account in a group (linked to the person only when the
// account was made) and the detach, with the optional deletion of the account. Both writes
// need the user's accounting right, checked here as well as in the window.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::persons {

struct PersonAccount
{
    QString accCode, accName, parentName, parentCode;
};
QList<PersonAccount> PersonAccounts(db::Connection& c, const QString& guyCode);

struct AccountGroup
{
    QString accCode, accName;
    int level = 0;
};
// Groups of level 2 or 3 that may have children, in which the person has no account, that no
// voucher article uses and that the account visibility list ("ALL", empty or codes joined by
// ",") allows, by code.
QList<AccountGroup> AvailableGroups(db::Connection& c, const QString& guyCode,
                                    const QString& visibility);

enum class AccountOutcome
{
    Done,
    NoRight,
    PersonGone,
    Failed, // a database error or the procedure's refusal, shown
    Cancelled
};

// Creates the next account of the group for the person (Last_Code, New_Acc_Code) and links it.
AccountOutcome CreatePersonAccount(db::Connection& c, const QString& guyCode, const QString& group,
                                   bool serverInstall);
// Asks, removes the link; asks again, runs Del_Acc_Code.
AccountOutcome DetachPersonAccount(db::Connection& c, const QString& guyCode,
                                   const QString& account);

bool MayChangeDetailAccounts(bool deleting);

namespace AccountTexts {
inline const QString Created =
    QStringLiteral("براي شخص مورد نظر در سرفصل انتخاب شده کد حسابداري ايجاد شد");
inline const QString DuplicateCode =
    QStringLiteral("کد حساب نمي توان تکراري باشد.لطفا\" دوباره سعي فرماييد ");
inline const QString GoneServer = QStringLiteral("اطلاعات شخص مورد نظر حذف شده است");
inline const QString GoneNetwork =
    QStringLiteral("اطلاعات شخص مورد نظر در شبکه اطلاعاتي ، توسط فرد ديگري حذف شده است");
inline const QString AskDetach =
    QStringLiteral("آيا مطمئن هستيد که انتساب کد حسابداري از شخص جدا گردد؟");
inline const QString AskDelete =
    QStringLiteral("آيا مي خواهيد کد حسابداري از جدول کدهاي حسابداري حذف گردد؟");
inline const QString DeleteDbError = QStringLiteral("خطا در حذف اطلاعات از بانک اطلاعاتي");
inline const QString Deleted = QStringLiteral("کد مورد نظر به درستي پاک شد");
inline const QString HasArticles =
    QStringLiteral("اين کد داراي کارکرد است. شما نمي توانيد آن را پاک کنيد");
inline const QString HasChildren = QStringLiteral("اين کد داراي زير مجموعه ميباشد");
inline const QString IsPersons = QStringLiteral(
    "کد فوق مربوط به شخص با شرکت ميباشد / لطفا\" براي حذف آن شخص يا شرکت مورد نظر را حذف نماييد");
} // namespace AccountTexts

} // namespace tavrik::persons
