// A sales return copied from an issued sale gives back what the buyer paid for the goods it
// takes back, not their gross price: each line carries its share of the sale's line discount,
// tax and duty for the quantity returned, and the return carries its share of the sale's
// invoice discount, deductions and additions in proportion to the net value of the goods it
// takes back. Shares are cumulative over the sale's returns (what earlier returns took back is
// counted first), with discounts and deductions rounded up and tax and additions down to whole
// rials, so that together the returns of a sale never pay back more than it was paid and a
// return of everything pays back exactly the sale's payable amount.
#include "platform/db/Query.h"
#include "retail/procedures/retail_post.h"
#include "retail/procedures/retail_return.h"

#include <QHash>
#include <QList>

namespace tavrik::database {

namespace {

using db::Query;
using db::Value;

struct SoldGoods
{
    Quantity qty;
    Currency gross, disc, tax, duty;
    Currency net() const { return gross - disc; }
};

// whole x num / den in whole rials rounded by `mode`; num at or past den gives whole itself.
Currency partOf(Currency whole, __int128 num, __int128 den, Rounding mode)
{
    if (den <= 0 || num <= 0 || whole.isZero())
        return Currency();
    if (num >= den)
        return whole;
    __int128 p = 0;
    if (__builtin_mul_overflow(whole.scaled(), num, &p)) {
        // Amounts far past any shop's: the ratio in floating point.
        const long double r = static_cast<long double>(num) / static_cast<long double>(den);
        return Currency::fromDouble(double(static_cast<long double>(whole.toDouble()) * r), mode)
            .rounded(0, mode);
    }
    return Currency::fromWhole(divideRounded(p, den * Currency::scale, mode));
}

// The share of `whole` for `q` of `all` units.
Currency unitsPart(Currency whole, Quantity q, Quantity all, Rounding mode)
{
    return partOf(whole, q.scaled(), all.scaled(), mode);
}

// The part of `whole` that the units from `from` to `to` of `all` carry.
Currency slice(Currency whole, Quantity from, Quantity to, Quantity all, Rounding mode)
{
    return unitsPart(whole, to, all, mode) - unitsPart(whole, from, all, mode);
}

QHash<QString, SoldGoods> soldGoods(db::Connection& db, int source)
{
    QHash<QString, SoldGoods> sold;
    Query q(db, QStringLiteral("SELECT K_Code, K_Qty1, Sum_Price, Sum_Takhfif, Tax, Duty FROM "
                               "D_Retail WHERE R_Nu = :N AND COALESCE(K_Kind, 'F') IN ('F', "
                               "'G')"));
    q.bind(QStringLiteral("N"), source).exec();
    while (q.next()) {
        SoldGoods& g = sold[q[u"K_Code"].toString().trimmed()];
        g.qty += q[u"K_Qty1"].toQuantity();
        g.gross += q[u"Sum_Price"].toCurrency();
        g.disc += q[u"Sum_Takhfif"].toCurrency();
        g.tax += q[u"Tax"].toCurrency();
        g.duty += q[u"Duty"].toCurrency();
    }
    return sold;
}

struct CopyLine
{
    qint64 rowId = 0;
    QString K_Code;
    Quantity qty;
};

// The net value, in four decimals, of `q` units of goods `g`.
Currency netOf(const SoldGoods& g, Quantity q)
{
    return partOf(g.net(), q.scaled(), g.qty.scaled(), Rounding::HalfToEven);
}

Quantity atMost(Quantity q, Quantity limit)
{
    return q > limit ? limit : q;
}

} // namespace

bool ShareCopiedSale(db::Connection& db, qint64 F)
{
    const db::Field src =
        Query::scalar(db, QStringLiteral("SELECT BfoSrc_RNu FROM TmpHFactor WHERE Id = :F"),
                      {{QStringLiteral("F"), Value(qlonglong(F))}});
    if (src.isNull())
        return false;
    const int source = src.toInt();
    const QHash<QString, SoldGoods> sold = soldGoods(db, source);
    const QHash<QString, Quantity> before = ReturnedQuantities(db, source);

    QList<CopyLine> lines;
    {
        Query q(db, QStringLiteral("SELECT RowId, K_Code, K_Qty1 FROM TmpDFactor WHERE Id = :F "
                                   "AND COALESCE(K_Kind, 'F') IN ('F', 'G') ORDER BY RowId"));
        q.bind(QStringLiteral("F"), qlonglong(F)).exec();
        while (q.next())
            lines << CopyLine{q.at(0).toInt64(), q.at(1).toString().trimmed(),
                              q.at(2).toQuantity()};
    }

    // Each line takes the units after those earlier returns and earlier lines of its goods.
    QHash<QString, Quantity> taken = before;
    Query set(db, QStringLiteral("UPDATE TmpDFactor SET Takhfif = :T, K_Tax = :Tax, K_Duty = "
                                 ":Duty WHERE RowId = :Row"));
    for (const CopyLine& l : lines) {
        const auto g = sold.constFind(l.K_Code);
        if (g == sold.constEnd() || g->qty <= Quantity())
            continue; // not sold by the sale: the issue refuses it
        const Quantity from = atMost(taken.value(l.K_Code), g->qty);
        const Quantity to =
            atMost(taken.value(l.K_Code) + (l.qty > Quantity() ? l.qty : Quantity()), g->qty);
        taken[l.K_Code] = taken.value(l.K_Code) + l.qty;
        set.bind(QStringLiteral("T"), slice(g->disc, from, to, g->qty, Rounding::Upward))
            .bind(QStringLiteral("Tax"), slice(g->tax, from, to, g->qty, Rounding::Truncate))
            .bind(QStringLiteral("Duty"), slice(g->duty, from, to, g->qty, Rounding::Truncate))
            .bind(QStringLiteral("Row"), qlonglong(l.rowId))
            .exec();
    }

    // The share of the invoice-level amounts by the net value taken back.
    Currency saleNet, valueBefore, valueAfter;
    for (auto it = sold.cbegin(); it != sold.cend(); ++it) {
        saleNet += it->net();
        const Quantity b = atMost(before.value(it.key()), it->qty);
        valueBefore += netOf(*it, b);
        valueAfter += netOf(*it, atMost(taken.value(it.key()), it->qty));
    }
    auto share = [&](Currency whole, Rounding mode) {
        return partOf(whole, valueAfter.scaled(), saleNet.scaled(), mode) -
               partOf(whole, valueBefore.scaled(), saleNet.scaled(), mode);
    };
    const Currency unTakhfif =
        share(Query::scalar(db, QStringLiteral("SELECT UnTakhfif FROM H_Retail WHERE R_Nu = :N"),
                            {{QStringLiteral("N"), Value(source)}})
                  .toCurrency(),
              Rounding::Upward);
    Query(db, QStringLiteral("UPDATE TmpHFactor SET Un_Takhfif = :U WHERE Id = :F"))
        .bind(QStringLiteral("U"), unTakhfif)
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();

    struct Item
    {
        int id = 0;
        Currency price;
        QString desc, defKind;
        db::Field defValue;
        int kind = 0;
    };
    QList<Item> items;
    {
        Query q(db, QStringLiteral("SELECT D.OU_ID, D.OU_Price, D.OU_SanadDesc, D.OU_DefKind, "
                                   "D.OU_DefValue, COALESCE(O.OU_Kind, D.OU_Kind, 0) AS Kind FROM "
                                   "D_RetailOU D LEFT JOIN OU O ON O.OU_Id = D.OU_ID WHERE "
                                   "D.R_Nu = :N ORDER BY D.OU_ID"));
        q.bind(QStringLiteral("N"), source).exec();
        while (q.next())
            items << Item{q[u"OU_ID"].toInt(),
                          q[u"OU_Price"].toCurrency(),
                          q[u"OU_SanadDesc"].toString(),
                          q[u"OU_DefKind"].toString(),
                          q[u"OU_DefValue"],
                          q[u"Kind"].toInt()};
    }
    // The return's additions and deductions are the sale's shares only; points are neither
    // spent nor given back by them.
    Query(db, QStringLiteral("DELETE FROM TmpFOU WHERE H_Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    Query ins(db, QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_SanadDesc, "
                                 "OU_DefKind, OU_DefValue, OU_Kind) VALUES (:F, :Id, :P, :Desc, "
                                 ":DK, :DV, :K)"));
    for (const Item& it : items) {
        const Currency part = share(it.price, it.kind == 1 ? Rounding::Truncate : Rounding::Upward);
        if (part.isZero())
            continue;
        ins.bind(QStringLiteral("F"), qlonglong(F))
            .bind(QStringLiteral("Id"), it.id)
            .bind(QStringLiteral("P"), part)
            .bind(QStringLiteral("Desc"), db::textOrNull(it.desc))
            .bind(QStringLiteral("DK"), db::textOrNull(it.defKind))
            .bind(QStringLiteral("DV"), it.defValue.isNull() ? Value::null(Value::Type::Currency)
                                                             : Value(it.defValue.toCurrency()))
            .bind(QStringLiteral("K"), it.kind)
            .exec();
    }
    return true;
}

} // namespace tavrik::database
