/*
 * Links persons to accounting codes in Guys_Acc and removes those links. AvailableGroups offers
 * the groups, CreatePersonAccount makes the next code under one of them and links it,
 * PersonAccounts then lists it, and DetachPersonAccount removes the link and may delete the code.
 * Both writers check the right first, talk to the user through message boxes and return an
 * outcome. Making an account and linking it share one transaction; detaching and deleting are
 * separate steps.
 */
#include "persons/DetailAccounts.h"

#include "app/Access.h"
#include "common/Dialogs.h"
#include "persons/GuyRecord.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::persons {

using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {
const QString kDetailForm = QStringLiteral("FGuyTafzil");
}

// Creating and deleting are separate entries in the user's accounting rights, so holding one does
// not grant the other.
bool MayChangeDetailAccounts(bool deleting)
{
    return app::UserAccess.F_Account.contains(deleting ? app::TI_Delete : app::TI_Create);
}

// Left joins keep a link whose account or parent row is missing; it is listed by code without the
// name.
QList<PersonAccount> PersonAccounts(db::Connection& c, const QString& guyCode)
{
    Query q(c, QStringLiteral("SELECT g.Acc_Code, a.Acc_Name, p.Acc_Name AS P_Name, g.P_Code FROM "
                              "Guys_Acc g LEFT JOIN Accounting_Code a ON a.Acc_Code = g.Acc_Code "
                              "LEFT JOIN Accounting_Code p ON p.Acc_Code = g.P_Code WHERE "
                              "g.G_Code = :G ORDER BY g.Acc_Code"));
    q.bind(QStringLiteral("G"), guyCode).exec();
    QList<PersonAccount> rows;
    while (q.next()) {
        // Leading blanks go and trailing ones stay: '  Cash ' becomes 'Cash '.
        QString name = q.at(1).toString();
        while (!name.isEmpty() && name.front().isSpace())
            name.remove(0, 1);
        rows.append({q.at(0).toString(), name, q.at(2).toString(), q.at(3).toString()});
    }
    return rows;
}

QList<AccountGroup> AvailableGroups(db::Connection& c, const QString& guyCode,
                                    const QString& visibility)
{
    // Wrapping both list and code in commas makes the match whole: with the list 101,102 the text
    // ',101,102,' contains ',101,' but not ',10,', so group 10 stays hidden. A NULL Can_Child
    // counts as 1, and a group leaves the list once the person has an account under it.
    Query q(c, QStringLiteral(
                   "SELECT a.Acc_Code, a.Acc_Name, a.Acc_Level FROM Accounting_Code a WHERE "
                   "a.Acc_Level IN (2, 3) AND COALESCE(a.Can_Child, 1) = 1 AND NOT EXISTS (SELECT "
                   "1 FROM Guys_Acc g WHERE g.G_Code = :G AND g.P_Code = a.Acc_Code) AND NOT "
                   "EXISTS (SELECT 1 FROM Sanad s WHERE s.Acc_Code = a.Acc_Code) AND "
                   "(COALESCE(:Vi, 'ALL') IN ('ALL', '') OR (',' || :Vi || ',') LIKE ('%,' || "
                   "a.Acc_Code || ',%')) ORDER BY a.Acc_Code"));
    q.bind(QStringLiteral("G"), guyCode)
        .bind(QStringLiteral("Vi"),
              visibility.isEmpty() ? Value::null(Value::Type::Text) : Value(visibility))
        .exec();
    QList<AccountGroup> rows;
    while (q.next())
        rows.append({q.at(0).toString(), q.at(1).toString(), q.at(2).toInt()});
    return rows;
}

