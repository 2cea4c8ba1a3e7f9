/*
 * Keeps the batch, serial, model and colour rows that belong to one goods line of a temporary
 * invoice, in the tables Tmp_Exp, Tmp_Serial, Tmp_Model and Tmp_Color. An entry is validated
 * first, then compared with the stock tables and with the rows already on the line, and only then
 * inserted by a stored procedure or updated by plain SQL. The methods show the user their own
 * messages and hand back whether something was stored and where the focus goes. Colours hang from
 * a model row, so the model must be saved before its colours can be read back under its id. Free
 * functions beside the store refuse changes to goods already issued, build generated serials and
 * settle what cancelling the dialog may do.
 */
#include "documents/Tracking.h"

#include "common/Dialogs.h"
#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <cmath>

namespace tavrik::documents {

using db::Query;
using db::Value;

namespace {

// The source name under which runAdd writes database errors to the log.
const QString kSource = QStringLiteral("TrackingStore");

// The Persian literals are UTF-8 bytes in the source, so they have to be decoded as UTF-8 to reach
// the screen intact.
QString sq(const char* s)
{
    return QString::fromUtf8(s);
}

// A solar date text is given when it is not the empty mask.
bool solarGiven(const QString& t)
{
    // Trimming comes first because an unfilled mask of blanks and slashes shrinks to "/  /", which
    // then counts as not given, like the empty text and the all-zero date.
    const QString s = t.trimmed();
    return !s.isEmpty() && s != u"0000/00/00" && s != u"/  /" && s != u"    /  /  ";
}

// An invalid QDate becomes a null that still carries the Date type, so the parameter keeps its
// type when no date is known.
Value dateValue(const QDate& d)
{
    return d.isValid() ? Value(d) : Value::null(Value::Type::Date);
}

// The answer of a tracking procedure: 1 added; -1 refused; 0 a database error, logged and shown.
int runAdd(db::StoredProc& sp, bool serial)
{
    // Only DbError is turned into the answer 0; any other exception passes through to the caller.
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e.message());
        ShowInfoMessage(TrackingTexts::InsertError + u'\r' + e.nativeCode() + u'\r' + e.message());
        return 0;
    }
    // The procedure's return value is readable only after it has run. Just -1 means refused: a
    // return of 0 or 5 is answered with 1, so the 0 of this function always stands for a database
    // error.
    const int rv = sp.returnValue();
    if (rv == -1)
        ShowInfoMessage(serial ? TrackingTexts::SaveFailedSerial : TrackingTexts::SaveFailed);
    return rv == -1 ? -1 : 1;
}

// Columns are read by name, so each query that feeds this must deliver all eight names, by alias
// where the table calls them otherwise. The batch number is trimmed here because lineBatch
// compares it exactly. Mojodi is not filled; StockBatches sets it afterwards.
ExpRow expRowOf(const Query& q)
{
    ExpRow r;
    r.AutoId = q[u"AutoId"].toInt64();
    r.BatchNo = q[u"BatchNo"].toString().trimmed();
    r.Manu_Date = q[u"Manu_Date"].toDate();
    r.Exp_Date = q[u"Exp_Date"].toDate();
    r.Manu_Shdate = q[u"Manu_Shdate"].toString();
    r.Exp_ShDate = q[u"Exp_ShDate"].toString();
    r.Qty = q[u"Qty"].toQuantity();
    r.Exp_Note = q[u"Exp_Note"].toString();
    return r;
}

} // namespace

// Decides whether batches are typed in as new or picked from stock. A sales return (SF_BFO) types
// its batches, whereas SerialPageFor lets it pick its serials.
TrackingPage ExpPageFor(SF_kind k)
{
    return k == SF_kind::SF_KH || k == SF_kind::SF_BFO || k == SF_kind::SF_PishFactor_KH
               ? TrackingPage::New
               : TrackingPage::Pick;
}

// SF_BFO is left out of the New kinds here: a returned serial must be one that was sold before, so
// it is picked from the known serials.
TrackingPage SerialPageFor(SF_kind k)
{
    return k == SF_kind::SF_KH || k == SF_kind::SF_PishFactor_KH ? TrackingPage::New
                                                                 : TrackingPage::Pick;
}

// NaN and the infinities become zero instead of reaching the conversion. Ties round away from
// zero, so a positive and a negative amount of the same size round to the same size.
Quantity QuantityOfDouble(double v)
{
    if (!std::isfinite(v))
        return Quantity();
    return Quantity::fromDouble(v, Rounding::HalfAwayFromZero);
}

// For provider kind 'I' one flag is enough, the warehouse's or the goods'. Kind 'E' is never
// controlled, and another kind falls through the CASE to null. A null, like a missing Inventory
// row for the pair, is answered with false.
bool IsStockControlled(db::Connection& c, const QString& A_Code, const QString& K_Code)
{
    Query q(c, QStringLiteral("SELECT CASE K.K_ProviderKind WHEN 'I' THEN CASE WHEN "
                              "COALESCE(A.CtrlMojodi, 0) = 1 OR K.CtrMojodi = 1 THEN 1 ELSE 0 END "
                              "WHEN 'E' THEN 0 END FROM Inventory I JOIN AnbarId A ON A.A_Code = "
                              "I.A_Code JOIN KalaId K ON K.K_Code = I.K_Code WHERE I.A_Code = :A "
                              "AND I.K_Code = :K"));
    q.bind(QStringLiteral("A"), A_Code).bind(QStringLiteral("K"), K_Code);
    return q.first() && !q.at(0).isNull() && q.at(0).toBool();
}

namespace {

// True when the query gives at least one row; the values are not read, which is why callers select
// a constant with LIMIT 1.
bool exists(db::Connection& c, const QString& sql, const QList<std::pair<QString, Value>>& binds)
{
    Query q(c, sql);
    for (const auto& [k, v] : binds)
        q.bind(k, v);
    return q.first();
}

} // namespace

// Returns an empty text when the change is allowed, else the refusal for the caller to show. The
// rule applies only while a bill of kind 1 or 2 is being edited. The search goes by model code
// alone, so an issue row of any warehouse counts.
QString CanChangeModelRow(db::Connection& c, const TrackingContext& ctx, const QString& M_Code)
{
    const EditedBillState& e = ctx.EditedBill;
    if (!e.IsEditing || (e.BillKind != 1 && e.BillKind != 2))
        return {};
    if (exists(c, QStringLiteral("SELECT 1 FROM M_Havaleh WHERE M_Code = :M LIMIT 1"),
               {{QStringLiteral("M"), M_Code}}))
        return sq("از این طرح در جدول حواله ها استفاده شده است. امکان اصلاح یا خذف وجود ندارد");
    return {};
}

// Takes no context, unlike its neighbours: a colour code found in Color_Havaleh is refused whether
// or not a bill is being edited.
QString CanChangeColorRow(db::Connection& c, const QString& C_Code)
{
    if (exists(c, QStringLiteral("SELECT 1 FROM Color_Havaleh WHERE C_Code = :C LIMIT 1"),
               {{QStringLiteral("C"), C_Code}}))
        return sq("از این سریال در جدول حواله ها استفاده شده است. امکان اصلاح یا خذف وجود ندارد");
    return {};
}

// Same gate and same answer as CanChangeModelRow, searched by batch number alone.
QString CanChangeExpRow(db::Connection& c, const TrackingContext& ctx, const QString& BatchNo)
{
    const EditedBillState& e = ctx.EditedBill;
    if (!e.IsEditing || (e.BillKind != 1 && e.BillKind != 2))
        return {};
    if (exists(c, QStringLiteral("SELECT 1 FROM Exp_Havaleh WHERE BatchNo = :B LIMIT 1"),
               {{QStringLiteral("B"), BatchNo}}))
        return sq("از این سری ساخت در جدول حواله ها استفاده شده است. امکان اصلاح یا خذف وجود "
                  "ندارد");
    return {};
}

