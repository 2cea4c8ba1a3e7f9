// Warehouse documents entered by hand: the working copy of a receipt or an issue
// (Create_View_Resid_Kala, Create_View_Havaleh_Kala), the document written again from a
// corrected copy under its own number (Correction_ResidAnbar, Correction_HavalehAnbar) and its
// cancellation (Del_ResidAnbar, Del_HavalehAnbar). A correction takes the document's stock and
// tracking back, checks the copy, writes the document and its Kardex rows again and refuses,
// with nothing written, when a stock-controlled item would go below zero.
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_stock.h"
#include "database/procedures/posting_tracking.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

#include <QHash>
#include <limits>

using tavrik::Quantity;
using tavrik::database::GhabzHeader;
using tavrik::database::GhabzLine;
using tavrik::database::GhabzType;
using tavrik::database::StockMovement;
using tavrik::database::TrackedLine;
using tavrik::database::TrackingRefusal;
using tavrik::database::TrackingSide;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

namespace WarehouseViewAnswer {
// Refusals share RETURN_VALUE with the id of a new working copy, so they are negative while
// createView lets only positive ids through.
constexpr int NotFound = -1;
constexpr int NoLines = -2;
constexpr int Failed = -5;
} // namespace WarehouseViewAnswer

namespace CorrectAnswer {
// These numbers belong to corrections alone: a stock shortage is -5 here but -3 on a cancellation,
// and a serial shortage -21 here but -9 there. Read a value against the procedure that was called.
constexpr int Done = 1;
constexpr int NotFound = -1;
constexpr int Automatic = -2;
constexpr int NothingToIssue = -3;
constexpr int ModelMismatch = -4;
constexpr int StockShort = -5;
constexpr int ModelShort = -6;
constexpr int ColourShort = -7;
constexpr int ExpiryShort = -8;
constexpr int Failed = -10;
constexpr int ExpiryMismatch = -18;
constexpr int SerialShort = -21;
constexpr int SerialMismatch = -22;
} // namespace CorrectAnswer

namespace WarehouseDeleteAnswer {
constexpr int Done = 1;
constexpr int NotFound = -1;
constexpr int Automatic = -2;
constexpr int StockShort = -3;
constexpr int Failed = -5;
constexpr int ModelShort = -6;
constexpr int ColourShort = -7;
constexpr int ExpiryShort = -8;
constexpr int SerialShort = -9;
} // namespace WarehouseDeleteAnswer

// Whatever is not a receipt is handled as an issue, so a new GhabzType would fall on the issue
// side unless it is added here.
TrackingSide sideOf(GhabzType t)
{
    return t == GhabzType::Receipt ? TrackingSide::Receipt : TrackingSide::Issue;
}

// A null number reads as 0 and is then looked up like any other, so the callers need no null case
// of their own.
int numberParam(ProcContext& c, const char* name)
{
    const auto f = c.in(name);
    return f.isNull() ? 0 : f.toInt();
}

// The document's line rows in order, with their RowID.
QList<qint64> docRowIds(tavrik::db::Connection& db, const GhabzHeader& h)
{
    QList<qint64> rows;
    // The order is part of the contract: correct() pairs these rows with its lines by position.
    // Table and key column are put in as text because SQL placeholders cannot name them; the id
    // itself is bound.
    Query q(db, QStringLiteral("SELECT RowID FROM %1 WHERE %2 = :Id ORDER BY RowID")
                    .arg(tavrik::database::GhabzLineTable(h.type),
                         tavrik::database::GhabzLineKey(h.type)));
    q.bind(QStringLiteral("Id"), qlonglong(h.id)).exec();
    while (q.next())
        rows << q.at(0).toInt64();
    return rows;
}

// Which tracking stock of the touched goods a posting has taken below zero: 0 none, else the
// kind's refusal of `answers` (models, colours, batches, serials).
int negativeTracking(tavrik::db::Connection& db, const QList<StockMovement>& touched,
                     const int answers[4])
{
    // The order must match `answers`: a negative row in tables[i] returns answers[i]. Moving a
    // table means moving its code in both callers' arrays.
    const char* tables[4] = {"Model_Inventory", "Color_Model_Inventory", "Exp_Inventory",
                             "S_Inventory"};
    // Tables are the outer loop, so a model shortage on the last item is reported before a colour
    // shortage on the first.
    for (int i = 0; i < 4; ++i) {
        // The count covers the item's rows under that A_Code, so one negative row is enough:
        // balances 5, -1 and 3 count 1 and give the refusal.
        Query q(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE A_Code = :A AND K_Code = :K AND "
                                   "Mojodi < 0")
                        .arg(QLatin1String(tables[i])));
        for (const StockMovement& m : touched) {
            q.bind(QStringLiteral("A"), m.A_Code).bind(QStringLiteral("K"), m.K_Code);
            if (q.first() && q.at(0).toInt() > 0)
                return answers[i];
            // The query is prepared once per table and run again for each movement, so its result
            // is closed before the next bind.
            q.close();
        }
    }
    return 0;
}

