/*
 * Loads the cash boxes a cashier has to count, packs the counted amounts into one text, and runs
 * the stored procedures that close the shift and settle with the cashier. Rows start with a zero
 * amount; once they are filled in, BuildCashSayByCashier makes from them the text that
 * RunCloseCash passes on. Both procedure calls turn a negative return value into a message and
 * false. On a branch installation the settlement then goes on to send the shift to the centre.
 */
#include "app/ShiftClose.h"

#include "app/AppGlobals.h"
#include "app/LoginValues.h"
#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::app {

using db::Query;
using db::StoredProc;

QList<TShiftVajhRow> LoadShiftVajhRows(db::Connection& c)
{
    QList<TShiftVajhRow> rows;
    Query d(
        c, QStringLiteral(
               "SELECT s.D_Sandogh, a.Acc_Name FROM Options_Store s LEFT JOIN Accounting_Code a ON "
               "a.Acc_Code = s.D_Sandogh ORDER BY s.RowId"));
    // Only the first Options_Store row counts here. The left join keeps a box whose account is
    // missing, with an empty name.
    if (d.first() && !d[u"D_Sandogh"].toString().trimmed().isEmpty())
        rows.push_back({Currency(), d[u"Acc_Name"].toString().trimmed(),
                        d[u"D_Sandogh"].toString().trimmed(), 0});
    d.close();
    // NOT IN is never true against a list holding a null, so the subquery leaves nulls out;
    // otherwise one unset D_Sandogh would drop every cash box from the result.
    Query o(
        c,
        QStringLiteral(
            "SELECT Cs_AccCode, Cs_Alias FROM CashSandogh WHERE Cs_IsActive = 1 AND Cs_AccCode NOT "
            "IN (SELECT D_Sandogh FROM Options_Store WHERE D_Sandogh IS NOT NULL AND D_Sandogh "
            "<> '') ORDER BY Cs_AccCode"));
    o.exec();
    while (o.next())
        rows.push_back(
            {Currency(), o[u"Cs_Alias"].toString(), o[u"Cs_AccCode"].toString().trimmed(), 0});
    for (int i = 0; i < rows.size(); ++i)
        rows[i].id = i + 1;
    return rows;
}

QString BuildCashSayByCashier(const QList<TShiftVajhRow>& rows)
{
    QStringList items;
    // Box 101 counted at 5000 and box 102 at 0 give "101,0,5000#102,0,0"; boxes with nothing
    // counted stay in the text.
    for (const TShiftVajhRow& r : rows)
        items << r.accCode + QStringLiteral(",0,") + QString::number(r.amount.whole());
    return items.join(u'#');
}

Currency AddTotalToAmount(Currency amount, Currency total)
{
    if (total > Currency())
        return amount + total;
    // A total of -300 turns 500 into 200 but leaves an amount of 200 as it is, so a negative total
    // never takes the amount below zero.
    if (amount > Currency() && amount >= -total)
        return amount + total;
    return amount;
}

bool ShiftHasSales(db::Connection& c, int shiftId, const QString& cashierCode,
                   const QString& cashCode)
{
    Query q(
        c,
        QStringLiteral(
            "SELECT R_Nu FROM H_Retail WHERE Cashier_Code = :Chr AND Cash_Code = :Ch AND PSh_ID = "
            ":S"));
    q.bind(QStringLiteral("Chr"), cashierCode)
        .bind(QStringLiteral("Ch"), cashCode)
        .bind(QStringLiteral("S"), shiftId);
    return q.first();
}

bool RunCloseCash(db::Connection& c, int shiftId, const QString& cashierCode,
                  const QString& cashCode, const QString& sayByCashier)
{
    StoredProc sp(c, QStringLiteral("Close_Cash;1"));
    sp.param(QStringLiteral("PSh_ID")) = shiftId;
    sp.param(QStringLiteral("Chr_Code")) = cashierCode;
    sp.param(QStringLiteral("Ch_Code")) = cashCode;
    sp.param(QStringLiteral("SayByCashier")) = sayByCashier;
    sp.execProc();
    const int rv = sp.returnValue();
    // -123 and -1 must be tested before the general negative case, which would match them too and
    // write a log entry. Zero and above counts as closed.
    if (rv == -123) {
        ShowInfoMessage(ShiftCloseTexts::CloseError);
        return false;
    }
    if (rv == -1) {
        ShowInfoMessage(ShiftCloseTexts::ClosedBefore);
        return false;
    }
    if (rv < 0) {
        ShowInfoMessage(ShiftCloseTexts::CloseError);
        LogMessage(ShiftCloseTexts::CloseLogSource,
                   ShiftCloseTexts::ReturnValueIs + QString::number(rv));
        return false;
    }
    ShowInfoMessage(ShiftCloseTexts::Closed);
    return true;
}

bool SettleCashierCash(db::Connection& c, int shiftId, const QString& cashierCode,
                       const QString& cashCode)
{
    int rv = 0;
    try {
        StoredProc sp(c, QStringLiteral("GetPosVajh;1"));
        sp.param(QStringLiteral("PSh_ID")) = shiftId;
        sp.param(QStringLiteral("Chr_Code")) = cashierCode;
        sp.param(QStringLiteral("Ch_Code")) = cashCode;
        sp.param(QStringLiteral("Sg_Nu_Sanad")).setOutput();
        sp.execProc();
        rv = sp.returnValue();
    } catch (const db::DbError& e) {
        ShowInfoMessage(ShiftCloseTexts::CloseError);
        LogMessage(ShiftCloseTexts::CloseLogSource, e.message());
        return false;
    }
    if (rv < 0) {
        if (rv == -12) {
            ShowInfoMessage(ShiftCloseTexts::NoDiffAccount);
        } else if (rv == -11) {
            ShowInfoMessage(ShiftCloseTexts::BadCashierAccount);
        } else if (rv == -10) {
            ShowInfoMessage(ShiftCloseTexts::SettleError);
        } else {
            // The message names the value the procedure really answered.
            ShowInfoMessage(ShiftCloseTexts::SettleError + QStringLiteral("RETURN_VALUE = ") +
                            QString::number(rv));
            LogMessage(ShiftCloseTexts::SettleLogSource,
                       ShiftCloseTexts::ReturnValueIs + QString::number(rv));
        }
        return false;
    }
    ShowInfoMessage(ShiftCloseTexts::Settled);
    // From here on the settlement has been done and announced, so on a branch a false return
    // reports a failed send, not a failed settlement.
    if (!Installation.IsBranch)
        return true;
    bool sent = false;
    try {
        // The function is tested first because calling an empty std::function throws. It takes the
        // cash code before the cashier code, the reverse of this method's own order.
        sent = SendClosedShiftDataToCenter &&
               SendClosedShiftDataToCenter(
                   shiftId, cashCode, cashierCode,
                   QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    } catch (const std::exception&) {
        sent = false;
    }
    ShowInfoMessage(sent ? ShiftCloseTexts::SentToCentre : ShiftCloseTexts::SendFailed);
    return sent;
}

} // namespace tavrik::app
