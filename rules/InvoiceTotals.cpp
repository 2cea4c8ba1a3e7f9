/*
 * Computes an invoice's discount, totals and percentage items through a WorkingInvoiceStore.
 * AssighHeadTemp writes the whole-invoice discount first, reads the header back into the totals,
 * and then lets RecalcPercentAdditions reprice the percentage items and correct the totals.
 * LoadActiveRetailDiscounts supplies the rule for this, and LoadAutoAdditionsAndDeductions adds
 * the automatic items without recomputing the totals itself.
 */
#include "rules/InvoiceTotals.h"

#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QTime>

namespace tavrik::retail {

using db::Query;

namespace {

// Joins the date part of `day` with a time text, tried with seconds first and then without. Text
// that fits neither form, empty text included, gives midnight.
QDateTime atTime(const QDateTime& day, const QString& time)
{
    QTime t = QTime::fromString(time.trimmed(), QStringLiteral("hh:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(time.trimmed(), QStringLiteral("hh:mm"));
    if (!t.isValid())
        t = QTime(0, 0);
    return QDateTime(day.date(), t);
}

Currency wholeRials(Currency v)
{
    return v.rounded(0, Rounding::HalfAwayFromZero);
}

} // namespace

Currency PercentOf(Currency base, Currency percent)
{
    // Exactly, in one rounding: base and percent both carry four decimals.
    const __int128 product = __int128(base.scaled()) * percent.scaled();
    // The product carries the scale twice, and percent adds the 100. For 9 percent of 1,250:
    // 12,500,000 x 90,000 / 10,000,000,000 = 112.5, rounded to 113 rials.
    return Currency::fromRials(divideRounded(
        product, __int128(100) * Currency::scale * Currency::scale, Rounding::HalfAwayFromZero));
}

// Takes the first rule by RD_ID whose period contains `now`, both ends included; later matches are
// ignored. With none in force only DisCount_ID is emptied and the other fields keep their values.
void LoadActiveRetailDiscounts(db::Connection& server, const QDateTime& now, DiscountRule& rule)
{
    rule.DisCount_ID.clear();
    Query q(server, QStringLiteral("SELECT RD_ID, Dis_KindOfKala, Dis_FreeKind, Dis_FreeQty, "
                                   "Dis_FromDate, Dis_FromTime, Dis_ToDate, Dis_ToTime FROM "
                                   "RetailDiscount_H ORDER BY RD_ID"));
    q.exec();
    while (q.next()) {
        const QDateTime from = atTime(q.at(4).toDateTime(), q.at(5).toString());
        const QDateTime to = atTime(q.at(6).toDateTime(), q.at(7).toString());
        if (from <= now && to >= now) {
            rule.DisCount_ID = q.at(0).toString();
            rule.Dis_KindOfKala = q.at(1).toString();
            rule.Dis_FreeKind = q.at(2).toInt();
            rule.Dis_FreeQt = q.at(3).toCurrency();
            return;
        }
    }
}

// Kind 0 is a fixed amount, kind 1 a percentage of price plus tax; another kind gives zero. An
// invoice without lines gets no discount, so a fixed amount cannot push it below zero.
Currency InvoiceRuleDiscount(const DiscountRule& rule, bool hasLines, Currency sumPrice,
                             Currency sumTax)
{
    if (!rule.wholeInvoice() || !hasLines)
        return {};
    Currency d;
    if (rule.Dis_FreeKind == 0)
        d = rule.Dis_FreeQt;
    else if (rule.Dis_FreeKind == 1)
        d = PercentOf(sumPrice + sumTax, rule.Dis_FreeQt);
    return wholeRials(d);
}

InvoiceTotals AssighHeadTemp(WorkingInvoiceStore& store, qint64 id, const DiscountRule& rule)
{
    if (store.isLocal()) {
        // The rule's discount from the lines themselves, then the header in one statement.
        Query s(store.lineConnection(),
                QStringLiteral("SELECT COUNT(RowID), SUM(Sum_Price), SUM(K_Tax), SUM(K_Duty) FROM "
                               "TmpDFactor WHERE Id = :Id"));
        s.bind(QStringLiteral("Id"), qlonglong(id));
        s.first();
        const int count = s.at(0).toInt();
        const Currency price = wholeRials(s.at(1).toCurrency());
        const Currency tax = wholeRials(s.at(2).toCurrency()) + wholeRials(s.at(3).toCurrency());
        // The read is finished before the store rewrites the sums.
        s.close();
        store.rewriteLineSums(id, InvoiceRuleDiscount(rule, count > 0, price, tax));
    } else if (rule.wholeInvoice()) {
        const auto h = store.header(id);
        if (h)
            store.setInvoiceDiscount(
                id, InvoiceRuleDiscount(rule, h->Items > 0, h->Sum_Price, h->Sum_Tax));
    }
    InvoiceTotals t;
    // Read again after the discount was written, so the totals include it. Without a header they
    // stay at their defaults.
    if (const auto h = store.header(id)) {
        t.Items = h->Items;
        t.KalasPrice = h->Sum_Price + h->Sum_Tax - h->Sum_Takhfif;
        t.Takhfif = h->Un_Takhfif + h->Sum_Takhfif;
        t.Ezafat = h->Sum_Afzayandeh;
        t.Kosorat = h->Sum_Kahandeh;
        // Price 1,000, tax 90, additions 50, invoice discount 40, line discounts 10 and deductions
        // 20 give 1,070; KalasPrice is 1,080.
        t.TotPrice = h->Sum_Price + h->Sum_Tax + h->Sum_Afzayandeh - h->Un_Takhfif -
                     h->Sum_Takhfif - h->Sum_Kahandeh;
        t.SumTax = h->Sum_Tax;
        t.SumDiscount = h->Sum_Takhfif;
    }
    RecalcPercentAdditions(store, id, t);
    return t;
}

// Reprices the percentage items and takes the new sums into `shown`. A zero total returns early
// and leaves the item prices as they are.
void RecalcPercentAdditions(WorkingInvoiceStore& store, qint64 id, InvoiceTotals& shown)
{
    if (shown.TotPrice.isZero())
        return;
    // Takhfif less SumDiscount is the invoice discount alone, as KalasPrice is already net of line
    // discounts: 1,080 - (50 - 10) = 1,040. Additions and deductions stay out, so the items do not
    // build on each other and their order does not matter.
    const Currency base = shown.KalasPrice - (shown.Takhfif - shown.SumDiscount);
    for (const PercentItem& item : store.percentItems(id))
        store.setItemPrice(id, item.OU_ID, PercentOf(base, item.OU_DefValue));
    // Must follow the new prices and precede the header read, which picks up the new sums.
    store.sumItems(id);
    if (const auto h = store.header(id)) {
        shown.Kosorat = h->Sum_Kahandeh;
        shown.Ezafat = h->Sum_Afzayandeh;
        shown.TotPrice = h->Sum_Price - (h->Un_Takhfif + h->Sum_Takhfif) - h->Sum_Kahandeh +
                         h->Sum_Afzayandeh + h->Sum_Tax;
    }
}

// Adds the active items marked OU_AutoCalc, deductions (kind 0) before additions (kind 1). Each
// percentage is taken of the same `payable`, whatever was added before. `onError` must be
// callable.
void LoadAutoAdditionsAndDeductions(WorkingInvoiceStore& store, qint64 id, Currency payable,
                                    const std::function<void(const QString&)>& onError)
{
    for (int kind : {0, 1}) {
        Query q(store.serverConnection(),
                QStringLiteral("SELECT OU_Id, OU_AutoCalc, OU_DefPercent, OU_DefPrice, "
                               "OU_Def_Desc FROM OU WHERE OU_IsActive = 1 AND OU_Use_Type = 1 AND "
                               "OU_Kind = :Kind ORDER BY OU_Id"));
        q.bind(QStringLiteral("Kind"), kind).exec();
        const QList<db::Row> items = q.fetchAll();
        for (const db::Row& r : items) {
            if (!r.at(1).toBool())
                continue;
            const Currency percent = r.at(2).toCurrency();
            // A percentage above zero wins over the fixed price, and the item then stores the
            // percentage as its default value with kind "D".
            const bool byPercent = percent > Currency();
            const Currency amount = byPercent ? PercentOf(payable, percent) : r.at(3).toCurrency();
            try {
                if (!store.addItem(id, r.at(0).toInt(), kind, amount, r.at(4).toString(),
                                   byPercent ? QStringLiteral("D") : QStringLiteral("P"),
                                   byPercent ? percent : r.at(3).toCurrency()))
                    onError(InvoiceTexts::ItemFailed);
            } catch (const db::DbError& e) {
                // A local store passes the error to the caller. Otherwise it is reported and the
                // rest of this kind is skipped, while the next kind is still tried.
                if (store.isLocal())
                    throw;
                if (e.isDuplicate(QStringLiteral("IX_TmpFOU_1")))
                    onError(InvoiceTexts::ItemDuplicate + e.nativeCode());
                else
                    onError(e.message());
                break;
            }
        }
    }
}

} // namespace tavrik::retail
