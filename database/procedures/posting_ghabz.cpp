/*
 * Keeps warehouse documents: one header row in H_Ghabz, with its lines in D_Resid for receipts or
 * D_Havaleh for issues, the header's type choosing the table. WriteGhabz completes and stores a
 * document, and the header it returns is what later steps need, as it carries the id and number
 * taken. A document made on behalf of another is found again through Doc_Kind and Doc_Nu, which
 * LinkGhabzTracking and DeleteGhabzOf rely on. GhabzMovements turns a document into stock
 * movements, and NegativeControlledStock then tests the Inventory as it stands when called.
 * Several functions run more than one statement, so all-or-nothing depends on the caller's
 * transaction.
 */
#include "database/procedures/posting_ghabz.h"

#include "database/schema/numbering_lock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QHash>

namespace tavrik::database {

using db::Query;
using db::Value;

namespace {

// Ids of warehouse documents start above those of the counter's documents (see the schema).
constexpr qint64 GhabzIdBase = 1000000000000LL;

// Optional header texts are stored as NULL rather than as empty strings; the null is typed as
// Text.
Value nullIfEmpty(const QString& s)
{
    return s.isEmpty() ? Value::null(Value::Type::Text) : Value(s);
}

} // namespace

QString HandKardexKind(GhabzType t)
{
    return t == GhabzType::Receipt ? QStringLiteral("RS") : QStringLiteral("HV");
}

// Accepts exactly 7 and 8: they give 0 and 1, while 9 gives 2 and 6 gives -1, which wraps to the
// largest unsigned value.
bool IsHandEntered(int ghKind)
{
    // Unsigned, as the server tests it: negative kinds are refused too.
    return unsigned(ghKind - 7) < 2U;
}

// Table names cannot be bound as parameters, so this goes into the SQL text. Use it with
// GhabzLineKey for the same type, since each table has its own key column.
QString GhabzLineTable(GhabzType t)
{
    return t == GhabzType::Receipt ? QStringLiteral("D_Resid") : QStringLiteral("D_Havaleh");
}

QString GhabzLineKey(GhabzType t)
{
    return t == GhabzType::Receipt ? QStringLiteral("Id_Resid") : QStringLiteral("Id_Havaleh");
}

int TakeGhabzNumber(db::Connection& c)
{
    // The opening stock's receipt is numbered below zero and takes no number of the series.
    return TakeSeriesNumber(c, Series::WarehouseDocuments());
}

// Locks the same series TakeGhabzNumber draws from, without using up a number.
void LockGhabzNumbering(db::Connection& c)
{
    LockNumberSeries(c, Series::WarehouseDocuments());
}

// The header is taken by value and returned completed, so callers must go on with the result, not
// with what they passed. A number or id of 0 means "assign one"; any other value, a negative
// number included, is stored as given.
GhabzHeader WriteGhabz(db::Connection& c, GhabzHeader h, const QList<GhabzLine>& lines)
{
    if (h.number == 0)
        h.number = TakeGhabzNumber(c);
    if (h.id == 0) {
        // Receipts and issues share H_Ghabz and so one run of ids. In an empty table the top is 0
        // and the first id becomes 1000000000001; with a top of 1000000000005 the next is
        // 1000000000006.
        const qint64 top =
            Query::scalar(c, QStringLiteral("SELECT COALESCE(MAX(Id_Ghabz), 0) FROM H_Ghabz"))
                .toInt64();
        h.id = std::max(top, GhabzIdBase) + 1;
    }
    // An empty Kardex kind marks a document that stands for itself: receipt 12 gets kind RS and
    // names itself as document 12, replacing any docKind and docNu passed in. This must follow the
    // numbering above, or docNu would be 0.
    if (h.krKind.isEmpty()) {
        h.krKind = HandKardexKind(h.type);
        h.docKind = StockDocKind::WarehouseDocument;
        h.docNu = h.number;
    }
    // A caller that sets krKind must also name the source document. The check comes before the
    // inserts, so no row is written on refusal.
    if (h.docKind.isEmpty())
        throw db::DbError(
            db::DbError::Kind::Other,
            QStringLiteral("a warehouse document of kind %1 names no document").arg(h.krKind));
    // Names are cut to 50 characters and the note to 150 only in the stored row; the returned
    // header keeps the full texts. Items is the number of lines, 0 for an empty list.
    Query(c, QStringLiteral("INSERT INTO H_Ghabz (Id_Ghabz, Type_ghabz, NuGhabz, GH_Kind, "
                            "GH_Date, Items, SenderName, ReceiverName, Note, Taraf_AccCode, "
                            "ErsalKamel, Kr_Kind, Doc_Kind, Doc_Nu) VALUES (:Id, :T, :N, :K, :D, "
                            ":I, :S, :R, :Note, :Acc, :E, :Kr, :DocKind, :Doc)"))
        .bind(QStringLiteral("Id"), qlonglong(h.id))
        .bind(QStringLiteral("T"), int(h.type))
        .bind(QStringLiteral("N"), h.number)
        .bind(QStringLiteral("K"), h.kind)
        .bind(QStringLiteral("D"), h.date)
        .bind(QStringLiteral("I"), int(lines.size()))
        .bind(QStringLiteral("S"), nullIfEmpty(h.sender.left(50)))
        .bind(QStringLiteral("R"), nullIfEmpty(h.receiver.left(50)))
        .bind(QStringLiteral("Note"), nullIfEmpty(h.note.left(150)))
        .bind(QStringLiteral("Acc"), nullIfEmpty(h.partyAcc))
        .bind(QStringLiteral("E"), nullIfEmpty(h.ersalKamel))
        .bind(QStringLiteral("Kr"), h.krKind)
        .bind(QStringLiteral("DocKind"), h.docKind)
        .bind(QStringLiteral("Doc"), h.docNu)
        .exec();
    // One statement is bound again for each line. Lines go in by list order, which the readers
    // count on when they sort by RowID.
    Query ins(c, QStringLiteral("INSERT INTO %1 (%2, A_Code, K_Code, K_Qty1, K_Qty2, K_Height, "
                                "K_Width, K_Num, Price) VALUES (:Id, :A, :K, :Q1, :Q2, :H, :W, "
                                ":Num, :P)")
                     .arg(GhabzLineTable(h.type), GhabzLineKey(h.type)));
    for (const GhabzLine& l : lines)
        ins.bind(QStringLiteral("Id"), qlonglong(h.id))
            .bind(QStringLiteral("A"), l.A_Code)
            .bind(QStringLiteral("K"), l.K_Code)
            .bind(QStringLiteral("Q1"), l.qty)
            .bind(QStringLiteral("Q2"), l.qty2)
            .bind(QStringLiteral("H"), l.height)
            .bind(QStringLiteral("W"), l.width)
            .bind(QStringLiteral("Num"), l.num)
            .bind(QStringLiteral("P"), l.price)
            .exec();
    return h;
}

// Both type and number must match: a receipt's number asked for as an issue gives nullopt.
std::optional<GhabzHeader> ReadGhabz(db::Connection& c, GhabzType t, int number)
{
    Query q(c, QStringLiteral("SELECT Id_Ghabz, NuGhabz, GH_Kind, GH_Date, SenderName, "
                              "ReceiverName, Note, Taraf_AccCode, ErsalKamel, Kr_Kind, Doc_Kind, "
                              "Doc_Nu FROM H_Ghabz WHERE Type_ghabz = :T AND NuGhabz = :N"));
    q.bind(QStringLiteral("T"), int(t)).bind(QStringLiteral("N"), number);
    if (!q.first())
        return std::nullopt;
    GhabzHeader h;
    h.id = q[u"Id_Ghabz"].toInt64();
    h.type = t;
    h.number = q[u"NuGhabz"].toInt();
    h.kind = q[u"GH_Kind"].toInt();
    h.date = q[u"GH_Date"].toDateTime();
    h.sender = q[u"SenderName"].toString();
    h.receiver = q[u"ReceiverName"].toString();
    h.note = q[u"Note"].toString();
    h.partyAcc = q[u"Taraf_AccCode"].toString().trimmed();
    h.ersalKamel = q[u"ErsalKamel"].toString();
    h.krKind = q[u"Kr_Kind"].toString();
    // A Doc_Kind of blanks only becomes empty here, which is what WriteGhabz tests for.
    h.docKind = q[u"Doc_Kind"].toString().trimmed();
    h.docNu = q[u"Doc_Nu"].toInt();
    return h;
}

// Uses only the header's id and type. The RowID order is the one LinkGhabzTracking pairs its keys
// by.
QList<GhabzLine> ReadGhabzLines(db::Connection& c, const GhabzHeader& h)
{
    QList<GhabzLine> lines;
    Query q(c, QStringLiteral("SELECT A_Code, K_Code, K_Qty1, K_Qty2, K_Height, K_Width, K_Num, "
                              "Price FROM %1 WHERE %2 = :Id ORDER BY RowID")
                   .arg(GhabzLineTable(h.type), GhabzLineKey(h.type)));
    q.bind(QStringLiteral("Id"), qlonglong(h.id)).exec();
    while (q.next()) {
        GhabzLine l;
        l.A_Code = q[u"A_Code"].toString();
        l.K_Code = q[u"K_Code"].toString();
        l.qty = q[u"K_Qty1"].toQuantity();
        l.qty2 = q[u"K_Qty2"].toQuantity();
        l.height = q[u"K_Height"].toQuantity();
        l.width = q[u"K_Width"].toQuantity();
        l.num = q[u"K_Num"].toQuantity();
        l.price = q[u"Price"].toCurrency();
        lines << l;
    }
    return lines;
}

// The keys run parallel to the document's lines: the first key belongs to the line with the lowest
// RowID, and so on. A line without tracking needs a key with docId 0 to hold its place.
void LinkGhabzTracking(db::Connection& c, const QString& docKind, int docNu,
                       const QList<GhabzTrackingKey>& keys)
{
    const std::optional<GhabzHeader> h = [&]() -> std::optional<GhabzHeader> {
        Query q(c, QStringLiteral("SELECT Id_Ghabz, Type_ghabz FROM H_Ghabz WHERE Doc_Kind = "
                                  ":DocKind AND Doc_Nu = :Doc"));
        q.bind(QStringLiteral("DocKind"), docKind).bind(QStringLiteral("Doc"), docNu);
        if (!q.first())
            return std::nullopt;
        // Only id and type are filled, enough to pick the line table and its rows.
        GhabzHeader g;
        g.id = q.at(0).toInt64();
        g.type = q.at(1).toInt() == 0 ? GhabzType::Receipt : GhabzType::Issue;
        return g;
    }();
    // A source document without a warehouse document has nothing to link, which is no error.
    if (!h)
        return;
    QList<qint64> rows;
    {
        // The row ids are gathered first and this query ends with its block, so it is no longer
        // open when the same table is updated.
        Query q(c, QStringLiteral("SELECT RowID FROM %1 WHERE %2 = :Id ORDER BY RowID")
                       .arg(GhabzLineTable(h->type), GhabzLineKey(h->type)));
        q.bind(QStringLiteral("Id"), qlonglong(h->id)).exec();
        while (q.next())
            rows << q.at(0).toInt64();
    }
    Query up(c, QStringLiteral("UPDATE %1 SET Trk_Id = :T, Trk_RowID = :TR WHERE RowID = :R")
                    .arg(GhabzLineTable(h->type)));
    // Stops at the shorter list. With three rows and keys whose docIds are 5 and 0, the first row
    // is linked and the other two stay as they were.
    for (int i = 0; i < rows.size() && i < keys.size(); ++i)
        if (keys.at(i).docId != 0)
            up.bind(QStringLiteral("T"), qlonglong(keys.at(i).docId))
                .bind(QStringLiteral("TR"), qlonglong(keys.at(i).docRowId))
                .bind(QStringLiteral("R"), qlonglong(rows.at(i)))
                .exec();
}

// The type must be the stored one: it picks the table the lines are deleted from, while the header
// goes by id alone.
void DeleteGhabz(db::Connection& c, const GhabzHeader& h)
{
    Query(c, QStringLiteral("DELETE FROM %1 WHERE %2 = :Id")
                 .arg(GhabzLineTable(h.type), GhabzLineKey(h.type)))
        .bind(QStringLiteral("Id"), qlonglong(h.id))
        .exec();
    Query(c, QStringLiteral("DELETE FROM H_Ghabz WHERE Id_Ghabz = :Id"))
        .bind(QStringLiteral("Id"), qlonglong(h.id))
        .exec();
}

// The caller gives no type, so both line tables are cleared; the one without matching rows loses
// nothing.
void DeleteGhabzOf(db::Connection& c, const QString& docKind, int docNu)
{
    for (const char* table : {"D_Resid", "D_Havaleh"}) {
        const QString key = QLatin1String(table) == QLatin1String("D_Resid")
                                ? QStringLiteral("Id_Resid")
                                : QStringLiteral("Id_Havaleh");
        Query(c, QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT Id_Ghabz FROM H_Ghabz WHERE "
                                "Doc_Kind = :DocKind AND Doc_Nu = :Doc)")
                     .arg(QLatin1String(table), key))
            .bind(QStringLiteral("DocKind"), docKind)
            .bind(QStringLiteral("Doc"), docNu)
            .exec();
    }
    // The headers go last because the line deletes above find their ids through them.
    Query(c, QStringLiteral("DELETE FROM H_Ghabz WHERE Doc_Kind = :DocKind AND Doc_Nu = :Doc"))
        .bind(QStringLiteral("DocKind"), docKind)
        .bind(QStringLiteral("Doc"), docNu)
        .exec();
}

