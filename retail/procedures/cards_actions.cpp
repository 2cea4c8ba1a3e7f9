// Server procedures of the shop's customer cards at the counter: a deduction transaction
// (GCard_NewAction), the pending transactions of a card (GCardNotCommitRec), and the commit or
// cancellation of a pending one. A deduction is pending until the invoice it pays is issued;
// a cancelled one gives its amount back to the card.
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

using tavrik::Currency;
using tavrik::db::Field;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::textOrNull;
using tavrik::db::Value;

namespace {

} // namespace

// A transaction of a card. Kind "F" takes TA_Value off the card's balance and stays pending;
// with Ch_Code the station that took it is recorded in the same transaction. RETURN_VALUE 1
// recorded (TA_NU out: its number); -1 no such card, -2 the card is not active, -3 the balance is
// short, -4 the number given is taken, -5 an amount that is not above 0.
REGISTER_PROCEDURE(
    GCard_NewAction,
    {{"CardSN", In, Text},
     {"TA_NU", InOut, Int64},
     {"TA_ActionKind", In, Text},
     {"TA_ActionType", In, Text},
     {"TA_User", In, Text},
     {"TA_Date", In, DateTime},
     {"TA_Value", In, Money},
     {"TA_Desc", In, Text},
     {"TA_ParentNU", In, Int64},
     {"LinkID", In, Int64},
     {"Ch_Code", In, Text}},
    [](ProcContext& c) {
        const QString card = c.in("CardSN").toString();
        const Currency value = c.in("TA_Value").toCurrency();
        const QString kind = c.in("TA_ActionKind").toString().trimmed();
        const qint64 asked = c.in("TA_NU").isNull() ? 0 : c.in("TA_NU").toInt64();
        if (asked > 0 &&
            Query::scalar(c.connection(),
                          QStringLiteral("SELECT COUNT(*) FROM GCard_TAction WHERE TA_NU = :N"),
                          {{QStringLiteral("N"), Value(qlonglong(asked))}})
                    .toInt() > 0) {
            c.refuse(-4);
            return;
        }
        Query q(c.connection(),
                QStringLiteral("SELECT LastStatus, LastValue FROM GCard WHERE CardSN = :S"));
        q.bind(QStringLiteral("S"), card);
        if (!q.first()) {
            c.refuse(-1);
            return;
        }
        const QString status = q.at(0).toString().trimmed();
        const Currency balance = q.at(1).toCurrency();
        q.close();
        if (status != QStringLiteral("A")) {
            c.refuse(-2);
            return;
        }
        if (value <= Currency()) {
            c.refuse(-5);
            return;
        }
        const bool deduction = kind == QStringLiteral("F");
        if (deduction && balance < value) {
            c.refuse(-3);
            return;
        }
        const Currency after = deduction ? balance - value : balance + value;
        // The balance moves only if nobody moved it meanwhile.
        Query u(c.connection(), QStringLiteral("UPDATE GCard SET LastValue = :After WHERE "
                                               "CardSN = :S AND LastValue = :Before"));
        u.bind(QStringLiteral("After"), after)
            .bind(QStringLiteral("S"), card)
            .bind(QStringLiteral("Before"), balance)
            .exec();
        if (u.rowsAffected() != 1) {
            c.refuse(-3);
            return;
        }
        Query ins(c.connection(),
                  QStringLiteral("INSERT INTO GCard_TAction (CardSN, TA_ActionKind, "
                                 "TA_ActionType, TA_User, TA_Date, TA_Value, AftCardValue, "
                                 "TA_Desc, TA_ParentNU, LinkID, TA_IsCommit, TA_IsCancel) VALUES "
                                 "(:S, :K, :T, :U, :D, :V, :A, :Desc, :P, :L, :C, 0) RETURNING "
                                 "TA_NU"));
        const Field parent = c.in("TA_ParentNU"), link = c.in("LinkID");
        ins.bind(QStringLiteral("S"), card)
            .bind(QStringLiteral("K"), kind)
            .bind(QStringLiteral("T"), textOrNull(c.in("TA_ActionType")))
            .bind(QStringLiteral("U"), textOrNull(c.in("TA_User")))
            .bind(QStringLiteral("D"), c.in("TA_Date").isNull()
                                           ? Value::null(Value::Type::DateTime)
                                           : Value(c.in("TA_Date").toDateTime()))
            .bind(QStringLiteral("V"), value)
            .bind(QStringLiteral("A"), after)
            .bind(QStringLiteral("Desc"), textOrNull(c.in("TA_Desc")))
            .bind(QStringLiteral("P"), parent.isNull() ? Value::null(Value::Type::Integer)
                                                       : Value(qlonglong(parent.toInt64())))
            .bind(QStringLiteral("L"), link.isNull() ? Value::null(Value::Type::Integer)
                                                     : Value(qlonglong(link.toInt64())))
            .bind(QStringLiteral("C"), deduction ? 0 : 1);
        ins.first();
        const qint64 nu = ins.at(0).toInt64();
        ins.close();
        if (const Field station = c.in("Ch_Code"); !station.isNull() && deduction)
            Query(c.connection(), QStringLiteral("INSERT INTO GCard_TActionStation (TA_NU, "
                                                 "Ch_Code) VALUES (:N, :Ch)"))
                .bind(QStringLiteral("N"), qlonglong(nu))
                .bind(QStringLiteral("Ch"), station.toString())
                .exec();
        c.out(QStringLiteral("TA_NU"), Value(qlonglong(nu)));
        c.setReturn(1);
    });

