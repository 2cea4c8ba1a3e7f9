/*
 * Passes model and colour work to stored procedures, turns their return values into a
 * MasterResult, and looks up codes, makers and goods headers with direct selects. Each operation
 * starts from a result of kind Done; a database error from the procedure is logged under the
 * caller's form name and becomes DbError, return value 1 leaves Done, and other values become
 * Refused. The creating operations test the user's right before anything reaches the database and,
 * after success, read the new code back by name. Assigning and removing take no access record, so
 * they do not judge the right themselves.
 */
#include "goods/master/GoodsModels.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::goods::master {

using db::Query;
using db::Value;

namespace {

// Tells whether the error concerns the named key: the constraint field equals the name, or the
// message text contains it, which serves errors that carry the name only in their text. Both tests
// ignore letter case.
bool modelErrorMentions(const db::DbError& e, const QString& name)
{
    return e.constraint().compare(name, Qt::CaseInsensitive) == 0 ||
           e.message().contains(name, Qt::CaseInsensitive);
}

// Runs a two-parameter procedure; nullopt after a database error, which `r` then tells.
std::optional<int> call(db::Connection& c, const char* proc, const char* p1, const QString& v1,
                        const char* p2, const QString& v2, const QString& formName, MasterResult& r,
                        const QString& errorText)
{
    db::StoredProc sp(c, QString::fromLatin1(proc));
    sp.param(QString::fromLatin1(p1)) = v1;
    sp.param(QString::fromLatin1(p2)) = v2;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        // The result is filled in here, so a caller that gets nullopt returns r as it stands.
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        r.messages << errorText;
        return std::nullopt;
    }
    // Only the code is recorded; kind stays Done even for a refusal such as -1, so the caller must
    // judge the value.
    r.code = sp.returnValue();
    return r.code;
}

} // namespace

MasterResult AssignModel(db::Connection& c, const QString& kCode, const QString& mCode,
                         const QString& formName)
{
    MasterResult r;
    // Blank codes, including ones of spaces alone, end here without a procedure call. The trim
    // serves this test only: the codes go to the server as given.
    if (kCode.trimmed().isEmpty() || mCode.trimmed().isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        r.messages << ModelTexts::Error;
        return r;
    }
    db::StoredProc sp(c, QStringLiteral("Create_Kala_Model;1"));
    sp.param(QStringLiteral("K_Code")) = kCode;
    sp.param(QStringLiteral("M_Code")) = mCode;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        r.messages << InsertErrorText + e.nativeCode();
        return r;
    }
    r.code = sp.returnValue();
    if (r.code == 1)
        return r;
    r.kind = MasterResult::Kind::Refused;
    switch (r.code) {
    case -5:
        r.messages << ModelTexts::SaveError;
        break;
    case -3:
        r.messages << ModelTexts::WrongModel;
        break;
    case -2:
        r.messages << ModelTexts::NoWarehouse;
        break;
    case -1:
        r.messages << ModelTexts::WrongGoods;
        break;
    // A code without a text, such as -4, still returns Refused with empty messages; r.code is then
    // the only clue.
    default:
        break;
    }
    return r;
}

int ModelColourRows(db::Connection& c, const QString& kCode, const QString& mCode)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT COUNT(*) FROM Color_Model_Inventory WHERE K_Code "
                                        "= :K AND M_Code = :M"),
                         {{QStringLiteral("K"), kCode}, {QStringLiteral("M"), mCode}})
        .toInt();
}

MasterResult RemoveModel(db::Connection& c, const QString& kCode, const QString& mCode,
                         const QString& formName)
{
    MasterResult r;
    const auto rv = call(c, "RemoveAssignModel;1", "K_Code", kCode, "M_Code", mCode, formName, r,
                         DeleteErrorText);
    // Without a value, r already holds the DbError that call() wrote; with 1 it is still Done.
    // Both are returned unchanged, and what is left is a refusal.
    if (!rv || *rv == 1)
        return r;
    r.kind = MasterResult::Kind::Refused;
    if (*rv == -1)
        r.messages << ModelTexts::ModelInUse;
    return r;
}

