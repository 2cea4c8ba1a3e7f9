#pragma once

// Stock postings of the documents that move goods: each movement is a Kardex row and a change
// of the warehouse's stock in Inventory (and the goods' total in KalaId), written inside the
// caller's transaction. The counter's issue, the invoice editor, the sales return and the
// centre exchange post through these routines, so the stock and its history never disagree.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace tavrik::database {

// The document behind a stock movement is named by its series and its number in that series
// (Kardex Doc_Kind, Doc_Nu; H_Ghabz carries the same pair): the movement kinds alone are not
// enough, since a warehouse document and a conversion both receive (RS) and issue (HV), each
// numbered in its own series.
namespace StockDocKind {
inline const QString WarehouseDocument = QStringLiteral("GH"); // entered by hand: NuGhabz
inline const QString Production = QStringLiteral("MF");        // production, conversion: Nu_ManF
inline const QString CounterSale = QStringLiteral("RE");       // H_Retail.R_Nu
inline const QString SalesReturn = QStringLiteral("BFO");      // H_BFO.NuBFO
inline const QString OpeningStock = QStringLiteral("AV");      // the year's opening stock, -1
inline const QString Purchase = QStringLiteral("KH");          // H_KH.NuKH
inline const QString PurchaseReturn = QStringLiteral("BKH");   // H_BKH.NuBKH
inline const QString Shortage = QStringLiteral("FZ");          // H_FZ.NuFZ, a stock taking's
} // namespace StockDocKind

struct StockMovement
{
    QString A_Code;
    QString K_Code;
    QString kind;   // Kr_Kind: RE retail sale, FO sale, BFO sales return, HV issue, RS receipt...
    Quantity in;    // into the warehouse
    Quantity out;   // out of it
    Currency price; // the unit price the document carries
    QString accCode;
    QString docKind; // the document's series (StockDocKind)
    int docNu = 0;
};

// Adds up the movements of one goods item in one warehouse, in the order first met.
QList<StockMovement> MergeMovements(const QList<StockMovement>& movements);

// The movements that would take a stock-controlled item (the warehouse's CtrlMojodi or the
// goods' CtrMojodi) below zero; reads the stock rows with a write lock held by the caller's
// transaction, so the answer still holds when the movements are posted.
QList<StockMovement> StockShortages(db::Connection& c, const QList<StockMovement>& movements);

// Writes the Kardex rows and updates the stock (a missing Inventory row is made). Every movement
// names its document (docKind); one without is a programming error (DbError).
void PostStockMovements(db::Connection& c, const QDateTime& date,
                        const QList<StockMovement>& movements);

// Takes a posted document back: deletes its Kardex rows (its series and number) and undoes
// their change of the stock. Returns the movements it removed.
QList<StockMovement> UnpostStockDocument(db::Connection& c, const QString& docKind, int docNu);

} // namespace tavrik::database
