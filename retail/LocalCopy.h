#pragma once

// The copy of a working invoice held in the local scratch database to the server's working
// tables before it is issued: its lines consolidated, its additions and deductions, the header
// fields the cashier set and its payments, all in one transaction of the server, rebuilt from
// scratch on every attempt. A copy that fails leaves the server as it was and stops the issue.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace tavrik::retail {

class InvoiceIssue;

// One local line as the copy reads it.
struct CopyLine
{
    QString A_Code, K_Code, K_Name1;
    Quantity K_Qty1, K_Qty2;
    Currency Price, Takhfif, K_Tax, K_Duty, K_Profit;
    bool weighed = false; // K_PointFlag: never merged
};

// Lines of one goods item that agree in warehouse, code, price, discount per line... become
// one line only when its amount equals the sum of theirs: Price x quantity to whole rials, less
// the discount, plus tax and duty. Weighed lines stay as they are.
QList<CopyLine> ConsolidateLines(const QList<CopyLine>& lines);

// Copies the local invoice `issue.TmpFaktorID` and its payments `issue.TmpFactorVajhID` to the
// server and sets issue.LastSErverTmpFactorID and issue.LastTmpFactorVajhID. Shows the message
// of a failure and answers false; nothing of a failed copy stays on the server. An invoice that
// was issued already (the program stopped between the issue and the local clean-up) is not
// copied again: FindIssuedInvoice has answered and the answer is false.
bool CopyLocalInvoiceToServer(InvoiceIssue& issue, db::Connection& local);

// Whether the working invoice `issue.TmpFaktorID` is stored already (an earlier attempt whose
// answer was lost, or a program stopped after the issue). When it is: its numbers go into
// `issue` with issue.issuedBefore set, its local rows (with `local`) are removed and "already
// issued" is shown. Throws DbError when the server cannot be asked.
bool FindIssuedInvoice(InvoiceIssue& issue, db::Connection* local);

namespace CopyTexts {
inline const QString PaymentFailed = QStringLiteral("خطا در ثبت وجه ");
inline const QString AlreadyIssued = QStringLiteral("اين فاکتور قبلاً صادر شده است\rشماره توالي=");
} // namespace CopyTexts

} // namespace tavrik::retail
