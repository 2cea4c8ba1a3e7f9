#pragma once

// Totals of a working invoice, the retail discount rule taken when it starts, and the
// automatic and percentage additions and deductions.

#include "common/Money.h"
#include "rules/WorkingInvoice.h"

#include <QDateTime>
#include <QString>

namespace tavrik::retail {

// The retail discount rule of a working invoice.
struct DiscountRule
{
    QString DisCount_ID;    // empty: no rule
    QString Dis_KindOfKala; // "L" per line, "A" on the whole invoice
    int Dis_FreeKind = 0;   // kind "A": 0 an amount, 1 a percentage
    Currency Dis_FreeQt;
    bool active() const { return !DisCount_ID.isEmpty(); }
    bool wholeInvoice() const { return active() && Dis_KindOfKala == u"A"; }
    bool perLine() const { return active() && Dis_KindOfKala == u"L"; }
};

// The rule active at `now` (start and end inclusive); the first one read wins. When none is
// active the kind, free kind and amount keep what `rule` held.
void LoadActiveRetailDiscounts(db::Connection& server, const QDateTime& now, DiscountRule& rule);

// The whole-invoice discount a rule of kind "A" gives for the goods sum and tax (tax holding
// the duty); 0 without lines or under another rule.
Currency InvoiceRuleDiscount(const DiscountRule& rule, bool hasLines, Currency sumPrice,
                             Currency sumTax);

// What the sale window shows.
struct InvoiceTotals
{
    int Items = 0;
    Currency KalasPrice; // Sum_Price + Sum_Tax - Sum_Takhfif
    Currency Takhfif;    // Un_Takhfif + Sum_Takhfif
    Currency Ezafat;     // Sum_Afzayandeh
    Currency Kosorat;    // Sum_Kahandeh
    Currency TotPrice;   // payable
    Currency SumTax, SumDiscount;
};

// Recomputes the header of the working invoice (local mode rewrites its sums from the lines),
// the rule's invoice discount, and the percentage items; answers what to show.
InvoiceTotals AssighHeadTemp(WorkingInvoiceStore& store, qint64 id, const DiscountRule& rule);

// The percentage items' amounts from the base of the shown totals; nothing when the payable
// shown is 0.
void RecalcPercentAdditions(WorkingInvoiceStore& store, qint64 id, InvoiceTotals& shown);

// The automatic items of the server's definitions on a new invoice (deductions, then
// additions). Errors of the server store are given to `onError` (its text) and end that
// kind's walk; a refused item gives ItemFailed and the walk goes on.
void LoadAutoAdditionsAndDeductions(WorkingInvoiceStore& store, qint64 id, Currency payable,
                                    const std::function<void(const QString&)>& onError);

// base x percent / 100 in whole rials, halves away from zero.
Currency PercentOf(Currency base, Currency percent);

} // namespace tavrik::retail
