/*
 * Reads and writes the payment side of a working invoice: the payment header and its lines, the
 * invoice's additions and deductions, and the customer's credit and balance. Settings, definitions
 * and customer figures come from the server, while payment rows go to the connection chosen once
 * in the constructor, and additions to the invoice's own line connection. createHeader gives the
 * id that the header, cheque and cash line methods work on. Both save methods replace old rows
 * inside one transaction and answer false when a stored procedure refuses a row.
 */
#include "retail/PaymentStore.h"

#include "common/SolarCalendar.h"
#include "database/Schema.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QHash>
#include <algorithm>

namespace tavrik::retail {

using db::Connection;
using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// A refusal inside a transaction: rolls it back, answered as false.
struct Refused
{
};

// A new invoice held locally keeps its payment beside its lines; one being edited, or not held
// locally, has it on the server. saveInvoiceOU tests the same two conditions to choose how it
// writes, so keep them in step.
Connection& paymentConnection(Connection& server, WorkingInvoiceStore& invoice, bool editing)
{
    return invoice.isLocal() && !editing ? invoice.lineConnection() : server;
}

struct ItemDef
{
    int id = 0;
    QString desc;
    bool active = false, autoCalc = false;
    Currency defPrice, defPercent;
};

// The amount and default stored for an item already on the invoice; ouRows shows these instead of
// working the price out again.
struct OnInvoice
{
    Currency price, defValue;
    QString defKind;
};

} // namespace

PaymentStore::PaymentStore(Connection& server, WorkingInvoiceStore& invoice, bool editing)
    : m_server(server), m_invoice(invoice), m_payments(paymentConnection(server, invoice, editing)),
      m_editing(editing)
{
}

