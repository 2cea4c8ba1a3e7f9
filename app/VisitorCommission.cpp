/*
 * Works out what a visitor earns on a working invoice. CalcVisitorWage reads the three letters of
 * the wage kind and the invoice amount, then either leaves the sum to a server procedure or finds
 * a rate and passes it to CommissionOf. Zero is also the answer when there is no wage kind, no
 * usable rate or a failed procedure call, so it does not by itself mean that nothing was earned.
 */
#include "app/VisitorCommission.h"

#include "app/SaleRules.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::app {

using db::Query;

// With thresholds 1000, 5000, 0 an amount of 800 takes the first value and 3000 the second; 9000
// also takes the second, because the zero after it ends the table. Thresholds must rise for this
// to hold.
Currency SteppedRate(const WageSteps& steps, Currency amount)
{
    for (int j = 0; j < 10; ++j) {
        if (amount <= steps.threshold[j])
            return steps.value[j];
        // The bound on j + 1 keeps the look-ahead inside the ten entries.
        if (j + 1 < 10 && steps.threshold[j + 1].isZero())
            return steps.value[j];
    }
    return steps.value[9];
}

// With shape 'P' the rate is itself the sum and the amount plays no part.
Currency CommissionOf(QChar base, QChar shape, QChar kind, Currency amount, Currency rate)
{
    if (base != u'F' || (kind != u'Y' && kind != u'P'))
        return {};
    if (shape == u'P')
        return rate.rounded(0, Rounding::HalfToEven);
    // For 'D', 1,250,010 at 5 percent is 62,500.5 and becomes 62,500, while 1,250,030 gives
    // 62,501.5 and becomes 62,502. The 128-bit product leaves room for two scaled values
    // multiplied together.
    if (shape != u'D')
        return {};
    // amount x rate / 100, half to even to whole rials, from the exact product.
    return Currency::fromWhole(divideRounded(__int128(amount.scaled()) * rate.scaled(),
                                             __int128(100) * Currency::scale * Currency::scale,
                                             Rounding::HalfToEven));
}

namespace {

QChar firstLetter(const QString& s)
{
    // Blank text gives a null letter, which matches no rule and so ends in a zero commission.
    const QString t = s.trimmed().toUpper();
    return t.isEmpty() ? QChar() : t.at(0);
}

Currency serverCommission(db::Connection& c, std::int64_t tmpFactorId, const QString& V_Code,
                          const QDate& invoiceDate)
{
    db::StoredProc sp(c, QStringLiteral("CalcVisitPrice;1"));
    sp.param(QStringLiteral("TmpFactorID")) = tmpFactorId;
    sp.param(QStringLiteral("V_Code")) = V_Code;
    sp.param(QStringLiteral("FactorDate")) = invoiceDate;
    sp.param(QStringLiteral("CalcValue")).setInputOutput() = Currency();
    try {
        sp.execProc();
    } catch (const db::DbError&) {
        ShowInfoMessage(RuleTexts::DatabaseError);
        return {};
    }
    // Only return code 5 makes CalcValue count; -1 adds a message, and other codes give zero
    // silently.
    if (sp.returnValue() == 5)
        return sp.param(QStringLiteral("CalcValue")).asCurrency();
    if (sp.returnValue() == -1)
        ShowInfoMessage(WageTexts::EmptyInvoice);
    return {};
}

} // namespace

// The description is set once a wage kind is found, even if the commission turns out zero, and is
// left untouched otherwise.
Currency CalcVisitorWage(db::Connection& c, std::int64_t tmpFactorId, const QString& V_Code,
                         QString& description, const QDate& invoiceDate)
{
    QChar base, shape, kind;
    {
        Query q(c, QStringLiteral("SELECT w.WK_BaseOfDecision, w.WK_ShapeOfCalc, w.WK_KindOfCalc "
                                  "FROM WageKind w JOIN Visitor_Agreement a ON w.WK_ID = "
                                  "a.V_KindOfWageID WHERE a.V_Code = :V ORDER BY a.RowId LIMIT 1"));
        q.bind(QStringLiteral("V"), V_Code);
        if (!q.first())
            return {};
        base = firstLetter(q.at(0).toString());
        shape = firstLetter(q.at(1).toString());
        kind = firstLetter(q.at(2).toString());
    }
    description = WageTexts::Calculated;

    Currency amount;
    {
        Query q(c, QStringLiteral("SELECT Sum_Price, Tot_Takhfif FROM TmpHFactor WHERE Id = :Id"));
        q.bind(QStringLiteral("Id"), tmpFactorId);
        // An invoice without a header row keeps the amount at zero.
        if (q.first())
            amount = q.at(0).toCurrency() - q.at(1).toCurrency();
    }

    if (base == u'K')
        return serverCommission(c, tmpFactorId, V_Code, invoiceDate);

    // The agreement in force on the invoice date; its wage kind gives the rates.
    const QDateTime day = invoiceDate.startOfDay();
    // Both ends of the period are inclusive: an agreement whose TaDate is midnight of the invoice
    // date still applies.
    const std::int64_t wageKind =
        Query::scalar(c,
                      QStringLiteral("SELECT V_KindOfWageID FROM Visitor_Agreement WHERE V_Code = "
                                     ":V AND CalcType = 'OT' AND AzDate <= :D AND TaDate >= :D "
                                     "ORDER BY RowId LIMIT 1"),
                      {{QStringLiteral("V"), V_Code}, {QStringLiteral("D"), day}})
            .toInt64();

    Currency rate;
    if (kind == u'Y') {
        rate = Query::scalar(c,
                             QStringLiteral("SELECT PricePercent FROM WageFactor WHERE WkID = :W "
                                            "AND PricePercent > 0 ORDER BY RowId LIMIT 1"),
                             {{QStringLiteral("W"), wageKind}})
                   .toCurrency();
    } else if (kind == u'P') {
        Query q(c, QStringLiteral("SELECT * FROM WageFactor WHERE WkID = :W AND PricePercent < 1 "
                                  "ORDER BY RowId LIMIT 1"));
        q.bind(QStringLiteral("W"), wageKind);
        // Without a matching row the rate stays zero, and so does the commission.
        if (q.first()) {
            WageSteps steps;
            for (int j = 0; j < 10; ++j) {
                // Columns count from 1 and the arrays from 0, so ST1 and PP1 fill entry 0.
                steps.threshold[j] = q[QStringLiteral("ST%1").arg(j + 1)].toCurrency();
                steps.value[j] = q[QStringLiteral("PP%1").arg(j + 1)].toCurrency();
            }
            // The shape decides what the step's value means: on 200,000 a value of 5 yields 10,000
            // with 'D' but 5 with 'P'.
            rate = SteppedRate(steps, amount);
        }
    }
    return CommissionOf(base, shape, kind, amount, rate);
}

} // namespace tavrik::app
