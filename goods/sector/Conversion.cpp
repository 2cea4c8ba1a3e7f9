/*
 * Converts a quantity of one goods into sector goods linked to it in KalaSector, from the choices
 * offered to the stored result. The queries find the master goods, its units with their rates and
 * the warehouses; the product lines gather in the ConversionLines table model, each with its count
 * in the finest unit. CheckConversion compares the lines' totals with the form, and RunConversion
 * writes both sides as working documents and has Sabte_TabdilKala register them, all in one
 * transaction. Quantities and money stay scaled integers throughout, because counts and values are
 * compared for exact equality.
 */
#include "goods/sector/Conversion.h"

#include "common/MoneyText.h"
#include "platform/db/Catalog.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

namespace tavrik::goods::sector {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// a / b x q in ten-thousandths, half to even; the Quantity scale is 1000.
FineQuantity ratio(Quantity a, Quantity b, Quantity q)
{
    // A divisor of zero or less gives a zero result instead of a division by zero, so a missing
    // rate shows up as a count of nothing.
    if (b <= Quantity())
        return {};
    // (a/1000) / (b/1000) x (q/1000) x 10000 = a x q x 10 / b, exact in 128 bits.
    const __int128 num = __int128(a.scaled()) * q.scaled() * 10;
    // With a = 12, b = 4 and q = 2.5 the division is 12000 x 2500 x 10 / 4000 = 75000, which is
    // 7.5000. Multiplying before dividing leaves a single rounding at the end.
    const __int128 den = __int128(b.scaled());
    return FineQuantity::fromScaled(divideRounded(num, den, Rounding::HalfToEven));
}

// Columns are read by position, so a query handed in here must select code, name, unit name, rate,
// stock and K_PrKH in that order. The query must already be executed.
QList<ConversionGoods> goodsOf(Query& q)
{
    QList<ConversionGoods> out;
    while (q.next())
        out << ConversionGoods{q.at(0).toString(),   q.at(1).toString(),   q.at(2).toString(),
                               q.at(3).toQuantity(), q.at(4).toQuantity(), q.at(5).toCurrency()};
    return out;
}

} // namespace

// Expresses a quantity counted in a unit of rate `unitRate` in the finest unit, whose rate is
// `numOfSector`. CheckConversion later requires the lines to add up to exactly such a figure.
FineQuantity FinestQuantity(Quantity numOfSector, Quantity unitRate, Quantity quantity)
{
    return ratio(numOfSector, unitRate, quantity);
}

// How many of the finest unit one piece of a sector goods holds, cut to two decimals: rates 10 and
// 3 give 10000 x 100 / 3000 = 333 hundredths, so 3.330. A rate of zero or less gives zero.
Quantity SectorQtyRate(Quantity numOfSector, Quantity sectorRate)
{
    if (sectorRate <= Quantity())
        return {};
    // To two decimals: a / b x 100 whole, half to even, then back to thousandths.
    const __int128 hundredths = divideRounded(__int128(numOfSector.scaled()) * 100,
                                              __int128(sectorRate.scaled()), Rounding::HalfToEven);
    return Quantity::fromScaled(hundredths * 10);
}

// The IN subquery yields each master once, however many sector goods are linked to it; a join
// would repeat it for every link. The code breaks ties between equal names.
QList<ConversionMaster> ConversionMasters(db::Connection& c)
{
    QList<ConversionMaster> out;
    Query q(c, QStringLiteral("SELECT K.K_Code, K.K_Name1 FROM KalaId K WHERE K.K_Code IN "
                              "(SELECT MasterCode FROM KalaSector WHERE changekind = 'SE') ORDER "
                              "BY K.K_Name1, K.K_Code"));
    q.exec();
    while (q.next())
        out << ConversionMaster{q.at(0).toString(), q.at(1).toString()};
    return out;
}

// Accepts either side of a link. A goods that is itself a master answers its own code, even when
// it is also a sector of another; otherwise the link with the lowest RowId decides among several
// masters.
QString ConversionMasterOf(db::Connection& c, const QString& K_Code)
{
    const QString code = K_Code.trimmed();
    if (code.isEmpty())
        return {};
    if (!Query::scalar(c,
                       QStringLiteral("SELECT 1 FROM KalaSector WHERE MasterCode = :K AND "
                                      "changekind = 'SE' LIMIT 1"),
                       {{QStringLiteral("K"), Value(code)}})
             .isNull())
        return code;
    return Query::scalar(c,
                         QStringLiteral("SELECT MasterCode FROM KalaSector WHERE SectorCode = :K "
                                        "AND changekind = 'SE' ORDER BY RowId LIMIT 1"),
                         {{QStringLiteral("K"), Value(code)}})
        .toString();
}

