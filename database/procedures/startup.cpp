// Server procedures called by the start-up and the company-year data module.
#include "common/Clock.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QStringLiteral>

using tavrik::Clock;
using tavrik::db::ProcContext;
using tavrik::db::Query;

// Issues open vouchers of earlier days that balance and are not empty, as the company option
// AutoFixSanad asks: "FL" only the last voucher, "NS" every such voucher. Vouchers of today
// stay open for today's work. RETURN_VALUE 1, or -1 for an unknown action.
REGISTER_PROCEDURE(SetFixLastSanad, {{"ActionType", In, Text}}, [](ProcContext& c) {
    const QString action = c.in(QStringLiteral("ActionType")).toString().trimmed().toUpper();
    if (action != u"FL" && action != u"NS") {
        c.refuse(-1);
        return;
    }
    const QString open = QStringLiteral(
        "COALESCE(Fiexd, 1) = 0 AND Balance = 1 AND T_BEDEH + T_BESTAN > 0 AND User_Date < :Today");
    Query q(c.connection(),
            action == u"FL"
                ? QStringLiteral("UPDATE HeadS SET Fiexd = 1 WHERE M_Num = (SELECT MAX(M_Num) FROM "
                                 "HeadS) AND ") +
                      open
                : QStringLiteral("UPDATE HeadS SET Fiexd = 1 WHERE ") + open);
    q.bind(QStringLiteral("Today"), Clock::today().startOfDay()).exec();
    c.setReturn(1);
});

// How many sessions of this program use the installation's database. An embedded database
// has only this one.
REGISTER_PROCEDURE(usp_DBConnectedUserCount, {{"dbname", In, Text}}, [](ProcContext& c) {
    if (c.connection().isSQLite()) {
        c.setReturn(1);
        return;
    }
    c.setReturn(
        Query::scalar(c.connection(),
                      QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND application_name = 'tavrik'"))
            .toInt());
});

// One row of the user-activity log.
REGISTER_PROCEDURE(
    N_UserActivity,
    {{"UserID", In, Int}, {"Ac_Kind", In, Int}, {"Ac_Desc", In, Text}, {"Ref_Nu", In, Text}},
    [](ProcContext& c) {
        Query(c.connection(),
              QStringLiteral("INSERT INTO UserActivity (UserID, Ac_Kind, Ac_Desc, Ref_Nu, Ac_Date) "
                             "VALUES (:U, :K, :D, :R, :T)"))
            .bind(QStringLiteral("U"),
                  c.in(QStringLiteral("UserID")).isNull()
                      ? tavrik::db::Value::null(tavrik::db::Value::Type::Integer)
                      : tavrik::db::Value(c.in(QStringLiteral("UserID")).toInt()))
            .bind(QStringLiteral("K"), c.in(QStringLiteral("Ac_Kind")).toInt())
            .bind(QStringLiteral("D"), c.in(QStringLiteral("Ac_Desc")).toString())
            .bind(QStringLiteral("R"), c.in(QStringLiteral("Ref_Nu")).toString())
            .bind(QStringLiteral("T"), Clock::now())
            .exec();
        c.setReturn(1);
    });

// The prices a goods item had before a price change.
REGISTER_PROCEDURE(
    Pr_HistoryLog,
    {{"K_Code", In, Text},
     {"UCode", In, Text},
     {"OldPrKh", In, Money},
     {"OldPrFo", In, Money},
     {"OldPrRe", In, Money},
     {"OldPrF2", In, Money},
     {"OldPrF3", In, Money},
     {"OldPrF4", In, Money},
     {"OldPrF5", In, Money}},
    [](ProcContext& c) {
        Query q(c.connection(),
                QStringLiteral(
                    "INSERT INTO Pr_History (K_Code, UCode, OldPrKh, OldPrFo, OldPrRe, OldPrF2, "
                    "OldPrF3, OldPrF4, OldPrF5, H_Date) VALUES (:K, :U, :Kh, :Fo, :Re, :F2, :F3, "
                    ":F4, :F5, :T)"));
        q.bind(QStringLiteral("K"), c.in(QStringLiteral("K_Code")).toString())
            .bind(QStringLiteral("U"), c.in(QStringLiteral("UCode")).toString());
        const std::pair<const char*, const char*> prices[] = {
            {"Kh", "OldPrKh"}, {"Fo", "OldPrFo"}, {"Re", "OldPrRe"}, {"F2", "OldPrF2"},
            {"F3", "OldPrF3"}, {"F4", "OldPrF4"}, {"F5", "OldPrF5"}};
        for (const auto& [param, name] : prices)
            q.bind(QString::fromLatin1(param), c.in(QString::fromLatin1(name)).toCurrency());
        q.bind(QStringLiteral("T"), Clock::now()).exec();
        c.setReturn(1);
    });