// The two bill kinds follow different rules. For kind 1 a single issue row of the serial, in any
// warehouse, is enough to refuse. For kind 2 both the warehouse and the stock matter. Other kinds
// are not restricted.
QString CanChangeSerialRow(db::Connection& c, const TrackingContext& ctx, const QString& SerialNu,
                           const QString& A_Code)
{
    const EditedBillState& e = ctx.EditedBill;
    if (!e.IsEditing)
        return {};
    if (e.BillKind == 1 &&
        exists(c, QStringLiteral("SELECT 1 FROM S_Havaleh WHERE SerialNu = :S LIMIT 1"),
               {{QStringLiteral("S"), SerialNu}}))
        return sq("از این سریال در جدول حواله ها استفاده شده است. امکان اصلاح یا حذف وجود ندارد");
    // Both conditions must hold: the serial was issued from this warehouse and its stock there is
    // 0. A serial issued once but back in this warehouse with stock 1 may therefore still be
    // changed.
    if (e.BillKind == 2 &&
        exists(c,
               QStringLiteral("SELECT 1 FROM S_Havaleh WHERE SerialNu = :S AND A_Code = :A "
                              "LIMIT 1"),
               {{QStringLiteral("S"), SerialNu}, {QStringLiteral("A"), A_Code}}) &&
        exists(c,
               QStringLiteral("SELECT 1 FROM S_Inventory WHERE SerialNu = :S AND A_Code = :A "
                              "AND Mojodi = 0 LIMIT 1"),
               {{QStringLiteral("S"), SerialNu}, {QStringLiteral("A"), A_Code}}))
        return sq("از این سریال در جدول حواله ها استفاده شده است. امکان اصلاح یا خذف وجود ندارد");
    return {};
}

TrackingStore::TrackingStore(db::Connection& c, TrackingContext ctx, TrackingLine line)
    : m_c(c), m_ctx(ctx), m_line(std::move(line))
{
}

// Asks the database once and keeps the answer for the life of the store, so a control flag changed
// meanwhile is not noticed by this object.
bool TrackingStore::stockControlled()
{
    if (!m_stockControlled)
        m_stockControlled = IsStockControlled(m_c, m_line.A_Code, m_line.K_Code);
    return *m_stockControlled;
}

// ----- batches -------------------------------------------------------------------------------

QList<ExpRow> TrackingStore::ExpRows()
{
    // A line not yet saved has row id 0, and rows with a null TmpDetail_RowId count as its rows
    // through the COALESCE. Where BatchNo is null, Val stands in. AutoId settles the order of
    // batches with the same expiry text.
    Query q(m_c, QStringLiteral("SELECT AutoId, COALESCE(BatchNo, Val) AS BatchNo, Manu_Date, "
                                "Manu_Shdate, Exp_Date, Exp_ShDate, Qty, Exp_Note FROM Tmp_Exp "
                                "WHERE TmpHeader_id = :H AND COALESCE(TmpDetail_RowId, 0) = :R AND "
                                "A_Code = :A AND K_Code = :K ORDER BY Exp_ShDate, AutoId"));
    q.bind(QStringLiteral("H"), qlonglong(m_line.TmpFactorId))
        .bind(QStringLiteral("R"), qlonglong(m_line.TmpDetailRowID))
        .bind(QStringLiteral("A"), m_line.A_Code)
        .bind(QStringLiteral("K"), m_line.K_Code)
        .exec();
    QList<ExpRow> rows;
    while (q.next())
        rows << expRowOf(q);
    return rows;
}

// Uses the same filter as ExpRows, so the total always covers exactly the rows listed there. SUM
// over no rows is null, which the COALESCE turns into 0.
Quantity TrackingStore::ExpTotal()
{
    return Query::scalar(m_c,
                         QStringLiteral("SELECT COALESCE(SUM(Qty), 0) FROM Tmp_Exp WHERE "
                                        "TmpHeader_id = :H AND COALESCE(TmpDetail_RowId, 0) = :R "
                                        "AND A_Code = :A AND K_Code = :K"),
                         {{QStringLiteral("H"), Value(qlonglong(m_line.TmpFactorId))},
                          {QStringLiteral("R"), Value(qlonglong(m_line.TmpDetailRowID))},
                          {QStringLiteral("A"), Value(m_line.A_Code)},
                          {QStringLiteral("K"), Value(m_line.K_Code)}})
        .toQuantity();
}

// Offers the batches with stock in the line's warehouse, earliest expiry first. AutoId holds the
// RowId of Exp_Inventory here, not an id of Tmp_Exp, so these rows must not go to the edit or
// delete methods.
QList<ExpRow> TrackingStore::StockBatches()
{
    Query q(m_c, QStringLiteral("SELECT RowId AS AutoId, BatchNo, Manu_Date, Manu_Shdate, "
                                "Exp_Date, Exp_ShDate, Mojodi AS Qty, NULL AS Exp_Note FROM "
                                "Exp_Inventory WHERE A_Code = :A AND K_Code = :K AND Mojodi > 0 "
                                "ORDER BY Exp_Date, BatchNo"));
    q.bind(QStringLiteral("A"), m_line.A_Code).bind(QStringLiteral("K"), m_line.K_Code).exec();
    QList<ExpRow> rows;
    while (q.next()) {
        ExpRow r = expRowOf(q);
        // The stock was selected under the name Qty only so that expRowOf can read it. It moves to
        // Mojodi, and Qty goes back to zero because nothing has been chosen from the batch yet.
        r.Mojodi = r.Qty;
        r.Qty = Quantity();
        rows << r;
    }
    return rows;
}

// Looks at the stock rows of this warehouse and goods only; a batch number that stands just on a
// working line is not considered.
QString TrackingStore::GreatestBatchNo()
{
    return Query::scalar(m_c,
                         QStringLiteral("SELECT MAX(BatchNo) FROM Exp_Inventory WHERE A_Code = "
                                        ":A AND K_Code = :K"),
                         {{QStringLiteral("A"), Value(m_line.A_Code)},
                          {QStringLiteral("K"), Value(m_line.K_Code)}})
        .toString();
}

// Stops at the first failing check, shows its message and names the field to return to. A result
// with stored set means only that the entry is valid: nothing has been written, and the caller
// goes on to store it.
StepResult TrackingStore::ValidateNewBatch(const BatchEntry& e)
{
    const auto fail = [](const char* text, EntryFocus f) {
        ShowInfoMessage(QString::fromUtf8(text));
        return StepResult{false, false, f};
    };
    if (e.BatchNo.trimmed().isEmpty())
        return fail("شماره توليد را وارد نمائيد", EntryFocus::BatchNo);
    // Zero is refused as well as a negative quantity.
    if (e.Qty <= Quantity())
        return fail("مقدار خريداري شده بايد از صفر بزرگتر باشد", EntryFocus::Quantity);
    // The test for a missing date precedes the test for a valid one, so an untouched field gets
    // its own message rather than being called wrong.
    if (!solarGiven(e.Manu_Shdate))
        return fail("تاريخ توليد را وارد نمائيد", EntryFocus::ManuDate);
    if (!IsValidSolarDateText(e.Manu_Shdate.trimmed()))
        return fail("تاريخ توليد راصحيح وارد نمائيد", EntryFocus::ManuDate);
    if (!solarGiven(e.Exp_Shdate))
        return fail("تاريخ انقضا را وارد نمائيد", EntryFocus::ExpDate);
    if (!IsValidSolarDateText(e.Exp_Shdate.trimmed()))
        return fail("تاريخ انقضا را صحيح وارد نمائيد", EntryFocus::ExpDate);
    // The conversion waits until both texts have passed the validity check.
    const QDate manu = SolarTextToDateTime(e.Manu_Shdate.trimmed());
    const QDate exp = SolarTextToDateTime(e.Exp_Shdate.trimmed());
    // The comparison is strict: a batch made and expiring on the same day is refused.
    if (!(manu < exp))
        return fail("تاريخ توليد بايد از تاريخ انقضا كوچكتر باشد", EntryFocus::ExpDate);
    return StepResult{true, false, EntryFocus::None};
}