// The greatest rate among the master's links belongs to its finest unit, which makes it the common
// measure for counting different sector goods together.
Quantity NumOfSector(db::Connection& c, const QString& masterCode)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT MAX(SectorRate) AS Rate FROM KalaSector WHERE "
                                        "MasterCode = :M AND changekind = 'SE'"),
                         {{QStringLiteral("M"), Value(masterCode.trimmed())}})
        .toQuantity();
}

// The master itself joins the list at rate 1, followed or preceded by its sector goods according
// to their rates. Links with a rate of zero or less are left out, since these rates serve as
// divisors.
QList<ConversionGoods> ConversionUnits(db::Connection& c, const QString& masterCode)
{
    Query q(c, QStringLiteral(
                   "SELECT K_Code, K_Name1, UnitName, K_Rate, All_Inventory, K_PrKH FROM (SELECT "
                   "K.K_Code, K.K_Name1, U.Name AS UnitName, CAST(1 AS NUMERIC(18,3)) AS K_Rate, "
                   "K.All_Inventory, K.K_PrKH FROM KalaId K LEFT JOIN Unit1 U ON U.U_Code1 = "
                   "K.U_Code1 WHERE K.K_Code = :M UNION ALL SELECT K.K_Code, K.K_Name1, U.Name, "
                   "S.SectorRate, K.All_Inventory, K.K_PrKH FROM KalaSector S INNER JOIN KalaId K "
                   "ON K.K_Code = S.SectorCode LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 WHERE "
                   "S.MasterCode = :M AND S.changekind = 'SE' AND S.SectorRate > 0) X ORDER BY "
                   "K_Rate, K_Code"));
    q.bind(QStringLiteral("M"), masterCode.trimmed()).exec();
    return goodsOf(q);
}

// The comparison is strict, so a goods can be converted only into units finer than its own: from
// rate 4, a link of rate 12 is offered, while those of rate 4 or 1 are not.
QList<ConversionGoods> ConversionDestinations(db::Connection& c, const QString& masterCode,
                                              Quantity rate)
{
    Query q(c, QStringLiteral("SELECT K.K_Code, K.K_Name1, U.Name, S.SectorRate, "
                              "K.All_Inventory, K.K_PrKH FROM KalaSector S INNER JOIN KalaId K ON "
                              "K.K_Code = S.SectorCode LEFT JOIN Unit1 U ON U.U_Code1 = K.U_Code1 "
                              "WHERE S.MasterCode = :M AND S.changekind = 'SE' AND S.SectorRate > "
                              ":R ORDER BY S.SectorRate, K.K_Code"));
    q.bind(QStringLiteral("M"), masterCode.trimmed()).bind(QStringLiteral("R"), rate).exec();
    return goodsOf(q);
}

QList<SourceWarehouse> SourceWarehouses(db::Connection& c, const QString& K_Code,
                                        const QString& userCode)
{
    // The user's list: none, empty of a row or "All" is every warehouse.
    std::optional<QStringList> visible;
    // An unset `visible` means no restriction, which is also what a database without the Vi_Anbar
    // column gets; selecting a missing column would fail, hence the check beforehand.
    if (!userCode.isEmpty() &&
        db::columnExists(c, QStringLiteral("Users"), QStringLiteral("Vi_Anbar"))) {
        Query u(c, QStringLiteral("SELECT Vi_Anbar FROM Users WHERE User_Code = :U"));
        u.bind(QStringLiteral("U"), userCode);
        if (u.first()) {
            const QString list = u.at(0).toString().trimmed();
            if (list.compare(u"All", Qt::CaseInsensitive) != 0) {
                QStringList codes;
                // The list's parts are trimmed here and A_Code is trimmed below, so that blanks
                // around a comma or padding in the column cannot make `contains` miss a match.
                for (const QString& part : list.split(u',', Qt::SkipEmptyParts))
                    codes << part.trimmed();
                visible = codes;
            }
        }
    }
    QList<SourceWarehouse> out;
    Query q(c, QStringLiteral("SELECT I.A_Code, A.A_Name, I.Mojodi FROM Inventory I INNER JOIN "
                              "AnbarId A ON A.A_Code = I.A_Code WHERE I.K_Code = :K ORDER BY "
                              "I.A_Code"));
    q.bind(QStringLiteral("K"), K_Code.trimmed()).exec();
    while (q.next()) {
        SourceWarehouse w{q.at(0).toString().trimmed(), q.at(1).toString(), q.at(2).toQuantity()};
        if (!visible || visible->contains(w.A_Code))
            out << w;
    }
    return out;
}

