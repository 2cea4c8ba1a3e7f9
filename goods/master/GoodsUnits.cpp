/*
 * Reads, creates, changes and deletes units of measure. Each write tests the F_Unit right first
 * and answers with a MasterResult. Creating and deleting go through stored procedures, where a
 * return value of zero or more is success and a negative one a refusal; changes are direct updates
 * in a transaction, which is committed only when the unit's row was found. Database errors of a
 * create or change pass through failure(), which turns a broken key into a duplicate message.
 */
#include "goods/master/GoodsUnits.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::goods::master {

using db::Query;
using db::Value;

namespace {

// Matches the constraint field as a whole or the message text in part, both without regard to
// letter case.
bool unitErrorMentions(const db::DbError& e, const QString& name)
{
    return e.constraint().compare(name, Qt::CaseInsensitive) == 0 ||
           e.message().contains(name, Qt::CaseInsensitive);
}

// The window's answer to a database error of a create or a change.
MasterResult failure(const db::DbError& e, const QString& formName, const QString& otherText)
{
    app::LogFormError(formName, e);
    MasterResult r;
    r.kind = MasterResult::Kind::DbError;
    // A duplicate code or name gets its own text. Any other error shows the caller's text, the
    // native code and the error's message, separated by line breaks.
    if (unitErrorMentions(e, QStringLiteral("PK_Unit1")))
        r.messages << UnitTexts::DupCode;
    else if (unitErrorMentions(e, QStringLiteral("IX_Unit1")))
        r.messages << UnitTexts::DupName;
    else
        r.messages << otherText + QStringLiteral("\r\n") + e.nativeCode() + QStringLiteral("\r\n") +
                          e.message();
    return r;
}

} // namespace

std::optional<UnitRow> ReadUnit(db::Connection& c, qint64 code)
{
    Query q(c, QStringLiteral("SELECT U_Code1, Name, PointFlag, Tax_UnitID FROM Unit1 WHERE "
                              "U_Code1 = :C"));
    q.bind(QStringLiteral("C"), code).setReadOnly(true);
    if (!q.first())
        return std::nullopt;
    UnitRow u;
    u.code = q.at(0).toInt64();
    u.name = q.at(1).toString();
    u.decimal = q.at(2).toInt() == 1;
    u.taxId = q.at(3).isNull() ? QString() : q.at(3).toString();
    return u;
}

MasterResult CreateUnit(db::Connection& c, const app::TAccess& access, const QString& name,
                        bool decimal, const QString& taxId, const QString& formName)
{
    if (!access.F_Unit.contains(app::TI_Create))
        return MasterResult::noRight();
    MasterResult r;
    // A blank name is Invalid without a message, so the window has only the kind to go by.
    if (name.trimmed().isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        return r;
    }
    db::StoredProc sp(c, QStringLiteral("New_Unit;1"));
    sp.param(QStringLiteral("Sn_UnitID")) = 0;
    sp.param(QStringLiteral("U_Name")) = name.trimmed();
    sp.param(QStringLiteral("U_PointFlag")) = decimal;
    sp.param(QStringLiteral("Tax_UnitID")) = taxId.trimmed();
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        return failure(e, formName, InsertErrorText);
    }
    r.code = sp.returnValue();
    // Success is any value from 0 up, not 1 as for models and colours. newCode comes from the
    // table, not from this value.
    if (r.code >= 0) {
        r.newCode = Query::scalar(c, QStringLiteral("SELECT U_Code1 FROM Unit1 WHERE Name = :N"),
                                  {{QStringLiteral("N"), name.trimmed()}})
                        .toString();
        r.messages << UnitTexts::Created;
        return r;
    }
    r.kind = MasterResult::Kind::Refused;
    switch (r.code) {
    case -123:
        r.messages << UnitTexts::CreateError;
        break;
    case -3:
        r.messages << UnitTexts::DupNameAnswer;
        break;
    case -2:
        r.messages << UnitTexts::DupCodeAnswer;
        break;
    default:
        // CreateUnknown ends in a line break, so an unlisted code such as -9 appears on a line of
        // its own.
        r.messages << UnitTexts::CreateUnknown + QString::number(r.code);
        break;
    }
    return r;
}

