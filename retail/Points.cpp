/*
 * Connects loyalty points to invoice discounts: it finds the active scheme, prices points under
 * it, and moves spent points off or back onto a customer's balance. The step functions are pure
 * arithmetic on values that the query functions have read. TakeUsedPoints and GiveBackUsedPoints
 * both get their amount from the invoice's stored D_RetailOU rows, so those rows must exist when
 * they run. InstallPointsHooks passes the two to the database library as callbacks.
 */
#include "retail/Points.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "retail/Payment.h"

namespace tavrik::retail {

using db::Query;
using db::Value;

std::optional<PointScheme> GetActivePointScheme(db::Connection& server, const QDateTime& now)
{
    // When several schemes overlap, the lowest NP_ID wins, so the choice is stable. The filter on
    // RequirePoint also keeps a zero step out of the result.
    Query q(server, QStringLiteral("SELECT NP_ID, RequirePoint, GainedCredit FROM Lu_NPointH "
                                   "WHERE NP_Kind = 'DI' AND NP_IsActive = 1 AND RequirePoint > "
                                   "0 AND GainedCredit > 0 AND :Now BETWEEN NP_AzDate AND "
                                   "NP_TaDate ORDER BY NP_ID LIMIT 1"));
    q.bind(QStringLiteral("Now"), now);
    if (!q.first())
        return std::nullopt;
    return PointScheme{q.at(0).toInt(), q.at(1).toInt(), q.at(2).toCurrency()};
}

bool PointsItemExists(db::Connection& server)
{
    return Query::scalar(server, QStringLiteral("SELECT COUNT(*) FROM OU WHERE OU_Use_Type = 4 "
                                                "AND OU_IsActive = 1"))
               .toInt() > 0;
}

GuyScore ReadGuyScore(db::Connection& server, const QString& guyCode)
{
    Query q(server, QStringLiteral("SELECT Guy_Code, Print_Title, G_Name, LoyaltyScore FROM Guys "
                                   "WHERE Guy_Code = :GCode"));
    q.bind(QStringLiteral("GCode"), guyCode);
    GuyScore s;
    if (!q.first())
        return s;
    s.found = true;
    s.name = q.at(1).isNull() ? q.at(2).toString() : q.at(1).toString();
    // A NULL score leaves the optional empty, which stays distinct from a score of 0 and from a
    // customer who was not found. A fraction is dropped.
    if (!q.at(3).isNull())
        s.LoyaltyScore = int(q.at(3).toCurrency().whole());
    return s;
}

std::optional<UsedPoints> ReadUsedPoints(db::Connection& invoice, qint64 tmpHFId)
{
    Query q(invoice, QStringLiteral("SELECT T.SUsedPoint, T.OU_Price FROM TmpFOU T INNER JOIN OU "
                                    "ON T.OU_ID = OU.OU_Id WHERE T.H_Id = :ID AND OU.OU_Use_Type "
                                    "= 4"));
    q.bind(QStringLiteral("ID"), qlonglong(tmpHFId));
    if (!q.first())
        return std::nullopt;
    return UsedPoints{q.at(0).toInt(), q.at(1).toCurrency()};
}

int PointsUp(int points, int step, int max)
{
    if (step <= 0)
        return points;
    // With a step of 100, 250 gives (2 + 1) * 100 = 300; if max is 280 the box stays at 250. The
    // 64-bit product cannot overflow near the top of int.
    const qint64 next = (qint64(points) / step + 1) * step;
    return next > max ? points : int(next);
}

int PointsDown(int points, int step)
{
    if (step <= 0)
        return points;
    // With a step of 100, 250 becomes 150 and 60 becomes 0; the result is not aligned to a
    // multiple.
    return points - step < 0 ? 0 : points - step;
}

int WholeStepPoints(int points, int step)
{
    if (step <= 0 || points <= 0)
        return 0;
    // Integer division drops the remainder: 250 with a step of 100 gives 200.
    return points / step * step;
}

Currency PointsDiscount(int points, int step, Currency creditPerStep)
{
    if (step <= 0 || points <= 0)
        return Currency();
    // 250 points at 5000 per 100 give 2 * 5000 = 10000; the odd 50 earn nothing.
    return creditPerStep * (points / step);
}

int UsedPointsOfInvoice(db::Connection& server, int rNu)
{
    return Query::scalar(server,
                         QStringLiteral("SELECT COALESCE(SUM(SUsedPoint), 0) FROM D_RetailOU "
                                        "WHERE R_Nu = :R AND SUsedPoint > 0"),
                         {{QStringLiteral("R"), Value(rNu)}})
        .toInt();
}

void TakeUsedPoints(db::Connection& server, const database::IssuedInvoiceRef& invoice)
{
    const int used = UsedPointsOfInvoice(server, invoice.R_Nu);
    if (used <= 0)
        return;
    // The station's default customer has no points to spend: a points row on an anonymous
    // invoice would be a discount nobody pays for.
    if (invoice.anonymous)
        throw db::DbError(db::DbError::Kind::Other, PointTexts::NotEnoughPoints);
    // The balance test and the subtraction are one statement, so two stations cannot both spend
    // the same points. An uncovered amount matches no row, and the row count below turns that into
    // the refusal.
    Query q(server, QStringLiteral("UPDATE Guys SET LoyaltyScore = LoyaltyScore - :P WHERE "
                                   "Guy_Code = :G AND COALESCE(LoyaltyScore, 0) >= :P"));
    q.bind(QStringLiteral("P"), used).bind(QStringLiteral("G"), invoice.Guy_Code).exec();
    if (q.rowsAffected() != 1)
        throw db::DbError(db::DbError::Kind::Other, PointTexts::NotEnoughPoints);
}

void GiveBackUsedPoints(db::Connection& server, const database::IssuedInvoiceRef& invoice)
{
    const int used = UsedPointsOfInvoice(server, invoice.R_Nu);
    // Anonymous invoices are skipped because TakeUsedPoints never took points for them.
    if (used <= 0 || invoice.anonymous)
        return;
    Query(server, QStringLiteral("UPDATE Guys SET LoyaltyScore = COALESCE(LoyaltyScore, 0) + :P "
                                 "WHERE Guy_Code = :G"))
        .bind(QStringLiteral("P"), used)
        .bind(QStringLiteral("G"), invoice.Guy_Code)
        .exec();
}

void InstallPointsHooks()
{
    database::SetRetailPointsHook(&TakeUsedPoints);
    database::SetRetailPointsReversalHook(&GiveBackUsedPoints);
}

QString PointSchemeText(const PointScheme& s)
{
    return QStringLiteral("طرح تبدیل %1 امتیاز به  %2  ریال تخفیف فعال است.")
        .arg(s.RequirePoint)
        .arg(PaymentAmountText(s.GainedCredit));
}

} // namespace tavrik::retail
