/*
 * Carries the serials, batches, models and colours of goods between the working tables (Tmp_...)
 * and a document's own tables, moving their stock along. For a new document the lines are paired
 * first, then checked without writing, then posted. Undoing reads the document's own tables and
 * deletes their rows, so it needs no working document, but copying a document back into the
 * working tables has to come before it. Issue and receipt share nearly all statements and differ
 * in table names and in the sign of the stock change.
 */
#include "database/procedures/posting_tracking.h"

#include "platform/db/Query.h"
#include "platform/db/SqlFragment.h"

#include <QSet>

namespace tavrik::database {

using db::Query;
using db::Value;

namespace {

// Names of the document tables of one side.
struct SideTables
{
    // `id` is the document column in all four tables. `row` is the line column of the serial,
    // batch and model tables; the colour table has `modelRow` instead, which points to a row of
    // the model table.
    QString model, colour, exp, serial, id, row, modelRow;
};

// The strings are assigned by position, so their order must follow the fields of SideTables.
SideTables tablesOf(TrackingSide side)
{
    if (side == TrackingSide::Issue)
        return {QStringLiteral("M_Havaleh"),     QStringLiteral("C_Havaleh"),
                QStringLiteral("Exp_Havaleh"),   QStringLiteral("S_Havaleh"),
                QStringLiteral("ID_Havaleh"),    QStringLiteral("Havaleh_RowID"),
                QStringLiteral("MHavaleh_RowID")};
    return {QStringLiteral("M_Resid"),     QStringLiteral("C_Resid"),
            QStringLiteral("Exp_Resid"),   QStringLiteral("S_Resid"),
            QStringLiteral("ID_Resid"),    QStringLiteral("Resid_RowID"),
            QStringLiteral("MResid_RowID")};
}

// Fills the &Name identifiers of a statement from `t`.
Query& named(Query& q, const SideTables& t)
{
    using db::SqlFragment;
    // Table and column names cannot be bound as values, so they go in as identifiers. Statements
    // that use only some of the names get the whole set.
    return q.macro(QStringLiteral("TM"), SqlFragment::identifier(t.model))
        .macro(QStringLiteral("TC"), SqlFragment::identifier(t.colour))
        .macro(QStringLiteral("TE"), SqlFragment::identifier(t.exp))
        .macro(QStringLiteral("TS"), SqlFragment::identifier(t.serial))
        .macro(QStringLiteral("ID"), SqlFragment::identifier(t.id))
        .macro(QStringLiteral("ROW"), SqlFragment::identifier(t.row))
        .macro(QStringLiteral("MROW"), SqlFragment::identifier(t.modelRow));
}

// Either flag is enough, the warehouse's or the goods', but the goods must also be of provider
// kind 'I' and have an Inventory row in this warehouse. The inner joins give no row otherwise,
// which counts as not controlled.
bool stockControlled(db::Connection& c, const QString& A, const QString& K)
{
    Query q(c, QStringLiteral("SELECT CASE WHEN K.K_ProviderKind = 'I' AND (COALESCE(A.CtrlMojodi, "
                              "0) = 1 OR COALESCE(K.CtrMojodi, 0) = 1) THEN 1 ELSE 0 END FROM "
                              "Inventory I JOIN AnbarId A ON A.A_Code = I.A_Code JOIN KalaId K ON "
                              "K.K_Code = I.K_Code WHERE I.A_Code = :A AND I.K_Code = :K"));
    q.bind(QStringLiteral("A"), A).bind(QStringLiteral("K"), K);
    return q.first() && q.at(0).toInt() == 1;
}

// Val stands in when SerialNu is null or blank.
QString serialOf(const db::Field& serialNu, const db::Field& val)
{
    const QString s = serialNu.toString().trimmed();
    return s.isEmpty() ? val.toString().trimmed() : s;
}

// Adds `delta` to the stock row that `where` finds in `table`, or makes the row with
// `insert` (which takes :D for the stock) when there is none.
void moveStock(db::Connection& c, const QString& update, const QString& insert,
               const QList<std::pair<QString, Value>>& binds, Quantity delta)
{
    Query u(c, update);
    for (const auto& [k, v] : binds)
        u.bind(k, v);
    u.bind(QStringLiteral("D"), delta).exec();
    // The row count decides whether the insert is needed. A new row starts at `delta` itself: a
    // receipt of 5 makes a row of 5, and an issue of 5 from goods without a row makes one of -5.
    if (u.rowsAffected() > 0)
        return;
    Query i(c, insert);
    for (const auto& [k, v] : binds)
        i.bind(k, v);
    i.bind(QStringLiteral("D"), delta).exec();
}

// Whether the working document holds any serial, batch or model row (colours hang from the
// models): most hold none, and then no line has anything to check or to move.
bool holdsTracking(db::Connection& c, qint64 F)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM Tmp_Serial WHERE "
                                        "TmpHeader_id = :H) OR EXISTS (SELECT 1 FROM Tmp_Exp WHERE "
                                        "TmpHeader_id = :H) OR EXISTS (SELECT 1 FROM Tmp_Model "
                                        "WHERE TmpHeader_id = :H) THEN 1 ELSE 0 END"),
                         {{QStringLiteral("H"), db::Value(qlonglong(F))}})
               .toInt() == 1;
}

} // namespace

