// Server procedures of the person groups and regions a branch takes from its central office,
// each under the centre's own id, so that the centre's later edits and deletions find it.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

// Shared by group and region names. A group's name is cut to this width both for the duplicate
// check and for the insert, so the check compares exactly what would be stored.
constexpr int kCentreGroupNameWidth = 100;

// The SQL goes in as it is given and must hold the one placeholder :I; only the id is bound. Pass
// constant text here, never text built from a parameter.
bool centreRowExists(Connection& db, const char* sql, qint64 id)
{
    return Query(db, QString::fromLatin1(sql)).bind(QStringLiteral("I"), id).first();
}

// Trimming comes before the width is applied, so leading blanks do not use up the width, and a
// text of blanks alone is stored as NULL. The NULL carries the text type because the value is
// bound to a text column.
Value centreOptionalText(const ProcContext& c, const char* param, int width)
{
    const QString t = c.in(param).toString().trimmed();
    return t.isEmpty() ? Value::null(Value::Type::Text) : Value(t.left(width));
}

// Gives 0 for a missing id, so callers test for a positive number and treat 0 and negative values
// alike.
qint64 centreOptionalId(const ProcContext& c, const char* param)
{
    return c.in(param).isNull() ? 0 : c.in(param).toInt64();
}

} // namespace

// Answers 1; -1 no id or an empty name, -2 the id is another group's, -3 the name is another
// group's.
REGISTER_PROCEDURE(New_GuyGroup,
                   {{"GG_ID", In, Int},
                    {"GG_Name", In, Text},
                    {"GG_PFUrmula", In, Text},
                    {"GG_FOrmula", In, Text},
                    {"GG_Desc", In, Text},
                    {"GGP_Id", In, Int},
                    {"GG_IsPriceGroup", In, Bool}},
                   [](ProcContext& c) {
                       // All refusals come before the insert, so a refused call has written
                       // nothing. The order of the checks decides the answer: a group whose id and
                       // name are both taken gets -2, not -3.
                       Connection& db = c.connection();
                       const qint64 id = centreOptionalId(c, "GG_ID");
                       const QString name = c.in("GG_Name").toString().trimmed();
                       // The centre's id is required here, unlike in New_GuyRegion, where the
                       // server can choose one.
                       if (id <= 0 || name.isEmpty())
                           return c.refuse(-1);
                       if (centreRowExists(db, "SELECT 1 FROM Guy_Group WHERE GG_Id = :I", id))
                           return c.refuse(-2);
                       // Two names that differ only after the 100th character count as the same
                       // name, since both would be stored alike.
                       if (Query(db, QStringLiteral("SELECT 1 FROM Guy_Group WHERE GG_Name = :N"))
                               .bind(QStringLiteral("N"), name.left(kCentreGroupNameWidth))
                               .first())
                           return c.refuse(-3);
                       // A parent of 0 or less is stored as NULL, which marks a group without a
                       // parent.
                       const qint64 parent = centreOptionalId(c, "GGP_Id");
                       Query(db, QStringLiteral("INSERT INTO Guy_Group (GG_Id, GG_Name, "
                                                "GG_IsPriceGroup, GG_Desc, GG_Formula, "
                                                "GG_PFurmula, GGP_Id) VALUES (:I, :N, :P, :D, "
                                                ":F, :PF, :G)"))
                           .bind(QStringLiteral("I"), id)
                           .bind(QStringLiteral("N"), name.left(kCentreGroupNameWidth))
                           .bind(QStringLiteral("P"), c.in("GG_IsPriceGroup").toBool() ? 1 : 0)
                           .bind(QStringLiteral("D"), centreOptionalText(c, "GG_Desc", 240))
                           .bind(QStringLiteral("F"), centreOptionalText(c, "GG_FOrmula", 2000))
                           .bind(QStringLiteral("PF"), centreOptionalText(c, "GG_PFUrmula", 2000))
                           .bind(QStringLiteral("G"),
                                 parent > 0 ? Value(parent) : Value::null(Value::Type::Integer))
                           .exec();
                       c.setReturn(1);
                   });

// Answers 1 when the group and its memberships are gone; -1 no such group, -2 a group other
// groups name as their parent.
REGISTER_PROCEDURE(Del_GuyGroup, {{"GG_Id", In, Int}}, [](ProcContext& c) {
    Connection& db = c.connection();
    // A missing id becomes 0, which New_GuyGroup never stores, so such a call normally ends in the
    // -1 below.
    const qint64 id = centreOptionalId(c, "GG_Id");
    if (!centreRowExists(db, "SELECT 1 FROM Guy_Group WHERE GG_Id = :I", id))
        return c.refuse(-1);
    // Child groups are neither deleted nor moved up; the caller has to remove them first, working
    // from the leaves towards the root.
    if (centreRowExists(db, "SELECT 1 FROM Guy_Group WHERE GGP_Id = :I", id))
        return c.refuse(-2);
    // The group's own row goes last, after the memberships and the persons' G_Group that refer to
    // it. The persons themselves stay and only lose their group. Each statement uses the same :I,
    // which a statement added to this list must do as well.
    for (const char* sql : {"DELETE FROM Guy_Group_Member WHERE GG_ID = :I",
                            "UPDATE Guys SET G_Group = NULL WHERE G_Group = :I",
                            "DELETE FROM Guy_Group WHERE GG_Id = :I"})
        Query(db, QString::fromLatin1(sql)).bind(QStringLiteral("I"), id).exec();
    c.setReturn(1);
});