// Expects an entry that ValidateNewBatch has passed, since it converts both dates without testing
// them. The search has no warehouse condition: one batch number of a goods must carry the same
// dates in every warehouse.
bool TrackingStore::CheckBatchDatesConsistent(const BatchEntry& e)
{
    const QDate manu = SolarTextToDateTime(e.Manu_Shdate.trimmed());
    const QDate exp = SolarTextToDateTime(e.Exp_Shdate.trimmed());
    Query q(m_c, QStringLiteral("SELECT Manu_Date, Exp_Date FROM Exp_Inventory WHERE K_Code = :K "
                                "AND BatchNo = :B"));
    q.bind(QStringLiteral("K"), m_line.K_Code).bind(QStringLiteral("B"), e.BatchNo.trimmed());
    q.exec();
    while (q.next()) {
        const QDate m = q.at(0).toDate(), x = q.at(1).toDate();
        // A stored date that is null says nothing and cannot conflict. If a stored row has only an
        // expiry date, the typed manufacture date is accepted and just the expiry is compared.
        if ((m.isValid() && m != manu) || (x.isValid() && x != exp)) {
            ShowInfoMessage(sq("براي اين كالا  قبلا اين شماره توليد وارد شده . تاريخ توليد يا "
                               "تاريخ انقضا را اشتباه وارد كرده ايد"));
            return false;
        }
    }
    return true;
}

// Finds the line's row with this batch number, passing over the row exceptAutoId. Callers that add
// give 0 to pass over none; the editing caller gives the id of its own row, so that a row does not
// clash with itself.
std::optional<ExpRow> TrackingStore::lineBatch(const QString& batchNo, qint64 exceptAutoId)
{
    for (const ExpRow& r : ExpRows())
        if (r.BatchNo == batchNo.trimmed() && r.AutoId != exceptAutoId)
            return r;
    return std::nullopt;
}

namespace {

// Writes q as the new quantity, not as an increase, so a caller that merges must add the old
// amount first. Batch number and dates of the row stay as they are.
void setExpRow(db::Connection& c, qint64 autoId, Quantity q, const QString& note)
{
    Query(c, QStringLiteral("UPDATE Tmp_Exp SET Qty = :Q, Exp_Note = :N WHERE AutoId = :I"))
        .bind(QStringLiteral("Q"), q)
        .bind(QStringLiteral("N"), db::textOrNull(note.trimmed()))
        .bind(QStringLiteral("I"), qlonglong(autoId))
        .exec();
}

} // namespace

// Answers as runAdd does: 1, -1 or 0, with any message already shown. AutoId and Mojodi of r are
// not used, so a row taken from StockBatches can be passed once its Qty is set.
int TrackingStore::InsertBatchRow(const ExpRow& r)
{
    db::StoredProc sp(m_c, QStringLiteral("N_Tmp_FactorExp"));
    sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(m_line.TmpFactorId);
    sp.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(m_line.TmpDetailRowID);
    sp.param(QStringLiteral("A_Code")) = m_line.A_Code;
    sp.param(QStringLiteral("K_Code")) = m_line.K_Code;
    sp.param(QStringLiteral("BatchNo")) = r.BatchNo.trimmed();
    sp.param(QStringLiteral("Manu_Date")) = dateValue(r.Manu_Date);
    sp.param(QStringLiteral("Manu_Shdate")) = r.Manu_Shdate;
    sp.param(QStringLiteral("Exp_Date")) = dateValue(r.Exp_Date);
    sp.param(QStringLiteral("Exp_ShDate")) = r.Exp_ShDate;
    sp.param(QStringLiteral("Qty")) = r.Qty;
    sp.param(QStringLiteral("Exp_Note")) = r.Exp_Note.trimmed();
    return runAdd(sp, false);
}

// Runs the checks that need no question first and calls ask only when the batch is already on the
// line. That keeps a batch to one row per line: a second entry changes the existing row.
StepResult TrackingStore::AddNewBatch(const BatchEntry& e, const std::function<BatchMerge()>& ask)
{
    StepResult v = ValidateNewBatch(e);
    if (!v.stored)
        return v;
    if (!CheckBatchDatesConsistent(e))
        return StepResult{false, false, EntryFocus::ManuDate};
    if (const auto row = lineBatch(e.BatchNo, 0)) {
        const BatchMerge m = ask();
        if (m == BatchMerge::Cancel)
            return StepResult{false, false, EntryFocus::BatchNo};
        // With 10 on the row and 5 entered, Add stores 15 and the other answer stores 5. The
        // entered note replaces the old one in both cases.
        setExpRow(m_c, row->AutoId, m == BatchMerge::Add ? row->Qty + e.Qty : e.Qty, e.Note);
        ShowInfoMessage(TrackingTexts::Created);
        return StepResult{true, true, EntryFocus::BatchNo};
    }
    ExpRow r;
    r.BatchNo = e.BatchNo.trimmed();
    r.Manu_Shdate = e.Manu_Shdate.trimmed();
    r.Exp_ShDate = e.Exp_Shdate.trimmed();
    // The date columns are derived from the very texts stored beside them, so the two forms of
    // each date agree.
    r.Manu_Date = SolarTextToDateTime(r.Manu_Shdate);
    r.Exp_Date = SolarTextToDateTime(r.Exp_ShDate);
    r.Qty = e.Qty;
    r.Exp_Note = e.Note;
    // A refusal and a database error both give false here; runAdd has already told the user which
    // it was.
    const bool ok = InsertBatchRow(r) == 1;
    return StepResult{ok, ok, EntryFocus::BatchNo};
}

// Works like AddNewBatch but on an existing row. If the entry now names a batch held by another
// row of the line, the two rows become one; otherwise the row is rewritten in place.
StepResult TrackingStore::UpdateNewBatchRow(qint64 autoId, const BatchEntry& e,
                                            const std::function<BatchMerge()>& ask)
{
    StepResult v = ValidateNewBatch(e);
    if (!v.stored)
        return v;
    if (!CheckBatchDatesConsistent(e))
        return StepResult{false, false, EntryFocus::ManuDate};
    if (const auto other = lineBatch(e.BatchNo, autoId)) {
        const BatchMerge m = ask();
        if (m == BatchMerge::Cancel)
            return StepResult{false, false, EntryFocus::BatchNo};
        // The other row receives the quantity and the edited row is then deleted, so the batch
        // remains once. With 10 on the other row and 5 in the entry, Add leaves a single row of
        // 15. What the edited row held before plays no part in the sum.
        setExpRow(m_c, other->AutoId, m == BatchMerge::Add ? other->Qty + e.Qty : e.Qty, e.Note);
        Query(m_c, QStringLiteral("DELETE FROM Tmp_Exp WHERE AutoId = :I"))
            .bind(QStringLiteral("I"), qlonglong(autoId))
            .exec();
        ShowInfoMessage(TrackingTexts::Updated);
        return StepResult{true, true, EntryFocus::BatchNo};
    }
    // No other row of the line has this batch, so the edited row keeps its AutoId and takes over
    // all the entered values.
    const QDate manu = SolarTextToDateTime(e.Manu_Shdate.trimmed());
    const QDate exp = SolarTextToDateTime(e.Exp_Shdate.trimmed());
    Query(m_c, QStringLiteral("UPDATE Tmp_Exp SET Qty = :Q, BatchNo = :B, Val = :ES, Manu_Date = "
                              ":MD, Manu_Shdate = :MS, Exp_Date = :ED, Exp_ShDate = :ES, Exp_Note "
                              "= :N WHERE AutoId = :I"))
        .bind(QStringLiteral("Q"), e.Qty)
        .bind(QStringLiteral("B"), e.BatchNo.trimmed())
        .bind(QStringLiteral("MD"), dateValue(manu))
        .bind(QStringLiteral("MS"), e.Manu_Shdate.trimmed())
        .bind(QStringLiteral("ED"), dateValue(exp))
        .bind(QStringLiteral("ES"), e.Exp_Shdate.trimmed())
        .bind(QStringLiteral("N"), db::textOrNull(e.Note.trimmed()))
        .bind(QStringLiteral("I"), qlonglong(autoId))
        .exec();
    ShowInfoMessage(TrackingTexts::Updated);
    return StepResult{true, true, EntryFocus::BatchNo};
}

