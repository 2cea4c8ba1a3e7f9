/*
 * Checks the typed text of a cheque entry, saves it through a stored procedure, and lists, totals
 * or deletes the saved rows of TmpDVajh. No state is kept between calls: the functions work on the
 * connection and the payment id they are given. SaveVajhModati does not repeat the checks, so
 * CheckVajhModati has to pass first.
 */
#include "rules/PaymentCheques.h"

#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::textOrNull;
using db::Value;

// Stops at the first failed check, so the order decides which message and focus field the user
// gets. The account has no field to focus and answers None.
ChequeCheck CheckVajhModati(const ChequeEntry& e)
{
    if (e.account.trimmed().isEmpty())
        return {false, ChequeField::None, ChequeTexts::NoAccount};
    if (e.chequeNo.isEmpty())
        return {false, ChequeField::ChequeNo, ChequeTexts::NoNumber};
    // Empty or unreadable text turns into zero here, so it ends in the NoAmount answer below and
    // needs no message of its own.
    const Currency amount = ParseCurrencyText(e.amount).value_or(Currency());
    if (amount < Currency())
        return {false, ChequeField::Amount, ChequeTexts::Negative};
    if (amount.isZero())
        return {false, ChequeField::Amount, ChequeTexts::NoAmount};
    if (!IsValidSolarDateText(e.dueDate))
        return {false, ChequeField::DueDate, ChequeTexts::BadDue};
    if (e.bank.trimmed().isEmpty())
        return {false, ChequeField::Bank, ChequeTexts::NoBank};
    if (e.desc.trimmed().isEmpty())
        return {false, ChequeField::Desc, ChequeTexts::NoDesc};
    if (e.jary.trimmed().isEmpty())
        return {false, ChequeField::Jary, ChequeTexts::NoJary};
    return {true, ChequeField::None, {}};
}

int SaveVajhModati(db::Connection& payments, qint64 vajhId, const QString& seAcc,
                   const ChequeEntry& e)
{
    StoredProc sp(payments, QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(vajhId);
    sp.param(QStringLiteral("V_kind")) = QStringLiteral("1");
    sp.param(QStringLiteral("V_No")) = e.chequeNo;
    // The same fallback as in the check: an unreadable amount would be written as zero if the
    // entry had not been checked before.
    sp.param(QStringLiteral("V_Price")) = ParseCurrencyText(e.amount).value_or(Currency());
    // The solar text becomes a calendar date at midnight; the cheque carries no time of day.
    sp.param(QStringLiteral("V_Date")) = QDateTime(SolarTextToDateTime(e.dueDate), QTime(0, 0));
    sp.param(QStringLiteral("Ch_UserCode")) = textOrNull(e.endorser);
    sp.param(QStringLiteral("V_Desc")) = textOrNull(e.desc);
    sp.param(QStringLiteral("Ch_Jary")) = textOrNull(e.jary);
    sp.param(QStringLiteral("Ch_Place")) = textOrNull(e.bank);
    sp.param(QStringLiteral("Se_Acc")) = seAcc;
    sp.param(QStringLiteral("Dt_Acc")) = e.account;
    sp.execProc();
    return sp.returnValue();
}

// Both ids must match, so a row number from another payment deletes nothing. The kind is not
// tested here.
void DeleteCheque(db::Connection& payments, qint64 vajhId, qint64 sysNo)
{
    Query(payments, QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id = :VajhID AND V_SysNo = "
                                   ":CheqeSysNo"))
        .bind(QStringLiteral("VajhID"), qlonglong(vajhId))
        .bind(QStringLiteral("CheqeSysNo"), qlonglong(sysNo))
        .exec();
}

// The inner join leaves out lines whose TmpHVajh header is gone. Without cheques the list is
// empty.
QList<ChequeLine> ChequeLines(db::Connection& payments, qint64 vajhId)
{
    Query q(payments, QStringLiteral("SELECT D.V_SysNo, D.V_Date, D.V_No, D.V_Price, D.V_Desc, "
                                     "D.Ch_Place FROM TmpDVajh D INNER JOIN TmpHVajh H ON "
                                     "H.Id_Vajh = D.V_Id WHERE D.V_kind = '1' AND H.Id_Vajh = "
                                     ":TmpVajhID ORDER BY D.V_SysNo"));
    q.bind(QStringLiteral("TmpVajhID"), qlonglong(vajhId)).exec();
    QList<ChequeLine> out;
    while (q.next()) {
        ChequeLine l;
        l.V_SysNo = q.at(0).toInt64();
        l.Shdate = DateTimeToSolarText(q.at(1).toDate());
        l.V_No = q.at(2).toString();
        l.V_Price = q.at(3).toCurrency();
        l.V_Desc = q.at(4).toString();
        l.Ch_Place = q.at(5).toString();
        out.append(l);
    }
    return out;
}

ChequeTotals ReadChequeTotals(db::Connection& payments, qint64 vajhId)
{
    // An aggregate without GROUP BY gives one row even when there are no cheques, with a count of
    // 0 and a NULL sum.
    Query q(payments, QStringLiteral("SELECT COUNT(*) AS Tedad, SUM(V_Price) AS S_Price FROM "
                                     "TmpDVajh WHERE V_Id = :TmpVajhID AND V_kind = '1'"));
    q.bind(QStringLiteral("TmpVajhID"), qlonglong(vajhId));
    if (!q.first())
        return {};
    return {q.at(0).toInt(), q.at(1).toCurrency()};
}

// Number 125 due 1403/05/10 ends in "[ 125 ] به تاريخ (1403/05/10)". The closing bracket has no
// direction of its own, so the mark after it keeps it on the right-to-left side of the text.
QString DefaultChequeDesc(const QString& chequeNo, const QString& dueDate)
{
    return QStringLiteral("چ ") + QStringLiteral("ش [ ") + chequeNo +
           QStringLiteral(" ] به تاريخ (") + dueDate + u')' + QChar(0x200F);
}

} // namespace tavrik::retail