// Pairs by position: the first working line with the first stored line, and so on, both in row
// order. Working rows 41, 42, 45 and document rows 7, 8, 9 give 41-7, 42-8, 45-9. The document's
// lines must therefore have been written one for one in the working order; the goods codes are not
// compared.
QList<TrackedLine> PairTrackedLines(db::Connection& c, qint64 F, const QString& docTable,
                                    const QString& numberColumn, qint64 number,
                                    const std::function<qint64(const QString&)>& docIdOf)
{
    QList<qint64> work;
    {
        Query q(c, QStringLiteral("SELECT RowID FROM TmpDFactor WHERE Id = :F ORDER BY RowID"));
        q.bind(QStringLiteral("F"), qlonglong(F)).exec();
        while (q.next())
            work << q.at(0).toInt64();
    }
    QList<TrackedLine> lines;
    // The ORDER BY is what makes the pairing hold; without it the database may return the rows in
    // another order.
    Query q(c, QStringLiteral("SELECT RowId, A_Code, K_Code, K_Qty1 FROM &T WHERE &N = :N ORDER "
                              "BY RowId"));
    q.macro(QStringLiteral("T"), db::SqlFragment::identifier(docTable))
        .macro(QStringLiteral("N"), db::SqlFragment::identifier(numberColumn))
        .bind(QStringLiteral("N"), qlonglong(number))
        .exec();
    int i = 0;
    // Stops at the shorter side, so a line without a partner is left out of the result.
    while (q.next() && i < work.size()) {
        TrackedLine l;
        l.workRowId = work.at(i++);
        l.docRowId = q.at(0).toInt64();
        l.A_Code = q.at(1).toString().trimmed();
        l.K_Code = q.at(2).toString().trimmed();
        l.qty = q.at(3).toQuantity();
        lines << l;
    }
    // The lines are complete and the query closed before the caller's function runs, as it may use
    // the connection for statements of its own.
    q.close();
    // Called once for each line, even when several share a warehouse, so a function that creates
    // something must itself remember what it already made.
    for (TrackedLine& l : lines)
        l.docId = docIdOf(l.A_Code);
    return lines;
}

// Gives one key for each stocked line in working order, the shape LinkGhabzTracking takes. With
// goods, service, goods there are two keys, for the first and third line.
QList<GhabzTrackingKey> StockedLineKeys(const QList<WorkingLine>& working,
                                        const QList<TrackedLine>& paired)
{
    QHash<qint64, GhabzTrackingKey> byWork;
    for (const TrackedLine& l : paired)
        byWork.insert(l.workRowId, GhabzTrackingKey{l.docId, l.docRowId});
    QList<GhabzTrackingKey> keys;
    // A stocked line that was not paired still gets a key, with both ids 0. Skipping it would
    // shift the keys of the lines after it.
    for (const WorkingLine& l : working)
        if (l.stocked)
            keys << byWork.value(l.rowId);
    return keys;
}

