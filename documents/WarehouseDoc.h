#pragma once

// Warehouse documents (receipts and issues): the rules of the document editor and its line
// dialog, and the reads and writes they make on the stored document (H_Ghabz with D_Resid or
// D_Havaleh) and on its working copy (TmpHFactor / TmpDFactor with the tracking rows). The
// server procedures are in database/procedures/warehouse_docs.cpp.

#include "app/Access.h"
#include "app/UDM1.h"
#include "common/Money.h"
#include "documents/DocumentStore.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::documents {

using SlipKind = app::Type_EditGhbazAnbar; // ED_Resid_Kala receipt, ED_Havaleh_Kala issue

// Type_ghabz of the kind: 0 receipt, 1 issue.
int SlipType(SlipKind k);
// The access entry of the kind (F_ResidAnbar or F_HavalehAnbar).
const app::AccessToAmaliat& SlipRights(const app::TAccess& a, SlipKind k);
// The kind as the document mechanism runs it: Create_View_*, Correction_* and Del_* of the
// receipt or the issue with their answers.
const DocumentKind& SlipDocument(SlipKind k);

namespace SlipTexts {
// The texts every document editor shows (NoRight, YearClosed, DatabaseError, NotNumeric,
// ReturnAsk, ReportMissing, NoLines) are the ones of the mechanism.
using namespace DocumentTexts;
extern const QString NotPositive;
QString NotFound(SlipKind k);
QString Automatic(SlipKind k);
extern const QString EditStarted;
extern const QString NoNumber;
extern const QString NoParty;
extern const QString NoPersons;
extern const QString CancelAsk;
extern const QString ShortageAskCorrection;
extern const QString ShortageAskDelete;
extern const QString NothingToPrint;
extern const QString NoWarehouse;
extern const QString RepeatRefused;
extern const QString RepeatAsk;
extern const QString DeleteLineAsk;
extern const QString LineAddFailed;
extern const QString EditorOpen;
QString Saved(int number);
QString Caption(SlipKind k);
QString NoteCaption(SlipKind k);
QString PartyButton(SlipKind k);
QString ActivityText(SlipKind k);
QString ReportBase(SlipKind k);
} // namespace SlipTexts

// The answers of the procedures as the editor shows them.
using SlipAnswer = DocumentAnswer;
// Create_View_*: only a positive answer is a working copy.
SlipAnswer ViewAnswerOf(int rv, SlipKind k);
// Correction_*: only 1 is success; an answer the table does not know is an error.
SlipAnswer CorrectionAnswerOf(int rv, SlipKind k);
// Del_*: 1 deleted; an unlisted answer changes nothing.
SlipAnswer DeleteAnswerOf(int rv, SlipKind k);

// Whether a document of origin GH_Kind may be corrected or cancelled (only 7 and 8).
bool SlipKindEditable(int ghKind);

// The note as a save writes it: trimmed, the purchase-receipt text taken out (at most twice),
// trimmed again, cut to 150 characters; std::nullopt (NULL) when nothing is left.
std::optional<QString> NormalisedSlipNote(const QString& note);

// Second quantity: quantity / pieces per carton, rounded to three decimals; 0 without a carton.
Quantity SecondQuantity(Quantity qty, Quantity nuInBox);
// Length x width x count x (thickness, or 1 when it is 0).
Quantity DimensionProduct(Quantity length, Quantity width, Quantity count, Quantity thickness);

// Stock of one line as the line dialog reads it.
struct LineStock
{
    Quantity stock;
    bool controlled = false;
};
LineStock ReadLineStock(db::Connection& c, const QString& A_Code, const QString& K_Code);

// The line dialog's kinds.
enum class TSelectedGhabzKind
{
    ToHavaleh,
    ToResid,
    ToTrans,
    ToFZ,
    ToBranch,
};
// Whether the quantity is refused for stock: only where stock leaves (issue, transfer, expense)
// and the item controls stock. A stored line's own quantity (`editQty`, when the dialog's owner
// is a document editor) is already out of stock and counts back.
bool StockRuleRefuses(TSelectedGhabzKind kind, const LineStock& s, Quantity qty, Quantity editQty,
                      bool ownerIsDocumentEditor);
extern const QString StockRuleText;

// The checks of the line dialog's OK before the tracking ones.
enum class LineDialogField
{
    None,
    Quantity,
    Length,
    Width,
    Count,
};
struct LineDialogCheck
{
    QString message;
    LineDialogField focus = LineDialogField::None;
    bool selectText = false;
};
struct LineDialogValues
{
    Quantity qty, length, width, count, thickness;
    bool dimensionsApply = false; // business kind 4 or 5 and a goods sold by size
};
LineDialogCheck ValidateLineValues(const LineDialogValues& v);