MasterResult ChangeUnit(db::Connection& c, const app::TAccess& access, qint64 code,
                        const QString& name, bool decimal, const QString& taxId,
                        const QString& formName)
{
    if (!access.F_Unit.contains(app::TI_Edit))
        return MasterResult::noRight();
    MasterResult r;
    if (name.trimmed().isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        return r;
    }
    try {
        db::Transaction t(c);
        const QString tax = taxId.trimmed();
        Query u(c, QStringLiteral("UPDATE Unit1 SET Name = :N, PointFlag = :P, Tax_UnitID = :T "
                                  "WHERE U_Code1 = :C"));
        // The name is trimmed first and cut afterwards, so leading blanks do not use up the 50
        // characters; a name of 60 characters keeps its first 50.
        u.bind(QStringLiteral("N"), name.trimmed().left(50))
            .bind(QStringLiteral("P"), decimal ? 1 : 0)
            .bind(QStringLiteral("T"),
                  tax.isEmpty() ? Value::null(Value::Type::Text) : Value(tax.left(100)))
            .bind(QStringLiteral("C"), code)
            .exec();
        // No unit has this code, so the method leaves before the commit and before any goods item
        // is touched.
        if (u.rowsAffected() == 0) {
            r.kind = MasterResult::Kind::NotFound;
            return r;
        }
        // Runs in the same transaction as the unit's own update, so the unit is not stored as
        // decimal if this step fails. Items already at 1 are left out of the update.
        if (decimal)
            Query(c, QStringLiteral("UPDATE KalaId SET Point_Flag = 1 WHERE U_Code1 = :C AND "
                                    "Point_Flag <> 1"))
                .bind(QStringLiteral("C"), code)
                .exec();
        // The commit stands inside the try, so an error in it is also answered by failure(), and
        // the success message below is added only after it.
        t.commit();
    } catch (const db::DbError& e) {
        return failure(e, formName, ChangeErrorText);
    }
    r.messages << UnitTexts::Changed;
    return r;
}

MasterResult SetUnitTaxId(db::Connection& c, const app::TAccess& access, qint64 code,
                          const QString& taxId, const QString& formName)
{
    if (!access.F_Unit.contains(app::TI_Edit))
        return MasterResult::noRight();
    MasterResult r;
    try {
        db::Transaction t(c);
        const QString tax = taxId.trimmed();
        Query u(c, QStringLiteral("UPDATE Unit1 SET Tax_UnitID = :T WHERE U_Code1 = :C"));
        // A tax id of blanks alone clears the column to NULL, which ReadUnit gives back as empty
        // text.
        u.bind(QStringLiteral("T"),
               tax.isEmpty() ? Value::null(Value::Type::Text) : Value(tax.left(100)))
            .bind(QStringLiteral("C"), code)
            .exec();
        if (u.rowsAffected() == 0) {
            r.kind = MasterResult::Kind::NotFound;
            return r;
        }
        t.commit();
    } catch (const db::DbError& e) {
        return failure(e, formName, ChangeErrorText);
    }
    return r;
}

MasterResult DeleteUnit(db::Connection& c, const app::TAccess& access, qint64 code,
                        const QString& formName)
{
    if (!access.F_Unit.contains(app::TI_Delete))
        return MasterResult::noRight();
    MasterResult r;
    db::StoredProc sp(c, QStringLiteral("Del_Unit;1"));
    sp.param(QStringLiteral("UnitID")) = code;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        // failure() is not used here: its duplicate-key texts belong to a create or change, and a
        // deletion shows DeleteErrorText instead.
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        r.messages << DeleteErrorText + QStringLiteral("\r\n") + e.nativeCode() +
                          QStringLiteral("\r\n") + e.message();
        return r;
    }
    r.code = sp.returnValue();
    if (r.code >= 0) {
        r.messages << UnitTexts::Deleted;
        return r;
    }
    r.kind = MasterResult::Kind::Refused;
    // The code tells which use blocks the deletion: -2 as a first unit, -3 as a second unit, -4 by
    // a service. Unlisted codes are shown as numbers.
    switch (r.code) {
    case -123:
        r.messages << UnitTexts::DeleteError;
        break;
    case -4:
        r.messages << UnitTexts::UsedByService;
        break;
    case -3:
        r.messages << UnitTexts::UsedAsSecond;
        break;
    case -2:
        r.messages << UnitTexts::UsedAsFirst;
        break;
    default:
        r.messages << UnitTexts::DeleteUnknown + QString::number(r.code);
        break;
    }
    return r;
}

} // namespace tavrik::goods::master
