// The password check of the cashier login, with the wrong-password count kept per cashier.
#include "database/procedures/login_password.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::DbError;
using tavrik::db::ProcContext;
using tavrik::db::Query;

// Chr_Code, Password (the trimmed text typed). Output ErrPass: the cashier's count of wrong
// passwords before this attempt. RETURN_VALUE 1: the password matches and the count is reset;
// 0: it does not, and the count went up by one; -1: no point-of-sale cashier has that code.
//
// The hash is checked outside any transaction (it takes tens of milliseconds and tens of
// megabytes by design): the stored hash is read, checked, and the outcome then recorded in one
// short write that applies only while the row still holds the hash that was checked; a hash
// changed in between (a new password set meanwhile) is read and checked again.
REGISTER_PROCEDURE(
    Chk_CashierPass, {{"Chr_Code", In, Text}, {"Password", In, Text}, {"ErrPass", Out, Int}},
    OwnTransactions, [](ProcContext& c) {
        const QString code = c.in(QStringLiteral("Chr_Code")).toString();
        const QString password = c.in(QStringLiteral("Password")).toString();
        for (int round = 0; round < 3; ++round) {
            Query q(c.connection(), QStringLiteral("SELECT Chr_Pass FROM Cashier WHERE "
                                                   "Chr_Code = :C AND Chr_Kind = 'P'"));
            q.bind(QStringLiteral("C"), code);
            if (!q.first()) {
                c.refuse(-1);
                return;
            }
            const QVariant hash = q[u"Chr_Pass"].variant();
            q.close();
            const bool match = tavrik::database::pwdcompare(password, hash);
            // A missing hash is compared as '-', which no hash string is.
            const QString checked = hash.isNull() ? QStringLiteral("-") : hash.toString();
            bool recorded = false;
            int count = 0;
            c.transaction([&] {
                // Counted in the row itself, so that two stations trying the same cashier
                // both count.
                Query up(c.connection(),
                         match
                             ? QStringLiteral("UPDATE Cashier SET Chr_ErrPass = 0 WHERE "
                                              "Chr_Code = :C AND Chr_Kind = 'P' AND "
                                              "COALESCE(Chr_Pass, '-') = :H RETURNING Chr_ErrPass")
                             : QStringLiteral("UPDATE Cashier SET Chr_ErrPass = "
                                              "COALESCE(Chr_ErrPass, 0) + 1 WHERE Chr_Code = :C "
                                              "AND Chr_Kind = 'P' AND COALESCE(Chr_Pass, '-') = "
                                              ":H RETURNING Chr_ErrPass"));
                up.bind(QStringLiteral("C"), code).bind(QStringLiteral("H"), checked).exec();
                recorded = up.next();
                count = recorded ? up.at(0).toInt() : 0;
            });
            if (!recorded)
                continue;
            c.out(QStringLiteral("ErrPass"), match ? 0 : count - 1);
            c.setReturn(match ? 1 : 0);
            return;
        }
        throw DbError(
            DbError::Kind::Other,
            QStringLiteral("the password of cashier %1 kept changing during its check").arg(code));
    });