// Blank codes are not stopped here but go to the procedure, success carries a message where
// AssignModel has none, and a database error shows the error's message together with its native
// code.
MasterResult AssignColour(db::Connection& c, const QString& mCode, const QString& cCode,
                          const QString& formName)
{
    MasterResult r;
    db::StoredProc sp(c, QStringLiteral("Create_Model_Color;1"));
    sp.param(QStringLiteral("M_Code")) = mCode;
    sp.param(QStringLiteral("C_Code")) = cCode;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        r.messages << InsertErrorText + e.message() + e.nativeCode();
        return r;
    }
    r.code = sp.returnValue();
    if (r.code == 1) {
        r.messages << ModelTexts::ColourDone;
        return r;
    }
    r.kind = MasterResult::Kind::Refused;
    // The numbers belong to this procedure: -3 means a model on no goods item here but a wrong
    // model in AssignModel, so the two switches cannot share one table.
    switch (r.code) {
    case -5:
        r.messages << ModelTexts::SaveError;
        break;
    case -3:
        r.messages << ModelTexts::ModelNotOnGoods;
        break;
    case -2:
        r.messages << ModelTexts::WrongModel;
        break;
    case -1:
        r.messages << ModelTexts::WrongColour;
        break;
    default:
        break;
    }
    return r;
}

MasterResult RemoveColour(db::Connection& c, const QString& mCode, const QString& cCode,
                          const QString& formName)
{
    MasterResult r;
    const auto rv = call(c, "RemoveAssignColorFromModel;1", "M_Code", mCode, "C_Code", cCode,
                         formName, r, DeleteErrorText);
    if (!rv)
        return r;
    if (*rv == 1) {
        r.messages << ModelTexts::ColourRemoved;
        return r;
    }
    // Every value other than 1 gets the same in-use text, so r.code alone tells one refusal from
    // another.
    r.kind = MasterResult::Kind::Refused;
    r.messages << ModelTexts::ColourInUse;
    return r;
}

MasterResult CreateModel(db::Connection& c, const app::TAccess& access, const QString& makerCode,
                         const QString& name, const QString& desc, bool hasColour,
                         const QString& formName)
{
    if (!access.F_Model.contains(app::TI_Create))
        return MasterResult::noRight();
    MasterResult r;
    db::StoredProc sp(c, QStringLiteral("New_Model;1"));
    sp.param(QStringLiteral("Maker_code")) = makerCode.trimmed();
    sp.param(QStringLiteral("M_Name")) = name.trimmed();
    // A blank description goes as a NULL of text type: "  " is sent as NULL, " a " as "a".
    sp.param(QStringLiteral("M_Desc")) =
        desc.trimmed().isEmpty() ? Value::null(Value::Type::Text) : Value(desc.trimmed());
    sp.param(QStringLiteral("Has_Color")) = hasColour;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        // The error is matched to the key it broke: PK_Model is tried first, then IX_Model, and
        // anything else gets the general insert text.
        if (modelErrorMentions(e, QStringLiteral("PK_Model")))
            r.messages << ModelTexts::DupModelCode;
        else if (modelErrorMentions(e, QStringLiteral("IX_Model")))
            r.messages << ModelTexts::DupModelName;
        else
            r.messages << InsertErrorText;
        return r;
    }
    r.code = sp.returnValue();
    if (r.code == 1) {
        // The return value is only a status, so the new code is found by name. It has to be the
        // trimmed name, since that is what was sent: for " Rose " the search is for "Rose".
        r.newCode = Query::scalar(c, QStringLiteral("SELECT M_Code FROM Model WHERE M_Name = :N"),
                                  {{QStringLiteral("N"), name.trimmed()}})
                        .toString();
        r.messages << ModelTexts::ModelCreated;
        return r;
    }
    r.kind = MasterResult::Kind::Refused;
    if (r.code == -5)
        r.messages << ModelTexts::ModelCreateError;
    else if (r.code == -1)
        r.messages << ModelTexts::TooManyModels;
    return r;
}