// Reads only, and answers the first refusal it meets: line by line, serials before batches, then
// models, then colours. It has to run before PostTracking, which changes the very stock that is
// compared here.
TrackingRefusal CheckTracking(db::Connection& c, qint64 F, const QList<TrackedLine>& lines,
                              TrackingSide side, ReceiptSerials receipt)
{
    if (lines.isEmpty() || !holdsTracking(c, F))
        return TrackingRefusal::None;
    const bool out = side == TrackingSide::Issue;
    // Spans all lines of the document. A serial entered on two lines would pass each line's own
    // stock query, since one unit is there both times; only this set catches it.
    QSet<QString> seen;
    for (const TrackedLine& l : lines) {
        // Serials: one row a unit, each in stock where the line takes it from.
        Query s(c, QStringLiteral("SELECT SerialNu, Val FROM Tmp_Serial WHERE TmpHeader_id = :H "
                                  "AND TmpDetail_RowId = :R"));
        s.bind(QStringLiteral("H"), qlonglong(F)).bind(QStringLiteral("R"), qlonglong(l.workRowId));
        s.exec();
        QStringList serials;
        while (s.next())
            serials << serialOf(s.at(0), s.at(1));
        s.close();
        // A line of 3 with two serials is refused, and so is any fractional quantity with serials.
        // A line with no serials passes, so their absence is not a refusal here.
        if (!serials.isEmpty() && Quantity::fromWhole(serials.size()) != l.qty)
            return TrackingRefusal::SerialCount;
        for (const QString& serial : serials) {
            // The goods code is in the key, so two goods may carry the same serial number within
            // one document.
            const QString key = l.K_Code + u'\x1f' + serial;
            if (seen.contains(key))
                return TrackingRefusal::SerialShort;
            seen.insert(key);
        }
        // A serial known for the same goods with a total of 0 passes, so a unit that once left can
        // be received again as new goods.
        if (!serials.isEmpty() && !out && receipt == ReceiptSerials::NotInStock) {
            // New goods: no serial of the line is in stock anywhere or known for other goods.
            Query q(c, QStringLiteral(
                           "SELECT COUNT(*) FROM Tmp_Serial T WHERE T.TmpHeader_id = :H AND "
                           "T.TmpDetail_RowId = :R AND (COALESCE((SELECT SUM(S.Mojodi) FROM "
                           "S_Inventory S WHERE S.SerialNu = COALESCE(T.SerialNu, T.Val)), 0) > 0 "
                           "OR EXISTS (SELECT 1 FROM S_Inventory S WHERE S.SerialNu = "
                           "COALESCE(T.SerialNu, T.Val) AND S.K_Code <> :K))"));
            q.bind(QStringLiteral("H"), qlonglong(F))
                .bind(QStringLiteral("R"), qlonglong(l.workRowId))
                .bind(QStringLiteral("K"), l.K_Code);
            // The statement counts the serials that break the rule, so a single one refuses the
            // whole document.
            if (q.first() && q.at(0).toInt() > 0)
                return TrackingRefusal::SerialInStock;
        } else if (!serials.isEmpty()) {
            // One statement for the line's serials: a serial leaving is in stock in the
            // line's warehouse; one coming back is a serial of the goods that is sold out.
            Query q(c, out ? QStringLiteral(
                                 "SELECT COUNT(*) FROM Tmp_Serial T WHERE T.TmpHeader_id = :H AND "
                                 "T.TmpDetail_RowId = :R AND COALESCE((SELECT SUM(S.Mojodi) FROM "
                                 "S_Inventory S WHERE S.SerialNu = COALESCE(T.SerialNu, T.Val) AND "
                                 "S.A_Code = :A AND S.K_Code = :K), 0) < 1")
                           : QStringLiteral(
                                 "SELECT COUNT(*) FROM Tmp_Serial T WHERE T.TmpHeader_id = :H AND "
                                 "T.TmpDetail_RowId = :R AND ((SELECT COUNT(*) FROM S_Inventory S "
                                 "WHERE S.SerialNu = COALESCE(T.SerialNu, T.Val) AND S.K_Code = "
                                 ":K) = 0 OR COALESCE((SELECT SUM(S.Mojodi) FROM S_Inventory S "
                                 "WHERE S.SerialNu = COALESCE(T.SerialNu, T.Val) AND S.K_Code = "
                                 ":K), 0) <> 0)"));
            q.bind(QStringLiteral("H"), qlonglong(F))
                .bind(QStringLiteral("R"), qlonglong(l.workRowId))
                .bind(QStringLiteral("A"), l.A_Code)
                .bind(QStringLiteral("K"), l.K_Code);
            // Both statements count failing serials. On an issue that is one with less than 1 in
            // the line's own warehouse. On a return it is one with no stock row for these goods,
            // or whose total over all warehouses is not 0: a serial sold from one warehouse may
            // come back into another.
            if (q.first() && q.at(0).toInt() > 0)
                return out ? TrackingRefusal::SerialShort : TrackingRefusal::SerialNotSold;
        }
        // A receipt only adds batches, models and colours, and goods without stock control may go
        // below zero, so neither has anything more to check. The serial checks above apply
        // regardless of stock control.
        if (!out || !stockControlled(c, l.A_Code, l.K_Code))
            continue;
        // Batches, models and colours of a stock-controlled item leaving its warehouse.
        const auto short_ = [&](const char* sql) {
            // A row in the answer means that at least one group asks for more than the warehouse
            // holds. Quantities are summed first: two rows of 5 and 4 from one batch need 9, so a
            // stock of 8 refuses them though each would fit alone.
            Query q(c, QString::fromLatin1(sql));
            q.bind(QStringLiteral("H"), qlonglong(F))
                .bind(QStringLiteral("R"), qlonglong(l.workRowId))
                .bind(QStringLiteral("A"), l.A_Code)
                .bind(QStringLiteral("K"), l.K_Code);
            return q.first();
        };
        // Grouped first: PostgreSQL takes no ungrouped column in the HAVING's subquery.
        if (short_("SELECT 1 FROM (SELECT COALESCE(T.BatchNo, T.Val) AS B, SUM(T.Qty) AS Q FROM "
                   "Tmp_Exp T WHERE T.TmpHeader_id = :H AND T.TmpDetail_RowId = :R GROUP BY "
                   "COALESCE(T.BatchNo, T.Val)) G WHERE G.Q > COALESCE((SELECT SUM(E.Mojodi) FROM "
                   "Exp_Inventory E WHERE E.A_Code = :A AND E.K_Code = :K AND E.BatchNo = G.B), "
                   "0)"))
            return TrackingRefusal::ExpiryShort;
        // A model without a stock row counts as 0, so taking out any quantity of it is refused.
        if (short_("SELECT 1 FROM (SELECT COALESCE(T.M_Code, T.Val) AS M, SUM(T.Qty) AS Q FROM "
                   "Tmp_Model T WHERE T.TmpHeader_id = :H AND T.TmpDetail_RowId = :R GROUP BY "
                   "COALESCE(T.M_Code, T.Val)) G WHERE G.Q > COALESCE((SELECT SUM(M.Mojodi) FROM "
                   "Model_Inventory M WHERE M.A_Code = :A AND M.K_Code = :K AND M.M_Code = G.M), "
                   "0)"))
            return TrackingRefusal::ModelShort;
        // A colour row names its model row, not the working line, so the line is reached through
        // Tmp_Model. Both columns used in the HAVING subquery are grouped here, so no inner select
        // is needed.
        if (short_("SELECT 1 FROM Tmp_Color C JOIN Tmp_Model T ON T.AutoId = C.Model_RowId WHERE "
                   "T.TmpHeader_id = :H AND T.TmpDetail_RowId = :R GROUP BY C.M_Code, C.C_Code "
                   "HAVING SUM(C.Qty) > COALESCE((SELECT SUM(X.Mojodi) FROM Color_Model_Inventory "
                   "X WHERE X.A_Code = :A AND X.K_Code = :K AND X.M_Code = C.M_Code AND X.C_Code "
                   "= C.C_Code), 0)"))
            return TrackingRefusal::ColourShort;
    }
    return TrackingRefusal::None;
}

