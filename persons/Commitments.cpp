/*
 * Reads a person's commitments into plain row structs and sends additions, corrections and
 * deletions to the database. The three writing functions start with one shared right check and
 * report through CommitmentAnswer. Adding goes through a stored procedure, while correcting and
 * deleting are direct statements judged by the number of rows they touched. No state is kept
 * between calls.
 */
#include "persons/Commitments.h"

#include "persons/GuyRecord.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::persons {

using db::Query;
using db::Value;

// Anything but 'TO', an empty kind included, reads as a commitment to us.
QString Commitment::CKind() const
{
    return CommimentKind == u"TO" ? CommitmentTexts::ToOthers : CommitmentTexts::ToUs;
}

// Only 'D' counts as done, so a null or empty state shows as not done, in line with the COALESCE
// in DeleteCommitment.
QString Commitment::State() const
{
    return DoState == u"D" ? CommitmentTexts::DoneText : CommitmentTexts::NotDone;
}

// Guys is an inner join, so a commitment whose code matches no person is left out; Defined_Value
// is a left join, so one without a kind still appears, with no kind text. Giving the same day for
// both ends lists that single day.
QList<Commitment> LoadCommitments(db::Connection& year, const QString& guyCode, const QString& az,
                                  const QString& ta)
{
    // The registration dates are solar texts of one width, so their order is the text's.
    Query q(year, QStringLiteral(
                      "SELECT f.RowId, f.FC_RagDate, f.FC_GCode, f.FC_GName, g.G_Name, "
                      "f.CommimentKind, f.CommimentType_DefValue, d.Note, f.CommimentDesc, "
                      "f.CommimentDate, f.CommimentPrice, f.DoState, f.DoDate, f.DoDesc FROM "
                      "FutureCommiment f JOIN Guys g ON g.Guy_Code = f.FC_GCode LEFT JOIN "
                      "Defined_Value d ON d.ID = f.CommimentType_DefValue WHERE f.FC_GCode = :G "
                      "AND f.FC_RagDate >= :A AND f.FC_RagDate <= :T ORDER BY f.FC_RagDate, "
                      "f.RowId"));
    q.bind(QStringLiteral("G"), guyCode)
        .bind(QStringLiteral("A"), az.trimmed())
        .bind(QStringLiteral("T"), ta.trimmed())
        .exec();
    QList<Commitment> rows;
    while (q.next()) {
        // Fields are read by position, 0 to 13, and must follow the order of the SELECT list; a
        // column added in the middle shifts the ones after it.
        Commitment c;
        c.FC_RowID = q.at(0).toInt64();
        c.FC_RagDate = q.at(1).toString();
        c.FC_GCode = q.at(2).toString();
        c.FC_GName = q.at(3).toString();
        c.G_Name = q.at(4).toString();
        c.CommimentKind = q.at(5).toString();
        if (!q.at(6).isNull())
            c.CommimentType_DefValue = q.at(6).toInt64();
        c.Note = q.at(7).toString();
        c.CommimentDesc = q.at(8).toString();
        c.CommimentDate = q.at(9).toString();
        c.CommimentPrice = q.at(10).toCurrency();
        c.DoState = q.at(11).toString();
        c.DoDate = q.at(12).toString();
        c.DoDesc = q.at(13).toString();
        rows << c;
    }
    return rows;
}

QList<std::pair<qint64, QString>> CommitmentKinds(db::Connection& year)
{
    QList<std::pair<qint64, QString>> kinds;
    Query q(year, QStringLiteral("SELECT ID, Note FROM Defined_Value WHERE Kind = 15 ORDER BY "
                                 "Num, ID"));
    q.exec();
    while (q.next())
        kinds.append({q.at(0).toInt64(), q.at(1).toString()});
    return kinds;
}

bool MayEditCommitments()
{
    return MayEditGuy();
}

namespace {
// An empty text that binds as a text, not as NULL (a null QString binds NULL).
QString emptyText(const QString& s)
{
    return s.isEmpty() ? QStringLiteral("") : s;
}

// True means the user has already been told, so the three writers return NoRight at once, before
// any database work.
bool refusedForRight()
{
    if (MayEditCommitments())
        return false;
    ShowNoRightMessage();
    return true;
}
} // namespace

