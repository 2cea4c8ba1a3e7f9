/*
 * Tells whether the accounting headings needed for a kind of document are filled in, by counting
 * the AutoCode rows in which none of the listed columns is NULL.
 */
#include "app/LoginChecks.h"

#include "common/Dialogs.h"
#include "platform/db/Query.h"

namespace tavrik::app {

namespace {

bool headingsSet(db::Connection& c, const QString& condition, const QString& message)
{
    // The condition is joined into the SQL as it stands, so it must be fixed text from the code,
    // as both callers pass. An empty table counts 0 and is refused like a missing heading.
    db::Query q(c, QStringLiteral("SELECT COUNT(*) FROM AutoCode WHERE ") + condition);
    if (q.first() && q.at(0).toInt() > 0)
        return true;
    ShowInfoMessage(message);
    return false;
}

} // namespace

bool CheckTradeAccounts(db::Connection& c)
{
    return headingsSet(
        c,
        QStringLiteral(
            "Acc_KH IS NOT NULL AND Acc_FO IS NOT NULL AND Acc_BKH IS NOT NULL AND "
            "Acc_BFO IS NOT NULL AND Acc_Mojodi_begin_year IS NOT NULL AND "
            "Acc_FO_Takhfif IS NOT NULL AND Acc_KH_Tkhafif IS NOT NULL AND Acc_KH_Hazine "
            "IS NOT NULL"),
        CheckTexts::TradeAccounts);
}

bool CheckReceiptAccounts(db::Connection& c)
{
    return headingsSet(
        c,
        QStringLiteral("Acc_Sandogh IS NOT NULL AND Acc_Bank_Jary IS NOT NULL AND "
                       "Acc_AsnadDaryafty IS NOT NULL AND Acc_AsnadPardakhty IS NOT NULL AND "
                       "Acc_Bedeh IS NOT NULL AND Acc_Bestan IS NOT NULL"),
        CheckTexts::ReceiptAccounts);
}

} // namespace tavrik::app