// Puts a quantity of a batch picked from stock on the line. The limit is the line's requested
// quantity EdRequest, which the total over all its batches may reach but not pass. A batch already
// on the line is merged after asking, as in AddNewBatch.
StepResult TrackingStore::AddStockBatch(const ExpRow& stock, Quantity q, const QString& note,
                                        const std::function<BatchMerge()>& ask)
{
    // Read before anything is written, so it still includes the old quantity of a row about to be
    // changed; the sums below rely on that.
    const Quantity selected = ExpTotal();
    if (const auto row = lineBatch(stock.BatchNo, 0)) {
        const BatchMerge m = ask();
        if (m == BatchMerge::Cancel)
            return {};
        if (m == BatchMerge::Add) {
            // Only a document that takes goods out of stock, with goods under stock control, is
            // limited here. With 10 in stock and 6 on the row, adding 5 makes 11 and is refused,
            // while adding 4 passes. The control query is skipped when the document does not leave
            // stock.
            if (m_ctx.leavesStock() && stockControlled() && stock.Mojodi < row->Qty + q) {
                ShowInfoMessage(TrackingTexts::OverStockAdd);
                return {};
            }
            // With 20 requested and 18 selected, adding 3 gives 21 and is refused; adding 2
            // reaches 20 exactly and passes.
            if (m_line.EdRequest < selected + q) {
                ShowInfoMessage(TrackingTexts::OverRequestAdd);
                return {};
            }
            setExpRow(m_c, row->AutoId, row->Qty + q, note);
        } else {
            // The row's old quantity leaves the total before the new one enters. With 20
            // requested, 18 selected and 6 of them on this row, 8 gives 20 and passes, while 9
            // gives 21 and is refused.
            if (m_line.EdRequest < selected - row->Qty + q) {
                ShowInfoMessage(TrackingTexts::OverRequestReplace);
                return {};
            }
            setExpRow(m_c, row->AutoId, q, note);
        }
        ShowInfoMessage(TrackingTexts::Created);
        return StepResult{true, false, EntryFocus::Search};
    }
    if (m_line.EdRequest < selected + q) {
        ShowInfoMessage(TrackingTexts::OverRequestAdd);
        return {};
    }
    // The stock row supplies batch number and dates; quantity and note come from the user.
    ExpRow r = stock;
    r.Qty = q;
    r.Exp_Note = note;
    const bool ok = InsertBatchRow(r) == 1;
    return StepResult{ok, false, EntryFocus::Search};
}

// The total is read afresh from the database while row.Qty comes from the caller, so row must
// carry the quantity now stored. A stale value would shift the comparison with EdRequest by the
// difference.
StepResult TrackingStore::EditStockBatchRow(const ExpRow& row, Quantity q, const QString& note)
{
    if (m_line.EdRequest < ExpTotal() - row.Qty + q) {
        ShowInfoMessage(TrackingTexts::OverRequestReplace);
        return {};
    }
    setExpRow(m_c, row.AutoId, q, note);
    ShowInfoMessage(TrackingTexts::Updated);
    return StepResult{true, false, EntryFocus::None};
}

// Asks CanChangeExpRow first and shows its refusal. True means the delete ran without an error,
// even if the row was already gone.
bool TrackingStore::DeleteExpRow(const ExpRow& r)
{
    if (const QString refused = CanChangeExpRow(m_c, m_ctx, r.BatchNo); !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return false;
    }
    Query(m_c, QStringLiteral("DELETE FROM Tmp_Exp WHERE AutoId = :I"))
        .bind(QStringLiteral("I"), qlonglong(r.AutoId))
        .exec();
    return true;
}

// ----- serials -------------------------------------------------------------------------------

QList<SerialRow> TrackingStore::SerialRows()
{
    // The columns are read by position into SerialRow, so their order in the SELECT must stay id,
    // serial, start and end of warranty. As with batches, a null row id counts as 0 and Val stands
    // in for a missing SerialNu.
    Query q(m_c, QStringLiteral("SELECT AutoId, COALESCE(SerialNu, Val), BWar, EWar FROM "
                                "Tmp_Serial WHERE TmpHeader_id = :H AND COALESCE(TmpDetail_RowId, "
                                "0) = :R AND A_Code = :A AND K_Code = :K ORDER BY BWar, AutoId"));
    q.bind(QStringLiteral("H"), qlonglong(m_line.TmpFactorId))
        .bind(QStringLiteral("R"), qlonglong(m_line.TmpDetailRowID))
        .bind(QStringLiteral("A"), m_line.A_Code)
        .bind(QStringLiteral("K"), m_line.K_Code)
        .exec();
    QList<SerialRow> rows;
    while (q.next())
        rows << SerialRow{q.at(0).toInt64(), q.at(1).toString().trimmed(), q.at(2).toString(),
                          q.at(3).toString()};
    return rows;
}

// Same filter as SerialRows. Each row is one unit of the goods, which lets CancelTrackedLine
// compare this count with the line's quantity.
int TrackingStore::SerialCount()
{
    return Query::scalar(m_c,
                         QStringLiteral("SELECT COUNT(*) FROM Tmp_Serial WHERE TmpHeader_id = :H "
                                        "AND COALESCE(TmpDetail_RowId, 0) = :R AND A_Code = :A AND "
                                        "K_Code = :K"),
                         {{QStringLiteral("H"), Value(qlonglong(m_line.TmpFactorId))},
                          {QStringLiteral("R"), Value(qlonglong(m_line.TmpDetailRowID))},
                          {QStringLiteral("A"), Value(m_line.A_Code)},
                          {QStringLiteral("K"), Value(m_line.K_Code)}})
        .toInt();
}

// Gives one page of at most limit serials, in serial order, that contain the filter text in any
// letter case. For the next page the caller passes the last serial received as afterSerial; an
// empty one starts from the beginning.
QList<SerialRow> TrackingStore::PickSerials(const QString& filter, int limit,
                                            const QString& afterSerial)
{
    // The filter is a bound LIKE pattern: its own wildcard characters are escaped.
    QString pattern = filter.trimmed().toUpper();
    // The backslash has to be doubled first, otherwise the ones put before % and _ would be
    // doubled too. A filter of A_5% becomes A\_5\% and then matches only those very characters.
    pattern.replace(u'\\', QStringLiteral("\\\\"))
        .replace(u'%', QStringLiteral("\\%"))
        .replace(u'_', QStringLiteral("\\_"));
    pattern = u'%' + pattern + u'%';
    // Both queries return the same four columns for the loop below. The one for sales returns
    // groups a serial over its warehouses, so it has no single stock row and gives 0 as the id.
    QString sql;
    if (m_ctx.S_F_K == SF_kind::SF_BFO) {
        // Sold out: serials of the goods whose stock adds up to 0 everywhere.
        sql = QStringLiteral(
            "SELECT 0, S.SerialNu, MAX(S.BWar), MAX(S.EWar) FROM S_Inventory S WHERE S.K_Code = "
            ":K AND UPPER(S.SerialNu) LIKE :P ESCAPE '\\' AND (:First = 1 OR S.SerialNu > :After) "
            "AND NOT EXISTS "
            "(SELECT 1 FROM Tmp_Serial T WHERE T.TmpHeader_id = :H AND T.K_Code = :K AND "
            "COALESCE(T.SerialNu, T.Val) = S.SerialNu) GROUP BY S.K_Code, S.SerialNu HAVING "
            "SUM(S.Mojodi) = 0 ORDER BY S.SerialNu LIMIT :L");
    } else {
        // Offers only serials with stock in this warehouse. Those already on the temporary invoice
        // are left out whichever of its lines holds them, because the subquery has no condition on
        // the detail row.
        sql = QStringLiteral(
            "SELECT S.RowId, S.SerialNu, S.BWar, S.EWar FROM S_Inventory S WHERE S.A_Code = :A "
            "AND S.K_Code = :K AND S.Mojodi > 0 AND UPPER(S.SerialNu) LIKE :P ESCAPE '\\' AND "
            "(:First = 1 OR S.SerialNu > :After) AND NOT EXISTS (SELECT 1 FROM Tmp_Serial T WHERE "
            "T.TmpHeader_id = :H AND T.A_Code = :A AND T.K_Code = :K AND COALESCE(T.SerialNu, "
            "T.Val) = S.SerialNu) ORDER BY S.SerialNu LIMIT :L");
    }
    Query q(m_c, sql);
    // On the first page :First is 1 and the comparison with :After has no effect; the dash merely
    // fills the parameter.
    q.bind(QStringLiteral("K"), m_line.K_Code)
        .bind(QStringLiteral("H"), qlonglong(m_line.TmpFactorId))
        .bind(QStringLiteral("P"), pattern)
        .bind(QStringLiteral("First"), afterSerial.isEmpty() ? 1 : 0)
        .bind(QStringLiteral("After"), afterSerial.isEmpty() ? QStringLiteral("-") : afterSerial)
        .bind(QStringLiteral("L"), limit);
    // The query for sales returns spans all warehouses and has no :A, so the warehouse is bound
    // only for the other one.
    if (m_ctx.S_F_K != SF_kind::SF_BFO)
        q.bind(QStringLiteral("A"), m_line.A_Code);
    q.exec();
    QList<SerialRow> rows;
    while (q.next())
        rows << SerialRow{q.at(0).toInt64(), q.at(1).toString().trimmed(), q.at(2).toString(),
                          q.at(3).toString()};
    return rows;
}

