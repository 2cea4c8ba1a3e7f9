#pragma once

// What the counter's issue and its sales return read alike from a working invoice (TmpHFactor
// with its lines in TmpDFactor and its additions and deductions in TmpFOU) before they store
// it, and the operation link they both open.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Value.h"

#include <QList>
#include <QString>
#include <optional>

namespace tavrik::database {

// A line of a working invoice.
struct WorkingLine
{
    QString A_Code, K_Code, K_Kind, K_Desc;
    Quantity K_Qty1, K_Qty2;
    Currency Price, Sum_Price, Takhfif, K_Tax, K_Duty, K_Profit;
    qint64 rowId = 0;
    bool stocked = false; // a goods item of KalaId, not a service
};

// An addition or deduction of a working invoice with its heading.
struct WorkingItem
{
    int kind = 0; // 0 deduction, 1 addition
    QString accCode, desc;
    Currency price;
};

// The lines of working invoice `F` in their order; an unnamed kind counts as goods ('F').
inline QList<WorkingLine> ReadWorkingLines(db::Connection& c, qint64 F)
{
    QList<WorkingLine> lines;
    db::Query q(c, QStringLiteral("SELECT D.RowID, D.A_Code, D.K_Code, COALESCE(D.K_Kind, 'F') "
                                  "AS K_Kind, D.K_Desc, D.K_Qty1, D.K_Qty2, D.Price, D.Sum_Price, "
                                  "D.Takhfif, D.K_Tax, D.K_Duty, D.K_Profit, CASE WHEN K.K_Code "
                                  "IS NULL THEN 0 ELSE 1 END AS Known FROM TmpDFactor D LEFT JOIN "
                                  "KalaId K ON K.K_Code = D.K_Code WHERE D.Id = :F ORDER BY "
                                  "D.RowID"));
    q.bind(QStringLiteral("F"), qlonglong(F)).exec();
    while (q.next()) {
        WorkingLine l;
        l.rowId = q[u"RowID"].toInt64();
        l.A_Code = q[u"A_Code"].toString().trimmed();
        l.K_Code = q[u"K_Code"].toString().trimmed();
        l.K_Kind = q[u"K_Kind"].toString().trimmed();
        l.K_Desc = q[u"K_Desc"].toString();
        l.K_Qty1 = q[u"K_Qty1"].toQuantity();
        l.K_Qty2 = q[u"K_Qty2"].toQuantity();
        l.Price = q[u"Price"].toCurrency();
        l.Sum_Price = q[u"Sum_Price"].toCurrency();
        l.Takhfif = q[u"Takhfif"].toCurrency();
        l.K_Tax = q[u"K_Tax"].toCurrency();
        l.K_Duty = q[u"K_Duty"].toCurrency();
        l.K_Profit = q[u"K_Profit"].toCurrency();
        l.stocked = q[u"Known"].toInt() == 1 && (l.K_Kind == u"F" || l.K_Kind == u"G");
        lines << l;
    }
    return lines;
}

// Writes the working lines under an issued document's number. `insert` names the table and its
// columns and takes :N (the number), :A, :K, :Kind, :Q1, :Q2, :P, :SP, :T, :Tax, :Duty, :Pr and
// :Desc. A line without a warehouse takes `defaultWarehouse`; with `emptyWarehouseAsNull` a
// warehouse still empty is written as NULL.
inline void WriteDocumentLines(db::Connection& c, const QString& insert, int number,
                               const QList<WorkingLine>& lines, const QString& defaultWarehouse,
                               bool emptyWarehouseAsNull)
{
    db::Query q(c, insert);
    for (const WorkingLine& l : lines) {
        const QString warehouse = l.A_Code.isEmpty() ? defaultWarehouse : l.A_Code;
        q.bind(QStringLiteral("N"), number)
            .bind(QStringLiteral("A"),
                  emptyWarehouseAsNull ? db::textOrNull(warehouse.trimmed()) : db::Value(warehouse))
            .bind(QStringLiteral("K"), l.K_Code)
            .bind(QStringLiteral("Kind"), l.K_Kind)
            .bind(QStringLiteral("Q1"), l.K_Qty1)
            .bind(QStringLiteral("Q2"), l.K_Qty2)
            .bind(QStringLiteral("P"), l.Price)
            .bind(QStringLiteral("SP"), l.Sum_Price)
            .bind(QStringLiteral("T"), l.Takhfif)
            .bind(QStringLiteral("Tax"), l.K_Tax)
            .bind(QStringLiteral("Duty"), l.K_Duty)
            .bind(QStringLiteral("Pr"), l.K_Profit)
            .bind(QStringLiteral("Desc"), db::textOrNull(l.K_Desc.trimmed()))
            .exec();
    }
}

// The additions and deductions of working invoice `F` that carry an amount, with the heading
// of their kind; std::nullopt when one of them has no heading to be posted to.
inline std::optional<QList<WorkingItem>> ReadWorkingItems(db::Connection& c, qint64 F)
{
    QList<WorkingItem> items;
    db::Query q(c, QStringLiteral("SELECT COALESCE(O.OU_Kind, F.OU_Kind, 0) AS Kind, "
                                  "O.OU_AccCode, F.OU_SanadDesc, O.OU_Def_Desc, F.OU_Price FROM "
                                  "TmpFOU F LEFT JOIN OU O ON O.OU_Id = F.OU_ID WHERE F.H_Id = :F "
                                  "ORDER BY F.OU_ID"));
    q.bind(QStringLiteral("F"), qlonglong(F)).exec();
    while (q.next()) {
        WorkingItem it;
        it.kind = q[u"Kind"].toInt();
        it.accCode = q[u"OU_AccCode"].toString().trimmed();
        it.desc = q[u"OU_SanadDesc"].isNull() ? q[u"OU_Def_Desc"].toString()
                                              : q[u"OU_SanadDesc"].toString();
        it.price = q[u"OU_Price"].toCurrency();
        if (it.price.isZero())
            continue;
        if (it.accCode.isEmpty())
            return std::nullopt;
        items << it;
    }
    return items;
}

// Opens the operation link (LinkNumber) of a counter invoice or of a sales return.
enum class LinkOf
{
    RetailInvoice, // NuRetail
    SalesReturn,   // NuBFO
};
inline qint64 NewLinkNumber(db::Connection& c, LinkOf of, int number)
{
    db::Query q(c, of == LinkOf::RetailInvoice
                       ? QStringLiteral("INSERT INTO LinkNumber (NuRetail) VALUES (:N) "
                                        "RETURNING LinkId")
                       : QStringLiteral("INSERT INTO LinkNumber (NuBFO) VALUES (:N) RETURNING "
                                        "LinkId"));
    q.bind(QStringLiteral("N"), number);
    q.first();
    return q.at(0).toInt64();
}

} // namespace tavrik::database