// Writes without checking stock, so refusals must be settled by CheckTracking beforehand. Each
// line must already hold its document ids, as these are stored in the copied rows and are what the
// undo later searches by.
void PostTracking(db::Connection& c, qint64 F, const QList<TrackedLine>& lines, TrackingSide side)
{
    if (lines.isEmpty() || !holdsTracking(c, F))
        return;
    const SideTables t = tablesOf(side);
    // Multiplies or negates every stock change below: an issue takes away, a receipt adds.
    const int sign = side == TrackingSide::Issue ? -1 : 1;
    for (const TrackedLine& l : lines) {
        // Binds what the line's INSERT ... SELECT statements share: the working keys to read from
        // and the document keys to write under.
        const auto bindLine = [&](Query& q) -> Query& {
            return q.bind(QStringLiteral("H"), qlonglong(F))
                .bind(QStringLiteral("R"), qlonglong(l.workRowId))
                .bind(QStringLiteral("Doc"), qlonglong(l.docId))
                .bind(QStringLiteral("DocRow"), qlonglong(l.docRowId))
                .bind(QStringLiteral("A"), l.A_Code)
                .bind(QStringLiteral("K"), l.K_Code);
        };
        // Serials, all of the line's in a few statements.
        {
            // COALESCE settles the serial in SerialNu here, so the undo can match the document's
            // rows to the stock by that column alone. The order by AutoId keeps the serials as
            // they were entered.
            Query ins(c, QStringLiteral("INSERT INTO &TS (&ID, &ROW, A_Code, K_Code, SerialNu, "
                                        "BWar, EWar) SELECT :Doc, :DocRow, :A, :K, "
                                        "COALESCE(SerialNu, Val), BWar, EWar FROM Tmp_Serial "
                                        "WHERE TmpHeader_id = :H AND TmpDetail_RowId = :R ORDER "
                                        "BY AutoId"));
            named(ins, t);
            bindLine(ins).exec();
            // The new row starts at 0 because the update below adds the 1; starting at 1 would
            // count the unit twice. An issue makes no row, so a serial that has none in this
            // warehouse changes no stock.
            if (sign > 0) {
                // A serial coming into a warehouse that never held it gets its stock row.
                Query add(c, QStringLiteral(
                                 "INSERT INTO S_Inventory (A_Code, K_Code, SerialNu, BWar, EWar, "
                                 "Mojodi) SELECT :A, :K, COALESCE(T.SerialNu, T.Val), T.BWar, "
                                 "T.EWar, 0 FROM Tmp_Serial T WHERE T.TmpHeader_id = :H AND "
                                 "T.TmpDetail_RowId = :R AND NOT EXISTS (SELECT 1 FROM S_Inventory "
                                 "S WHERE S.SerialNu = COALESCE(T.SerialNu, T.Val) AND S.A_Code = "
                                 ":A AND S.K_Code = :K)"));
                bindLine(add).exec();
            }
            // Each serial counts as one unit, so the change is the bare sign and not a quantity.
            Query mv(c, QStringLiteral("UPDATE S_Inventory SET Mojodi = Mojodi + :S WHERE A_Code "
                                       "= :A AND K_Code = :K AND SerialNu IN (SELECT "
                                       "COALESCE(SerialNu, Val) FROM Tmp_Serial WHERE "
                                       "TmpHeader_id = :H AND TmpDetail_RowId = :R)"));
            bindLine(mv).bind(QStringLiteral("S"), sign).exec();
        }
        // Batches.
        {
            Query ins(c, QStringLiteral("INSERT INTO &TE (&ID, &ROW, A_Code, K_Code, BatchNo, "
                                        "Manu_Date, Manu_ShDate, Exp_Date, Exp_ShDate, Qty, "
                                        "Exp_Note) SELECT :Doc, :DocRow, :A, :K, COALESCE(BatchNo, "
                                        "Val), Manu_Date, Manu_Shdate, Exp_Date, Exp_ShDate, Qty, "
                                        "Exp_Note FROM Tmp_Exp WHERE TmpHeader_id = :H AND "
                                        "TmpDetail_RowId = :R ORDER BY AutoId"));
            named(ins, t);
            bindLine(ins).exec();
            // The dates stay database values, so a missing one reaches the stock row as NULL
            // rather than as an invalid date.
            struct E
            {
                QString batch, manuSh, expSh;
                Value manu, exp;
                Quantity qty;
            };
            QList<E> rows;
            // Read into memory first, because each batch then needs an update and perhaps an
            // insert on the same connection.
            Query q(c, QStringLiteral("SELECT COALESCE(BatchNo, Val), Manu_Date, Manu_Shdate, "
                                      "Exp_Date, Exp_ShDate, Qty FROM Tmp_Exp WHERE TmpHeader_id "
                                      "= :H AND TmpDetail_RowId = :R"));
            q.bind(QStringLiteral("H"), qlonglong(F))
                .bind(QStringLiteral("R"), qlonglong(l.workRowId))
                .exec();
            // The initialisers follow the field order of E, not the column order: columns 2 and 4
            // are the text dates, 1 and 3 the real ones.
            while (q.next())
                rows << E{q.at(0).toString().trimmed(),
                          q.at(2).toString(),
                          q.at(4).toString(),
                          q.at(1).isNull() ? Value::null(Value::Type::DateTime)
                                           : Value(q.at(1).toDateTime()),
                          q.at(3).isNull() ? Value::null(Value::Type::DateTime)
                                           : Value(q.at(3).toDateTime()),
                          q.at(5).toQuantity()};
            q.close();
            // The dates are used only when the batch's stock row is made. A batch already in the
            // warehouse keeps the dates it has, and just its stock changes.
            for (const E& e : rows)
                moveStock(c,
                          QStringLiteral("UPDATE Exp_Inventory SET Mojodi = Mojodi + :D WHERE "
                                         "A_Code = :A AND K_Code = :K AND BatchNo = :B"),
                          QStringLiteral("INSERT INTO Exp_Inventory (A_Code, K_Code, BatchNo, "
                                         "Manu_Date, Manu_Shdate, Exp_Date, Exp_ShDate, Mojodi) "
                                         "VALUES (:A, :K, :B, :MD, :MS, :ED, :ES, :D)"),
                          {{QStringLiteral("A"), l.A_Code},
                           {QStringLiteral("K"), l.K_Code},
                           {QStringLiteral("B"), e.batch},
                           {QStringLiteral("MD"), e.manu},
                           {QStringLiteral("MS"), db::textOrNull(e.manuSh)},
                           {QStringLiteral("ED"), e.exp},
                           {QStringLiteral("ES"), db::textOrNull(e.expSh)}},
                          sign < 0 ? Quantity() - e.qty : e.qty);
        }
        // Models, each with its colours.
        {
            struct M
            {
                // AutoId is kept because the working colours refer to their model by it.
                qint64 autoId;
                QString code;
                Quantity qty;
            };
            QList<M> rows;
            Query q(c, QStringLiteral("SELECT AutoId, COALESCE(M_Code, Val), Qty FROM Tmp_Model "
                                      "WHERE TmpHeader_id = :H AND TmpDetail_RowId = :R ORDER BY "
                                      "AutoId"));
            q.bind(QStringLiteral("H"), qlonglong(F))
                .bind(QStringLiteral("R"), qlonglong(l.workRowId))
                .exec();
            while (q.next())
                rows << M{q.at(0).toInt64(), q.at(1).toString().trimmed(), q.at(2).toQuantity()};
            q.close();
            for (const M& m : rows) {
                // Models are inserted one at a time, unlike serials and batches, because the
                // colours below need the new row's id.
                Query ins(c, QStringLiteral("INSERT INTO &TM (&ID, &ROW, A_Code, K_Code, M_Code, "
                                            "Qty) VALUES (:Doc, :DocRow, :A, :K, :M, :Q) "
                                            "RETURNING RowID"));
                named(ins, t);
                bindLine(ins).bind(QStringLiteral("M"), m.code).bind(QStringLiteral("Q"), m.qty);
                ins.first();
                const qint64 modelRow = ins.at(0).toInt64();
                ins.close();
                // Shared by the model's stock change and, with the colour added, by those of its
                // colours.
                const auto binds = QList<std::pair<QString, Value>>{{QStringLiteral("A"), l.A_Code},
                                                                    {QStringLiteral("K"), l.K_Code},
                                                                    {QStringLiteral("M"), m.code}};
                moveStock(c,
                          QStringLiteral("UPDATE Model_Inventory SET Mojodi = Mojodi + :D WHERE "
                                         "A_Code = :A AND K_Code = :K AND M_Code = :M"),
                          QStringLiteral("INSERT INTO Model_Inventory (A_Code, K_Code, M_Code, "
                                         "Mojodi) VALUES (:A, :K, :M, :D)"),
                          binds, sign < 0 ? Quantity() - m.qty : m.qty);
                // Colour stock is kept beside model stock, and both move. Issuing 5 of a model as
                // 2 red and 3 blue takes 5 from the model's row, 2 from the red row and 3 from the
                // blue one.
                struct Col
                {
                    QString code;
                    Quantity qty;
                };
                QList<Col> colours;
                // :M is the working model's AutoId here; in the statements around it, :M is the
                // model's code.
                Query cq(c, QStringLiteral("SELECT C_Code, Qty FROM Tmp_Color WHERE TmpHeader_Id "
                                           "= :H AND Model_RowId = :M ORDER BY RowId"));
                cq.bind(QStringLiteral("H"), qlonglong(F))
                    .bind(QStringLiteral("M"), qlonglong(m.autoId))
                    .exec();
                while (cq.next())
                    colours << Col{cq.at(0).toString().trimmed(), cq.at(1).toQuantity()};
                cq.close();
                // Prepared once and run again for each colour. It stores the id of the document's
                // model row in place of a line id, so the line is found only through that model.
                Query ci(c, QStringLiteral("INSERT INTO &TC (&ID, &MROW, A_Code, K_Code, M_Code, "
                                           "C_Code, Qty) VALUES (:Doc, :MR, :A, :K, :M, :C, :Q)"));
                named(ci, t);
                for (const Col& col : colours) {
                    ci.bind(QStringLiteral("Doc"), qlonglong(l.docId))
                        .bind(QStringLiteral("MR"), qlonglong(modelRow))
                        .bind(QStringLiteral("A"), l.A_Code)
                        .bind(QStringLiteral("K"), l.K_Code)
                        .bind(QStringLiteral("M"), m.code)
                        .bind(QStringLiteral("C"), col.code)
                        .bind(QStringLiteral("Q"), col.qty)
                        .exec();
                    // A fresh copy for each colour, so that :C is not appended again to the list
                    // of the colour before.
                    auto cb = binds;
                    cb.append({QStringLiteral("C"), col.code});
                    moveStock(c,
                              QStringLiteral("UPDATE Color_Model_Inventory SET Mojodi = Mojodi + "
                                             ":D WHERE A_Code = :A AND K_Code = :K AND M_Code = "
                                             ":M AND C_Code = :C"),
                              QStringLiteral("INSERT INTO Color_Model_Inventory (A_Code, K_Code, "
                                             "M_Code, C_Code, Mojodi) VALUES (:A, :K, :M, :C, :D)"),
                              cb, sign < 0 ? Quantity() - col.qty : col.qty);
                }
            }
        }
    }
}