// Only the serial is compulsory. As in ValidateNewBatch, stored in a good result means valid, not
// written.
StepResult TrackingStore::ValidateSerialEntry(const QString& serial, const QString& bWar,
                                              const QString& eWar)
{
    const auto fail = [](const char* text, EntryFocus f) {
        ShowInfoMessage(QString::fromUtf8(text));
        return StepResult{false, false, f};
    };
    if (serial.trimmed().isEmpty())
        return fail("شماره سريال را وارد نمائيد", EntryFocus::Serial);
    // A warranty date left empty is accepted; each one is checked only when given, and the order
    // of the two only when both are.
    const bool b = solarGiven(bWar), e = solarGiven(eWar);
    if (b && !IsValidSolarDateText(bWar.trimmed()))
        return fail("تاريخ شروع گارانتي راصحيح وارد نمائيد", EntryFocus::BWar);
    if (e && !IsValidSolarDateText(eWar.trimmed()))
        return fail("تاريخ پايان گارانتي را صحيح وارد نمائيد", EntryFocus::EWar);
    // The dates are compared as text, which follows the calendar for year-first, zero-padded
    // dates: "1403/09/30" sorts before "1403/10/01". The same day for start and end passes.
    if (b && e && bWar.trimmed() > eWar.trimmed())
        return fail("تاريخ شروع گارانتي  بايد از تاريخ پايان گارانتي كوچكتر باشد",
                    EntryFocus::BWar);
    return StepResult{true, false, EntryFocus::None};
}

// Applies opposite rules by document kind. Outside a sales return the serial must be new to
// S_Inventory, under any goods and in any warehouse. In a sales return it must be known, belong to
// this goods and have no stock left.
bool TrackingStore::CheckSerialAgainstStock(const QString& serial)
{
    const QString s = serial.trimmed();
    if (m_ctx.S_F_K != SF_kind::SF_BFO) {
        if (exists(m_c, QStringLiteral("SELECT 1 FROM S_Inventory WHERE SerialNu = :S LIMIT 1"),
                   {{QStringLiteral("S"), s}})) {
            ShowInfoMessage(sq("اين شماره سريال قبلا در سيستم وارد شده است و تکراري مي باشد."));
            return false;
        }
        return true;
    }
    // The three tests run from the general to the particular, so the user learns whether the
    // serial is unknown, belongs to other goods or is still in stock.
    if (!exists(m_c, QStringLiteral("SELECT 1 FROM S_Inventory WHERE SerialNu = :S LIMIT 1"),
                {{QStringLiteral("S"), s}})) {
        ShowInfoMessage(TrackingTexts::SerialUnknown);
        return false;
    }
    // Without the goods condition here, a serial of other goods would pass: the stock sum below
    // would find no rows for this goods and yield 0.
    if (!exists(m_c,
                QStringLiteral("SELECT 1 FROM S_Inventory WHERE SerialNu = :S AND K_Code = :K "
                               "LIMIT 1"),
                {{QStringLiteral("S"), s}, {QStringLiteral("K"), m_line.K_Code}})) {
        ShowInfoMessage(sq("شماره سريال وارد شده مربوط به اين کالا نمي باشد."));
        return false;
    }
    // Sold: no stock of it in any warehouse.
    if (Query::scalar(
            m_c,
            QStringLiteral("SELECT COALESCE(SUM(Mojodi), 0) FROM S_Inventory WHERE "
                           "SerialNu = :S AND K_Code = :K"),
            {{QStringLiteral("S"), Value(s)}, {QStringLiteral("K"), Value(m_line.K_Code)}})
            .toQuantity() != Quantity()) {
        ShowInfoMessage(sq("اين شماره سريال داراي موجودي مي باشد"));
        return false;
    }
    return true;
}

// Trims the serial but passes the warranty texts as they are; CreateSerial trims them beforehand.
// The answer is that of runAdd, with the refusal text meant for serials.
int TrackingStore::InsertSerialRow(const SerialRow& s)
{
    db::StoredProc sp(m_c, QStringLiteral("N_Tmp_FactorSerial"));
    sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(m_line.TmpFactorId);
    sp.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(m_line.TmpDetailRowID);
    sp.param(QStringLiteral("A_Code")) = m_line.A_Code;
    sp.param(QStringLiteral("K_Code")) = m_line.K_Code;
    sp.param(QStringLiteral("SerialNu")) = s.SerialNu.trimmed();
    sp.param(QStringLiteral("BWar")) = s.BWar;
    sp.param(QStringLiteral("EWar")) = s.EWar;
    return runAdd(sp, true);
}

namespace {

// The rows come trimmed from SerialRows, so trimming the entry makes the exact comparison fair. An
// exceptAutoId of 0 is how callers say that no row is to be passed over.
bool serialOnLine(const QList<SerialRow>& rows, const QString& serial, qint64 exceptAutoId)
{
    for (const SerialRow& r : rows)
        if (r.SerialNu == serial.trimmed() && r.AutoId != exceptAutoId)
            return true;
    return false;
}

} // namespace

// Adds a typed serial after three gates: the entry itself, the stock rule of the document kind,
// and the rows already on this line. Nothing is written unless all three pass.
StepResult TrackingStore::CreateSerial(const QString& serial, const QString& bWar,
                                       const QString& eWar)
{
    StepResult v = ValidateSerialEntry(serial, bWar, eWar);
    if (!v.stored)
        return v;
    if (!CheckSerialAgainstStock(serial))
        return StepResult{false, false, EntryFocus::Serial};
    if (serialOnLine(SerialRows(), serial, 0)) {
        ShowInfoMessage(TrackingTexts::SerialOnLine);
        return StepResult{false, true, EntryFocus::Serial};
    }
    const bool ok =
        InsertSerialRow(SerialRow{0, serial.trimmed(), bWar.trimmed(), eWar.trimmed()}) == 1;
    return StepResult{ok, ok, EntryFocus::Serial};
}

