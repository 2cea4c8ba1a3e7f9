/*
 * Changes the lines of a working invoice or adds one, computing quantity, packages, discount and
 * tax and writing the row through the store in the LineContext. A parsed shorthand is applied to
 * the line's old quantity and written by UpdateTempLine, which the dialog edit shares. Discount is
 * settled before tax, because the tax call takes the discount. Refusals come back as result values
 * or nullopt; only EditLine shows messages itself.
 */
#include "retail/LineEdit.h"

#include "app/SaleRules.h"
#include "app/SharedChecks.h"
#include "common/Dialogs.h"
#include "platform/db/Query.h"
#include "retail/AddGoods.h"

namespace tavrik::retail {

using db::Query;

namespace {

struct LineGoods
{
    bool found = false;
    bool tracked = false;
    bool weighed = false;
    Quantity nuInBox;
    QString name;
    Currency price;
};

// Without an active row the answer is a default LineGoods with `found` false: AddGoodsByCode
// refuses that, while ChangeLineQuantity carries on with it.
LineGoods goodsRow(db::Connection& c, const QString& K_Code, const QString& priceColumn)
{
    Query q(c, QStringLiteral("SELECT Serial_Flag, Exp_Flag, Model_Flag, Point_Flag, K_NuInBox, "
                              "K_Name1, &Price FROM KalaId WHERE K_Code = :K AND Active = 1"));
    q.macro(QStringLiteral("Price"), db::SqlFragment::identifier(priceColumn))
        .bind(QStringLiteral("K"), K_Code);
    LineGoods g;
    if (!q.first())
        return g;
    g.found = true;
    g.tracked = q.at(0).toBool() || q.at(1).toBool() || q.at(2).toBool();
    g.weighed = q.at(3).toBool();
    g.nuInBox = q.at(4).toQuantity();
    g.name = q.at(5).toString();
    g.price = q.at(6).toCurrency();
    return g;
}

} // namespace

std::optional<QuantityChange> ParseQuantityChange(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() < 2 || t.size() > 20)
        return std::nullopt;
    const QChar sign = t[0];
    if (sign != u'+' && sign != u'-' && sign != u'/')
        return std::nullopt;
    const QString number = t.mid(1).trimmed();
    // A second sign is refused before the number is parsed: "+-3" gives nullopt, while "+ 3"
    // passes because the blank after the sign was trimmed.
    if (number.isEmpty() || number[0] == u'+' || number[0] == u'-')
        return std::nullopt;
    const auto n = Quantity::parse(number, Rounding::HalfAwayFromZero);
    if (!n)
        return std::nullopt;
    return QuantityChange{sign, *n};
}

// With an old quantity of 5, "+2" gives 2, "-2" gives 3 and "/2" gives 7. A sign other than plus
// or minus adds, so the sign should come from ParseQuantityChange.
std::optional<Quantity> NewLineQuantity(const QuantityChange& change, Quantity old, bool weighed,
                                        Rounding whole)
{
    Quantity q;
    if (change.sign == u'+')
        q = change.n;
    else if (change.sign == u'-')
        q = old - change.n;
    else
        q = old + change.n;
    // Rounding comes before the test for above 0: with halves to even, "+0.5" on goods not weighed
    // becomes 0 and is refused, while "+1.5" becomes 2.
    if (!weighed)
        q = q.rounded(0, whole);
    if (!(q > Quantity()))
        return std::nullopt;
    return q;
}

Quantity PackagesOf(Quantity q, Quantity nuInBox, Rounding mode)
{
    if (nuInBox.isZero())
        return {};
    // Both quantities carry the same scale, so it cancels and the quotient is in hundredths of a
    // package. The product is taken in 128 bits because 100 times a large scaled value can exceed
    // 64. For 5 pieces at 12 a package, 500 / 12 rounds to 42, which is 0.42.
    const __int128 num = __int128(q.scaled()) * 100;
    const auto hundredths = divideRounded(num, __int128(nuInBox.scaled()), mode);
    return Quantity::fromScaled(std::int64_t(hundredths) * (Quantity::scale / 100));
}

// The text is shorthand for ParseQuantityChange. As "+n" sets the quantity, one more on a line of
// 3 is "+4", not "+1".
QString LineButtonText(int button, Quantity qty)
{
    if (button == 1)
        return qty == Quantity::fromWhole(1) ? QString() : QStringLiteral("-1");
    return QStringLiteral("+") + (qty + Quantity::fromWhole(1)).toString();
}

QString GoodsPriceColumn(const QString& posPriceField)
{
    if (posPriceField == u"List_PrFo")
        return QStringLiteral("K_PrFo");
    for (const char* f : {"P_Fo2", "P_Fo3", "P_Fo4", "P_Fo5"})
        if (posPriceField == QLatin1String(f))
            return posPriceField;
    // Other names, the default List_PrRe among them, end here. The result goes into goodsRow's SQL
    // as a column name, so it must stay within this fixed set.
    return QStringLiteral("K_PrRe");
}