// Works on whole documents, for a deletion or before a complete rewrite. The stock updates come
// before the deletes, since they take their quantities from the document's rows; once those are
// gone nothing is left to undo from.
void UnpostTracking(db::Connection& c, const QList<qint64>& docIds, TrackingSide side)
{
    const SideTables t = tablesOf(side);
    // Undoing an issue brings the stock back; undoing a receipt takes it away again.
    const int sign = side == TrackingSide::Issue ? 1 : -1;
    for (const qint64 doc : docIds) {
        {
            // EXISTS ties serial, warehouse and goods to one document row. Without it, a serial of
            // the document would also change its stock rows in other warehouses or under other
            // goods. Each matching stock row changes by one.
            Query q(c, QStringLiteral("UPDATE S_Inventory SET Mojodi = Mojodi + :S WHERE SerialNu "
                                      "IN (SELECT SerialNu FROM &TS WHERE &ID = :D) AND EXISTS "
                                      "(SELECT 1 FROM &TS X WHERE X.&ID = :D AND X.SerialNu = "
                                      "S_Inventory.SerialNu AND X.A_Code = S_Inventory.A_Code AND "
                                      "X.K_Code = S_Inventory.K_Code)"));
            named(q, t).bind(QStringLiteral("D"), qlonglong(doc)).bind(QStringLiteral("S"), sign);
            q.exec();
        }
        // Rows of the same batch, model or colour are summed before the change: an issue with 2
        // and 3 of one batch gives back 5 in one update. WHERE EXISTS leaves other stock rows
        // untouched. A stock row that no longer exists is not made again, unlike in moveStock.
        for (const char* sql :
             {"UPDATE Exp_Inventory SET Mojodi = Mojodi + COALESCE((SELECT SUM(X.Qty) "
              "FROM &TE X WHERE X.&ID = :D AND X.A_Code = Exp_Inventory.A_Code AND "
              "X.K_Code = Exp_Inventory.K_Code AND X.BatchNo = Exp_Inventory.BatchNo), "
              "0) * :S WHERE EXISTS (SELECT 1 FROM &TE X WHERE X.&ID = :D AND X.A_Code "
              "= Exp_Inventory.A_Code AND X.K_Code = Exp_Inventory.K_Code AND X.BatchNo "
              "= Exp_Inventory.BatchNo)",
              "UPDATE Model_Inventory SET Mojodi = Mojodi + COALESCE((SELECT SUM(X.Qty) "
              "FROM &TM X WHERE X.&ID = :D AND X.A_Code = Model_Inventory.A_Code AND "
              "X.K_Code = Model_Inventory.K_Code AND X.M_Code = Model_Inventory.M_Code), "
              "0) * :S WHERE EXISTS (SELECT 1 FROM &TM X WHERE X.&ID = :D AND X.A_Code "
              "= Model_Inventory.A_Code AND X.K_Code = Model_Inventory.K_Code AND "
              "X.M_Code = Model_Inventory.M_Code)",
              "UPDATE Color_Model_Inventory SET Mojodi = Mojodi + COALESCE((SELECT "
              "SUM(X.Qty) FROM &TC X WHERE X.&ID = :D AND X.A_Code = "
              "Color_Model_Inventory.A_Code AND X.K_Code = Color_Model_Inventory.K_Code "
              "AND X.M_Code = Color_Model_Inventory.M_Code AND X.C_Code = "
              "Color_Model_Inventory.C_Code), 0) * :S WHERE EXISTS (SELECT 1 FROM &TC X "
              "WHERE X.&ID = :D AND X.A_Code = Color_Model_Inventory.A_Code AND "
              "X.K_Code = Color_Model_Inventory.K_Code AND X.M_Code = "
              "Color_Model_Inventory.M_Code AND X.C_Code = Color_Model_Inventory.C_Code)"}) {
            Query q(c, QString::fromLatin1(sql));
            named(q, t)
                .bind(QStringLiteral("D"), qlonglong(doc))
                .bind(QStringLiteral("S"), sign)
                .exec();
        }
        // Colours are deleted by document here, so they do not depend on the model rows as they do
        // in UnpostTrackingLine.
        for (const char* sql :
             {"DELETE FROM &TS WHERE &ID = :D", "DELETE FROM &TE WHERE &ID = :D",
              "DELETE FROM &TC WHERE &ID = :D", "DELETE FROM &TM WHERE &ID = :D"}) {
            Query q(c, QString::fromLatin1(sql));
            named(q, t).bind(QStringLiteral("D"), qlonglong(doc)).exec();
        }
    }
}

