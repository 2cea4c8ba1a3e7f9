// CheckConditionSale: the goods of an invoice against the sale conditions in force at the
// invoice date. The goods come as the text `KalaList`, one line per invoice line, the goods
// code and the quantity separated by a tab. Answers -4 when a goods item of an active condition
// is sold in more than that condition's most quantity (a condition line's SCD_MaxQty, 0 for no
// limit), -3 when the national code bought a goods item of a condition on an issued counter
// invoice fewer than the condition's SCH_DayCount days before the invoice date, else 0.
#include "common/Money.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QHash>
#include <QStringList>

using tavrik::Quantity;
using tavrik::db::ProcContext;
using tavrik::db::Query;

namespace {

// Invoices of a shop hold a few hundred lines; a text beyond this is not an invoice's.
constexpr qsizetype kMaxListChars = 200000;

QHash<QString, Quantity> parseGoods(const QString& list)
{
    QHash<QString, Quantity> goods;
    if (list.size() > kMaxListChars)
        return goods;
    for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u'\t');
        const QString code = parts.value(0).trimmed().left(15);
        if (code.isEmpty())
            continue;
        const Quantity qty = Quantity::parse(parts.value(1).trimmed()).value_or(Quantity());
        goods[code] += qty;
    }
    return goods;
}

using namespace tavrik::db;

REGISTER_PROCEDURE(
    CheckConditionSale,
    {{"B_NationalCode", In, Text}, {"FactorDate", In, DateTime}, {"KalaList", In, Text}},
    [](ProcContext& c) {
        const QHash<QString, Quantity> goods =
            parseGoods(c.in(QStringLiteral("KalaList")).toString());
        const QString nationalCode = c.in(QStringLiteral("B_NationalCode")).toString().trimmed();
        const tavrik::db::Field dateParam = c.in(QStringLiteral("FactorDate"));
        const QDateTime date =
            dateParam.isNull() ? QDateTime(QDate::currentDate(), QTime()) : dateParam.toDateTime();
        Query q(c.connection(),
                QStringLiteral("SELECT d.K_Code, d.SCD_MaxQty, h.SCH_DayCount, h.SCH_ID FROM "
                               "SaleCondition_D d JOIN SaleCondition_H h ON h.SCH_ID = "
                               "d.HID WHERE h.SCh_Active = 1 AND h.SCH_AzDate <= :D"));
        q.bind(QStringLiteral("D"), date).exec();
        struct Limit
        {
            QString code;
            int days;
        };
        QList<Limit> windows;
        while (q.next()) {
            const QString code = q.at(0).toString();
            const auto it = goods.constFind(code);
            if (it == goods.constEnd())
                continue;
            const Quantity most = q.at(1).toQuantity();
            if (most > Quantity() && *it > most)
                return c.setReturn(-4);
            if (q.at(2).toInt() > 0)
                windows.append({code, q.at(2).toInt()});
        }
        if (nationalCode.isEmpty())
            return c.setReturn(0);
        for (const Limit& w : windows) {
            Query past(c.connection(),
                       QStringLiteral("SELECT 1 FROM H_Retail h JOIN D_Retail d ON d.R_Nu = "
                                      "h.R_Nu WHERE h.B_NationalCode = :N AND d.K_Code = :K "
                                      "AND h.R_Date > :From AND h.R_Date <= :To"));
            past.bind(QStringLiteral("N"), nationalCode)
                .bind(QStringLiteral("K"), w.code)
                .bind(QStringLiteral("From"), QDateTime(date.date().addDays(-w.days), QTime()))
                .bind(QStringLiteral("To"), QDateTime(date.date().addDays(1), QTime()));
            if (past.first())
                return c.setReturn(-3);
        }
        c.setReturn(0);
    });

} // namespace