// Passes the same gates as CreateSerial, but the row's own id is excluded from the duplicate test,
// so changing only the warranty dates is not taken for a repeated serial.
StepResult TrackingStore::UpdateSerialRow(qint64 autoId, const QString& serial, const QString& bWar,
                                          const QString& eWar)
{
    StepResult v = ValidateSerialEntry(serial, bWar, eWar);
    if (!v.stored)
        return v;
    if (!CheckSerialAgainstStock(serial))
        return StepResult{false, false, EntryFocus::Serial};
    if (serialOnLine(SerialRows(), serial, autoId)) {
        ShowInfoMessage(TrackingTexts::SerialOnLine);
        return StepResult{false, true, EntryFocus::Serial};
    }
    // SerialNu and Val are written together because the reading queries take Val wherever SerialNu
    // is null.
    Query(m_c, QStringLiteral("UPDATE Tmp_Serial SET BWar = :B, EWar = :E, SerialNu = :S, Val = "
                              ":S WHERE AutoId = :I"))
        .bind(QStringLiteral("B"), bWar.trimmed())
        .bind(QStringLiteral("E"), eWar.trimmed())
        .bind(QStringLiteral("S"), serial.trimmed())
        .bind(QStringLiteral("I"), qlonglong(autoId))
        .exec();
    ShowInfoMessage(TrackingTexts::Updated);
    return StepResult{true, true, EntryFocus::Serial};
}

// Adds a serial picked from the lists. CheckSerialAgainstStock is called for sales returns only:
// for the other kinds it demands a serial unknown to stock and would refuse every serial picked
// from there.
StepResult TrackingStore::AddStockSerial(const SerialRow& s, const QString& searchText)
{
    // Read once for two uses, the duplicate test and the count against the request.
    const QList<SerialRow> rows = SerialRows();
    if (serialOnLine(rows, s.SerialNu, 0)) {
        ShowInfoMessage(TrackingTexts::SerialOnLine);
        return StepResult{false, false, EntryFocus::Search};
    }
    // Each serial is one unit. With 3 requested and 3 on the line, the next one would make 4 and
    // is refused.
    if (m_line.EdRequest < Quantity::fromWhole(rows.size() + 1)) {
        ShowInfoMessage(TrackingTexts::OverRequestAdd);
        return {};
    }
    // A sales return takes only a serial of this goods that was sold.
    if (m_ctx.S_F_K == SF_kind::SF_BFO && !CheckSerialAgainstStock(s.SerialNu))
        return StepResult{false, false, EntryFocus::Search};
    // Covers both a refusal and a database error; runAdd has shown the message by then.
    if (InsertSerialRow(s) != 1)
        return {};
    app::LogMessage(QStringLiteral("Insert Serial : mstable :"),
                    s.SerialNu + QStringLiteral("Search :") + searchText);
    return StepResult{true, true, EntryFocus::Search};
}

// Looks up one whole serial, where PickSerials searches for a part of it. A blank text gives
// nothing without asking the database.
std::optional<SerialRow> TrackingStore::DirectPickSerial(const QString& serial)
{
    const QString s = serial.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // In a sales return the stock must add up to 0 over all warehouses, as in PickSerials. That
    // query does not leave out serials already on the invoice; a repeat on the same line is caught
    // later by AddStockSerial.
    Query q(m_c, m_ctx.S_F_K == SF_kind::SF_BFO
                     ? QStringLiteral("SELECT 0, SerialNu, MAX(BWar), MAX(EWar) FROM S_Inventory "
                                      "WHERE K_Code = :K AND SerialNu = :S GROUP BY SerialNu "
                                      "HAVING SUM(Mojodi) = 0")
                     : QStringLiteral("SELECT S.RowId, S.SerialNu, S.BWar, S.EWar FROM S_Inventory "
                                      "S WHERE S.A_Code = :A AND S.K_Code = :K AND S.SerialNu = :S "
                                      "AND S.Mojodi > 0 AND NOT EXISTS (SELECT 1 FROM Tmp_Serial T "
                                      "WHERE T.TmpHeader_id = :H AND T.A_Code = :A AND T.K_Code = "
                                      ":K AND COALESCE(T.SerialNu, T.Val) = S.SerialNu)"));
    q.bind(QStringLiteral("K"), m_line.K_Code).bind(QStringLiteral("S"), s);
    // The warehouse and the invoice id occur only in the second query, so they are bound only for
    // it.
    if (m_ctx.S_F_K != SF_kind::SF_BFO)
        q.bind(QStringLiteral("A"), m_line.A_Code)
            .bind(QStringLiteral("H"), qlonglong(m_line.TmpFactorId));
    if (!q.first())
        return std::nullopt;
    return SerialRow{q.at(0).toInt64(), q.at(1).toString().trimmed(), q.at(2).toString(),
                     q.at(3).toString()};
}

// The line's warehouse goes along because the rule for bills of kind 2 depends on it.
bool TrackingStore::DeleteSerialRow(const SerialRow& s)
{
    if (const QString refused = CanChangeSerialRow(m_c, m_ctx, s.SerialNu, m_line.A_Code);
        !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return false;
    }
    Query(m_c, QStringLiteral("DELETE FROM Tmp_Serial WHERE AutoId = :I"))
        .bind(QStringLiteral("I"), qlonglong(s.AutoId))
        .exec();
    return true;
}

// ----- models and colours --------------------------------------------------------------------

QList<TrackingStore::ModelRow> TrackingStore::ExistingModels()
{
    // Has no condition on Mojodi, so models whose stock is 0 are listed too. Only Mojodi is filled
    // as an amount; AutoId and Qty belong to the rows of the line, not to this list.
    Query q(m_c, QStringLiteral("SELECT I.M_Code, M.M_Name, M.M_Desc, I.Mojodi, "
                                "COALESCE(M.Has_Color, 0) FROM Model_Inventory I JOIN Model M ON "
                                "M.M_Code = I.M_Code WHERE I.A_Code = :A AND I.K_Code = :K ORDER "
                                "BY M.M_Name"));
    q.bind(QStringLiteral("A"), m_line.A_Code).bind(QStringLiteral("K"), m_line.K_Code).exec();
    QList<ModelRow> rows;
    while (q.next()) {
        ModelRow r;
        r.M_Code = q.at(0).toString().trimmed();
        r.M_Name = q.at(1).toString();
        r.M_Desc = q.at(2).toString();
        r.Mojodi = q.at(3).toQuantity();
        r.Has_Color = q.at(4).toInt() == 1;
        rows << r;
    }
    return rows;
}

QList<TrackingStore::ModelRow> TrackingStore::ModelRows()
{
    // The LEFT JOIN keeps a row of the line even if its code has no Model record, so ModelTotal
    // still counts its quantity.
    Query q(m_c, QStringLiteral("SELECT T.AutoId, COALESCE(T.M_Code, T.Val), M.M_Name, M.M_Desc, "
                                "T.Qty, COALESCE(M.Has_Color, 0) FROM Tmp_Model T LEFT JOIN Model "
                                "M ON M.M_Code = COALESCE(T.M_Code, T.Val) WHERE T.TmpHeader_id = "
                                ":H AND COALESCE(T.TmpDetail_RowId, 0) = :R AND T.A_Code = :A AND "
                                "T.K_Code = :K ORDER BY T.AutoId"));
    q.bind(QStringLiteral("H"), qlonglong(m_line.TmpFactorId))
        .bind(QStringLiteral("R"), qlonglong(m_line.TmpDetailRowID))
        .bind(QStringLiteral("A"), m_line.A_Code)
        .bind(QStringLiteral("K"), m_line.K_Code)
        .exec();
    QList<ModelRow> rows;
    while (q.next()) {
        ModelRow r;
        r.AutoId = q.at(0).toInt64();
        r.M_Code = q.at(1).toString().trimmed();
        r.M_Name = q.at(2).toString();
        r.M_Desc = q.at(3).toString();
        r.Qty = q.at(4).toQuantity();
        r.Has_Color = q.at(5).toInt() == 1;
        rows << r;
    }
    return rows;
}

// Adds up the rows that ModelRows lists; a line without models gives zero.
Quantity TrackingStore::ModelTotal()
{
    Quantity t;
    for (const ModelRow& r : ModelRows())
        t += r.Qty;
    return t;
}