// Offers the warehouses not yet in `used`, whose codes must be trimmed to match. The stock is left
// at zero here because the query does not read it.
QList<SourceWarehouse> DestinationWarehouses(db::Connection& c, const QStringList& used)
{
    QList<SourceWarehouse> out;
    Query q(c, QStringLiteral("SELECT A_Code, A_Name FROM AnbarId WHERE A_Code < '900' ORDER BY "
                              "A_Code"));
    q.exec();
    while (q.next()) {
        const QString code = q.at(0).toString().trimmed();
        if (!used.contains(code))
            out << SourceWarehouse{code, q.at(1).toString(), {}};
    }
    return out;
}

// Asks whether the goods is linked to the warehouse, not whether it is in stock: an Inventory row
// with a stock of zero counts as well.
bool IsKalaInAnbar(db::Connection& c, const QString& A_Code, const QString& K_Code)
{
    return !Query::scalar(c,
                          QStringLiteral("SELECT 1 FROM Inventory WHERE A_Code = :A AND K_Code = "
                                         ":K"),
                          {{QStringLiteral("A"), Value(A_Code.trimmed())},
                           {QStringLiteral("K"), Value(K_Code.trimmed())}})
                .isNull();
}

ConversionLines::ConversionLines(QObject* parent) : QAbstractTableModel(parent) {}

int ConversionLines::rowCount(const QModelIndex& parent) const
{
    // The model is a flat table, so a valid parent (a cell) has no rows or columns beneath it.
    return parent.isValid() ? 0 : int(m_lines.size());
}

int ConversionLines::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ConversionLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const ConversionLine& l = m_lines[index.row()];
    // Answered before the column is looked at, so a view gets the same answer for any cell of the
    // row and can mark the whole line.
    if (role == NotInWarehouseRole)
        return !l.IsKalaInAnbar;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case ColQtyInRecord:
        return l.Qty_InRecord.toString();
    case ColQty:
        return l.Sector_Qty.toString();
    case ColPrice:
        return MoneyText(l.Sector_Price);
    case ColWarehouse:
        return l.A_Name;
    case ColGoods:
        return l.SectorName;
    default:
        return {};
    }
}

QVariant ConversionLines::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by section, so the texts must stay in the order of the column constants, with at
    // least ColumnCount of them.
    static const char* const names[] = {"تعداد به آخرين واحد", "تعداد", "في", "انبار", "كالا"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(names[section]) : QVariant();
}

// Appends the line after filling in its RowId and its count in the finest unit; values the caller
// put in those two fields are overwritten. At a `qtyRate` of 12, a Sector_Qty of 2.5 counts as
// 30.0000. The returned reference points into the list and must not be kept across a later change
// of it.
const ConversionLine& ConversionLines::add(ConversionLine line, Quantity qtyRate)
{
    // The counter is not set back by removeLine or clear, so an id is not given to a second line
    // of the same model.
    line.RowId = m_nextRowId++;
    line.Qty_InRecord = ratio(qtyRate, Quantity::fromWhole(1), line.Sector_Qty);
    beginInsertRows({}, int(m_lines.size()), int(m_lines.size()));
    m_lines << line;
    endInsertRows();
    return m_lines.last();
}

void ConversionLines::removeLine(int row)
{
    // A row outside the list is ignored before any signal goes out; announcing a removal that does
    // not happen would leave attached views out of step.
    if (row < 0 || row >= m_lines.size())
        return;
    beginRemoveRows({}, row, row);
    m_lines.removeAt(row);
    endRemoveRows();
}