// Does for one line what UnpostTracking does for a document; the other lines keep their rows and
// their stock. If two lines issued 2 and 3 of one batch, undoing the second gives back 3.
void UnpostTrackingLine(db::Connection& c, qint64 docId, qint64 docRowId, TrackingSide side)
{
    const SideTables t = tablesOf(side);
    const int sign = side == TrackingSide::Issue ? 1 : -1;
    // Takes the statements as plain text, so that one helper can serve the updates and the
    // deletes.
    const auto run = [&](const char* sql) {
        const QString text = QString::fromLatin1(sql);
        Query q(c, text);
        named(q, t)
            .bind(QStringLiteral("D"), qlonglong(docId))
            .bind(QStringLiteral("R"), qlonglong(docRowId));
        // The deletes have no :S, so the sign is bound only where the text holds it.
        if (text.contains(u":S"))
            q.bind(QStringLiteral("S"), sign);
        q.exec();
    };
    // Here the document row must match the line as well, so serials of the document's other lines
    // stay as they are.
    run("UPDATE S_Inventory SET Mojodi = Mojodi + :S WHERE EXISTS (SELECT 1 FROM &TS X WHERE "
        "X.&ID = :D AND X.&ROW = :R AND X.SerialNu = S_Inventory.SerialNu AND X.A_Code = "
        "S_Inventory.A_Code AND X.K_Code = S_Inventory.K_Code)");
    run("UPDATE Exp_Inventory SET Mojodi = Mojodi + COALESCE((SELECT SUM(X.Qty) FROM &TE X WHERE "
        "X.&ID = :D AND X.&ROW = :R AND X.A_Code = Exp_Inventory.A_Code AND X.K_Code = "
        "Exp_Inventory.K_Code AND X.BatchNo = Exp_Inventory.BatchNo), 0) * :S WHERE EXISTS "
        "(SELECT 1 FROM &TE X WHERE X.&ID = :D AND X.&ROW = :R AND X.A_Code = "
        "Exp_Inventory.A_Code AND X.K_Code = Exp_Inventory.K_Code AND X.BatchNo = "
        "Exp_Inventory.BatchNo)");
    // The line condition stands in both subqueries: in the sum it limits the quantity, in EXISTS
    // the stock rows touched. A change to one must be made in the other.
    run("UPDATE Model_Inventory SET Mojodi = Mojodi + COALESCE((SELECT SUM(X.Qty) FROM &TM X "
        "WHERE X.&ID = :D AND X.&ROW = :R AND X.A_Code = Model_Inventory.A_Code AND X.K_Code = "
        "Model_Inventory.K_Code AND X.M_Code = Model_Inventory.M_Code), 0) * :S WHERE EXISTS "
        "(SELECT 1 FROM &TM X WHERE X.&ID = :D AND X.&ROW = :R AND X.A_Code = "
        "Model_Inventory.A_Code AND X.K_Code = Model_Inventory.K_Code AND X.M_Code = "
        "Model_Inventory.M_Code)");
    // Colour rows hang on the line's model rows.
    run("UPDATE Color_Model_Inventory SET Mojodi = Mojodi + COALESCE((SELECT SUM(X.Qty) FROM &TC "
        "X WHERE X.&ID = :D AND X.&MROW IN (SELECT M.RowID FROM &TM M WHERE M.&ID = :D AND "
        "M.&ROW = :R) AND X.A_Code = Color_Model_Inventory.A_Code AND X.K_Code = "
        "Color_Model_Inventory.K_Code AND X.M_Code = Color_Model_Inventory.M_Code AND X.C_Code = "
        "Color_Model_Inventory.C_Code), 0) * :S WHERE EXISTS (SELECT 1 FROM &TC X WHERE X.&ID = "
        ":D AND X.&MROW IN (SELECT M.RowID FROM &TM M WHERE M.&ID = :D AND M.&ROW = :R) AND "
        "X.A_Code = Color_Model_Inventory.A_Code AND X.K_Code = Color_Model_Inventory.K_Code AND "
        "X.M_Code = Color_Model_Inventory.M_Code AND X.C_Code = Color_Model_Inventory.C_Code)");
    // From here on the line's rows go, so any stock change has to stand above.
    run("DELETE FROM &TS WHERE &ID = :D AND &ROW = :R");
    run("DELETE FROM &TE WHERE &ID = :D AND &ROW = :R");
    // The colours must go before the models: the subquery finds them through the line's model
    // rows. With the models deleted first it would find none, and the colour rows would stay
    // behind.
    run("DELETE FROM &TC WHERE &ID = :D AND &MROW IN (SELECT M.RowID FROM &TM M WHERE M.&ID = :D "
        "AND M.&ROW = :R)");
    run("DELETE FROM &TM WHERE &ID = :D AND &ROW = :R");
}