CommitmentAnswer AddCommitment(db::Connection& year, const CommitmentFields& f)
{
    if (refusedForRight())
        return CommitmentAnswer::NoRight;
    db::StoredProc sp(year, QStringLiteral("new_FutureCommiment"));
    sp.param(QStringLiteral("FC_RagDate")) = f.FC_RagDate.trimmed();
    sp.param(QStringLiteral("FC_GCode")) = db::textOrNull(f.FC_GCode.trimmed());
    sp.param(QStringLiteral("FC_GName")) = f.FC_GName.trimmed();
    sp.param(QStringLiteral("CommimentKind")) =
        f.personToUs ? QStringLiteral("TU") : QStringLiteral("TO");
    sp.param(QStringLiteral("CommimentType_DefValue")) =
        f.kindId ? Value(qlonglong(*f.kindId)) : Value::null(Value::Type::Integer);
    sp.param(QStringLiteral("CommimentDesc")) = db::textOrNull(f.desc);
    sp.param(QStringLiteral("CommimentDate")) = f.runDate.trimmed();
    sp.param(QStringLiteral("CommimentPrice")) = f.price;
    sp.param(QStringLiteral("PreID")) = qlonglong(0);
    sp.execProc();
    // A negative return value is the refusal; zero and above count as added.
    return sp.returnValue() < 0 ? CommitmentAnswer::Refused : CommitmentAnswer::Done;
}

// The done state, date and description are not in the SET list, so a correction leaves them as
// they were.
CommitmentAnswer EditCommitment(db::Connection& year, qint64 rowId, const CommitmentFields& f)
{
    if (refusedForRight())
        return CommitmentAnswer::NoRight;
    Query u(year, QStringLiteral("UPDATE FutureCommiment SET FC_RagDate = :R, FC_GCode = :G, "
                                 "FC_GName = :N, CommimentKind = :K, CommimentType_DefValue = :T, "
                                 "CommimentDesc = :D, CommimentDate = :C, CommimentPrice = :P "
                                 "WHERE RowId = :I"));
    // The name is cut to 150 characters here, and an empty code or description is stored as empty
    // text where AddCommitment passes NULL.
    u.bind(QStringLiteral("R"), f.FC_RagDate.trimmed())
        .bind(QStringLiteral("G"), emptyText(f.FC_GCode.trimmed()))
        .bind(QStringLiteral("N"), f.FC_GName.trimmed().left(150))
        .bind(QStringLiteral("K"), f.personToUs ? QStringLiteral("TU") : QStringLiteral("TO"))
        .bind(QStringLiteral("T"),
              f.kindId ? Value(qlonglong(*f.kindId)) : Value::null(Value::Type::Integer))
        .bind(QStringLiteral("D"), emptyText(f.desc))
        .bind(QStringLiteral("C"), f.runDate.trimmed())
        .bind(QStringLiteral("P"), f.price)
        .bind(QStringLiteral("I"), qlonglong(rowId))
        .exec();
    return u.rowsAffected() > 0 ? CommitmentAnswer::Done : CommitmentAnswer::Missing;
}

CommitmentAnswer DeleteCommitment(db::Connection& year, qint64 rowId)
{
    if (refusedForRight())
        return CommitmentAnswer::NoRight;
    // The state test sits in the DELETE itself, so a commitment marked done after the list was
    // loaded is kept; NULL counts as 'N', not done.
    Query d(year, QStringLiteral("DELETE FROM FutureCommiment WHERE RowId = :I AND "
                                 "COALESCE(DoState, 'N') = 'N'"));
    d.bind(QStringLiteral("I"), qlonglong(rowId)).exec();
    if (d.rowsAffected() > 0)
        return CommitmentAnswer::Done;
    // Zero deleted rows has two causes, and the count tells them apart: the row is there but not
    // in state 'N', or it is gone.
    const bool exists = Query::scalar(year,
                                      QStringLiteral("SELECT COUNT(*) FROM FutureCommiment WHERE "
                                                     "RowId = :I"),
                                      {{QStringLiteral("I"), Value(qlonglong(rowId))}})
                            .toInt() > 0;
    return exists ? CommitmentAnswer::IsDone : CommitmentAnswer::Missing;
}

} // namespace tavrik::persons
