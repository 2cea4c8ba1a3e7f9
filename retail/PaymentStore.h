#pragma once

// The database half of the payment window. The temporary payment (TmpHVajh/TmpDVajh) of a new
// invoice lives beside the working invoice: in the local scratch database while the invoice is
// held there, else (and always while an issued invoice is corrected) on the server. The
// additions and deductions are read from and written to the working invoice's own store; the
// item definitions (OU), the cash boxes, the options and the persons are the server's.

#include "retail/Payment.h"
#include "rules/WorkingInvoice.h"

#include <QDate>
#include <optional>

namespace tavrik::retail {

struct PaymentHeader
{
    qint64 Id_Vajh = 0;
    Currency Sum_Naghd, Sum_Cheqe, Sum_Credit;
    int Items_Vajh = 0;
};

struct GuyBalance
{
    enum Kind
    {
        Found,
        NoSuchGuy,
    } kind = Found;
    Currency debit, credit;
};

// The points discount row of an invoice.
struct PointDiscountRow
{
    Currency amount;
    int NPointID = 0;
    int SUsedPoint = 0;
};

class PaymentStore
{
public:
    // editing: an issued invoice under correction (its payment is on the server).
    PaymentStore(db::Connection& server, WorkingInvoiceStore& invoice, bool editing = false);

    db::Connection& server() { return m_server; }
    db::Connection& payments() { return m_payments; }
    WorkingInvoiceStore& invoice() { return m_invoice; }
    bool editing() const { return m_editing; }

    // A temporary payment header for a working invoice; -1 when refused.
    qint64 createHeader(qint64 tmpHFId, const QString& chCode, const QString& chrCode);
    std::optional<PaymentHeader> header(qint64 vajhId);
    int chequeCount(qint64 vajhId);
    // Options_Store: the received-cheques account (D_cheqe), empty when not configured.
    QString chequeAccount();

    // The default cash box row, then (withOthers) the other active cash boxes in code order.
    QList<MoneyRow> cashRows(bool withOthers);
    // Additions already on the invoice, additions not yet on it, deductions on it, deductions
    // not on it. Items with OU_AutoCalc not yet on the invoice start at their default amount.
    QList<OURow> ouRows(qint64 tmpHFId, Currency goodsSum);

    // Deletes the money lines (kind 0) and writes one per row above 0, all in one
    // transaction. False (nothing written) when the procedure refused a line; throws DbError.
    bool saveCashRows(qint64 vajhId, const QList<MoneyRow>& rows, const QDate& lineDate,
                      const QString& seAcc);
    // Rewrites the invoice's additions and deductions (and the points discount row) in one
    // transaction. False (nothing changed) on a refusal; throws DbError (a second row of an
    // item names IX_TmpFOU_1).
    bool saveInvoiceOU(qint64 tmpHFId, const QList<OURow>& items,
                       const std::optional<PointDiscountRow>& points);

    // dbo.G_HaveCredit: 0 no credit, 1 credit, 2 not computable.
    int haveCredit(const QString& guyCode, const QDate& today, Currency newBedeh);
    // usp_Guy_ReView; throws DbError.
    GuyBalance guyBalance(const QString& guyCode);

private:
    db::Connection& m_server;
    WorkingInvoiceStore& m_invoice;
    db::Connection& m_payments;
    bool m_editing;
};

} // namespace tavrik::retail