// A receipt fills only the in side and an issue only the out side. The movement points at
// h.number, not h.docNu, so the header must already be numbered, as WriteGhabz returns it.
QList<StockMovement> GhabzMovements(const GhabzHeader& h, const QList<GhabzLine>& lines)
{
    QList<StockMovement> moves;
    for (const GhabzLine& l : lines) {
        StockMovement m;
        m.A_Code = l.A_Code;
        m.K_Code = l.K_Code;
        m.kind = HandKardexKind(h.type);
        (h.type == GhabzType::Receipt ? m.in : m.out) = l.qty;
        m.price = l.price;
        m.accCode = h.partyAcc;
        m.docKind = StockDocKind::WarehouseDocument;
        m.docNu = h.number;
        moves << m;
    }
    return moves;
}

// Returns the merged movements, not the ones passed in, that lower a controlled stock now below
// zero. The movement's quantity is not subtracted here, so the Inventory must already include it.
QList<StockMovement> NegativeControlledStock(db::Connection& c, const QList<StockMovement>& moves)
{
    QList<StockMovement> negative;
    // A missing Inventory row counts as stock 0 and a missing AnbarId row as not controlled. A
    // K_Code absent from KalaId yields no row and is passed over.
    Query q(c, QStringLiteral(
                   "SELECT COALESCE(I.Mojodi, 0) AS Mojodi, COALESCE(A.CtrlMojodi, 0) AS CA, "
                   "COALESCE(K.CtrMojodi, 0) AS CK FROM KalaId K LEFT JOIN Inventory I ON "
                   "I.K_Code = K.K_Code AND I.A_Code = :A LEFT JOIN AnbarId A ON A.A_Code = :A "
                   "WHERE K.K_Code = :K"));
    for (const StockMovement& m : MergeMovements(moves)) {
        // Only a net decrease is tested: 5 in and 5 out is skipped even if the stock is already
        // negative, while 2 in and 5 out goes on to the check.
        if (m.in - m.out >= Quantity())
            continue;
        q.bind(QStringLiteral("A"), m.A_Code).bind(QStringLiteral("K"), m.K_Code);
        if (!q.first())
            continue;
        // Either flag is enough, the one in AnbarId or the one in KalaId.
        const bool controlled = q[u"CA"].toInt() == 1 || q[u"CK"].toInt() == 1;
        const Quantity stock = q[u"Mojodi"].toQuantity();
        // The row's values are read before the close, which frees the query to be bound again for
        // the next movement.
        q.close();
        if (controlled && stock < Quantity())
            negative << m;
    }
    return negative;
}

} // namespace tavrik::database