bool UpdateTempLine(LineContext& ctx, const QString& K_Code, bool recalc, LineValues v,
                    qint64 rowId)
{
    db::Connection& server = ctx.store->serverConnection();
    if (recalc) {
        const Currency ruleDiscount = ctx.rule.perLine()
                                          ? app::RetailDiscountOf(server, K_Code, v.Price, v.K_Qty1)
                                          : Currency();
        // Without an active rule the caller's discount stays, which is how one typed in the dialog
        // survives the recalculation.
        if (ctx.rule.active())
            v.Takhfif = ruleDiscount;
        v.K_Tax = Currency();
        v.K_Duty = Currency();
        if (ctx.CalcTaxIsEnable)
            app::KalaTaxAmounts(server, K_Code, v.K_Qty1, v.Price, v.Takhfif, v.K_Tax, v.K_Duty);
    }
    v.K_Code = K_Code;
    return ctx.store->updateLine(rowId, v);
}

QuantityResult ChangeLineQuantity(LineContext& ctx, qint64 rowId, const QuantityChange& change)
{
    const auto line = ctx.store->line(ctx.id, rowId);
    if (!line)
        return QuantityResult::LineVanished;
    // A goods no longer offered counts as one without tracking, weighing or packages.
    const LineGoods g =
        goodsRow(ctx.store->serverConnection(), line->K_Code, GoodsPriceColumn(ctx.PosPriceField));
    if (g.tracked)
        return QuantityResult::Tracked;
    const auto q = NewLineQuantity(change, line->K_Qty1, g.weighed);
    if (!q)
        return QuantityResult::NotPositive;
    LineValues v;
    v.A_Code = line->A_Code;
    v.K_Qty1 = *q;
    v.K_Qty2 = PackagesOf(*q, g.nuInBox);
    // The line keeps its own price; the one goodsRow just read is not used, so a changed goods
    // price does not reach the line here.
    v.Price = line->Price;
    v.Takhfif = line->Takhfif;
    return UpdateTempLine(ctx, line->K_Code, true, v, rowId) ? QuantityResult::Changed
                                                             : QuantityResult::LineVanished;
}

DialogLine LineEditPreset(const InvoiceLine& line, const GoodsRow& g, bool serverStore)
{
    DialogLine d;
    d.RecordId = g.tracked() ? line.RowID : 0;
    d.quantity = line.K_Qty1;
    d.packing = SP_Kala;
    d.price = line.Price;
    d.discount = line.Takhfif;
    if (serverStore)
        d.desc = line.K_Desc;
    return d;
}

LineEditResult EditLine(LineContext& ctx, qint64 rowId, const LineDialogFunction& dialog,
                        const std::function<void(qint64 rowId)>& written)
{
    const auto line = ctx.store->line(ctx.id, rowId);
    if (!line)
        return LineEditResult::NoLine;
    const auto g =
        OpenGoodsRow(ctx.store->serverConnection(), line->A_Code, line->K_Code, ctx.PosPriceField);
    if (!g) {
        ShowInfoMessage(LineTexts::GoodsRemoved);
        return LineEditResult::GoodsRemoved;
    }
    DialogLine d = LineEditPreset(*line, *g, !ctx.store->isLocal());
    if (!dialog(*g, d))
        return LineEditResult::Cancelled;
    // A dialog that left no packing writes nothing rather than a line of no quantity.
    const auto q = DialogQuantities(d, g->K_NuInBox, false);
    if (!q) {
        ShowInfoMessage(AddTexts::DialogPackingError);
        return LineEditResult::PackingError;
    }
    LineValues v;
    v.A_Code = line->A_Code;
    v.K_Qty1 = q->first;
    v.K_Qty2 = q->second;
    v.Price = d.price;
    v.Takhfif = d.discount;
    v.K_Desc = d.desc;
    bool changed = false;
    // The line was read before the dialog opened and may be gone by now: the update's answer
    // decides, and `written` is not called for a vanished line.
    InOneTransaction(ctx.store->lineConnection(), [&] {
        changed = UpdateTempLine(ctx, g->K_Code, true, v, rowId);
        if (changed && written)
            written(rowId);
    });
    if (!changed) {
        ShowInfoMessage(InvoiceTexts::LineVanished);
        return LineEditResult::LineVanished;
    }
    return LineEditResult::Changed;
}

std::optional<qint64> AddGoodsByCode(LineContext& ctx, const QString& A_Code, const QString& code)
{
    db::Connection& server = ctx.store->serverConnection();
    QString K_Code;
    if (!app::LookUpKalaCode(server, A_Code, code, K_Code) || K_Code.isEmpty())
        return std::nullopt;
    const LineGoods g = goodsRow(server, K_Code, GoodsPriceColumn(ctx.PosPriceField));
    if (!g.found)
        return std::nullopt;
    LineValues v;
    v.A_Code = A_Code;
    v.K_Code = K_Code;
    v.K_Name1 = g.name;
    v.weighed = g.weighed;
    v.Price = g.price;
    v.K_Qty1 = Quantity::fromWhole(1);
    v.K_Qty2 = PackagesOf(v.K_Qty1, g.nuInBox);
    // Other rules need no clearing as in UpdateTempLine, since these values are fresh.
    if (ctx.rule.perLine())
        v.Takhfif = app::RetailDiscountOf(server, K_Code, v.Price, v.K_Qty1);
    if (ctx.CalcTaxIsEnable)
        app::KalaTaxAmounts(server, K_Code, v.K_Qty1, v.Price, v.Takhfif, v.K_Tax, v.K_Duty);
    const qint64 rowId = ctx.store->insertLine(ctx.id, v);
    if (rowId <= 0)
        return std::nullopt;
    return rowId;
}

} // namespace tavrik::retail
