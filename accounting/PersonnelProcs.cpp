// The deletion of a personnel member from the account-party picker. A member whose accounts
// carry articles or who keeps a warehouse stays; otherwise the member goes with the accounts
// that are its own (an account shared with the person or shareholder it was made from stays
// theirs).
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;

namespace {

bool any(Connection& db, const QString& sql, const QString& code)
{
    Query q(db, sql);
    q.bind(QStringLiteral("P"), code);
    return q.first();
}

} // namespace

// Answers 1 for a deletion; -1 the member's accounts carry articles, -3 the member keeps a
// warehouse; 0 for no such member. (-2, wages recorded for the member, has no table here.)
REGISTER_PROCEDURE(del_personnel, {{"P_CODE", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    const QString code = c.in("P_CODE").toString().trimmed();
    if (code.isEmpty() ||
        !any(db, QStringLiteral("SELECT 1 FROM Personnel WHERE P_Code = :P"), code))
        return c.refuse(0);
    if (any(db,
            QStringLiteral("SELECT 1 FROM Sanad s JOIN Personnel_Acc a ON a.Acc_Code = s.Acc_Code "
                           "WHERE a.Personnel_Code = :P"),
            code))
        return c.refuse(-1);
    if (tavrik::db::columnExists(db, QStringLiteral("AnbarId"), QStringLiteral("M_PCode")) &&
        any(db, QStringLiteral("SELECT 1 FROM AnbarId WHERE M_PCode = :P"), code))
        return c.refuse(-3);
    QStringList statements = {QStringLiteral(
        "DELETE FROM Accounting_Code WHERE Acc_Code IN (SELECT a.Acc_Code FROM Personnel_Acc a "
        "WHERE a.Personnel_Code = :P) AND NOT EXISTS (SELECT 1 FROM Guys_Acc g WHERE g.Acc_Code "
        "= Accounting_Code.Acc_Code)")};
    if (tavrik::db::tableExists(db, QStringLiteral("Sahamdaran_Acc")))
        statements[0] += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM Sahamdaran_Acc h WHERE "
                                        "h.Acc_Code = Accounting_Code.Acc_Code)");
    statements << QStringLiteral("DELETE FROM Personnel_Acc WHERE Personnel_Code = :P")
               << QStringLiteral("DELETE FROM Personnel WHERE P_Code = :P");
    for (const QString& sql : statements)
        Query(db, sql).bind(QStringLiteral("P"), code).exec();
    c.setReturn(1);
});
