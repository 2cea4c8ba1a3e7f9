// The password check of the cashier login, with the wrong-password count kept per cashier.
#include "database/procedures/login_password.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::ProcContext;
using tavrik::db::Query;

// Chr_Code, Password (the trimmed text typed). Output ErrPass: the cashier's count of wrong
// passwords before this attempt. RETURN_VALUE 1: the password matches and the count is reset;
// 0: it does not, and the count went up by one; -1: no point-of-sale cashier has that code.
REGISTER_PROCEDURE("Chk_CashierPass", [](ProcContext& c) {
    const QString code = c.in(QStringLiteral("Chr_Code")).toString();
    Query q(c.connection(), QStringLiteral("SELECT Chr_Pass, Chr_ErrPass FROM Cashier WHERE "
                                           "Chr_Code = :C AND Chr_Kind = 'P'"));
    q.bind(QStringLiteral("C"), code);
    if (!q.first()) {
        c.refuse(-1);
        return;
    }
    const QVariant hash = q[u"Chr_Pass"].variant();
    q.close();
    if (tavrik::database::pwdcompare(c.in(QStringLiteral("Password")).toString(), hash)) {
        c.out(QStringLiteral("ErrPass"), 0);
        Query(c.connection(),
              QStringLiteral("UPDATE Cashier SET Chr_ErrPass = 0 WHERE Chr_Code = :C "
                             "AND Chr_Kind = 'P'"))
            .bind(QStringLiteral("C"), code)
            .exec();
        c.setReturn(1);
        return;
    }
    // Counted in the row itself, so that two stations trying the same cashier both count.
    Query up(c.connection(),
             QStringLiteral("UPDATE Cashier SET Chr_ErrPass = Chr_ErrPass + 1 WHERE "
                            "Chr_Code = :C AND Chr_Kind = 'P' RETURNING Chr_ErrPass"));
    up.bind(QStringLiteral("C"), code).exec();
    up.next();
    c.out(QStringLiteral("ErrPass"), up.at(0).toInt() - 1);
    c.setReturn(0);
});