// RETURN_VALUE: how many transactions of the card are pending.
REGISTER_PROCEDURE(GCardNotCommitRec, {{"CardSN", In, Text}}, [](ProcContext& c) {
    c.setReturn(Query::scalar(c.connection(),
                              QStringLiteral("SELECT COUNT(*) FROM GCard_TAction WHERE CardSN = "
                                             ":S AND TA_IsCommit = 0 AND TA_IsCancel = 0"),
                              {{QStringLiteral("S"), Value(c.in("CardSN").toString())}})
                    .toInt());
});

// The invoice a pending transaction paid was issued. RETURN_VALUE 1 committed, 0 not pending.
REGISTER_PROCEDURE(GCard_CommitAction, {{"TA_NU", In, Int64}}, [](ProcContext& c) {
    Query u(c.connection(), QStringLiteral("UPDATE GCard_TAction SET TA_IsCommit = 1 WHERE TA_NU "
                                           "= :N AND TA_IsCommit = 0 AND TA_IsCancel = 0"));
    u.bind(QStringLiteral("N"), qlonglong(c.in("TA_NU").toInt64())).exec();
    c.setReturn(u.rowsAffected() == 1 ? 1 : 0);
});

// The sale a pending transaction paid was abandoned: the amount goes back to the card.
// RETURN_VALUE 1 cancelled, 0 not pending.
REGISTER_PROCEDURE(GCard_CancelAction, {{"TA_NU", In, Int64}}, [](ProcContext& c) {
    const qint64 nu = c.in("TA_NU").toInt64();
    Query q(c.connection(), QStringLiteral("SELECT CardSN, TA_Value, TA_ActionKind FROM "
                                           "GCard_TAction WHERE TA_NU = :N AND TA_IsCommit = 0 "
                                           "AND TA_IsCancel = 0"));
    q.bind(QStringLiteral("N"), qlonglong(nu));
    if (!q.first()) {
        c.setReturn(0);
        return;
    }
    const QString card = q.at(0).toString();
    const Currency value = q.at(1).toCurrency();
    const bool deduction = q.at(2).toString().trimmed() == QStringLiteral("F");
    q.close();
    Query(c.connection(), QStringLiteral("UPDATE GCard_TAction SET TA_IsCancel = 1 WHERE TA_NU = "
                                         ":N"))
        .bind(QStringLiteral("N"), qlonglong(nu))
        .exec();
    Query(c.connection(), QStringLiteral("UPDATE GCard SET LastValue = LastValue + :V WHERE "
                                         "CardSN = :S"))
        .bind(QStringLiteral("V"), deduction ? value : -value)
        .bind(QStringLiteral("S"), card)
        .exec();
    c.setReturn(1);
});