// Works on its own copy, so the caller's list stays as it was. A movement with in 0 and out 4
// comes back with in 4 and out 0, which describes taking the posting back.
QList<StockMovement> reversed(QList<StockMovement> moves)
{
    for (StockMovement& m : moves)
        std::swap(m.in, m.out);
    return moves;
}

// Inserts a TmpHFactor header first, because its generated Id keys the TmpDFactor lines and the
// tracking rows that follow. That Id is the return value and is what a correction later takes as
// TmpId.
void createView(ProcContext& c, GhabzType type, const char* numberName)
{
    auto& db = c.connection();
    const std::optional<GhabzHeader> h =
        tavrik::database::ReadGhabz(db, type, numberParam(c, numberName));
    if (!h) {
        c.refuse(WarehouseViewAnswer::NotFound);
        return;
    }
    const QList<qint64> rows = docRowIds(db, *h);
    // Tested before the header insert, so a document without lines does not start a working copy.
    if (rows.isEmpty()) {
        c.refuse(WarehouseViewAnswer::NoLines);
        return;
    }
    Query ins(db, QStringLiteral("INSERT INTO TmpHFactor (Tarikh_faktor, TmpH_Time, Note, Items, "
                                 "NuGhabz) VALUES (:D, :Now, :Note, :I, :N) RETURNING Id"));
    // An empty note is stored as null rather than as empty text. Items holds the number of stored
    // line rows found above.
    ins.bind(QStringLiteral("D"), h->date)
        .bind(QStringLiteral("Now"), QDateTime::currentDateTime())
        .bind(QStringLiteral("Note"),
              h->note.isEmpty() ? Value::null(Value::Type::Text) : Value(h->note))
        .bind(QStringLiteral("I"), int(rows.size()))
        .bind(QStringLiteral("N"), h->number);
    if (!ins.first()) {
        c.refuse(WarehouseViewAnswer::Failed);
        return;
    }
    const qint64 id = ins.at(0).toInt64();
    ins.close();
    // The id is 64-bit but RETURN_VALUE is an int, so an id above 2147483647 is refused rather
    // than returned cut down to a different number.
    if (id <= 0 || id > std::numeric_limits<int>::max()) {
        c.refuse(WarehouseViewAnswer::Failed);
        return;
    }
    // Line by line, so each stored line's tracking rows follow it to its working row.
    QHash<qint64, qint64> docRowToWork;
    // The left join keeps a line whose K_Code has no row in KalaId; its CtrMojodi then becomes 0.
    // An inner join would drop that line from the copy.
    Query src(db, QStringLiteral("SELECT D.A_Code, D.K_Code, D.K_Qty1, D.K_Qty2, D.K_Height, "
                                 "D.K_Width, D.K_Num, D.Price, COALESCE(K.CtrMojodi, 0) AS Ctr "
                                 "FROM %1 D LEFT JOIN KalaId K ON K.K_Code = D.K_Code WHERE "
                                 "D.RowID = :R")
                      .arg(tavrik::database::GhabzLineTable(type)));
    // RETURNING RowID gives the new working row's key, which docRowToWork needs for the tracking
    // copy.
    Query put(db, QStringLiteral("INSERT INTO TmpDFactor (Id, A_Code, K_Code, K_Qty1, K_Qty2, "
                                 "K_Height, K_Width, K_Num, Price, K_Kind, CtrMojodi) VALUES (:Id, "
                                 ":A, :K, :Q1, :Q2, :H, :W, :Num, :P, 'F', :Ctr) RETURNING RowID"));
    for (qint64 r : rows) {
        src.bind(QStringLiteral("R"), qlonglong(r));
        // A line that cannot be read back is left out and gets no entry in docRowToWork.
        if (!src.first())
            continue;
        put.bind(QStringLiteral("Id"), qlonglong(id))
            .bind(QStringLiteral("A"), src[u"A_Code"].toString())
            .bind(QStringLiteral("K"), src[u"K_Code"].toString())
            .bind(QStringLiteral("Q1"), src[u"K_Qty1"].toQuantity())
            .bind(QStringLiteral("Q2"), src[u"K_Qty2"].toQuantity())
            .bind(QStringLiteral("H"), src[u"K_Height"].toQuantity())
            .bind(QStringLiteral("W"), src[u"K_Width"].toQuantity())
            .bind(QStringLiteral("Num"), src[u"K_Num"].toQuantity())
            .bind(QStringLiteral("P"), src[u"Price"].toCurrency())
            .bind(QStringLiteral("Ctr"), src[u"Ctr"].toInt());
        // Its values are already bound to `put`, so the source row can be released before the
        // insert runs.
        src.close();
        if (put.first())
            docRowToWork.insert(r, put.at(0).toInt64());
        put.close();
    }
    // Called after the loop because it needs the finished map. If stored rows 40 and 41 became
    // working rows 7 and 8, the map holds 40 to 7 and 41 to 8.
    tavrik::database::CopyTrackingToWorking(db, {h->id}, sideOf(type), id, docRowToWork);
    c.setReturn(int(id));
}