// Folds a return value of 0 or below into -1, so a caller has one failure value to test before
// using the id.
qint64 PaymentStore::createHeader(qint64 tmpHFId, const QString& chCode, const QString& chrCode)
{
    StoredProc sp(m_payments, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
    sp.param(QStringLiteral("TmpHFoID")) = qlonglong(tmpHFId);
    sp.param(QStringLiteral("Ch_Code")) = chCode;
    sp.param(QStringLiteral("Chr_Code")) = chrCode;
    sp.execProc();
    return sp.returnValue() > 0 ? sp.returnValue() : -1;
}

// Columns are read by position, so the SELECT list and the at() indexes must keep the same order.
// An unknown id gives nullopt, not a header of zeros.
std::optional<PaymentHeader> PaymentStore::header(qint64 vajhId)
{
    Query q(m_payments, QStringLiteral("SELECT Id_Vajh, Sum_Naghd, Sum_Cheqe, Sum_Credit, "
                                       "Items_Vajh FROM TmpHVajh WHERE Id_Vajh = :Id"));
    q.bind(QStringLiteral("Id"), qlonglong(vajhId));
    if (!q.first())
        return std::nullopt;
    PaymentHeader h;
    h.Id_Vajh = q.at(0).toInt64();
    h.Sum_Naghd = q.at(1).toCurrency();
    h.Sum_Cheqe = q.at(2).toCurrency();
    h.Sum_Credit = q.at(3).toCurrency();
    h.Items_Vajh = q.at(4).toInt();
    return h;
}

// Cheque lines share the table with the cash lines of V_kind 0. saveCashRows deletes just those,
// so this count is unaffected by it.
int PaymentStore::chequeCount(qint64 vajhId)
{
    return Query::scalar(m_payments,
                         QStringLiteral("SELECT COUNT(V_Id) AS Qty FROM TmpDVajh WHERE V_Id = :V "
                                        "AND V_kind = '1'"),
                         {{QStringLiteral("V"), Value(qlonglong(vajhId))}})
        .toInt();
}

// Uses the settings row with the lowest RowId, as cashRows does, and trims it so that an account
// of blanks comes back as empty text.
QString PaymentStore::chequeAccount()
{
    return Query::scalar(m_server, QStringLiteral("SELECT D_cheqe FROM Options_Store ORDER BY "
                                                  "RowId LIMIT 1"))
        .toString()
        .trimmed();
}

QList<MoneyRow> PaymentStore::cashRows(bool withOthers)
{
    QList<MoneyRow> rows;
    {
        // The default cash box has to be appended first, because PaymentFigures takes row 0 as the
        // one that discounts and change come out of.
        Query q(m_server, QStringLiteral("SELECT O.D_Sandogh, Acc.Acc_Name AS Cs_Alias, "
                                         "Acc.Acc_Code AS Cs_AccCode FROM Options_Store O INNER "
                                         "JOIN Accounting_Code Acc ON O.D_Sandogh = Acc.Acc_Code "
                                         "ORDER BY O.RowId LIMIT 1"));
        if (q.first())
            rows.append(
                {Currency(), q.at(1).toString().trimmed(), q.at(2).toString(), false, {}, {}});
    }
    if (!withOthers)
        return rows;
    // The subquery drops NULL because NOT IN over a list containing NULL is never true, and no
    // cash box would be returned. The default box is excluded since it already heads the list.
    Query q(m_server, QStringLiteral("SELECT Cs_Alias, Cs_AccCode FROM CashSandogh WHERE "
                                     "Cs_IsActive = 1 AND Cs_AccCode NOT IN (SELECT D_Sandogh "
                                     "FROM Options_Store WHERE D_Sandogh <> '' AND D_Sandogh IS "
                                     "NOT NULL) ORDER BY Cs_AccCode"));
    q.exec();
    while (q.next())
        rows.append({Currency(), q.at(0).toString().trimmed(), q.at(1).toString(), false, {}, {}});
    return rows;
}

// For additions and then deductions, lists the items already on the invoice, followed by the
// active ones still on offer. A points discount written by saveInvoiceOU does not appear, because
// the definitions read here are of OU_Use_Type 1 and its item is of type 4.
QList<OURow> PaymentStore::ouRows(qint64 tmpHFId, Currency goodsSum)
{
    // What the invoice holds comes from its own store; the definitions are the server's.
    QHash<int, OnInvoice> onInvoice;
    {
        // Loaded into a hash because the two tables can lie in different databases, where SQL
        // cannot join them. If an OU_ID occurs twice, the row read last wins.
        Query q(m_invoice.lineConnection(),
                QStringLiteral("SELECT OU_ID, OU_Price, OU_DefValue, OU_DefKind FROM TmpFOU "
                               "WHERE H_Id = :Id"));
        q.bind(QStringLiteral("Id"), qlonglong(tmpHFId)).exec();
        while (q.next())
            onInvoice.insert(q.at(0).toInt(),
                             {q.at(1).toCurrency(), q.at(2).toCurrency(), q.at(3).toString()});
    }
    QList<OURow> rows;
    for (const int kind : {1, 0}) {
        QList<ItemDef> defs;
        Query q(m_server, QStringLiteral("SELECT OU_Id, OU_Def_Desc, OU_IsActive, OU_AutoCalc, "
                                         "OU_DefPrice, OU_DefPercent FROM OU WHERE OU_Use_Type = "
                                         "1 AND OU_Kind = :Kind ORDER BY OU_Id"));
        q.bind(QStringLiteral("Kind"), kind).exec();
        while (q.next())
            defs.append({q.at(0).toInt(), q.at(1).toString(), q.at(2).toInt() == 1,
                         q.at(3).toInt() == 1, q.at(4).toCurrency(), q.at(5).toCurrency()});
        // The active flag is not tested here: an item switched off later must still show on an
        // invoice that holds it, or saving these rows would drop it.
        for (const ItemDef& d : defs) {
            const auto it = onInvoice.constFind(d.id);
            if (it == onInvoice.constEnd())
                continue;
            OURow r;
            r.EKPrice = it->price;
            r.EKName = d.desc;
            r.EKKind = kind;
            r.EKOUId = d.id;
            r.EKViewDefValue = it->defValue;
            r.EKViewDefKind = it->defKind;
            rows.append(r);
        }
        for (const ItemDef& d : defs) {
            if (!d.active || onInvoice.contains(d.id))
                continue;
            OURow r;
            r.EKName = d.desc;
            r.EKKind = kind;
            r.EKOUId = d.id;
            // A percent above 0 wins over the fixed price, and the result is rounded up to a whole
            // amount: 9% of 1001 is 90.09 and becomes 91.
            if (d.autoCalc)
                r.EKPrice = d.defPercent <= Currency()
                                ? d.defPrice
                                : goodsSum.percent(d.defPercent, Rounding::Upward)
                                      .rounded(0, Rounding::Upward);
            rows.append(r);
        }
    }
    return rows;
}

// Swaps the payment's cash lines for the given rows. False means the procedure turned a line down
// and the old lines are kept; other exceptions are not caught here and reach the caller.
bool PaymentStore::saveCashRows(qint64 vajhId, const QList<MoneyRow>& rows, const QDate& lineDate,
                                const QString& seAcc)
{
    // The scratch database of an older installation gets the columns of a terminal's numbers
    // when a line first carries them.
    const bool terminal = std::any_of(rows.begin(), rows.end(), [](const MoneyRow& r) {
        return !r.traceNumber.isEmpty() || !r.referenceNumber.isEmpty();
    });
    // Done before the transaction starts, so the columns exist before a line needs them.
    if (terminal)
        database::addColumnsIfMissing(m_payments, QStringLiteral("TmpDVajh"),
                                      {{"V_TraceNo", "VARCHAR(40)"}, {"V_RefNo", "VARCHAR(40)"}});
    try {
        InOneTransaction(m_payments, [&] {
            Query(m_payments,
                  QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id = :TmpID AND V_kind = '0'"))
                .bind(QStringLiteral("TmpID"), qlonglong(vajhId))
                .exec();
            for (const MoneyRow& r : rows) {
                // A row without money gets no line, so setting it to 0 and saving removes its
                // earlier one.
                if (r.ViewPrice <= Currency())
                    continue;
                StoredProc sp(m_payments, QStringLiteral("N_TmpVajh_Record;1"));
                sp.param(QStringLiteral("V_Id")) = qlonglong(vajhId);
                sp.param(QStringLiteral("V_kind")) = QStringLiteral("0");
                sp.param(QStringLiteral("V_Price")) = r.ViewPrice;
                sp.param(QStringLiteral("V_Date")) = QDateTime(lineDate, QTime(0, 0));
                sp.param(QStringLiteral("V_Desc")) =
                    QString(PaymentTexts::CashLinePrefix + r.ViewSc_Name + u' ' +
                            PaymentTexts::CashLineDate + DateTimeToSolarText(lineDate) + u')');
                sp.param(QStringLiteral("Se_Acc")) = seAcc;
                sp.param(QStringLiteral("Dt_Acc")) = r.ViewCsCode;
                // Passed when present and not as empty text, since the columns may be missing
                // while no line has carried a number. The cut to 40 characters matches the column
                // width above.
                if (!r.traceNumber.isEmpty())
                    sp.param(QStringLiteral("V_TraceNo")) = r.traceNumber.left(40);
                if (!r.referenceNumber.isEmpty())
                    sp.param(QStringLiteral("V_RefNo")) = r.referenceNumber.left(40);
                sp.execProc();
                // Throwing, not returning, is what makes InOneTransaction roll back the delete and
                // the lines already written.
                if (sp.returnValue() == -1)
                    throw Refused{};
            }
        });
    } catch (const Refused&) {
        return false;
    }
    return true;
}

// Rewrites the invoice's rows as a whole, the points discount included, so a call without points
// also removes a points row saved before.
bool PaymentStore::saveInvoiceOU(qint64 tmpHFId, const QList<OURow>& items,
                                 const std::optional<PointDiscountRow>& points)
{
    Connection& c = m_invoice.lineConnection();
    const bool local = m_invoice.isLocal() && !m_editing;
    if (local)
        database::addColumnsIfMissing(c, QStringLiteral("TmpFOU"),
                                      {{"NPointID", "INTEGER"}, {"SUsedPoint", "INTEGER"}});
    // A local invoice is written by a direct INSERT, otherwise N_TmpBill_OU does it. The procedure
    // is not given the kind, and it is the one path that raises Refused.
    auto write = [&](int ouId, int kind, Currency price, const QString& desc, const Value& defKind,
                     const Value& defValue, const Value& pointId, const Value& usedPoint) {
        if (local) {
            Query(c, QStringLiteral("INSERT INTO TmpFOU (H_Id, OU_ID, OU_Price, OU_SanadDesc, "
                                    "OU_DefKind, OU_DefValue, OU_Kind, NPointID, SUsedPoint) "
                                    "VALUES (:H, :O, :P, :S, :DK, :DV, :K, :NP, :SP)"))
                .bind(QStringLiteral("H"), qlonglong(tmpHFId))
                .bind(QStringLiteral("O"), ouId)
                .bind(QStringLiteral("P"), price)
                .bind(QStringLiteral("S"), desc)
                .bind(QStringLiteral("DK"), defKind)
                .bind(QStringLiteral("DV"), defValue)
                .bind(QStringLiteral("K"), kind)
                .bind(QStringLiteral("NP"), pointId)
                .bind(QStringLiteral("SP"), usedPoint)
                .exec();
            return;
        }
        StoredProc sp(c, QStringLiteral("N_TmpBill_OU;1"));
        sp.param(QStringLiteral("Tmp_Id")) = qlonglong(tmpHFId);
        sp.param(QStringLiteral("OU_Id")) = ouId;
        sp.param(QStringLiteral("OU_Price")) = price;
        sp.param(QStringLiteral("OU_SanadDesc")) = desc;
        sp.param(QStringLiteral("OU_DefKind")) = defKind;
        sp.param(QStringLiteral("OU_DefValue")) = defValue;
        sp.param(QStringLiteral("NPointID")) = pointId;
        sp.param(QStringLiteral("SUsedPoint")) = usedPoint;
        sp.execProc();
        if (sp.returnValue() == -1)
            throw Refused{};
    };
    try {
        InOneTransaction(c, [&] {
            Query(c, QStringLiteral("DELETE FROM TmpFOU WHERE H_Id = :H"))
                .bind(QStringLiteral("H"), qlonglong(tmpHFId))
                .exec();
            if (points && points->amount > Currency()) {
                // The active item of type 4 with the lowest id carries the points discount, as a
                // deduction of kind 0; -1 is written when there is none. Its default kind and
                // value are null because the amount comes from the points, not from a definition.
                const db::Field item = Query::scalar(
                    m_server, QStringLiteral("SELECT OU_Id FROM OU WHERE OU_Use_Type = 4 AND "
                                             "OU_IsActive = 1 ORDER BY OU_Id LIMIT 1"));
                write(item.isNull() ? -1 : item.toInt(), 0, points->amount,
                      QStringLiteral("تبدیل امتیاز به تخفیف"), Value::null(Value::Type::Text),
                      Value::null(Value::Type::Currency), Value(points->NPointID),
                      Value(points->SUsedPoint));
            }
            for (const OURow& r : items) {
                // An item at 0 is not stored, and ouRows then treats it as not on the invoice.
                if (r.EKPrice <= Currency())
                    continue;
                write(r.EKOUId, r.EKKind, r.EKPrice, r.EKName, Value(r.EKViewDefKind),
                      Value(r.EKViewDefValue), Value::null(Value::Type::Integer),
                      Value::null(Value::Type::Integer));
            }
            // Called last and inside the transaction, so that it runs after the new rows are
            // written and an exception from it undoes them.
            m_invoice.sumItems(tmpHFId);
        });
    } catch (const Refused&) {
        return false;
    }
    return true;
}

// Gives the answer codes that CheckGuyCredit tests, with the remainder as newBedeh. It asks the
// server even when the invoice is held locally.
int PaymentStore::haveCredit(const QString& guyCode, const QDate& today, Currency newBedeh)
{
    return Query::scalar(m_server,
                         QStringLiteral("SELECT G_HaveCredit(:G_Code, :Today, :NewBedeh) AS "
                                        "HaveCredit"),
                         {{QStringLiteral("G_Code"), Value(guyCode)},
                          {QStringLiteral("Today"), Value(today)},
                          {QStringLiteral("NewBedeh"), Value(newBedeh)}})
        .toInt();
}

// The return value decides: -1 marks the code as unknown, 0 fills the sums from the output
// parameters, and another value gives the balance back as constructed.
GuyBalance PaymentStore::guyBalance(const QString& guyCode)
{
    StoredProc sp(m_server, QStringLiteral("usp_Guy_ReView;1"));
    sp.param(QStringLiteral("Guy_Code")) = guyCode;
    sp.param(QStringLiteral("_SumBedeh")).setOutput();
    sp.param(QStringLiteral("_SumBestan")).setOutput();
    sp.execProc();
    GuyBalance b;
    if (sp.returnValue() == -1) {
        b.kind = GuyBalance::NoSuchGuy;
        return b;
    }
    if (sp.returnValue() == 0) {
        b.debit = sp.param(QStringLiteral("_SumBedeh")).asCurrency();
        b.credit = sp.param(QStringLiteral("_SumBestan")).asCurrency();
    }
    return b;
}

} // namespace tavrik::retail