AccountOutcome CreatePersonAccount(db::Connection& c, const QString& guyCode, const QString& group,
                                   bool serverInstall)
{
    // These guards run before the transaction opens; an empty person or group ends quietly as
    // Cancelled.
    if (guyCode.trimmed().isEmpty() || group.isEmpty())
        return AccountOutcome::Cancelled;
    if (!MayChangeDetailAccounts(false)) {
        ShowNoRightMessage();
        return AccountOutcome::NoRight;
    }
    // The name is read afresh because it becomes the account's name, and a missing row shows that
    // the person was deleted meanwhile.
    Query person(c, QStringLiteral("SELECT G_Name FROM Guys WHERE Guy_Code = :G"));
    person.bind(QStringLiteral("G"), guyCode);
    if (!person.first()) {
        ShowInfoMessage(serverInstall ? AccountTexts::GoneServer : AccountTexts::GoneNetwork);
        return AccountOutcome::PersonGone;
    }
    const QString name = person.at(0).toString();
    person.close();
    try {
        // The account and its link are one write: a link never names an account not made.
        db::Transaction t(c);
        const QString code = Query::scalar(c, QStringLiteral("SELECT Last_Code(:P)"),
                                           {{QStringLiteral("P"), Value(group)}})
                                 .toString();
        // An empty code is thrown into the catch below, so it is logged and shown like a database
        // error and nothing is inserted.
        if (code.isEmpty())
            throw DbError(DbError::Kind::Other,
                          QStringLiteral("no free account code under ") + group);
        StoredProc sp(c, QStringLiteral("New_Acc_Code;1"));
        sp.param(QStringLiteral("Acc_Code")) = code;
        sp.param(QStringLiteral("Acc_Name")) = name;
        sp.param(QStringLiteral("Can_Child")) = false;
        sp.param(QStringLiteral("ReadOnly")) = false;
        sp.param(QStringLiteral("L_Bedeh")) = Currency();
        sp.param(QStringLiteral("L_Bestan")) = Currency();
        sp.param(QStringLiteral("Status")) = Value::null(Value::Type::Text);
        sp.param(QStringLiteral("Acc_Type")) = Value::null(Value::Type::Text);
        sp.param(QStringLiteral("Message")).setOutput();
        sp.execProc();
        // Any value but 0 in the output is a refusal; leaving here skips both the link and the
        // commit.
        if (sp.param(QStringLiteral("Message")).asInteger() != 0)
            return AccountOutcome::Failed;
        Query(c, QStringLiteral("INSERT INTO Guys_Acc (G_Code, Acc_Code, P_Code, Active) VALUES "
                                "(:G, :A, :P, 1)"))
            .bind(QStringLiteral("G"), guyCode)
            .bind(QStringLiteral("A"), code)
            .bind(QStringLiteral("P"), group)
            .exec();
        t.commit();
    } catch (const DbError& e) {
        app::LogFormError(kDetailForm, e);
        // The constraint name is looked for in the error's own field and in its message, either
        // being enough; a hit shows the duplicate-code text, which asks the user to try again, in
        // place of the raw error.
        if (e.constraint().compare(QLatin1String("PK_Accounting_Code"), Qt::CaseInsensitive) == 0 ||
            e.message().contains(QLatin1String("PK_Accounting_Code"), Qt::CaseInsensitive))
            ShowInfoMessage(AccountTexts::DuplicateCode);
        else
            ShowInfoMessage(GuyTexts::DbError + u'\r' + e.nativeCode() + u'\r' + e.message());
        return AccountOutcome::Failed;
    }
    ShowInfoMessage(AccountTexts::Created);
    return AccountOutcome::Done;
}

AccountOutcome DetachPersonAccount(db::Connection& c, const QString& guyCode,
                                   const QString& account)
{
    if (account.isEmpty())
        return AccountOutcome::Cancelled;
    if (!MayChangeDetailAccounts(true)) {
        ShowNoRightMessage();
        return AccountOutcome::NoRight;
    }
    // Only Yes goes on; No or Cancel leaves the link and the account untouched.
    if (ShowQuestionMessage(AccountTexts::AskDetach, mtConfirmation, mbYes | mbNo | mbCancel) !=
        mrYes)
        return AccountOutcome::Cancelled;
    Query(c, QStringLiteral("DELETE FROM Guys_Acc WHERE G_Code = :G AND Acc_Code = :A"))
        .bind(QStringLiteral("G"), guyCode)
        .bind(QStringLiteral("A"), account)
        .exec();
    // The link is already removed at this point, so declining the second question still ends as
    // Done, with the account code kept.
    if (ShowQuestionMessage(AccountTexts::AskDelete, mtConfirmation) != mrYes)
        return AccountOutcome::Done;
    StoredProc sp(c, QStringLiteral("Del_Acc_Code;1"));
    sp.param(QStringLiteral("Acc_Code")) = account;
    sp.param(QStringLiteral("Message")).setOutput();
    try {
        sp.execProc();
    } catch (const DbError& e) {
        app::LogFormError(kDetailForm, e);
        ShowInfoMessage(AccountTexts::DeleteDbError + u'\r' + e.nativeCode() + u'\r' + e.message());
        return AccountOutcome::Failed;
    }
    // Zero is a deletion; -1, -2 and -3 say why the code was kept: it has voucher articles, has
    // child codes, or belongs to a person. The outcome is Done in these cases too, as the detach
    // itself took place.
    switch (sp.param(QStringLiteral("Message")).asInteger()) {
    case 0:
        ShowInfoMessage(AccountTexts::Deleted);
        break;
    case -1:
        ShowInfoMessage(AccountTexts::HasArticles);
        break;
    case -2:
        ShowInfoMessage(AccountTexts::HasChildren);
        break;
    case -3:
        ShowInfoMessage(AccountTexts::IsPersons);
        break;
    default:
        break;
    }
    return AccountOutcome::Done;
}

} // namespace tavrik::persons
