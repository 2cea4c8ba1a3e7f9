// The server procedure that adds an account to the chart: the code's level from its length
// (Accounting_Lvl), its parent from the parent level's length, and the parent's Has_Child set in
// the same transaction as the new row.
#include "accounting/AccountCodes.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

Value optionalText(ProcContext& c, const char* name, int width)
{
    const QString s = c.in(name).toString().trimmed();
    if (s.isEmpty())
        return Value::null(Value::Type::Text);
    return Value(s.left(width));
}

bool digitsOnly(const QString& s)
{
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return !s.isEmpty();
}

} // namespace

// Message 0 made; -1 the code's length is no level's (or it holds more than digits); -2 the
// parent carries voucher articles; -3 no name; -4 no parent account; -5 the parent may not have
// children. A code in use is the key violation of PK_Accounting_Code.
REGISTER_PROCEDURE(
    New_Acc_Code,
    {{"Acc_Code", In, Text},
     {"Acc_Name", In, Text},
     {"Can_Child", In, Bool},
     {"ReadOnly", In, Bool},
     {"L_Bedeh", In, Money},
     {"L_Bestan", In, Money},
     {"Status", In, Text},
     {"Acc_Type", In, Text},
     {"Message", Out, Int}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = c.in("Acc_Code").toString().trimmed();
        const QString name = c.in("Acc_Name").toString().trimmed().left(60);
        const tavrik::accounting::AccountLevels levels = tavrik::accounting::ReadAccountLevels(db);
        const int level = digitsOnly(code) ? levels.levelOfLength(int(code.size())) : 0;
        const auto answer = [&c](int message) { c.out(QStringLiteral("Message"), message); };
        if (level == 0)
            return answer(-1);
        if (name.isEmpty())
            return answer(-3);
        Value parentCode = Value::null(Value::Type::Text);
        if (level > 1) {
            const QString p = code.left(levels.length(level - 1));
            Query parent(db, QStringLiteral("SELECT COALESCE(Can_Child, 1) FROM Accounting_Code "
                                            "WHERE Acc_Code = :P"));
            parent.bind(QStringLiteral("P"), p);
            if (!parent.first())
                return answer(-4);
            const bool canChild = parent.at(0).toInt() != 0;
            parent.close();
            if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code = :P"),
                              {{QStringLiteral("P"), Value(p)}})
                    .toInt() > 0)
                return answer(-2);
            if (!canChild)
                return answer(-5);
            parentCode = Value(p);
        }
        Query(db, QStringLiteral("INSERT INTO Accounting_Code (Acc_Code, Acc_Name, Acc_Level, "
                                 "Has_Child, L_Bedeh, L_Bestan, P_Code, Can_Child, ReadOnly, "
                                 "Status, Acc_Type) VALUES (:C, :N, :L, 0, :LB, :LS, :P, :CC, :R, "
                                 ":S, :T)"))
            .bind(QStringLiteral("C"), code)
            .bind(QStringLiteral("N"), name)
            .bind(QStringLiteral("L"), level)
            .bind(QStringLiteral("LB"), c.in("L_Bedeh").toCurrency())
            .bind(QStringLiteral("LS"), c.in("L_Bestan").toCurrency())
            .bind(QStringLiteral("P"), parentCode)
            .bind(QStringLiteral("CC"), c.in("Can_Child").toBool() ? 1 : 0)
            .bind(QStringLiteral("R"), c.in("ReadOnly").toBool() ? 1 : 0)
            .bind(QStringLiteral("S"), optionalText(c, "Status", 10))
            .bind(QStringLiteral("T"), optionalText(c, "Acc_Type", 10))
            .exec();
        if (!parentCode.isNull())
            Query(db, QStringLiteral("UPDATE Accounting_Code SET Has_Child = 1 WHERE Acc_Code = "
                                     ":P"))
                .bind(QStringLiteral("P"), parentCode)
                .exec();
        answer(0);
    });
