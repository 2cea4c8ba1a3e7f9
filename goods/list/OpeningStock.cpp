/*
 * Carries a goods item's opening stock from the choice of window through entry and issue to
 * listing and deletion. ReadOpeningGoods feeds DecideOpeningStock, which answers with a message,
 * the list window or direct entry. An OpeningStockEntry owns one temporary header: tracking rows
 * and one line hang on its id, Save writes the line and issues it, and Cancel deletes what is
 * still temporary. OpeningTrackingState remembers which tracking details are confirmed for the
 * current quantity. Stored procedures answer with return codes, which the message functions here
 * turn into user texts.
 */
#include "goods/list/OpeningStock.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "app/SharedChecks.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

namespace tavrik::goods::list {

using db::Query;
using db::StoredProc;
using db::Value;

// Reads the goods item afresh by its code. No row gives nullopt, which DecideOpeningStock reports
// as goods changed on the network.
std::optional<OpeningGoods> ReadOpeningGoods(db::Connection& c, const QString& code)
{
    Query q(c, QStringLiteral("SELECT K_Code, K_Name1, K_PrKH, K_NuInBox, Q_BYM, Active, "
                              "K_ProviderKind, Model_Flag, Exp_Flag, Serial_Flag, Point_Flag FROM "
                              "KalaId WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), code);
    if (!q.first())
        return std::nullopt;
    OpeningGoods g;
    g.code = q.at(0).toString();
    g.name = q.at(1).toString();
    // A null price or quantity becomes zero. A zero perBox matters later, because OpeningBoxes
    // then answers zero instead of dividing by it.
    g.purchase = q.at(2).isNull() ? Currency() : q.at(2).toCurrency();
    g.perBox = q.at(3).isNull() ? Quantity() : q.at(3).toQuantity();
    g.openingQty = q.at(4).isNull() ? Quantity() : q.at(4).toQuantity();
    g.active = q.at(5).toBool();
    // Padding and letter case are ignored, so " e " counts as external; any other value does not.
    g.external = q.at(6).toString().trimmed().toUpper() == u"E";
    g.modelFlag = q.at(7).toBool();
    g.expFlag = q.at(8).toBool();
    g.serialFlag = q.at(9).toBool();
    g.pointFlag = q.at(10).toBool();
    return g;
}

// The order of the tests decides which message wins: goods that are both external and inactive get
// the external message. Direct entry needs exactly one warehouse, no opening quantity yet and the
// first year. With two warehouses, for example, the list window opens.
OpeningDecision DecideOpeningStock(const std::optional<OpeningGoods>& goods, int warehouseCount,
                                   bool thisYearIsFirst, bool openingVoucherFixed)
{
    OpeningDecision d;
    if (!goods) {
        d.message = StockTexts::ChangedOnNetwork;
        return d;
    }
    if (goods->external) {
        d.message = StockTexts::External;
        return d;
    }
    if (!goods->active) {
        d.message = StockTexts::Idle;
        return d;
    }
    if (!(warehouseCount == 1 && goods->openingQty.isZero() && thisYearIsFirst)) {
        d.open = OpeningOpen::ListWindow;
        return d;
    }
    // Tested after the list window case, so a fixed voucher blocks direct entry here but does not
    // keep the list window from opening.
    if (openingVoucherFixed) {
        d.message = StockTexts::VoucherFixed;
        return d;
    }
    d.open = OpeningOpen::DirectEntry;
    return d;
}

bool OpeningVoucherFixed(db::Connection& c)
{
    const db::Field first =
        Query::scalar(c, QStringLiteral("SELECT MAX(FirstSanadNum) FROM Options"));
    // MAX over an empty table is null. Null, zero or a negative number means there is no opening
    // voucher to ask about, so the answer is not fixed.
    if (first.isNull() || first.toInt() <= 0)
        return false;
    return app::IsSanadFixed(c, first.toInt());
}

namespace {

// "ALL" or a list of codes: the condition on a warehouse code column and its values.
QString visibilityCondition(const QString& visibility, const QString& column,
                            std::vector<std::pair<QString, Value>>& params)
{
    // "ALL" in any letter case needs no values, so params stays as it was and the condition is
    // always true.
    if (visibility.trimmed().compare(u"ALL", Qt::CaseInsensitive) == 0)
        return QStringLiteral("1 = 1");
    QStringList in;
    int n = 0;
    // Codes are bound as parameters and never put into the SQL text. For example "01, 02" on
    // A_Code gives "A_Code IN (:AV0, :AV1)" with the values 01 and 02. Blank parts are skipped,
    // and no more than 1000 codes are taken.
    for (const QString& part : visibility.split(u',', Qt::SkipEmptyParts)) {
        if (part.trimmed().isEmpty() || n >= 1000)
            continue;
        in << QStringLiteral(":AV%1").arg(n);
        // n advances here, after the placeholder above has used the same number, so each name in
        // the text matches its bound value.
        params.emplace_back(QStringLiteral("AV%1").arg(n++), Value(part.trimmed()));
    }
    // A list without usable codes must match no warehouse. An empty IN () would not be valid SQL.
    return in.isEmpty() ? QStringLiteral("1 = 0")
                        : column + QStringLiteral(" IN (") + in.join(u", ") + u')';
}

} // namespace

// Counts the visible warehouses with codes below '900'. An empty visibility gives 0, which sends
// DecideOpeningStock to the list window.
int WarehouseCount(db::Connection& c, const QString& visibility)
{
    std::vector<std::pair<QString, Value>> params;
    const QString cond = visibilityCondition(visibility, QStringLiteral("A_Code"), params);
    Query q(c, QStringLiteral("SELECT COUNT(*) FROM AnbarId WHERE A_Code < '900' AND ") + cond);
    // The condition's text and params belong together: each placeholder it names has to be bound
    // before the query runs.
    for (const auto& [n, v] : params)
        q.bind(n, v);
    // COUNT(*) without grouping gives one row even when nothing matches, so the row can be read
    // without a test.
    q.first();
    return q.at(0).toInt();
}

// Offers the warehouses where the goods item has an Inventory row and its opening value is still
// zero. A warehouse with an opening value is left out, which fits the rule of one opening stock
// per goods item and warehouse told by code -7 of SodoreByMojodiMessage.
QList<OpeningWarehouse> OpeningWarehouses(db::Connection& c, const QString& goods,
                                          const QString& visibility)
{
    std::vector<std::pair<QString, Value>> params;
    const QString cond = visibilityCondition(visibility, QStringLiteral("I.A_Code"), params);
    Query q(c, QStringLiteral("SELECT I.A_Code, A.A_Name FROM Inventory I JOIN AnbarId A ON "
                              "A.A_Code = I.A_Code WHERE I.K_Code = :K AND I.A_Code < '900' AND "
                              "I.BYearArzesh = 0 AND ") +
                   cond + QStringLiteral(" ORDER BY I.A_Code"));
    q.bind(QStringLiteral("K"), goods);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    q.exec();
    QList<OpeningWarehouse> out;
    while (q.next())
        out.push_back({q.at(0).toString(), q.at(1).toString()});
    return out;
}

// Stops at the first failure and names the field it belongs to. Zero and negative quantities get
// different messages, so zero is tested first. The unit value must be above zero. The closing
// empty result means the input passed.
OpeningCheck CheckOpeningStock(const QString& warehouse, const Quantity& qty,
                               const Currency& unitValue)
{
    if (warehouse.trimmed().isEmpty())
        return {StockTexts::NoWarehouse, OpeningField::Warehouse};
    if (qty.isZero())
        return {StockTexts::NoQty, OpeningField::Quantity};
    if (qty < Quantity())
        return {StockTexts::NegativeQty, OpeningField::Quantity};
    if (unitValue <= Currency())
        return {StockTexts::NoValue, OpeningField::Value};
    return {};
}

// The quantity expressed in boxes: 10 with 4 in a box gives 2.5. Ties in rounding go away from
// zero. An item without a box size has zero boxes.
Quantity OpeningBoxes(const Quantity& qty, const Quantity& perBox)
{
    if (perBox.isZero())
        return Quantity();
    return Quantity::fromDouble(qty.toDouble() / perBox.toDouble(), Rounding::HalfAwayFromZero);
}

// Maps a tracking kind to the flag that demands it. The switch has no default, so a compiler can
// warn when a new kind is added without a case; a value outside the named kinds counts as not
// tracked.
bool Tracks(const OpeningGoods& g, OpeningTracking kind)
{
    switch (kind) {
    case OpeningTracking::Model:
        return g.modelFlag;
    case OpeningTracking::Exp:
        return g.expFlag;
    case OpeningTracking::Serial:
        return g.serialFlag;
    }
    return false;
}

QString TrackingDialogClass(OpeningTracking kind)
{
    switch (kind) {
    case OpeningTracking::Model:
        return QStringLiteral("TFFactorModel");
    case OpeningTracking::Exp:
        return QStringLiteral("TFFactorExp");
    case OpeningTracking::Serial:
        return QStringLiteral("TFFactorSerial");
    }
    return {};
}

// A model has no such page and answers an empty string, as does any kind without a case.
QString TrackingNewPage(OpeningTracking kind)
{
    switch (kind) {
    case OpeningTracking::Exp:
        return QStringLiteral("TbNewExp");
    case OpeningTracking::Serial:
        return QStringLiteral("TbNewSerial");
    default:
        return {};
    }
}

// Tracking details are confirmed against a quantity, so a new quantity makes earlier confirmations
// void. For goods with the expiry flag alone, Model and Serial become true at once and Exp becomes
// false until it is confirmed again.
void OpeningTrackingState::QuantityChanged()
{
    for (const OpeningTracking k : kOpeningTrackings)
        m_ok[int(k)] = !Tracks(m_goods, k);
}

std::optional<std::pair<OpeningTracking, QString>> OpeningTrackingState::FirstUnconfirmed() const
{
    // Indexed by the number of the kind, as m_ok is, so the order must follow the enum. Reordering
    // the enum without this array would show the wrong message.
    static const QString* const messages[] = {&StockTexts::ModelsWrong, &StockTexts::ExpiriesWrong,
                                              &StockTexts::SerialsWrong};
    // Follows the order of kOpeningTrackings, so with several kinds open the user hears of one at
    // a time.
    for (const OpeningTracking k : kOpeningTrackings)
        if (!m_ok[int(k)])
            return std::pair{k, *messages[int(k)]};
    return std::nullopt;
}

// What the tracking rows of one line add up to, for comparison with the line's quantity. Row 0
// selects the rows entered before the line existed, because a null TmpDetail_RowId is read as 0.
// No rows give zero.
Quantity OpeningTrackedTotal(db::Connection& c, OpeningTracking kind, qint64 tmp, qint64 row,
                             const QString& warehouse, const QString& goods)
{
    // Also indexed by the kind's number: the statements must stay in the order model, expiry,
    // serial.
    static const char* const sql[] = {
        "SELECT COALESCE(SUM(Qty), 0) FROM Tmp_Model WHERE TmpHeader_id = :H AND "
        "COALESCE(TmpDetail_RowId, 0) = :R AND A_Code = :A AND K_Code = :K",
        "SELECT COALESCE(SUM(Qty), 0) FROM Tmp_Exp WHERE TmpHeader_id = :H AND "
        "COALESCE(TmpDetail_RowId, 0) = :R AND A_Code = :A AND K_Code = :K",
        "SELECT COUNT(*) FROM Tmp_Serial WHERE TmpHeader_id = :H AND COALESCE(TmpDetail_RowId, 0) "
        "= :R AND A_Code = :A AND K_Code = :K"};
    const db::Field f = Query::scalar(c, QString::fromLatin1(sql[int(kind)]),
                                      {{QStringLiteral("H"), Value(qlonglong(tmp))},
                                       {QStringLiteral("R"), Value(qlonglong(row))},
                                       {QStringLiteral("A"), Value(warehouse)},
                                       {QStringLiteral("K"), Value(goods)}});
    // A serial row stands for one unit, so its total is a row count and is converted from a whole
    // number; the other kinds sum Qty.
    return kind == OpeningTracking::Serial ? Quantity::fromWhole(f.toInt64()) : f.toQuantity();
}

// Creates the temporary header at once, because the tracking rows need its id before a line
// exists. The procedure's return value is that id, used by Save and Cancel alike.
OpeningStockEntry::OpeningStockEntry(db::Connection& c, const OpeningGoods& goods)
    : m_conn(c), m_goods(goods)
{
    StoredProc sp(m_conn, QStringLiteral("New_TmpHFactor;1"));
    sp.execProc();
    m_tmp = sp.returnValue();
}

// Codes 1 and 2 both mean issued, and Save treats them so. A code without a case gives an empty
// text.
QString SodoreByMojodiMessage(int rv)
{
    switch (rv) {
    case 1:
        return StockTexts::Issued;
    case 2:
        return StockTexts::IssuedNoCapital;
    case -1:
        return QStringLiteral("حساب سرمايه افتتاحيه به سيستم معرفي نشده است");
    case -2:
        return QStringLiteral("کد حساب تراز افتتاحيه به سيستم معرفي نشده است");
    case -3:
        return QStringLiteral("کد حساب موجودي ابتداي  دوه به سيستم معرفي نشده است");
    case -4:
        return QStringLiteral("شماره تمپ صحيح نيست");
    case -5:
        return QStringLiteral("هيچ موردي براي صدور وجود ندارد يعني اطلاحات اين کالا به درستي "
                              "درون تمپ ذخيره نشده است");
    case -6:
        return QStringLiteral("سند افتتاحيه قطعي شده است و نمي توان اطلاعاتي درون آن ذخيره کرد");
    case -7:
        return QStringLiteral("براي کالاي مورد نظر شما از قبل موجودي افتتاحيه ثبت شده است\rبراي هر "
                              "کالا در هر انبار ، تنها يکبار ميتوان موجودي افتتاحيه ثبت نمود");
    case -10:
        return QStringLiteral("خطا در انجام پروسه ثبت موجودي ابتداي دوره");
    default:
        return {};
    }
}

// Writes the line, ties the tracking rows to it, dates the header and then issues. A refusal other
// than -7 keeps the header and line, so the user can correct the input and save again. After
// Issued or Cancelled the header id is 0, and another entry needs a new object.
OpeningStockEntry::Result OpeningStockEntry::Save(const QString& warehouse, const Quantity& qty,
                                                  const Currency& unitValue,
                                                  const QString& formName)
{
    Result r;
    const Quantity boxes = OpeningBoxes(qty, m_goods.perBox);
    // m_rowId is 0 until the line has been written. Inserting again on a second try would leave
    // two lines under one header.
    if (m_rowId == 0) {
        StoredProc line(m_conn, QStringLiteral("N_TmpBill_Record;1"));
        line.param(QStringLiteral("Tmp_Id")) = Value(qlonglong(m_tmp));
        line.param(QStringLiteral("A_Code")) = warehouse;
        line.param(QStringLiteral("K_Code")) = m_goods.code;
        line.param(QStringLiteral("K_Desc")) = Value::null(Value::Type::Text);
        line.param(QStringLiteral("K_Qty")) = Value(qty);
        line.param(QStringLiteral("K_Qty2")) = Value(boxes);
        line.param(QStringLiteral("Price")) = Value(unitValue);
        for (const char* zero : {"Takhfif", "K_Profit", "K_Tax", "K_Duty", "Hazineh"})
            line.param(QLatin1String(zero)) = Value(Currency());
        line.param(QStringLiteral("KAward_PId")) = Value::null(Value::Type::Integer);
        // Id_NIR goes in as 0 and comes back holding the new line's row id, read after the call.
        line.param(QStringLiteral("Id_NIR")) = Value(qlonglong(0));
        line.execProc();
        if (line.returnValue() == -1) {
            r.message = StockTexts::LineError;
            return r;
        }
        // Any other code than 1 ends without a message, and m_rowId stays 0, so the next try
        // inserts again.
        if (line.returnValue() != 1)
            return r;
        m_rowId = line.param(QStringLiteral("Id_NIR")).value().variant().toLongLong();
    } else {
        // A save tried again changes the one line already written.
        Query(m_conn, QStringLiteral("UPDATE TmpDFactor SET A_Code = :A, K_Qty1 = :Q, K_Qty2 = "
                                     ":Q2, Price = :P WHERE RowID = :R AND Id = :I"))
            .bind(QStringLiteral("A"), warehouse)
            .bind(QStringLiteral("Q"), qty)
            .bind(QStringLiteral("Q2"), boxes)
            .bind(QStringLiteral("P"), unitValue)
            .bind(QStringLiteral("R"), Value(qlonglong(m_rowId)))
            .bind(QStringLiteral("I"), Value(qlonglong(m_tmp)))
            .exec();
    }
    // Goods without tracking have no rows to carry the id, so the limit does not concern them. The
    // line stays written and m_rowId is kept, so a further Save of this entry stops here too.
    if (m_rowId > RowIdLimit && m_goods.tracked()) {
        // The tracking rows could not follow the line: nothing is issued without them.
        r.message = StockTexts::RowIdTooLarge;
        return r;
    }
    if (m_goods.tracked()) {
        // Every row of the entry follows the line's warehouse (it may have been changed since
        // they were entered), and the rows entered before the line existed join it.
        for (const char* table : {"Tmp_Model", "Tmp_Color", "Tmp_Exp", "Tmp_Serial"})
            Query(m_conn, QStringLiteral("UPDATE %1 SET A_Code = :A WHERE TmpHeader_id = :I AND "
                                         "K_Code = :K")
                              .arg(QLatin1String(table)))
                .bind(QStringLiteral("A"), warehouse)
                .bind(QStringLiteral("I"), Value(qlonglong(m_tmp)))
                .bind(QStringLiteral("K"), m_goods.code)
                .exec();
        // Runs after the warehouse update above, since these procedures are given the line's
        // warehouse and goods along with its row id.
        for (const char* set : {"Set_TmpModelRowId_ToParent;1", "Set_TmpExpRowId_ToParent;1",
                                "Set_TmpSerialRowId_ToParent;1"}) {
            StoredProc sp(m_conn, QLatin1String(set));
            sp.param(QStringLiteral("TmpHeader_id")) = Value(qlonglong(m_tmp));
            sp.param(QStringLiteral("A_Code")) = warehouse;
            sp.param(QStringLiteral("K_Code")) = m_goods.code;
            sp.param(QStringLiteral("Parent_RowId")) = Value(qlonglong(m_rowId));
            sp.execProc();
        }
    }
    // Opening stock is dated at the beginning of the year, not on the day of entry; without a
    // valid date the header gets null. This must be set before the issue below.
    Query(m_conn, QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = :D WHERE Id = :I"))
        .bind(QStringLiteral("D"), app::YearBeginDate.isValid()
                                       ? Value(app::YearBeginDate)
                                       : Value::null(Value::Type::DateTime))
        .bind(QStringLiteral("I"), Value(qlonglong(m_tmp)))
        .exec();
    StoredProc sp(m_conn, QStringLiteral("Sodore_BY_Mojodi;1"));
    sp.param(QStringLiteral("TmpId")) = Value(qlonglong(m_tmp));
    sp.param(QStringLiteral("SBYM_Kind")) = true;
    // Only the issue itself is caught here. A database error in the earlier steps passes to the
    // caller.
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        r.message = StockTexts::DbError + u'\r' + e.nativeCode() + u'\r' + e.message();
        return r;
    }
    r.code = sp.returnValue();
    r.message = SodoreByMojodiMessage(r.code);
    if (r.code == 1 || r.code == 2) {
        r.outcome = Outcome::Issued;
        // The header no longer belongs to this entry after the issue. With the id at 0, a later
        // Cancel deletes nothing.
        m_tmp = 0;
    } else if (r.code == -7) {
        // This goods item already has opening stock in the warehouse, so the temporary rows are
        // dropped instead of being kept for another try. The message set above still tells the
        // user why.
        Cancel();
        r.outcome = Outcome::Cancelled;
    }
    return r;
}

// Can be called more than once: without a header it does nothing. Tracking rows go first, then the
// line, then the header they all refer to.
void OpeningStockEntry::Cancel()
{
    if (m_tmp == 0)
        return;
    for (const char* table : {"Tmp_Color", "Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
        Query(m_conn,
              QStringLiteral("DELETE FROM %1 WHERE TmpHeader_id = :I").arg(QLatin1String(table)))
            .bind(QStringLiteral("I"), Value(qlonglong(m_tmp)))
            .exec();
    Query(m_conn, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :I"))
        .bind(QStringLiteral("I"), Value(qlonglong(m_tmp)))
        .exec();
    Query(m_conn, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :I"))
        .bind(QStringLiteral("I"), Value(qlonglong(m_tmp)))
        .exec();
    // Cleared after the deletes, so if one of them throws, the id is still there for another
    // Cancel.
    m_tmp = 0;
    m_rowId = 0;
}

// One row per warehouse with a non-zero opening quantity. The join to Kardex needs an 'AV' entry,
// so a warehouse without one is left out; with several, grouping keeps the lowest RowId, which
// also sets the order.
QList<OpeningRow> OpeningRows(db::Connection& c, const QString& goods)
{
    Query q(c, QStringLiteral(
                   "SELECT MIN(X.RowId), I.A_Code, A.A_Name, I.BYearMojodi, I.BYearArzesh, (SELECT "
                   "MIN(D.RowID) FROM D_Resid D JOIN H_Ghabz G ON G.Id_Ghabz = D.Id_Resid WHERE "
                   "G.NuGhabz = -1 AND D.A_Code = I.A_Code AND D.K_Code = I.K_Code) FROM "
                   "Inventory I JOIN AnbarId A ON A.A_Code = I.A_Code JOIN Kardex X ON X.K_Code = "
                   "I.K_Code AND X.A_Code = I.A_Code AND X.Kr_Kind = 'AV' WHERE I.K_Code = :K AND "
                   "I.BYearMojodi <> 0 GROUP BY I.A_Code, I.K_Code, A.A_Name, I.BYearMojodi, "
                   "I.BYearArzesh "
                   "ORDER BY MIN(X.RowId)"));
    q.bind(QStringLiteral("K"), goods);
    q.exec();
    QList<OpeningRow> out;
    while (q.next()) {
        OpeningRow r;
        r.rowId = q.at(0).toInt64();
        r.warehouse = q.at(1).toString();
        r.warehouseName = q.at(2).toString();
        r.qty = q.at(3).toQuantity();
        r.unitValue = q.at(4).toCurrency();
        // The subquery finds no receipt line under NuGhabz -1 for some rows; 0 then stands for no
        // line.
        r.lineRowId = q.at(5).isNull() ? 0 : q.at(5).toInt64();
        // Unit value times quantity: 3 at 100 gives 300. Exact ties round to the even digit, and
        // OpeningStockTotals uses the same rounding.
        r.total = r.unitValue.times(r.qty, Rounding::HalfToEven);
        out.push_back(r);
    }
    return out;
}

// Sums over the goods item's Inventory rows; none gives zero totals. Each product is rounded
// before it is added, as in OpeningRows. Quantities 3 at 100 and 2 at 150 give quantity 5 and
// value 600.
OpeningTotals OpeningStockTotals(db::Connection& c, const QString& goods)
{
    OpeningTotals t;
    Query q(c, QStringLiteral("SELECT BYearMojodi, BYearArzesh FROM Inventory WHERE K_Code = :K"));
    q.bind(QStringLiteral("K"), goods);
    q.exec();
    while (q.next()) {
        const Quantity qty = q.at(0).toQuantity();
        t.qty = t.qty + qty;
        t.value = t.value + q.at(1).toCurrency().times(qty, Rounding::HalfToEven);
    }
    return t;
}

// Code 1 is the one success, and DeleteOpeningStock relies on it. Codes without a case, such as
// -6, give an empty text.
QString DelByMMessage(int rv)
{
    switch (rv) {
    case 1:
        return QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر به درستي حذف شد");
    case -1:
        return QStringLiteral("براي کالاي مورد نظر موجودي ابتداي دوره ثبت نشده است");
    case -2:
        return QStringLiteral("سند افتتاحيه صادر شده است");
    case -3:
        return QStringLiteral("موجودي ابتداي دوره کالاي مورد نظر از سال قبل انتقال يافته "
                              "است\rشما نمي توانيد آن را حذف نماييد");
    case -4:
        return QStringLiteral("با حذف موجودی افتتاحیه این کالا،موجودی کالا منفی می گردد.");
    case -5:
        return QStringLiteral("خطا در حذف موجودي ابتداي دوره کالا");
    case -7:
        return QStringLiteral("طرح موجود در افتتاحیه این کالا در سند حواله استفاده شده است");
    case -8:
        return QStringLiteral("رنگ موجود در افتتاحیه این کالا در سند حواله استفاده شده است");
    case -9:
        return QStringLiteral(
            "تاریخ انقضای موجود در افتتاحیه این کالا در سند حواله استفاده شده است");
    case -10:
        return QStringLiteral("سریال موجود در افتتاحیه این کالا در سند حواله استفاده شده است");
    default:
        return {};
    }
}

// Deletes the opening stock of one goods item in one warehouse and leaves the refusal rules to
// Del_BY_M. A database error is logged and returned as a message, not thrown; the answer then
// leaves before code and deleted are set from the procedure.
OpeningDeleteAnswer DeleteOpeningStock(db::Connection& c, const QString& warehouse,
                                       const QString& goods, const QString& formName)
{
    OpeningDeleteAnswer a;
    StoredProc sp(c, QStringLiteral("Del_BY_M;1"));
    sp.param(QStringLiteral("A_Code")) = warehouse;
    sp.param(QStringLiteral("K_Code")) = goods;
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        app::LogFormError(formName, e);
        a.message = StockTexts::DbError + u'\r' + e.nativeCode() + u'\r' + e.message();
        return a;
    }
    a.code = sp.returnValue();
    a.deleted = a.code == 1;
    a.message = DelByMMessage(a.code);
    return a;
}

} // namespace tavrik::goods::list
