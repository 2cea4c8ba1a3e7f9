/*
 * Reads goods groups and sections from the one table GI_Kala and changes them through four stored
 * procedures. The list reads and the two prefix searches run through one helper, and every row,
 * including that of the single-row read, is built by one function that relies on a fixed column
 * order. Each write tests the access record first, then makes its local checks, and only then
 * calls its procedure. The procedure's return value 1 is the success case; other values become a
 * refusal, and a database error thrown by the call is logged and returned as a result instead of
 * reaching the window. No state is kept between calls: everything travels in the arguments and the
 * returned MasterResult.
 */
#include "goods/master/GoodsGroups.h"

#include "common/NumberText.h"
#include "common/TextRoutines.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <functional>

namespace tavrik::goods::master {

using db::Query;
using db::Value;

namespace {

// The order is a contract with rowOf, which reads by position 0 to 4; ReadGroupRow appends its
// picture columns behind these as positions 5 and 6. A new column inserted here shifts both.
const char* const kColumns = "GI_Code, GI_Name, GI_PCode, GI_Lvl, ReadOnly";

// Expects the query to stand on a row and to start with kColumns in their order.
GroupRow rowOf(const Query& q)
{
    GroupRow r;
    r.code = q.at(0).toString().trimmed();
    r.name = q.at(1).toString();
    r.parent = q.at(2).isNull() ? QString() : q.at(2).toString().trimmed();
    // A top-level row may store its parent as NULL, an empty text or "0"; all three come out as an
    // empty parent, so callers have one case to test.
    if (r.parent == u"0")
        r.parent.clear();
    r.level = q.at(3).toInt();
    r.readOnly = q.at(4).toInt() == 1;
    return r;
}

// Values go in as bound parameters, named without the colon that the SQL text has. The SQL has to
// select kColumns first, since each row goes through rowOf; no match gives an empty list.
QList<GroupRow> readRows(db::Connection& c, const QString& sql,
                         const QList<std::pair<QString, Value>>& params)
{
    Query q(c, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    q.setReadOnly(true);
    q.exec();
    QList<GroupRow> out;
    while (q.next())
        out << rowOf(q);
    return out;
}

// Accepts only the ASCII digits 0 to 9, so digits of another script must be normalized before the
// call. An empty text is refused, which also keeps it away from toInt.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// A missing picture is sent as a typed NULL, not as empty bytes. pictureType makes the same test,
// so the bytes and the type are either both NULL or both set.
Value pictureBytes(const GoodsPicture& p)
{
    return p.isNull() ? Value::null(Value::Type::Bytes) : Value(p.bytes);
}

Value pictureType(const GoodsPicture& p)
{
    return p.isNull() ? Value::null(Value::Type::Text) : Value(p.type);
}

// A picture the server cannot keep: refused before anything is written.
bool badPicture(const GoodsPicture& p, MasterResult& r)
{
    // No picture at all is acceptable, because the procedures then get NULL for it; only a picture
    // with an unsupported type is refused.
    if (p.isNull() || IsStoredPictureType(p.type))
        return false;
    r.kind = MasterResult::Kind::Invalid;
    r.messages << PictureTexts::CannotSave;
    return true;
}

// Looks for the constraint name in three places, the duplicate test, the error's constraint field
// and its message text, so a match does not depend on the driver filling in one particular field.
bool mentions(const db::DbError& e, const QString& name)
{
    return e.isDuplicate(name) || e.constraint().compare(name, Qt::CaseInsensitive) == 0 ||
           e.message().contains(name, Qt::CaseInsensitive);
}

// Only GroupItemCreate looks at the access record; the other two values decide the answer by
// themselves, whatever rights the user has.
bool mayCreate(const app::TAccess& access, CreateRight right)
{
    switch (right) {
    case CreateRight::NoneNeeded:
        return true;
    case CreateRight::Never:
        return false;
    case CreateRight::GroupItemCreate:
        break;
    }
    return access.F_GroupItem.contains(app::TI_Create);
}

// Logs the error and returns a result without any text; each caller adds the messages that suit
// its own action.
MasterResult dbFailure(const db::DbError& e, const QString& formName)
{
    app::LogFormError(formName, e);
    MasterResult r;
    r.kind = MasterResult::Kind::DbError;
    return r;
}

// New group and new section share their answer to a database error: both constraint tests are
// made, so both messages can show; another error shows the insert error with its details.
MasterResult creationFailure(const db::DbError& e, const QString& formName, const QString& dupName)
{
    // PK_GI_Kala stands for a repeated code and IX_GI_Kala for a repeated name; the name's text
    // comes from the caller because groups and sections word it differently.
    MasterResult r = dbFailure(e, formName);
    if (mentions(e, QStringLiteral("PK_GI_Kala")))
        r.messages << GroupTexts::DupCode;
    if (mentions(e, QStringLiteral("IX_GI_Kala")))
        r.messages << dupName;
    if (r.messages.isEmpty())
        r.messages << InsertErrorText + QStringLiteral("\r\n") + e.nativeCode() +
                          QStringLiteral("\r\n") + e.message();
    return r;
}

} // namespace

QList<GroupRow> ReadGroups(db::Connection& c)
{
    return readRows(c,
                    QStringLiteral("SELECT %1 FROM GI_Kala WHERE GI_Lvl = 1 ORDER BY GI_Code "
                                   "LIMIT 200")
                        .arg(QLatin1String(kColumns)),
                    {});
}

QList<GroupRow> ReadSections(db::Connection& c, const QString& groupCode)
{
    return readRows(c,
                    QStringLiteral("SELECT %1 FROM GI_Kala WHERE GI_PCode = :G ORDER BY GI_Code "
                                   "LIMIT 2000")
                        .arg(QLatin1String(kColumns)),
                    {{QStringLiteral("G"), groupCode}});
}

// Gives nullopt when the code has no row, and then leaves both output arguments untouched. The
// picture state is written only when a picture is asked for as well; passing pictureState alone
// has no effect.
std::optional<GroupRow> ReadGroupRow(db::Connection& c, const QString& code, GoodsPicture* picture,
                                     PictureFile* pictureState)
{
    Query q(c, QStringLiteral("SELECT %1, GI_Pic, GI_PicType FROM GI_Kala WHERE GI_Code = :C")
                   .arg(QLatin1String(kColumns)));
    q.bind(QStringLiteral("C"), code).setReadOnly(true);
    if (!q.first())
        return std::nullopt;
    if (picture) {
        const PictureFile s = StoredPicture(q.at(5).isNull() ? QByteArray() : q.at(5).toBytes(),
                                            q.at(6).toString(), *picture);
        if (pictureState)
            *pictureState = s;
    }
    return rowOf(q);
}

// The search is not limited to a level, so the row found may be a group or a section.
std::optional<GroupRow> FindGroupByName(db::Connection& c, const QString& prefix)
{
    // LIKE would read '%' and '_' in the text: the prefix is compared as a bound substring.
    const auto rows =
        readRows(c,
                 QStringLiteral("SELECT %1 FROM GI_Kala WHERE SUBSTR(GI_Name, 1, :N) "
                                "= :P ORDER BY GI_Code LIMIT 1")
                     .arg(QLatin1String(kColumns)),
                 {{QStringLiteral("N"), int(prefix.size())}, {QStringLiteral("P"), prefix}});
    return rows.isEmpty() ? std::nullopt : std::optional<GroupRow>(rows.first());
}

// Compares as many leading characters as the prefix has: for "12" the first two characters of each
// code are tested, so both "12" and "1204" match and the lowest in code order is returned.
std::optional<GroupRow> FindGroupByCode(db::Connection& c, const QString& prefix)
{
    const auto rows =
        readRows(c,
                 QStringLiteral("SELECT %1 FROM GI_Kala WHERE SUBSTR(GI_Code, 1, :N) "
                                "= :P ORDER BY GI_Code LIMIT 1")
                     .arg(QLatin1String(kColumns)),
                 {{QStringLiteral("N"), int(prefix.size())}, {QStringLiteral("P"), prefix}});
    return rows.isEmpty() ? std::nullopt : std::optional<GroupRow>(rows.first());
}

// Writes the code only when the proposal is accepted, so the caller's variable keeps its old value
// after a refusal.
QString CheckGroupCodeProposal(const QString& typed, int* code)
{
    const QString t = NormalizeNumberText(typed);
    if (!IsNumericText(t) || !allDigits(t))
        return GroupTexts::ProposalDigits;
    bool ok = false;
    // The length is limited before the conversion. "0042" has four characters and gives 42, which
    // is accepted; "00042" is not converted, ok stays false and the range message is returned.
    const int n = t.size() <= 4 ? t.toInt(&ok) : 0;
    if (!ok || n < 10 || n > 99)
        return GroupTexts::ProposalRange;
    if (code)
        *code = n;
    return {};
}

// Only tests the code and reserves nothing. A proposal is tested as it is, without reading the
// table; otherwise the next code is worked out from the existing groups.
QString CheckNewGroupCode(db::Connection& c, const std::optional<int>& proposal)
{
    int next = 0;
    if (proposal) {
        next = *proposal;
    } else {
        Query q(c, QStringLiteral("SELECT GI_Code FROM GI_Kala WHERE (GI_PCode IS NULL OR "
                                  "GI_PCode = '' OR GI_PCode = '0') AND GI_Lvl = 1"));
        q.setReadOnly(true);
        q.exec();
        int highest = 0;
        while (q.next()) {
            const QString g = q.at(0).toString().trimmed();
            // Codes that are not one or two plain digits are skipped, so they cannot push the
            // maximum up.
            if (allDigits(g) && g.size() <= 2)
                highest = std::max(highest, g.toInt());
        }
        next = highest + 1;
    }
    // With 93 as the highest code the next is 94 and passes; with 94 it is 95 and is refused. A
    // proposal from 95 to 99 passes CheckGroupCodeProposal but is stopped here.
    return next >= 95 ? GroupTexts::CodeBelow95 : QString();
}

// Right and picture are checked before the procedure is prepared, so a refusal there writes
// nothing.
MasterResult CreateGroup(db::Connection& c, const app::TAccess& access, const QString& name,
                         const QString& proposedCode, const GoodsPicture& picture,
                         const QString& formName, CreateRight right)
{
    if (!mayCreate(access, right))
        return MasterResult::noRight();
    MasterResult r;
    if (badPicture(picture, r))
        return r;
    db::StoredProc sp(c, QStringLiteral("New_Kala_Group;1"));
    sp.param(QStringLiteral("GI_Name")) = name.trimmed();
    sp.param(QStringLiteral("Readonly")) = false;
    // The parameter works in both directions: it carries the trimmed proposal, or NULL when that
    // is blank, and after return value 1 it holds the code of the new group.
    sp.param(QStringLiteral("NewCode")).setInputOutput() = proposedCode.trimmed().isEmpty()
                                                               ? Value::null(Value::Type::Text)
                                                               : Value(proposedCode.trimmed());
    sp.param(QStringLiteral("GI_Pic")) = pictureBytes(picture);
    sp.param(QStringLiteral("GI_PicType")) = pictureType(picture);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        return creationFailure(e, formName, GroupTexts::DupGroupName);
    }
    r.code = sp.returnValue();
    switch (r.code) {
    case 1:
        r.newCode = sp.param(QStringLiteral("NewCode")).asString();
        r.messages << GroupTexts::GroupCreated;
        return r;
    case -1:
        r.messages << GroupTexts::GroupsFull;
        break;
    case -2:
        r.messages << GroupTexts::CodeError;
        break;
    default:
        break;
    }
    // Reached for every return value except 1. A value without a case of its own is refused with
    // no message, so r.code is then the only clue for the caller.
    r.kind = MasterResult::Kind::Refused;
    return r;
}

// Runs as CreateGroup does, but there is no proposal: NewCode goes in as NULL and serves only to
// bring the section's code back.
MasterResult CreateSection(db::Connection& c, const app::TAccess& access, const QString& groupCode,
                           const QString& name, const GoodsPicture& picture,
                           const QString& formName, CreateRight right)
{
    if (!mayCreate(access, right))
        return MasterResult::noRight();
    MasterResult r;
    if (badPicture(picture, r))
        return r;
    db::StoredProc sp(c, QStringLiteral("New_Kala_Item;1"));
    sp.param(QStringLiteral("KG_Code")) = groupCode;
    sp.param(QStringLiteral("KI_Name")) = name.trimmed();
    sp.param(QStringLiteral("NewCode")).setInputOutput() = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("KI_Pic")) = pictureBytes(picture);
    sp.param(QStringLiteral("KI_PicType")) = pictureType(picture);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        return creationFailure(e, formName, GroupTexts::DupSectionName);
    }
    r.code = sp.returnValue();
    switch (r.code) {
    case 1:
        r.newCode = sp.param(QStringLiteral("NewCode")).asString();
        r.messages << GroupTexts::SectionCreated;
        return r;
    case -1:
        r.messages << GroupTexts::WrongGroup;
        break;
    case -2:
        r.messages << GroupTexts::SectionsFull;
        break;
    case -3:
        r.messages << GroupTexts::CodeError;
        break;
    default:
        break;
    }
    r.kind = MasterResult::Kind::Refused;
    return r;
}

