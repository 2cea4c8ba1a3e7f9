/*
 * Works out what a retail invoice still owes and decides whether its payment may be saved. The
 * figures are not cached: payable() and remainder() add up the current rows on each call, so they
 * follow a changed amount at once. A positive remainder is money still missing, a negative one an
 * overpayment. CheckPaymentBeforeSave runs the checks in order and may lower the default cash row
 * on the way, so the caller must save the figures as they stand afterwards.
 */
#include "retail/Payment.h"

#include "common/Dialogs.h"
#include "common/MoneyText.h"
#include "common/Rounding.h"

namespace tavrik::retail {

namespace {

QString plainWhole(Currency v)
{
    return QString::number(v.rounded(0, Rounding::HalfAwayFromZero).whole());
}

// Rows of 0 or less are left out, so a negative entry cannot turn an addition into a deduction.
Currency positiveSum(const QList<OURow>& items, int kind)
{
    Currency s;
    for (const OURow& r : items)
        if (r.EKKind == kind && r.EKPrice > Currency())
            s += r.EKPrice;
    return s;
}

} // namespace

Currency PaymentFigures::sumOfAllPrice() const
{
    Currency s;
    for (const MoneyRow& r : money)
        s += r.ViewPrice;
    return s;
}

Currency PaymentFigures::sumOfEzafatFactor() const
{
    return positiveSum(items, 1);
}

Currency PaymentFigures::sumOfKosoratFactor() const
{
    return positiveSum(items, 0);
}

Currency PaymentFigures::payable() const
{
    return (goodsSum + sumOfEzafatFactor()) - (sumOfKosoratFactor() + discount);
}

Currency PaymentFigures::remainder() const
{
    return payable() - (chequeSum + sumOfAllPrice() + cardSum + pointsDiscount);
}

bool ApplyPlusKey(PaymentFigures& f, int row)
{
    if (row < 0 || row >= f.money.size())
        return false;
    const Currency v = f.money[row].ViewPrice;
    const Currency r = f.remainder();
    // With 500 in the row and a remainder of -200 the row drops to 300. A row of 100 cannot give
    // back 200 without going negative, so it stays.
    if (r > Currency() || (v > Currency() && v >= -r)) {
        f.money[row].ViewPrice = v + r;
        return true;
    }
    return false;
}

DiscountOutcome ApplyInvoiceDiscount(PaymentFigures& f)
{
    const Currency payable = f.payable();
    if (payable < Currency()) {
        f.discount = Currency();
        return DiscountOutcome::NegativePayable;
    }
    if (f.money.isEmpty())
        return DiscountOutcome::Applied;
    Currency& cash = f.money[PaymentFigures::DefaultCashRowIndex].ViewPrice;
    // A total that differs from the cash row means other rows hold money; they stay untouched and
    // cash gives way. Otherwise cash takes the whole payable: goods 1000 less discount 100 sets it
    // to 900.
    if (f.sumOfAllPrice() != cash) {
        if (cash < f.discount)
            return DiscountOutcome::CashRowTooSmall;
        cash -= f.discount;
    } else {
        cash = payable;
    }
    return DiscountOutcome::Applied;
}

Currency PercentEven(Currency base, Currency percent)
{
    if (percent.isZero())
        return Currency();
    // Both factors carry Currency::scale, so the divisor holds it twice, and 100 for the percent.
    // The product is formed in 128 bits to keep it from overflowing. 1% of 250 is 2.5 and gives 2;
    // 1% of 350 is 3.5 and gives 4.
    const __int128 num = __int128(base.scaled()) * percent.scaled();
    const __int128 den = __int128(Currency::scale) * Currency::scale * 100;
    return Currency::fromRials(divideRounded(num, den, Rounding::HalfToEven));
}

Currency MarketerCommission(Currency goodsSum, Currency discount, Currency percent)
{
    if (goodsSum <= Currency() || percent <= Currency())
        return Currency();
    return PercentEven(goodsSum - discount, percent);
}

QString PaymentAmountText(Currency v)
{
    return MoneyText(v);
}

PaymentCheck CheckChangeForDefaultGuy(PaymentFigures& f, const PaymentCheckContext& ctx)
{
    const Currency r = f.remainder();
    auto beep = [&] {
        if (ctx.beep)
            ctx.beep();
    };
    if (r > Currency()) {
        beep();
        ShowInfoMessage(PaymentTexts::DefaultGuyShort + plainWhole(f.goodsSum) +
                        PaymentTexts::DefaultGuyShortEnd);
        return {false, PaymentFocus::MoneyGrid};
    }
    if (r < Currency()) {
        const Currency over = -r;
        beep();
        const QString head =
            PaymentTexts::ChangePrefix + plainWhole(over) + QStringLiteral("\r\n\r\n");
        // cashRow() is 0 for an empty list and over is above 0, so passing this test also proves
        // that the row indexed below exists. Cash of 1000 against 900 payable ends at 900, with a
        // remainder of 0.
        if (f.cashRow() >= over) {
            if (ShowQuestionMessage(head + PaymentTexts::AskGiveChange, mtConfirmation,
                                    mbYes | mbNo) != mrYes)
                return {false, PaymentFocus::MoneyGrid};
            f.money[PaymentFigures::DefaultCashRowIndex].ViewPrice -= over;
            return {true, PaymentFocus::None};
        }
        ShowInfoMessage(head + PaymentTexts::ChangeTooLarge);
        return {false, PaymentFocus::None};
    }
    return {true, PaymentFocus::None};
}

bool CheckGuyCredit(const PaymentFigures& f, const PaymentCheckContext& ctx)
{
    if (ctx.guyEtebar.isZero() || !ctx.partyIsPerson || !ctx.haveCredit)
        return true;
    // Answer 2 lets the sale through after a message; 0 is refused under the setting S and is
    // otherwise the cashier's choice.
    const int answer = ctx.haveCredit(f.remainder());
    if (answer == 2) {
        ShowInfoMessage(PaymentTexts::CreditNotComputable);
        return true;
    }
    if (answer != 0)
        return true;
    if (ctx.actionOnIllegalCredit.trimmed() == QStringLiteral("S")) {
        ShowInfoMessage(PaymentTexts::CreditRefused);
        return false;
    }
    return ShowQuestionMessage(PaymentTexts::CreditAsk, mtWarning, mbYes | mbNo) == mrYes;
}

PaymentCheck CheckPaymentBeforeSave(PaymentFigures& f, const PaymentCheckContext& ctx)
{
    if (f.payable() <= Currency()) {
        ShowInfoMessage(PaymentTexts::NegativePayable);
        return {};
    }
    if (ctx.defaultCustomer && !f.remainder().isZero()) {
        const PaymentCheck c = CheckChangeForDefaultGuy(f, ctx);
        if (!c.ok)
            return c;
    }
    // Read again because giving change has lowered the cash row; the remainder is then 0 and the
    // default customer's sale is accepted here.
    const Currency r = f.remainder();
    if (r.isZero())
        return {true, PaymentFocus::None};
    // The remainder goes to the customer's account.
    if (ctx.taxSystemActive) {
        ShowInfoMessage(PaymentTexts::TaxSystemNoCredit);
        return {};
    }
    if (!CheckGuyCredit(f, ctx))
        return {};
    if (ShowQuestionMessage(PaymentTexts::AskRemainderToAccount, mtConfirmation, mbYes | mbNo) !=
        mrYes)
        return {};
    if (r > Currency())
        ShowInfoMessage(PaymentTexts::RemainderPrefix + PaymentAmountText(r) +
                        PaymentTexts::RemainderDebtor);
    else
        ShowInfoMessage(PaymentTexts::RemainderPrefix + plainWhole(-r) +
                        PaymentTexts::RemainderCreditor);
    return {true, PaymentFocus::None};
}

} // namespace tavrik::retail
