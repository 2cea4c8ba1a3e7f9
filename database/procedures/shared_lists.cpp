// The lookup lists' insert and the voucher numbers missing from the sequence.
#include "database/procedures/shared_lists.h"

#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::database {

using db::Query;

QList<int> FindMissSanad(db::Connection& c, bool secondSet, int limit)
{
    QList<int> missing;
    if (limit <= 0)
        return missing;
    // Each gap is found by the number in use before it and the next one after it, so the work
    // follows the vouchers, not the size of the gaps.
    Query q(c, QStringLiteral(
                   "SELECT h.M_Num AS Before_Gap, (SELECT MIN(n.M_Num) FROM &T n WHERE n.M_Num > "
                   "h.M_Num) AS After_Gap FROM &T h WHERE h.M_Num >= 0 AND NOT EXISTS (SELECT 1 "
                   "FROM &T x WHERE x.M_Num = h.M_Num + 1) UNION ALL SELECT 0, (SELECT "
                   "MIN(m.M_Num) FROM &T m WHERE m.M_Num > 0) WHERE NOT EXISTS (SELECT 1 FROM &T "
                   "y WHERE y.M_Num = 1) AND NOT EXISTS (SELECT 1 FROM &T z WHERE z.M_Num = 0) "
                   "ORDER BY 1"));
    q.macro(QStringLiteral("T"), secondSet ? db::SqlFragment::identifier(QStringLiteral("HeadS2"))
                                           : db::SqlFragment::identifier(QStringLiteral("HeadS")));
    q.exec();
    while (q.next()) {
        if (q[u"After_Gap"].isNull())
            continue; // the highest number: nothing is missing after it
        const qint64 from = q[u"Before_Gap"].toInt64() + 1;
        const qint64 to = q[u"After_Gap"].toInt64();
        for (qint64 n = std::max<qint64>(from, 1); n < to; ++n) {
            missing.append(int(n));
            if (missing.size() >= limit)
                return missing;
        }
    }
    return missing;
}

} // namespace tavrik::database

namespace {

using namespace tavrik::db;

// A new text at the end of its list; the unique index IX_Defined_Value refuses a text the
// list already holds. Answers the new row's ID.
REGISTER_PROCEDURE("New_Defined_Value",
                   {{"Kind", In, Int},
                    {"Typ", In, Int},
                    {"Note", In, Text},
                    {"GreaterThan", In, Int},
                    {"LessThan", In, Int},
                    {"Def", In, Int},
                    {"ReadOnly", In, Int}},
                   [](ProcContext& c) {
                       const int kind = c.in(QStringLiteral("Kind")).toInt();
                       const int typ = c.in(QStringLiteral("Typ")).toInt();
                       const QString note = c.in(QStringLiteral("Note")).toString().left(70);
                       Query num(c.connection(),
                                 QStringLiteral("SELECT COALESCE(MAX(Num), 0) + 1 FROM "
                                                "Defined_Value WHERE Kind = :K AND Typ = :T"));
                       num.bind(QStringLiteral("K"), kind).bind(QStringLiteral("T"), typ).first();
                       const int next = num.at(0).toInt();
                       Query ins(c.connection(),
                                 QStringLiteral("INSERT INTO Defined_Value (Kind, Typ, Num, Note) "
                                                "VALUES (:K, :T, :N, :Note) RETURNING ID"));
                       ins.bind(QStringLiteral("K"), kind)
                           .bind(QStringLiteral("T"), typ)
                           .bind(QStringLiteral("N"), next)
                           .bind(QStringLiteral("Note"), note);
                       ins.first();
                       c.setReturn(ins.at(0).toInt());
                   });

} // namespace