// A missing row ends as NotFound and a read-only row as Refused, both before the picture is looked
// at. Success carries no message, unlike creating and deleting.
MasterResult RenameGroup(db::Connection& c, const app::TAccess& access, const QString& code,
                         const QString& name, const GoodsPicture& picture, const QString& formName)
{
    if (!access.F_GroupItem.contains(app::TI_Edit))
        return MasterResult::noRight();
    MasterResult r;
    const auto row = ReadGroupRow(c, code);
    if (!row) {
        r.kind = MasterResult::Kind::NotFound;
        return r;
    }
    if (row->readOnly) {
        r.kind = MasterResult::Kind::Refused;
        r.messages << GroupTexts::ReadOnlyRow;
        return r;
    }
    if (badPicture(picture, r))
        return r;
    db::StoredProc sp(c, QStringLiteral("Edit_Kala_Group;1"));
    sp.param(QStringLiteral("GI_Code")) = code;
    sp.param(QStringLiteral("GI_Name")) = name.trimmed();
    sp.param(QStringLiteral("GI_Pic")) = pictureBytes(picture);
    sp.param(QStringLiteral("GI_PicType")) = pictureType(picture);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        // Replaces the whole result. Here a name clash and the general change error exclude each
        // other, so one message is shown.
        r = dbFailure(e, formName);
        if (mentions(e, QStringLiteral("IX_GI_Kala")))
            r.messages << GroupTexts::DupRename + e.nativeCode();
        else
            r.messages << ChangeErrorText + QStringLiteral("\r\n") + e.nativeCode() +
                              QStringLiteral("\r\n") + e.message();
        return r;
    }
    r.code = sp.returnValue();
    if (r.code != 1)
        r.kind = MasterResult::Kind::Refused;
    return r;
}