MasterResult CreateColour(db::Connection& c, const app::TAccess& access, const QString& name,
                          const QString& desc, const QString& formName)
{
    // Colours have a right of their own; the create right in F_Model does not count here.
    if (!access.F_Color.contains(app::TI_Create))
        return MasterResult::noRight();
    MasterResult r;
    db::StoredProc sp(c, QStringLiteral("New_Color;1"));
    sp.param(QStringLiteral("C_Name")) = name.trimmed();
    sp.param(QStringLiteral("C_Desc")) =
        desc.trimmed().isEmpty() ? Value::null(Value::Type::Text) : Value(desc.trimmed());
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        r.kind = MasterResult::Kind::DbError;
        if (modelErrorMentions(e, QStringLiteral("PK_Color")))
            r.messages << ModelTexts::DupColourCode;
        else if (modelErrorMentions(e, QStringLiteral("IX_Color")))
            r.messages << ModelTexts::DupColourName;
        else
            r.messages << InsertErrorText;
        return r;
    }
    r.code = sp.returnValue();
    if (r.code == 1) {
        r.newCode = Query::scalar(c, QStringLiteral("SELECT C_Code FROM Color WHERE C_Name = :N"),
                                  {{QStringLiteral("N"), name.trimmed()}})
                        .toString();
        r.messages << ModelTexts::ColourCreated;
        return r;
    }
    r.kind = MasterResult::Kind::Refused;
    if (r.code == -5)
        r.messages << ModelTexts::ColourCreateError;
    else if (r.code == -1)
        r.messages << ModelTexts::TooManyColours;
    return r;
}

std::optional<QString> FindModelCodeByName(db::Connection& c, const QString& name,
                                           const QString& makerCode)
{
    Query q(c, QStringLiteral("SELECT M_Code FROM Model WHERE M_Name = :N AND TRIM(Maker_Code) = "
                              ":S"));
    // Maker codes are trimmed on both sides, the column in the SQL and the value here, so padding
    // in either does not hide a match. The name is trimmed only on the caller's side.
    q.bind(QStringLiteral("N"), name.trimmed())
        .bind(QStringLiteral("S"), makerCode.trimmed())
        .setReadOnly(true);
    if (!q.first())
        return std::nullopt;
    return q.at(0).toString().trimmed();
}

std::optional<QString> FindColorCodeByName(db::Connection& c, const QString& name)
{
    Query q(c, QStringLiteral("SELECT C_Code FROM Color WHERE C_Name = :N"));
    q.bind(QStringLiteral("N"), name.trimmed()).setReadOnly(true);
    if (!q.first())
        return std::nullopt;
    return q.at(0).toString().trimmed();
}

QList<MakerRow> ReadMakers(db::Connection& c)
{
    // At most 5000 makers are returned; because the sort comes before the limit, those beyond it
    // are missing from the end of the name order.
    Query q(c, QStringLiteral("SELECT M_Code, SZ_Name FROM Sazandeh ORDER BY SZ_Name LIMIT 5000"));
    q.setReadOnly(true);
    q.exec();
    QList<MakerRow> out;
    while (q.next())
        out << MakerRow{q.at(0).toString().trimmed(), q.at(1).toString()};
    return out;
}

std::optional<GoodsHeader> ReadGoodsHeader(db::Connection& c, const QString& kCode)
{
    Query q(c, QStringLiteral("SELECT K_Name1, M_Code FROM KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), kCode).setReadOnly(true);
    if (!q.first())
        return std::nullopt;
    // A goods item without a maker gives a header with an empty maker, so nullopt is left to mean
    // that the item does not exist.
    return GoodsHeader{q.at(0).toString(), q.at(1).isNull() ? QString() : q.at(1).toString()};
}

} // namespace tavrik::goods::master
