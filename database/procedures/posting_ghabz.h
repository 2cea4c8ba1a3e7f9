#pragma once

// Warehouse documents (H_Ghabz with D_Resid or D_Havaleh lines), written and taken back inside
// the caller's transaction. Every document that moves goods writes one: the counter's sale
// (an issue), a sales return (a receipt) and the documents entered by hand, whose stock
// movements (Kardex kind RS or HV, numbered by the document) are posted here too.

#include "common/Money.h"
#include "database/procedures/posting_stock.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::database {

enum class GhabzType
{
    Receipt = 0,
    Issue = 1,
};

// Origins (GH_Kind): 7 and 8 are the documents entered by hand, every other value one that the
// system wrote for another document.
namespace GhabzKind {
inline constexpr int RetailSale = 1;
inline constexpr int SalesReturn = 2;
inline constexpr int Purchase = 3;
inline constexpr int PurchaseReturn = 4;
inline constexpr int Shortage = 5; // the goods a stock taking found missing
inline constexpr int HandIssue = 7;
inline constexpr int HandReceipt = 8;
// The receipt of the goods' opening stock (number -1, one for the year, a line per goods item
// and warehouse); its stock movements are the opening stock's own Kardex rows.
inline constexpr int OpeningStock = 0;
inline constexpr int OpeningStockNumber = -1;
} // namespace GhabzKind

// The Kardex kind of the stock movements of a document entered by hand.
QString HandKardexKind(GhabzType t);
// Whether a document of origin `ghKind` may be corrected or cancelled by hand: only 7 and 8.
bool IsHandEntered(int ghKind);

struct GhabzLine
{
    QString A_Code, K_Code;
    Quantity qty, qty2, height, width, num;
    Currency price;
    qint64 workRowId = 0; // the working line it came from, 0 none
};

struct GhabzHeader
{
    qint64 id = 0;
    GhabzType type = GhabzType::Issue;
    int number = 0;
    int kind = 0;
    QDateTime date;
    QString sender, receiver, note, partyAcc, ersalKamel;
    QString krKind;  // the kind of the Kardex rows the document stands for
    QString docKind; // with docNu, the document whose Kardex rows they are (StockDocKind)
    int docNu = 0;
};

// The document's line table and its header key column.
QString GhabzLineTable(GhabzType t);
QString GhabzLineKey(GhabzType t);

// Takes the numbering row (so two stations numbering at once take turns) and answers the next
// number of the series, never one a deleted document had.
int TakeGhabzNumber(db::Connection& c);
// Takes the numbering row without a number: a correction or a deletion waits for another
// station's change of the documents.
void LockGhabzNumbering(db::Connection& c);

// Writes the header (a new id; `h.number` 0 takes a new number) and its lines; answers the
// header as written. Stock is not moved here.
GhabzHeader WriteGhabz(db::Connection& c, GhabzHeader h, const QList<GhabzLine>& lines);

std::optional<GhabzHeader> ReadGhabz(db::Connection& c, GhabzType t, int number);
QList<GhabzLine> ReadGhabzLines(db::Connection& c, const GhabzHeader& h);

// Where the tracking rows of a document line are: a document line's own (Id_Ghabz, RowID), or,
// for a line of a document the system wrote for another one, that document's tracking header
// and line row.
struct GhabzTrackingKey
{
    qint64 docId = 0;
    qint64 docRowId = 0;
};
// Names, for the lines of the document that stands for (docKind, docNu) in their order, the
// tracking key of each (`keys` in the same order; a line beyond them keeps its own).
void LinkGhabzTracking(db::Connection& c, const QString& docKind, int docNu,
                       const QList<GhabzTrackingKey>& keys);

// Deletes the document's lines and header (stock and tracking are the caller's).
void DeleteGhabz(db::Connection& c, const GhabzHeader& h);
// Deletes the documents that stand for the Kardex rows (series, number) of another document.
void DeleteGhabzOf(db::Connection& c, const QString& docKind, int docNu);

// The movements of a hand-entered document's lines.
QList<StockMovement> GhabzMovements(const GhabzHeader& h, const QList<GhabzLine>& lines);

// The (warehouse, goods) pairs of `moves` whose stock a posting has taken below zero where the
// warehouse or the goods controls stock and the movements lowered it.
QList<StockMovement> NegativeControlledStock(db::Connection& c, const QList<StockMovement>& moves);

} // namespace tavrik::database