// M_Code is compared as given with the trimmed codes of the rows, so the caller must pass it
// without surrounding blanks.
std::optional<TrackingStore::ModelRow> TrackingStore::ModelRowOf(const QString& M_Code)
{
    for (const ModelRow& r : ModelRows())
        if (r.M_Code == M_Code)
            return r;
    return std::nullopt;
}

// Sets the model's quantity on the line and returns the id of its row, or 0 if the insert was
// refused or failed. That id is the modelRowId that the colour methods need. An existing row gets
// q as its new quantity, not as an addition.
qint64 TrackingStore::SaveModelQuantity(const QString& M_Code, Quantity q)
{
    if (const auto row = ModelRowOf(M_Code)) {
        Query(m_c, QStringLiteral("UPDATE Tmp_Model SET Qty = :Q WHERE AutoId = :I"))
            .bind(QStringLiteral("Q"), q)
            .bind(QStringLiteral("I"), qlonglong(row->AutoId))
            .exec();
        return row->AutoId;
    }
    db::StoredProc sp(m_c, QStringLiteral("N_Tmp_FactorModel"));
    sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(m_line.TmpFactorId);
    sp.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(m_line.TmpDetailRowID);
    sp.param(QStringLiteral("A_Code")) = m_line.A_Code;
    sp.param(QStringLiteral("K_Code")) = m_line.K_Code;
    sp.param(QStringLiteral("M_Code")) = M_Code;
    sp.param(QStringLiteral("Qty")) = q;
    // Declared as output before the call so that the new row's id can be read after it.
    sp.param(QStringLiteral("Id_NIR")).setOutput();
    if (runAdd(sp, false) != 1)
        return 0;
    const qint64 id = sp.param(QStringLiteral("Id_NIR")).asInt64();
    // Runs only for a new row, since an updated one keeps the id its colours already point to. The
    // call does not go through runAdd, so a DbError here reaches the caller.
    db::StoredProc mv(m_c, QStringLiteral("Set_TmpColorRowId_ToModel"));
    mv.param(QStringLiteral("TmpHeader_id")) = qlonglong(m_line.TmpFactorId);
    mv.param(QStringLiteral("A_Code")) = m_line.A_Code;
    mv.param(QStringLiteral("K_Code")) = m_line.K_Code;
    mv.param(QStringLiteral("M_Code")) = M_Code;
    mv.param(QStringLiteral("Parent_RowId")) = qlonglong(id);
    mv.execProc();
    return id;
}

// Deletes only the Tmp_Model row after CanChangeModelRow has agreed; no statement for Tmp_Color is
// issued here.
bool TrackingStore::DeleteModelRow(const ModelRow& r)
{
    if (const QString refused = CanChangeModelRow(m_c, m_ctx, r.M_Code); !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return false;
    }
    Query(m_c, QStringLiteral("DELETE FROM Tmp_Model WHERE AutoId = :I"))
        .bind(QStringLiteral("I"), qlonglong(r.AutoId))
        .exec();
    return true;
}

QList<TrackingStore::ColorRow> TrackingStore::ExistingColors(const QString& M_Code)
{
    // Lists the model's colours in this warehouse, those with stock 0 included. The model code is
    // not selected, so each row takes it from the argument.
    Query q(m_c, QStringLiteral("SELECT I.C_Code, C.C_Name, C.C_Desc, I.Mojodi FROM "
                                "Color_Model_Inventory I JOIN Color C ON C.C_Code = I.C_Code WHERE "
                                "I.A_Code = :A AND I.K_Code = :K AND I.M_Code = :M ORDER BY "
                                "C.C_Name"));
    q.bind(QStringLiteral("A"), m_line.A_Code)
        .bind(QStringLiteral("K"), m_line.K_Code)
        .bind(QStringLiteral("M"), M_Code)
        .exec();
    QList<ColorRow> rows;
    while (q.next()) {
        ColorRow r;
        r.M_Code = M_Code;
        r.C_Code = q.at(0).toString().trimmed();
        r.C_Name = q.at(1).toString();
        r.C_Desc = q.at(2).toString();
        r.Mojodi = q.at(3).toQuantity();
        rows << r;
    }
    return rows;
}

// The line's row id is not part of the filter: colours belong to a line through modelRowId, the id
// of their Tmp_Model row. A colour row with a null Model_RowId does not appear.
QList<TrackingStore::ColorRow> TrackingStore::ColorRows(const QString& M_Code, qint64 modelRowId)
{
    Query q(m_c, QStringLiteral("SELECT T.RowId, T.Model_RowId, T.C_Code, C.C_Name, C.C_Desc, "
                                "T.Qty FROM Tmp_Color T LEFT JOIN Color C ON C.C_Code = T.C_Code "
                                "WHERE T.TmpHeader_Id = :H AND T.A_Code = :A AND T.K_Code = :K AND "
                                "T.M_Code = :M AND T.Model_RowId = :R ORDER BY T.RowId"));
    q.bind(QStringLiteral("H"), qlonglong(m_line.TmpFactorId))
        .bind(QStringLiteral("A"), m_line.A_Code)
        .bind(QStringLiteral("K"), m_line.K_Code)
        .bind(QStringLiteral("M"), M_Code)
        .bind(QStringLiteral("R"), qlonglong(modelRowId))
        .exec();
    QList<ColorRow> rows;
    while (q.next()) {
        ColorRow r;
        r.RowId = q.at(0).toInt64();
        r.Model_RowId = q.at(1).toInt64();
        r.M_Code = M_Code;
        r.C_Code = q.at(2).toString().trimmed();
        r.C_Name = q.at(3).toString();
        r.C_Desc = q.at(4).toString();
        r.Qty = q.at(5).toQuantity();
        rows << r;
    }
    return rows;
}

// The sum over one model row only; zero when it has no colours.
Quantity TrackingStore::ColorTotal(const QString& M_Code, qint64 modelRowId)
{
    Quantity t;
    for (const ColorRow& r : ColorRows(M_Code, modelRowId))
        t += r.Qty;
    return t;
}

// Replaces the quantity if the colour is already under this model row, else inserts it. False
// comes only from the insert, after runAdd has shown why. C_Code must come without surrounding
// blanks to match an existing row.
bool TrackingStore::SaveColorQuantity(const QString& M_Code, qint64 modelRowId,
                                      const QString& C_Code, Quantity q)
{
    for (const ColorRow& r : ColorRows(M_Code, modelRowId)) {
        if (r.C_Code == C_Code) {
            Query(m_c, QStringLiteral("UPDATE Tmp_Color SET Qty = :Q WHERE RowId = :I"))
                .bind(QStringLiteral("Q"), q)
                .bind(QStringLiteral("I"), qlonglong(r.RowId))
                .exec();
            return true;
        }
    }
    db::StoredProc sp(m_c, QStringLiteral("N_Tmp_FactorColor"));
    sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(m_line.TmpFactorId);
    sp.param(QStringLiteral("Model_RowId")) = qlonglong(modelRowId);
    sp.param(QStringLiteral("A_Code")) = m_line.A_Code;
    sp.param(QStringLiteral("K_Code")) = m_line.K_Code;
    sp.param(QStringLiteral("M_Code")) = M_Code;
    sp.param(QStringLiteral("C_Code")) = C_Code;
    sp.param(QStringLiteral("Qty")) = q;
    return runAdd(sp, false) == 1;
}

// Since CanChangeColorRow ignores the editing state, a colour that occurs in Color_Havaleh cannot
// be deleted even from a new document.
bool TrackingStore::DeleteColorRow(const ColorRow& r)
{
    if (const QString refused = CanChangeColorRow(m_c, r.C_Code); !refused.isEmpty()) {
        ShowInfoMessage(refused);
        return false;
    }
    Query(m_c, QStringLiteral("DELETE FROM Tmp_Color WHERE RowId = :I"))
        .bind(QStringLiteral("I"), qlonglong(r.RowId))
        .exec();
    return true;
}