// Fills working document `F` from posted documents, for example to edit them. It neither moves
// stock nor deletes anything, so the documents remain posted until they are undone. `docRowToWork`
// gives, for a document's line row, the working line that takes its tracking.
void CopyTrackingToWorking(db::Connection& c, const QList<qint64>& docIds, TrackingSide side,
                           qint64 F, const QHash<qint64, qint64>& docRowToWork)
{
    const SideTables t = tablesOf(side);
    for (const qint64 doc : docIds) {
        // Tries each mapped row with each document. A statement must match both document and row,
        // so a row of another document finds nothing and adds nothing. The hash has no fixed
        // order, but within a line the ORDER BY keeps the rows in theirs.
        for (auto it = docRowToWork.cbegin(); it != docRowToWork.cend(); ++it) {
            const auto bind = [&](Query& q) -> Query& {
                return named(q, t)
                    .bind(QStringLiteral("D"), qlonglong(doc))
                    .bind(QStringLiteral("DR"), qlonglong(it.key()))
                    .bind(QStringLiteral("F"), qlonglong(F))
                    .bind(QStringLiteral("W"), qlonglong(it.value()));
            };
            // The serial goes into both Val and SerialNu, so either column gives it when the
            // document is checked again. The quantity is 1, as a row is one unit.
            Query s(c, QStringLiteral("INSERT INTO Tmp_Serial (TmpHeader_id, TmpDetail_RowId, "
                                      "A_Code, K_Code, Val, SerialNu, BWar, EWar, Qty) SELECT :F, "
                                      ":W, A_Code, K_Code, SerialNu, SerialNu, BWar, EWar, 1 FROM "
                                      "&TS WHERE &ID = :D AND &ROW = :DR ORDER BY RowID"));
            bind(s).exec();
            // Val takes the text expiry date here, not the batch number; the batch itself travels
            // in BatchNo.
            Query e(c, QStringLiteral("INSERT INTO Tmp_Exp (TmpHeader_id, TmpDetail_RowId, A_Code, "
                                      "K_Code, Val, BatchNo, Manu_Date, Manu_Shdate, Exp_Date, "
                                      "Exp_ShDate, Qty, Exp_Note) SELECT :F, :W, A_Code, K_Code, "
                                      "Exp_ShDate, BatchNo, Manu_Date, Manu_ShDate, Exp_Date, "
                                      "Exp_ShDate, Qty, Exp_Note FROM &TE WHERE &ID = :D AND &ROW "
                                      "= :DR ORDER BY RowID"));
            bind(e).exec();
            struct M
            {
                // The id of the document's model row, needed to find its colours once the model
                // has been copied.
                qint64 row;
                QString A, K, code;
                Quantity qty;
            };
            QList<M> models;
            // Binds its own values rather than using `bind`, as this select has neither :F nor :W.
            Query m(c, QStringLiteral("SELECT RowID, A_Code, K_Code, M_Code, Qty FROM &TM WHERE "
                                      "&ID = :D AND &ROW = :DR ORDER BY RowID"));
            named(m, t)
                .bind(QStringLiteral("D"), qlonglong(doc))
                .bind(QStringLiteral("DR"), qlonglong(it.key()))
                .exec();
            while (m.next())
                models << M{m.at(0).toInt64(), m.at(1).toString(), m.at(2).toString(),
                            m.at(3).toString(), m.at(4).toQuantity()};
            // The models are all in memory by now, so the query can end before the inserts that
            // follow.
            m.close();
            for (const M& x : models) {
                // One insert for each model, because its colours must refer to the AutoId the new
                // row gets. The model's code fills both M_Code and Val.
                Query ins(c, QStringLiteral("INSERT INTO Tmp_Model (TmpHeader_id, TmpDetail_RowId, "
                                            "A_Code, K_Code, M_Code, Val, Qty) VALUES (:F, :W, :A, "
                                            ":K, :M, :M, :Q) RETURNING AutoId"));
                ins.bind(QStringLiteral("F"), qlonglong(F))
                    .bind(QStringLiteral("W"), qlonglong(it.value()))
                    .bind(QStringLiteral("A"), x.A)
                    .bind(QStringLiteral("K"), x.K)
                    .bind(QStringLiteral("M"), x.code)
                    .bind(QStringLiteral("Q"), x.qty);
                ins.first();
                const qint64 autoId = ins.at(0).toInt64();
                ins.close();
                // Moves the colours from the old model id to the new one: if document model row 12
                // became AutoId 30, the rows with &MROW 12 are copied with Model_RowId 30.
                Query col(c, QStringLiteral("INSERT INTO Tmp_Color (TmpHeader_Id, Model_RowId, "
                                            "A_Code, K_Code, M_Code, C_Code, Qty) SELECT :F, :MA, "
                                            "A_Code, K_Code, M_Code, C_Code, Qty FROM &TC WHERE "
                                            "&ID = :D AND &MROW = :MR ORDER BY RowID"));
                named(col, t)
                    .bind(QStringLiteral("F"), qlonglong(F))
                    .bind(QStringLiteral("MA"), qlonglong(autoId))
                    .bind(QStringLiteral("D"), qlonglong(doc))
                    .bind(QStringLiteral("MR"), qlonglong(x.row))
                    .exec();
            }
        }
    }
}

} // namespace tavrik::database