// The tracking refusals of the line dialog's OK, in order (models, batches, serials).
extern const QString ModelsWrong;
extern const QString ExpiryWrong;
extern const QString SerialsWrong;
extern const QString QuantityFirst;

// What happens when a goods already on the copy is picked again (SysActionOnRepeatKala):
// 0 adds a line, 1 changes the existing one (with the message), 2 asks.
enum class RepeatAction
{
    AddLine,
    ChangeExisting,
    Ask,
    Nothing,
};
RepeatAction RepeatActionOf(int option, bool lineExists);

// Reads.
struct SlipHeader
{
    qint64 id = 0;
    int number = 0;
    int ghKind = 0;
    QDateTime date;
    int items = 0;
    QString sender, receiver, note, partyAcc;
    bool ersalKamel = false;
};
std::optional<SlipHeader> LoadSlip(db::Connection& c, SlipKind k, int number);
QList<int> SlipNumbers(db::Connection& c, SlipKind k);
QString SlipPartyName(db::Connection& c, const QString& account);

struct SlipLine
{
    qint64 rowId = 0;
    QString A_Code, A_Name, K_Code, K_Name, unit, shelf;
    Quantity qty, qty2, height, width, num, thickness;
    bool ctrMojodi = false;
    // Where the line's tracking rows are (the detail viewer's header and row): its own document
    // and row, or for a line the system wrote for another document (the counter's sale, a
    // sales return) that document's tracking header and line.
    qint64 trackId = 0, trackRowId = 0;
};
QList<SlipLine> StoredSlipLines(db::Connection& c, SlipKind k, qint64 id);
QList<SlipLine> CopySlipLines(db::Connection& c, qint64 tempId);

struct SlipCopyHeader
{
    int items = 0;
    QDateTime date;
    QString note;
};
std::optional<SlipCopyHeader> ReadSlipCopy(db::Connection& c, qint64 tempId);

// The goods a line can take in a warehouse, as the editor's lookup finds it.
struct SlipGoods
{
    QString A_Code, K_Code, K_Name;
    Quantity nuInBox, thickness, mojodi;
    bool serial = false, exp = false, model = false, dimension = false, point = false;
};
std::optional<SlipGoods> FindSlipGoods(db::Connection& c, const QString& A_Code,
                                       const QString& code);
QList<SlipGoods> SlipGoodsOf(db::Connection& c, const QString& A_Code, const QString& filter);

// The first working line of the same warehouse and goods.
struct FoundLine
{
    qint64 rowId = 0;
    Quantity qty, height, width, num;
};
std::optional<FoundLine> FindSlipLineInTemp(db::Connection& c, qint64 tempId, const QString& A_Code,
                                            const QString& K_Code);

// Writes.
struct SlipLineValues
{
    QString A_Code, K_Code;
    Quantity qty, nuInBox, length, width, count;
};
// N_TmpBill_Record with the line's dimensions; the tracking rows of row 0 of the goods move to
// the new line. Answers RETURN_VALUE (1 added, -1 refused) and the new row in `rowId`.
int AddSlipLine(db::Connection& c, qint64 tempId, const SlipLineValues& v, qint64& rowId);
void UpdateSlipLine(db::Connection& c, qint64 tempId, qint64 rowId, const SlipLineValues& v);
// The working line and its tracking rows.
void DeleteSlipLine(db::Connection& c, qint64 tempId, qint64 rowId);

// Create_View_*; a database error is thrown.
int CreateSlipCopy(db::Connection& c, SlipKind k, int number);
// Writes the normalised note into the copy and runs Correction_*.
int CorrectSlip(db::Connection& c, SlipKind k, qint64 tempId, int number, const QString& note,
                const QString& partyAcc, const QString& sender, const QString& receiver);
int DeleteSlip(db::Connection& c, SlipKind k, int number);

// The direct updates of a stored document: refused (the message answered) without the kind's
// edit right or while the fiscal year accepts no changes; an empty answer is success.
QString UpdateSlipNote(db::Connection& c, const app::TAccess& a, bool yearEditable, SlipKind k,
                       int number, const QString& note);
QString UpdateSlipErsalKamel(db::Connection& c, const app::TAccess& a, bool yearEditable,
                             SlipKind k, int number, bool complete);

} // namespace tavrik::documents
