#pragma once

// The tracking side of the documents that move goods: a working invoice's model, colour, batch
// and serial rows (Tmp_Model, Tmp_Color, Tmp_Exp, Tmp_Serial) become the rows of its issued
// warehouse document (M_, C_, Exp_, S_Havaleh for goods going out, M_, C_, Exp_, S_Resid for
// goods coming in), and the tracking stock (Model_Inventory, Color_Model_Inventory,
// Exp_Inventory, S_Inventory) follows them. Everything runs inside the caller's transaction.

#include "common/Money.h"
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_invoice.h"
#include "platform/db/Connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

namespace tavrik::database {

// A working line and the row that stands for it in the issued document.
struct TrackedLine
{
    qint64 workRowId = 0; // TmpDFactor.RowID
    qint64 docId = 0;     // ID_Havaleh or ID_Resid
    qint64 docRowId = 0;  // Havaleh_RowID or Resid_RowID
    QString A_Code, K_Code;
    Quantity qty;
};

enum class TrackingSide
{
    Issue,  // goods leave the warehouse: …_Havaleh rows, the stock goes down
    Receipt // goods come in: …_Resid rows, the stock goes up
};

enum class TrackingRefusal
{
    None,
    SerialCount, // a line's serials are not as many as its quantity
    SerialShort, // a serial is not in stock in the line's warehouse (or twice on the document)
    ExpiryShort, // a batch of a stock-controlled line has less stock than the line takes
    ModelShort,
    ColourShort,
    SerialNotSold, // a returned serial is not one this goods sold
    SerialInStock  // a serial coming in is in stock already, or a serial of another goods
};

// Which serials goods coming in may bring: a sales return only serials of its goods that were
// sold (known, and out of stock everywhere); a receipt of new goods serials that are in stock
// nowhere and belong to no other goods (new ones, or its own that went out again, as a
// corrected receipt's serials are once its old rows are taken back).
enum class ReceiptSerials
{
    SoldOut,
    NotInStock
};

// Checks the tracking rows of working invoice `F` for `lines` before anything is written:
// the serial rows of a line count as many as its quantity when it has any; goods leaving take
// serials in stock in their warehouse, each once, and batches, models and colours of a
// stock-controlled item within their stock; goods coming in take serials as `receipt` says.
TrackingRefusal CheckTracking(db::Connection& c, qint64 F, const QList<TrackedLine>& lines,
                              TrackingSide side, ReceiptSerials receipt = ReceiptSerials::SoldOut);

// Writes the document's tracking rows from the working rows of `F` and moves the tracking
// stock. Rows of a working line that is not in `lines` are left alone.
void PostTracking(db::Connection& c, qint64 F, const QList<TrackedLine>& lines, TrackingSide side);

// Takes the tracking of the documents `docIds` back: the stock returns to where it was and
// their rows go.
void UnpostTracking(db::Connection& c, const QList<qint64>& docIds, TrackingSide side);

// The same for one line of a document (its row `docRowId` of document `docId`), for a document
// that keeps its other lines: the line's rows go and their stock is given back.
void UnpostTrackingLine(db::Connection& c, qint64 docId, qint64 docRowId, TrackingSide side);

// Copies the tracking rows of the issued documents `docIds` into the working tables of header
// `F`, each line's rows under the working row that `docRowToWork` names for its document row.
void CopyTrackingToWorking(db::Connection& c, const QList<qint64>& docIds, TrackingSide side,
                           qint64 F, const QHash<qint64, qint64>& docRowToWork);

// Pairs the working lines of `F` (in their RowID order) with the lines a document wrote for
// them in the same order: the rows of `docTable` whose `numberColumn` is `number`, by RowId;
// `docIdOf` names the document that holds a line of a warehouse.
QList<TrackedLine> PairTrackedLines(db::Connection& c, qint64 F, const QString& docTable,
                                    const QString& numberColumn, qint64 number,
                                    const std::function<qint64(const QString&)>& docIdOf);

// The tracking keys of the goods lines among `working` (those that move stock, in their
// order), as `paired` gives them by working row; the lines of the warehouse document that
// stands for the movements are in that order.
QList<GhabzTrackingKey> StockedLineKeys(const QList<WorkingLine>& working,
                                        const QList<TrackedLine>& paired);

} // namespace tavrik::database
