#pragma once

// The opening stock of one goods item in one warehouse, written inside the caller's
// transaction: the warehouse row's stock with its opening quantity and unit value, the goods'
// stock and opening quantity, the 'AV' movement of the kardex and the line of the year's
// opening receipt (H_Ghabz number -1, made when the year has none yet). Sodore_BY_Mojodi
// writes each line of an entry so (with its voucher articles and tracking), the demo shop its
// opening stock.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QString>

namespace tavrik::database {

struct OpeningLine
{
    qint64 receipt = 0; // Id_Ghabz of the opening receipt
    qint64 row = 0;     // RowID of its D_Resid line
};

// The warehouse row must exist. The receipt's Items grows by the line.
OpeningLine PostOpeningStockLine(db::Connection& c, const QString& A_Code, const QString& K_Code,
                                 const Quantity& qty, const Quantity& boxes, const Currency& price,
                                 const QDateTime& date);

// Items of the receipt changed by the lines a save added (or, negative, removed): kept by
// difference so that a line costs the same at the end of a long receipt as at its start.
void AddOpeningReceiptLines(db::Connection& c, qint64 receipt, int lines);

} // namespace tavrik::database