// Right, question, read-only test and procedure follow in that order. An empty `confirm` skips the
// question and goes on.
MasterResult DeleteGroup(db::Connection& c, const app::TAccess& access, const QString& code,
                         const std::function<bool()>& confirm, const QString& formName)
{
    if (!access.F_GroupItem.contains(app::TI_Delete))
        return MasterResult::noRight();
    MasterResult r;
    if (confirm && !confirm()) {
        // The user's No comes back as Invalid without a message, so the window has nothing to
        // show.
        r.kind = MasterResult::Kind::Invalid;
        return r;
    }
    const auto row = ReadGroupRow(c, code);
    // Unlike RenameGroup, a row that is not found does not end the call here; the procedure's
    // return value decides.
    if (row && row->readOnly) {
        r.kind = MasterResult::Kind::Refused;
        r.messages << GroupTexts::ReadOnlyRow;
        return r;
    }
    db::StoredProc sp(c, QStringLiteral("Del_GI_Kala;1"));
    sp.param(QStringLiteral("GI_Code")) = code;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        r = dbFailure(e, formName);
        r.messages << DeleteErrorText + QStringLiteral("\r") + e.nativeCode() +
                          QStringLiteral("\r") + e.message();
        return r;
    }
    r.code = sp.returnValue();
    // Sections under the group (-1) and existing activity (-2) are reported by the procedure
    // itself; nothing here tests for them beforehand.
    switch (r.code) {
    case 1:
        r.messages << GroupTexts::Deleted;
        return r;
    case -1:
        r.messages << GroupTexts::HasSections;
        break;
    case -2:
        r.messages << GroupTexts::HasActivity;
        break;
    case -5:
        r.messages << DeleteErrorText;
        break;
    default:
        break;
    }
    r.kind = MasterResult::Kind::Refused;
    return r;
}

} // namespace tavrik::goods::master