// Answers 1; -1 an empty name, -2 the proposed id is another region's, -3 a parent region the
// branch does not have. GR_Id 0 or none lets the server choose the next id.
REGISTER_PROCEDURE(New_GuyRegion,
                   {{"GR_Id", In, Int},
                    {"GR_Name", In, Text},
                    {"PGR_Id", In, Int},
                    {"GR_Desc", In, Text},
                    {"GR_ManageOfVisit", In, Text},
                    {"GR_Visitor", In, Text},
                    {"GR_VisitSchID", In, Int}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       // Two calls at the same time could read the same highest id and both try to
                       // insert the next one, so PostgreSQL makes them wait for each other here.
                       // The lock must come before the MAX below and is released when the
                       // transaction ends, so it covers the insert only if both run in one
                       // transaction. The schema name in the key keeps different schemas from
                       // blocking each other. SQLite has no such function, so the step is left out
                       // there.
                       if (!db.isSQLite())
                           Query(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext("
                                                    "current_schema() || '.Guy_Region'))"))
                               .exec();
                       const QString name = c.in("GR_Name").toString().trimmed();
                       if (name.isEmpty())
                           return c.refuse(-1);
                       qint64 id = centreOptionalId(c, "GR_Id");
                       // A proposed id is kept or refused, never replaced by another. Without one,
                       // the next id is the highest plus 1: 8 after 3 and 7, and 1 in an empty
                       // table. Gaps are not filled, but the number of a deleted highest region
                       // can be given out again.
                       if (id > 0) {
                           if (centreRowExists(db, "SELECT 1 FROM Guy_Region WHERE GR_Id = :I", id))
                               return c.refuse(-2);
                       } else {
                           id = Query::scalar(db, QStringLiteral("SELECT COALESCE(MAX(GR_Id), 0) "
                                                                 "+ 1 FROM Guy_Region"))
                                    .toInt64();
                       }
                       // Checked before the region's own row exists, so a new region that names
                       // its own id as parent is refused with -3.
                       const qint64 parent = centreOptionalId(c, "PGR_Id");
                       if (parent > 0 &&
                           !centreRowExists(db, "SELECT 1 FROM Guy_Region WHERE GR_Id = :I",
                                            parent))
                           return c.refuse(-3);
                       // A region without a parent gets NULL in PGR_Id, which ReadRegions reads as
                       // 0 and shows as a root. GR_VisitSchID is different: when missing it is
                       // stored as 0, not NULL.
                       Query(db, QStringLiteral("INSERT INTO Guy_Region (GR_Id, GR_Name, PGR_Id, "
                                                "GR_Desc, GR_ManageOfVisit, GR_Visitor, "
                                                "GR_VisitSchID) VALUES (:I, :N, :P, :D, :M, :V, "
                                                ":S)"))
                           .bind(QStringLiteral("I"), id)
                           .bind(QStringLiteral("N"), name.left(kCentreGroupNameWidth))
                           .bind(QStringLiteral("P"),
                                 parent > 0 ? Value(parent) : Value::null(Value::Type::Integer))
                           .bind(QStringLiteral("D"), centreOptionalText(c, "GR_Desc", 4000))
                           .bind(QStringLiteral("M"), centreOptionalText(c, "GR_ManageOfVisit", 6))
                           .bind(QStringLiteral("V"), centreOptionalText(c, "GR_Visitor", 6))
                           .bind(QStringLiteral("S"), centreOptionalId(c, "GR_VisitSchID"))
                           .exec();
                       c.setReturn(1);
                   });

// Answers 1 when the region is gone; -1 no such region, -2 a region with regions under it,
// -3 a region persons live in.
REGISTER_PROCEDURE(Del_GuyRegion, {{"GR_Id", In, Int}}, [](ProcContext& c) {
    Connection& db = c.connection();
    // The checks run in a fixed order, so a region that has both child regions and persons answers
    // -2.
    const qint64 id = centreOptionalId(c, "GR_Id");
    if (!centreRowExists(db, "SELECT 1 FROM Guy_Region WHERE GR_Id = :I", id))
        return c.refuse(-1);
    if (centreRowExists(db, "SELECT 1 FROM Guy_Region WHERE PGR_Id = :I", id))
        return c.refuse(-2);
    // Persons block the deletion here, whereas Del_GuyGroup clears the group from its persons. The
    // caller must first move them to another region.
    if (centreRowExists(db, "SELECT 1 FROM Guys WHERE G_Region = :I", id))
        return c.refuse(-3);
    // Nothing else needs clearing, because the checks above found no region and no person that
    // refers to this row.
    Query(db, QStringLiteral("DELETE FROM Guy_Region WHERE GR_Id = :I"))
        .bind(QStringLiteral("I"), id)
        .exec();
    c.setReturn(1);
});