// The order is fixed: read the copy, take the old postings back, check tracking, replace the
// document, post, then look for negative balances. The last checks read balances after posting, so
// a refusal there relies on the procedure's writes being undone with it.
void correct(ProcContext& c, GhabzType type, const char* numberName)
{
    using namespace tavrik::database;
    auto& db = c.connection();
    LockGhabzNumbering(db); // two stations changing documents at once take turns
    // Read after the lock is taken, so the header reflects what another station finished while
    // this one waited.
    const std::optional<GhabzHeader> old = ReadGhabz(db, type, numberParam(c, numberName));
    if (!old) {
        c.refuse(CorrectAnswer::NotFound);
        return;
    }
    // Tested before anything is unposted: only hand-entered documents can be corrected here.
    if (!IsHandEntered(old->kind)) {
        c.refuse(CorrectAnswer::Automatic);
        return;
    }
    // A null TmpId becomes 0 and goes through the same existence test as any other id.
    const qint64 F = c.in("TmpId").isNull() ? 0 : c.in("TmpId").toInt64();
    if (Query::scalar(db, QStringLiteral("SELECT COUNT(*) FROM TmpHFactor WHERE Id = :F"),
                      {{QStringLiteral("F"), Value(qlonglong(F))}})
            .toInt() == 0) {
        c.refuse(CorrectAnswer::Failed);
        return;
    }
    QList<GhabzLine> lines;
    {
        // Rows with a zero, negative or null K_Qty1 are left out, so quantities 5, 0 and 2 give a
        // document of two lines. Setting a quantity to 0 therefore removes the line.
        Query q(db, QStringLiteral("SELECT RowID, A_Code, K_Code, K_Qty1, K_Qty2, K_Height, "
                                   "K_Width, K_Num, Price FROM TmpDFactor WHERE Id = :F AND "
                                   "K_Qty1 > 0 ORDER BY RowID"));
        q.bind(QStringLiteral("F"), qlonglong(F)).exec();
        while (q.next()) {
            GhabzLine l;
            // Keeps the link to the working row, through which the line's tracking entries are
            // matched.
            l.workRowId = q[u"RowID"].toInt64();
            l.A_Code = q[u"A_Code"].toString().trimmed();
            l.K_Code = q[u"K_Code"].toString().trimmed();
            l.qty = q[u"K_Qty1"].toQuantity();
            l.qty2 = q[u"K_Qty2"].toQuantity();
            l.height = q[u"K_Height"].toQuantity();
            l.width = q[u"K_Width"].toQuantity();
            l.num = q[u"K_Num"].toQuantity();
            l.price = q[u"Price"].toCurrency();
            // A line with a blank code refuses the whole correction instead of being dropped, and
            // does so before any posting is taken back.
            if (l.A_Code.isEmpty() || l.K_Code.isEmpty()) {
                c.refuse(CorrectAnswer::Failed);
                return;
            }
            lines << l;
        }
    }
    // Also reached when the copy has rows but none with a quantity above zero.
    if (lines.isEmpty()) {
        c.refuse(CorrectAnswer::NothingToIssue);
        return;
    }

    // The document's stock and tracking go back first: the copy is checked against the stock
    // as it stands without the document.
    const QList<StockMovement> taken = UnpostStockDocument(db, old->docKind, old->docNu);
    UnpostTracking(db, {old->id}, sideOf(type));
    // The stored lines' RowIDs do not exist yet, so docRowId is filled in only after WriteGhabz
    // has run.
    QList<TrackedLine> tracked;
    for (const GhabzLine& l : lines)
        tracked << TrackedLine{l.workRowId, old->id, 0, l.A_Code, l.K_Code, l.qty};
    // A receipt entered by hand brings new goods in: its serials are new ones or its own.
    switch (CheckTracking(db, F, tracked, sideOf(type), ReceiptSerials::NotInStock)) {
    case TrackingRefusal::None:
        break;
    // Two reasons share one answer, so the caller cannot tell a wrong serial count from a serial
    // already in stock.
    case TrackingRefusal::SerialCount:
    case TrackingRefusal::SerialInStock:
        c.refuse(CorrectAnswer::SerialMismatch);
        return;
    // SerialNotSold is likewise reported as a serial shortage.
    case TrackingRefusal::SerialShort:
    case TrackingRefusal::SerialNotSold:
        c.refuse(CorrectAnswer::SerialShort);
        return;
    case TrackingRefusal::ExpiryShort:
        c.refuse(CorrectAnswer::ExpiryShort);
        return;
    case TrackingRefusal::ModelShort:
        c.refuse(CorrectAnswer::ModelShort);
        return;
    case TrackingRefusal::ColourShort:
        c.refuse(CorrectAnswer::ColourShort);
        return;
    }

    // Starts from the old header, so the id, number, date and whatever else is not set below carry
    // over. Of the working header only the note is read back; a date changed in TmpHFactor has no
    // effect.
    GhabzHeader h = *old;
    // Party, sender and receiver come from the call and overwrite the old values, so a caller must
    // send all three even when only the lines changed.
    h.partyAcc = c.in("Taraf_Acc").toString().trimmed();
    h.sender = c.in("Sender").toString().trimmed();
    h.receiver = c.in("Reciver").toString().trimmed();
    h.note = Query::scalar(db, QStringLiteral("SELECT Note FROM TmpHFactor WHERE Id = :F"),
                           {{QStringLiteral("F"), Value(qlonglong(F))}})
                 .toString();
    // UnpostStockDocument is called with the header's docKind and docNu, so these must be set
    // before the header is stored and its movements built. The next correction or cancellation
    // looks the postings up by the same pair.
    h.krKind = HandKardexKind(type);
    h.docKind = StockDocKind::WarehouseDocument;
    h.docNu = h.number;
    // The old document goes first because the new one is written under the same number.
    DeleteGhabz(db, *old);
    WriteGhabz(db, h, lines);
    const QList<StockMovement> moves = GhabzMovements(h, lines);
    PostStockMovements(db, h.date, moves);
    // Both lists are needed, because goods dropped from the copy appear only in `taken`. Example:
    // a receipt of 10 is corrected to 6 when 8 have already left. The balance of 2 falls to -8 on
    // unposting and rises to -2 on posting, so the correction is refused.
    if (!NegativeControlledStock(db, reversed(taken) + moves).isEmpty()) {
        c.refuse(CorrectAnswer::StockShort);
        return;
    }
    const QList<qint64> rows = docRowIds(db, h);
    // Pairs by position: `tracked` follows `lines`, and `rows` is in RowID order. This holds only
    // while WriteGhabz inserts the lines in list order, one row each.
    for (int i = 0; i < tracked.size() && i < rows.size(); ++i)
        tracked[i].docRowId = rows.at(i);
    PostTracking(db, F, tracked, sideOf(type));
    // Same order as the tables in negativeTracking: models, colours, batches, serials.
    static const int answers[4] = {CorrectAnswer::ModelShort, CorrectAnswer::ColourShort,
                                   CorrectAnswer::ExpiryShort, CorrectAnswer::SerialShort};
    // Must follow PostTracking, since it reads the tracking balances that call has changed.
    if (const int rv = negativeTracking(db, reversed(taken) + moves, answers); rv != 0) {
        c.refuse(rv);
        return;
    }
    // The working copy is consumed with the correction.
    Query(db, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    // Reached only once every check has passed, so a refused correction keeps its working copy and
    // can be tried again with the same TmpId.
    Query(db, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :F"))
        .bind(QStringLiteral("F"), qlonglong(F))
        .exec();
    c.setReturn(CorrectAnswer::Done);
}

// Takes back stock and tracking, deletes the document and only then tests the balances, since a
// shortage shows only with the postings gone. As in correct(), a refusal at that point relies on
// the writes being undone.
void cancel(ProcContext& c, GhabzType type, const char* numberName, bool checkStock)
{
    using namespace tavrik::database;
    auto& db = c.connection();
    LockGhabzNumbering(db);
    const std::optional<GhabzHeader> h = ReadGhabz(db, type, numberParam(c, numberName));
    if (!h) {
        c.refuse(WarehouseDeleteAnswer::NotFound);
        return;
    }
    if (!IsHandEntered(h->kind)) {
        c.refuse(WarehouseDeleteAnswer::Automatic);
        return;
    }
    const QList<StockMovement> taken = UnpostStockDocument(db, h->docKind, h->docNu);
    UnpostTracking(db, {h->id}, sideOf(type));
    DeleteGhabz(db, *h);
    // Example: a receipt of 10 is cancelled when 7 have already been issued. The balance of 3
    // becomes -7 and StockShort is returned; with checkStock false the cancellation goes through.
    if (checkStock) {
        // Tested before tracking, so an item short in both is reported as a stock shortage.
        if (!NegativeControlledStock(db, reversed(taken)).isEmpty()) {
            c.refuse(WarehouseDeleteAnswer::StockShort);
            return;
        }
        static const int answers[4] = {
            WarehouseDeleteAnswer::ModelShort, WarehouseDeleteAnswer::ColourShort,
            WarehouseDeleteAnswer::ExpiryShort, WarehouseDeleteAnswer::SerialShort};
        if (const int rv = negativeTracking(db, reversed(taken), answers); rv != 0) {
            c.refuse(rv);
            return;
        }
    }
    c.setReturn(WarehouseDeleteAnswer::Done);
}

} // namespace

// The working copy of receipt NuResid: RETURN_VALUE its id, or -1 no such receipt, -2 no
// lines, -5 no copy made.
REGISTER_PROCEDURE(Create_View_Resid_Kala, {{"NuResid", In, Int}},
                   [](ProcContext& c) { createView(c, GhabzType::Receipt, "NuResid"); });
// The parameter's name is passed along because createView reads the number by name; the declared
// name and the string must stay the same.
REGISTER_PROCEDURE(Create_View_Havaleh_Kala, {{"NuHavaleh", In, Int}},
                   [](ProcContext& c) { createView(c, GhabzType::Issue, "NuHavaleh"); });

// Receipt NuResid written again from its working copy TmpId: RETURN_VALUE 1, or a refusal.
REGISTER_PROCEDURE(Correction_ResidAnbar,
                   {{"TmpId", In, Int64},
                    {"NuResid", In, Int},
                    {"Taraf_Acc", In, Text},
                    {"Sender", In, Text},
                    {"Reciver", In, Text}},
                   [](ProcContext& c) { correct(c, GhabzType::Receipt, "NuResid"); });
// correct() reads TmpId, Taraf_Acc, Sender and Reciver by these exact names, so both correction
// procedures must declare them with this spelling.
REGISTER_PROCEDURE(Correction_HavalehAnbar,
                   {{"TmpId", In, Int64},
                    {"NuHavaleh", In, Int},
                    {"Taraf_Acc", In, Text},
                    {"Sender", In, Text},
                    {"Reciver", In, Text}},
                   [](ProcContext& c) { correct(c, GhabzType::Issue, "NuHavaleh"); });

// Cancels receipt NuResid (refusing, with CHK_Ctrl, a stock it would take below zero) or issue
// NuHavaleh: RETURN_VALUE 1, or a refusal.
REGISTER_PROCEDURE(Del_ResidAnbar, {{"NuResid", In, Int}, {"CHK_Ctrl", In, Bool}},
                   [](ProcContext& c) {
                       // A null CHK_Ctrl counts as true: the stock check is skipped only when the
                       // caller passes false.
                       const auto chk = c.in("CHK_Ctrl");
                       cancel(c, GhabzType::Receipt, "NuResid", chk.isNull() || chk.toBool());
                   });
// Cancelling an issue puts goods back instead of taking them out, so no shortage check is asked
// for.
REGISTER_PROCEDURE(Del_HavalehAnbar, {{"NuHavaleh", In, Int}},
                   [](ProcContext& c) { cancel(c, GhabzType::Issue, "NuHavaleh", false); });