void ConversionLines::clear()
{
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

// A warehouse appears once for every line that sends this goods there, so the result may hold
// duplicates. The code is compared as it stands, without trimming.
QStringList ConversionLines::warehousesOf(const QString& sectorCode) const
{
    QStringList out;
    for (const ConversionLine& l : m_lines)
        if (l.Sector_KCode == sectorCode)
            out << l.Sector_ACode;
    return out;
}

// Lines in different units can be added here because each was brought to the finest unit by `add`.
FineQuantity ConversionLines::sumQtyInRecord() const
{
    FineQuantity s;
    for (const ConversionLine& l : m_lines)
        s += l.Qty_InRecord;
    return s;
}

// Adds the counts as entered, each in its own line's unit, so it is no measure of the material
// used; sumQtyInRecord serves that purpose.
Quantity ConversionLines::sumQty() const
{
    Quantity s;
    for (const ConversionLine& l : m_lines)
        s += l.Sector_Qty;
    return s;
}

// Each line is rounded before it is added, with the same rounding Sabte_TabdilKala applies to the
// products. Rounding the total instead could differ from the procedure's figure and bring its
// answer -10.
Currency ConversionLines::valueSum() const
{
    Currency s;
    for (const ConversionLine& l : m_lines)
        s += l.Sector_Price.times(l.Sector_Qty, Rounding::HalfAwayFromZero);
    return s;
}

// Price of one source unit such that price x quantity gives back the lines' value exactly, as the
// procedure demands. No value is returned when that takes a fraction of a rial or the quantity is
// not above zero.
std::optional<Currency> SourceUnitPrice(Currency valueSum, Quantity quantity)
{
    // value / quantity in whole rials: value (1e-4) x 1000 / quantity (1e-3) / 10000.
    if (quantity <= Quantity())
        return std::nullopt;
    // 1200 rials over 2.5 is 12000000 / 25000 = 480 rials with no remainder; 1000 rials over 3 is
    // 10000000 / 30000, which leaves one and is refused. A value of zero passes with a price of
    // zero.
    const __int128 den = __int128(quantity.scaled()) * 10;
    if (valueSum.scaled() % den != 0)
        return std::nullopt;
    return Currency::fromRials(std::int64_t(valueSum.scaled() / den));
}

// Stops at the first failed rule and names the field it concerns; an empty result means the form
// may go on to RunConversion. The order of the tests decides which message the user sees first.
ConversionCheck CheckConversion(const ConversionForm& f, const ConversionLines& lines)
{
    using F = ConversionField;
    if (f.stock < f.quantity)
        return {ConversionText::OverStock, F::Quantity};
    if (f.number <= 0)
        return {ConversionText::NoNumber, F::Number};
    if (f.description.trimmed().isEmpty())
        return {ConversionText::NoDescription, F::Description};
    // Exact equality without tolerance: the lines must use up the whole source quantity, neither
    // more nor less.
    if (lines.sumQtyInRecord() != f.finest)
        return {ConversionText::CountMismatch, F::Tree};
    // Tests whether a price exists, not whether it is zero, so lines without value pass. A source
    // quantity of zero or less ends here too, having passed the stock test.
    if (!SourceUnitPrice(lines.valueSum(), f.quantity))
        return {ConversionText::ValueMismatch, F::Lines};
    return {};
}

// Proposes the greatest stored number plus one, or 1001 when there is none. Nothing is reserved,
// so another conversion may take the number first; the procedure then answers -6.
int NextConversionNumber(db::Connection& c)
{
    const db::Field f = Query::scalar(c, QStringLiteral("SELECT MAX(Nu_ManF) FROM ManFKala"));
    return (f.isNull() ? 1000 : f.toInt()) + 1;
}

// Puts the procedure's answer into words. A positive answer is success, with the voucher line
// added only for a nonzero `sanad`; zero and negative codes not listed get the same general
// failure text as -10.
QString ConversionAnswerText(int rv, int number, int sanad)
{
    switch (rv) {
    case -1:
        return QStringLiteral("شماره سري تمپ اشتباه است و هيچ هدري با اين شماره وجود ندارد");
    case -2:
        return QStringLiteral("هيج موردي براي صدور وجود ندارد");
    case -3:
        return QStringLiteral("بعضي از کالاها در انبار مبدا موجودي ندارند");
    case -4:
        return QStringLiteral("شماره فاکتور ارسال مواد به تبديل پيشنهادي تکراري است ");
    case -5:
        return QStringLiteral("شماره رسيد دريافت  محصول از تبديل پيشنهادي تکراري است");
    case -6:
        return QStringLiteral("شماره تبديل پيشنهاد شده تکراري است");
    case -7:
        return QStringLiteral(
            "سرفصل حسابداري مربوط به موجودي کالاي در جريان تبديل انتخاب نشده است");
    case -8:
        return QStringLiteral("سرفصل حسابداري مربوط به ارسال مواد به تبديل انتخاب نشده است");
    case -9:
        return QStringLiteral("سرفصل حسابداري مربوط به دريافت محصول از تبديل تعريف نشده است");
    case -10:
        return QStringLiteral("عمل تبديل با بروز خطا مواجه شد");
    case -11:
        return QStringLiteral("بعضي از شکل هاي کالاهايي که جهت حواله از انبارمبدا انتخاب شده اند "
                              "موجودي ندارند");
    case -12:
        return QStringLiteral("کالاهاي انتخاب شده جهت تبديل با شکل يارنگ انتخاب شده مطابقت ندارند");
    case -13:
        return QStringLiteral("بعضي از رنگ هاي کالاهايي که جهت تبديل انتخاب شده اند موجودي ندارند");
    case -14:
        return QStringLiteral(
            "کالاهاي آماده جهت تبديل با تاريخ انقضاي انتخاب شده اند مطابقت ندارند");
    case -15:
        return QStringLiteral("بعضي از تاريخ انقضاهايي که انتخاب شده اند موجودي ندارند");
    case -16:
        return QStringLiteral("کالاهاي آماده جهت تبديل با سريال هاي انتخاب شده اند مطابقت ندارند");
    case -17:
        return QStringLiteral("بعضي از سريال هايي که انتخاب شده اند موجودي ندارند");
    default:
        if (rv > 0)
            return QStringLiteral("عمل تبديل با موفقيت انجام شد\r\nشماره تبديل كالا : ") +
                   QString::number(number) +
                   (sanad != 0 ? QStringLiteral("\r\nسند مورد نظر جهت ثبت حسابهاي مرتبط با "
                                                "تبديل  : ") +
                                     QString::number(sanad)
                               : QString());
        return QStringLiteral("عمل تبديل با بروز خطا مواجه شد");
    }
}

namespace {

// The return value is the new working document's id, under which addLine stores lines and
// dropHeader deletes them.
qint64 newHeader(db::Connection& c)
{
    StoredProc sp(c, QStringLiteral("New_TmpHFactor;1"));
    sp.execProc();
    return sp.returnValue();
}

bool addLine(db::Connection& c, qint64 header, const QString& A_Code, const QString& K_Code,
             Quantity qty, Currency price)
{
    StoredProc sp(c, QStringLiteral("N_TmpBill_Record;1"));
    sp.param(QStringLiteral("Tmp_Id")) = qlonglong(header);
    sp.param(QStringLiteral("A_Code")) = A_Code;
    sp.param(QStringLiteral("K_Code")) = K_Code;
    sp.param(QStringLiteral("K_Qty")) = qty;
    sp.param(QStringLiteral("Price")) = price;
    // These amounts are passed as explicit zeros, so the line's value rests on quantity and price
    // alone.
    for (const char* zero : {"Takhfif", "K_Profit", "K_Tax", "K_Duty", "Hazineh"})
        sp.param(QString::fromLatin1(zero)) = Currency();
    sp.param(QStringLiteral("KAward_PId")) = Value::null(Value::Type::Integer);
    sp.execProc();
    return sp.returnValue() != -1;
}

void dropHeader(db::Connection& c, qint64 id)
{
    // Lines go before their header. The table name is put in with `arg` because an identifier
    // cannot be a bound value; both names are constants from this loop.
    for (const char* table : {"TmpDFactor", "TmpHFactor"})
        Query(c, QStringLiteral("DELETE FROM %1 WHERE Id = :Id").arg(QLatin1String(table)))
            .bind(QStringLiteral("Id"), qlonglong(id))
            .exec();
}

} // namespace

ConversionOutcome RunConversion(db::Connection& c, const ConversionForm& f,
                                const ConversionLines& lines)
{
    ConversionOutcome out;
    // Worked out before the transaction opens, so lines that cannot be priced are refused without
    // touching the database. This also covers callers that skipped CheckConversion.
    const std::optional<Currency> sourcePrice = SourceUnitPrice(lines.valueSum(), f.quantity);
    if (lines.isEmpty() || !sourcePrice) {
        out.messages << (lines.isEmpty() ? ConversionText::NoLines : ConversionText::ValueMismatch);
        return out;
    }
    // Everything from here to `commit` stands or falls together: a return before it rolls back the
    // warehouse links, the working documents and whatever the procedure wrote.
    db::Transaction t(c);
    for (const ConversionLine& l : lines.lines()) {
        // When the line's flag says the goods is not linked, the table is asked again, so a link
        // made since then is not assigned a second time.
        if (l.IsKalaInAnbar || IsKalaInAnbar(c, l.Sector_ACode, l.Sector_KCode))
            continue;
        StoredProc sp(c, QStringLiteral("AssignKalaToAnbar;1"));
        sp.param(QStringLiteral("A_Code")) = l.Sector_ACode;
        sp.param(QStringLiteral("K_Code")) = l.Sector_KCode;
        sp.execProc();
        if (sp.returnValue() != 1) {
            out.messages << ConversionAnswerText(-10, f.number);
            return out;
        }
    }
    // H takes the material issued and R the products received, matching TmpId_Manf_H and
    // TmpId_Manf_R below; swapping them would reverse the stock movement.
    const qint64 H = newHeader(c);
    const qint64 R = newHeader(c);
    const auto fail = [&](const QString& message) {
        out.messages << message;
        return out; // the guard undoes the links and both headers
    };
    // The material side is a single line, priced so that its value equals the sum of the product
    // lines.
    if (!addLine(c, H, f.A_Code, f.sourceCode, f.quantity, *sourcePrice))
        return fail(ConversionText::TempLineError);
    for (const ConversionLine& l : lines.lines())
        if (!addLine(c, R, l.Sector_ACode, l.Sector_KCode, l.Sector_Qty, l.Sector_Price))
            return fail(ConversionText::TempLineError);
    StoredProc sp(c, QStringLiteral("Sabte_TabdilKala;1"));
    for (const char* zero : {"Sg_NuManf_H", "Sg_NuManf_R", "Sg_NuSanad"})
        sp.param(QString::fromLatin1(zero)) = 0;
    sp.param(QStringLiteral("TmpId_Manf_H")) = qlonglong(H);
    sp.param(QStringLiteral("TmpId_Manf_R")) = qlonglong(R);
    sp.param(QStringLiteral("Sg_Nu_ManF")) = f.number;
    // This kind makes the procedure keep each product's own price and compare the value received
    // with the value issued. Another kind would spread the cost evenly over the products.
    sp.param(QStringLiteral("Manf_Kind")) = QStringLiteral("Tb");
    // The two texts cross over: the form's note is stored as ManF_Desc, while its required
    // description goes to Order_Note.
    sp.param(QStringLiteral("ManF_Desc")) = db::textOrNull(f.note.trimmed());
    // Just one of the two dates is passed, because the procedure prefers Manf_Date and would
    // ignore the typed text beside it. Typed text gets the current time of day, a picked date gets
    // noon, and with neither the procedure uses the current moment.
    if (!f.dateText.trimmed().isEmpty())
        sp.param(QStringLiteral("Manf_ShDate")) = f.dateText.trimmed();
    else if (f.date.isValid())
        sp.param(QStringLiteral("Manf_Date")) = QDateTime(f.date, QTime(12, 0));
    sp.param(QStringLiteral("Order_Note")) = db::textOrNull(f.description.trimmed());
    sp.execProc();
    out.code = sp.returnValue();
    if (out.code <= 0)
        return fail(ConversionAnswerText(out.code, f.number));
    // The procedure reads the working documents but leaves them in place, so they are deleted here
    // on success; on failure the rollback removes them.
    dropHeader(c, H);
    dropHeader(c, R);
    t.commit();
    // Set after the commit, so `done` means the conversion is stored and not merely accepted by
    // the procedure.
    out.done = true;
    out.sanad = int(sp.param(QStringLiteral("Sg_NuSanad")).asInteger());
    out.messages << ConversionAnswerText(out.code, f.number, out.sanad);
    return out;
}

} // namespace tavrik::goods::sector