// Hands over invoice, warehouse, goods and model but no line or model row id, so the choice of
// rows lies with the procedure. A DbError goes to the caller.
void TrackingStore::DeleteUnattachedColors(const QString& M_Code)
{
    db::StoredProc sp(m_c, QStringLiteral("Del_Non_Selected_Color"));
    sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(m_line.TmpFactorId);
    sp.param(QStringLiteral("A_Code")) = m_line.A_Code;
    sp.param(QStringLiteral("K_Code")) = m_line.K_Code;
    sp.param(QStringLiteral("M_Code")) = M_Code;
    sp.execProc();
}

// ----- generated serials ---------------------------------------------------------------------

std::optional<QString> GeneratedSerialPrefix(const QString& K_Code, const QDate& date)
{
    // One character stands for the year: 2019 is A, 2044 is Z, 2045 is 0 and 2054 is 9. Years
    // outside that span, and invalid dates, give no prefix.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const int yearIndex = date.year() - 2019;
    if (!date.isValid() || yearIndex < 0 || yearIndex >= letters.size())
        return std::nullopt;
    // Takes characters 0-1, 3-5 and 11-14 of the code, counted from 0. For "12.345.678.0123" that
    // is 123450123. If a character among them is not a digit, the conversion fails and there is no
    // prefix.
    const QString digits = K_Code.mid(0, 2) + K_Code.mid(3, 3) + K_Code.mid(11, 4);
    bool ok = false;
    const qulonglong n = digits.toULongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    // 123450123 becomes 75BB30B, and 100 becomes 0000064. Padding never cuts, so from 268435456 on
    // there are eight characters and the prefix grows by one; its length must not be taken as
    // fixed.
    const QString goods = QString::number(n, 16).toUpper().rightJustified(7, u'0');
    const int d = date.day();
    // Days 1 to 26 run from 0A to 0Z, and 27 to 31 from 1A to 1E, so the day always takes two
    // characters.
    const QString day = d <= 26 ? QStringLiteral("0") + QChar(u'A' + d - 1)
                                : QStringLiteral("1") + QChar(u'A' + d - 27);
    // For the goods number 75BB30B on 27 March 2024 the parts are F for the year, C for the month
    // and 1A for the day, giving 75BB30BFC1A.
    return goods + letters.at(yearIndex) + QChar(u'A' + date.month() - 1) + day;
}

std::optional<QChar> NextRunningLetter(db::Connection& c, const QString& prefix)
{
    // The greatest running letter stored, not the last row read: the letters never go back.
    const int n = int(prefix.size());
    // SUBSTR counts from 1, so the letter after a prefix of n characters is at n + 1. The length
    // condition leaves out serials that end with the prefix. Only S_Inventory is read; serials
    // still on working lines do not count.
    const db::Field f =
        Query::scalar(c,
                      QStringLiteral("SELECT MAX(SUBSTR(SerialNu, :P, 1)) FROM S_Inventory WHERE "
                                     "SUBSTR(SerialNu, 1, :N) = :Prefix AND LENGTH(SerialNu) > :N"),
                      {{QStringLiteral("P"), Value(n + 1)},
                       {QStringLiteral("N"), Value(n)},
                       {QStringLiteral("Prefix"), Value(prefix)}});
    const QString greatest = f.toString();
    // No serial with this prefix is in stock records yet, so the letters start at A.
    if (greatest.isEmpty())
        return QChar(u'A');
    const QChar g = greatest.at(0);
    // A greatest character below A, such as a digit, means no letter has been used, and A is
    // given. At Z the letters are exhausted and nothing is returned, which the caller must handle.
    if (g < u'A' || g >= u'Z')
        return g < u'A' ? std::optional<QChar>(QChar(u'A')) : std::nullopt;
    return QChar(g.unicode() + 1);
}

// Numbers run from 1 and are padded to four digits: base X with count 2 gives X0001 and X0002. A
// count of 0 or less gives an empty list, and from 10000 on the number takes five digits.
QStringList GeneratedSerials(const QString& base, int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << base + QString::number(i).rightJustified(4, u'0');
    return out;
}

// Returns an empty text when the dialog may be cancelled, else the message explaining why not. A
// line not yet saved loses its selected rows; for a saved line nothing is undone, only checked
// that the selection still adds up to the stored quantity.
QString CancelTrackedLine(db::Connection& c, const TrackingContext& ctx, const TrackingLine& line,
                          const bool required[3], Quantity dialogQty)
{
    // The index is shared: 0 is models, 1 expiry batches, 2 serials. This array, the words below,
    // required and the choice of total must all keep that order.
    static const char* const dels[3] = {"Del_Non_Selected_Model;1", "Del_Non_Selected_Exp;1",
                                        "Del_Non_Selected_Serial;1"};
    // Each row holds three forms of the word: the first for the opening sentence, the second for
    // the message that offers a choice, the third for the one that rules out cancelling.
    static const char* const words[3][3] = {
        {"طرح هاي", "طرح ها", "طرح کالاها"},
        {"تاريخ انقضاهاي", "تاريخ انقضاها", "تاريخ انقضا کالاها"},
        {"سريال هاي", "سريال ها", "سريال کالاها"}};
    for (int i = 0; i < 3; ++i) {
        if (!required[i])
            continue;
        // An unsaved line has its rows under detail id 0 and no stored quantity to compare with,
        // so each required kind is handed to its delete procedure and the loop goes on.
        if (line.TmpDetailRowID == 0) {
            db::StoredProc sp(c, QString::fromLatin1(dels[i]));
            sp.param(QStringLiteral("TmpHeader_id")) = qlonglong(line.TmpFactorId);
            sp.param(QStringLiteral("TmpDetail_RowId")) = qlonglong(0);
            sp.param(QStringLiteral("A_Code")) = line.A_Code;
            sp.param(QStringLiteral("K_Code")) = line.K_Code;
            sp.execProc();
            continue;
        }
        // The quantity the line had when it was last saved, the measure for whether the selection
        // has changed.
        const Quantity stored =
            db::Query::scalar(c,
                              QStringLiteral("SELECT K_Qty1 FROM TmpDFactor WHERE Id = :Id AND "
                                             "RowID = :R AND A_Code = :A AND K_Code = :K"),
                              {{QStringLiteral("Id"), db::Value(qlonglong(line.TmpFactorId))},
                               {QStringLiteral("R"), db::Value(qlonglong(line.TmpDetailRowID))},
                               {QStringLiteral("A"), db::Value(line.A_Code)},
                               {QStringLiteral("K"), db::Value(line.K_Code)}})
                .toQuantity();
        // A store for this line gives the totals by the same filters the dialog's lists use.
        TrackingStore st(c, ctx, line);
        const Quantity total = i == 0   ? st.ModelTotal()
                               : i == 1 ? st.ExpTotal()
                                        : Quantity::fromWhole(st.SerialCount());
        // Only totals are compared, so a selection changed without altering its sum counts as
        // unchanged. The first kind that differs ends the loop with its message.
        if (stored == total)
            continue;
        const QString head = QStringLiteral("شما تعداد ") + QString::fromUtf8(words[i][0]) +
                             QStringLiteral(" انتخابي را تغيير داده ايد\r");
        // With 10 stored and 12 now selected, a dialog quantity of 12 lets the user either restore
        // the selection or accept the change. With any other dialog quantity accepting is not
        // offered, and the selection must be put back.
        return dialogQty == total
                   ? head + QStringLiteral("بنابراين يا بايد تعداد ") +
                         QString::fromUtf8(words[i][1]) +
                         QStringLiteral(" را به حالت قبل در آوريد\rيا بايد دکمه قبول را "
                                        "فشرده تا تغيير اطلاعات ذخيره گردند")
                   : head + QStringLiteral("بنا براين قادر به لغو عمليات نمي باشيد و بايد ") +
                         QString::fromUtf8(words[i][2]) +
                         QStringLiteral(" را به فرم اوليه باز گردانيد.");
    }
    return {};
}

} // namespace tavrik::documents
