#pragma once

// The stock side of the counter's documents, built once for all of them: the issue of an
// invoice (and its correction, which writes the invoice again through the path after
// taking it back) and the sales return turn the goods lines of a working invoice into stock
// movements the same way; the invoice's warehouse document (H_Havaleh) is written and taken
// back with its movements.

#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_invoice.h"
#include "database/procedures/posting_stock.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrik::database {

// How a document's goods lines move stock.
struct LineMovement
{
    QString kind;              // Kr_Kind: RE a counter invoice, BFO a sales return
    bool intoWarehouse = true; // a return brings the goods back, an invoice takes them out
    QString accCode;           // the party's account the Kardex rows carry
    int docNu = 0;             // the document's number (an invoice numbers its rows later)
};

// The movements of the goods lines of a working invoice in their order (services move no
// stock): each line's K_Qty1 at its Price, into or out of the warehouse the line names, or
// `defaultWarehouse` when it names none.
QList<StockMovement> WorkingLineMovements(const QList<WorkingLine>& lines,
                                          const QString& defaultWarehouse, const LineMovement& how);

// The stock of counter invoice `rNu`: its warehouse document `hvNu` (one H_Havaleh header of
// kind RE for each warehouse the goods leave, in the order first met), its movements, and the
// warehouse issue document numbered `ghabzNu` (0: the next number) that stands for them.
void PostRetailStock(db::Connection& c, int hvNu, int rNu, const QDateTime& date,
                     const QList<StockMovement>& moves, int ghabzNu = 0);

// The warehouse document (H_Ghabz) that stands for the movements `moves` of document `docNu`
// (Kardex kind `krKind`): one line per movement, numbered `number` (0: the next number);
// nothing when nothing moves.
void WriteStockDocument(db::Connection& c, GhabzType type, int ghKind, const QString& krKind,
                        int docNu, const QDateTime& date, const QList<StockMovement>& moves,
                        const QString& note, int number = 0);

// Takes the stock of counter invoice `rNu` back: its movements return to the warehouses and
// its warehouse document goes.
void UnpostRetailStock(db::Connection& c, int rNu);

} // namespace tavrik::database
