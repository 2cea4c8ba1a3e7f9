/*
 * Imports the rows of a workbook sheet into the database, one kind of record per run. ImportFile
 * reads the sheet and hands it to ImportSheet, which checks what the kind needs, then passes each
 * non-empty row to that kind's row function and gathers the refusals. A row function either writes
 * its row, refuses it and lets the run go on, or throws StopImport to end the run. Batches commits
 * the work in groups, and a row counts as created only after its commit; SummaryText turns the
 * result into the message for the user.
 */
#include "exchange/import/SheetImport.h"

#include "accounting/Voucher.h"
#include "app/AppGlobals.h"
#include "common/NumberText.h"
#include "common/SolarCalendar.h"
#include "database/procedures/save_fields.h"
#include "goods/entry/GoodsEntry.h"
#include "persons/GuyRecord.h"
#include "platform/db/DbError.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"

#include <QFileInfo>
#include <QHash>
#include <functional>
#include <optional>

namespace tavrik::exchange::import {

using db::Connection;
using db::DbError;
using db::Query;
using db::StoredProc;
using db::Value;
using workbook::Cell;
using workbook::CellType;
using workbook::Sheet;

namespace L = ImportTexts;

namespace {

const QString kFormName = QStringLiteral("TFImportExcel");

// An error that ends the run; the rows before it stay.
class StopImport : public Error
{
public:
    using Error::Error;
};

// "1.25E+3" -> "1250", "12.50" -> "12.5", "-0.0" -> "0": the decimal a number cell stands for.
QString plainDecimal(const QString& stored)
{
    QString s = stored.trimmed();
    bool negative = false;
    if (s.startsWith(u'-') || s.startsWith(u'+')) {
        negative = s.front() == u'-';
        s.remove(0, 1);
    }
    int exponent = 0;
    if (const qsizetype e = s.indexOf(u'e', 0, Qt::CaseInsensitive); e >= 0) {
        bool ok = false;
        exponent = s.mid(e + 1).toInt(&ok);
        // The limit on the exponent also bounds the zeros added below, so a cell such as
        // "1E+999999999" comes back unchanged and not as a huge string.
        if (!ok || exponent > 400 || exponent < -400)
            return stored;
        s.truncate(e);
    }
    qsizetype point = s.indexOf(u'.');
    if (point < 0)
        point = s.size();
    QString digits = s.left(point) + s.mid(point + 1);
    for (QChar ch : digits)
        if (ch < u'0' || ch > u'9')
            return stored;
    // The point is moved by the exponent within the bare digits. "1.25E+3" has digits "125" and
    // whole = 1 + 3 = 4, so one zero is appended to give "1250". "1.25E-3" has whole = -2, so two
    // zeros go in front and the result is "0.00125".
    qsizetype whole = point + exponent; // digits before the point
    if (whole < 0) {
        digits.prepend(QString(-whole, u'0'));
        whole = 0;
    }
    if (whole > digits.size())
        digits.append(QString(whole - digits.size(), u'0'));
    QString intPart = digits.left(whole);
    QString frac = digits.mid(whole);
    while (intPart.size() > 1 && intPart.front() == u'0')
        intPart.remove(0, 1);
    if (intPart.isEmpty())
        intPart = QStringLiteral("0");
    while (!frac.isEmpty() && frac.back() == u'0')
        frac.chop(1);
    QString out = frac.isEmpty() ? intPart : intPart + u'.' + frac;
    // The sign is put back last, when zero is known to be zero, so "-0.0" does not become "-0".
    if (negative && out != u"0")
        out.prepend(u'-');
    return out;
}

// A typed number: an optional sign, digits, at most one '.'; no grouping.
bool plainNumber(QStringView s)
{
    if (s.startsWith(u'-') || s.startsWith(u'+'))
        s = s.mid(1);
    int digits = 0, points = 0;
    for (QChar ch : s) {
        if (ch >= u'0' && ch <= u'9')
            ++digits;
        else if (ch == u'.')
            ++points;
        else
            return false;
    }
    // "5." and ".5" pass, while a lone "." or a lone sign does not.
    return digits > 0 && points <= 1;
}

} // namespace

namespace cells {

// Number cells are rewritten as plain decimals, so a code stored as 1.2E+3 is compared and saved
// as "1200". Other cells keep their text as it is, outer spaces included.
QString Text(const Cell& c)
{
    switch (c.type) {
    case CellType::Empty:
        return {};
    case CellType::Number:
        return plainDecimal(c.text);
    case CellType::Boolean:
    case CellType::Text:
        break;
    }
    return c.text;
}

// An empty cell is a zero amount, and nullopt means only that the cell holds something that is no
// amount. A caller that requires an amount must therefore test for blank or zero itself, as the
// voucher article and bank rows do.
std::optional<Currency> Amount(const Cell& c)
{
    if (c.type == CellType::Empty)
        return Currency();
    const QString s =
        c.type == CellType::Number ? plainDecimal(c.text) : NormalizeNumberText(c.text);
    if (s.isEmpty())
        return Currency();
    if (!plainNumber(s))
        return std::nullopt;
    return Currency::parse(s);
}

// Number cells go through plainDecimal first, so 3.0 reads as 3, while 2.5 keeps its fraction and
// gives nullopt. A blank cell is 0.
std::optional<qint64> Integer(const Cell& c)
{
    if (c.type == CellType::Empty)
        return 0;
    QString s = c.type == CellType::Number ? plainDecimal(c.text) : NormalizeNumberText(c.text);
    if (s.isEmpty())
        return 0;
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    bool ok = false;
    const qint64 v = s.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// A check of characters and not of a value: a minus is accepted at any place, so a telephone such
// as "12-34" passes. Callers that need an amount also parse the cell with Amount. An empty text
// fails, so callers test optional cells for blank first.
bool IsNumberText(QStringView s)
{
    if (s.isEmpty())
        return false;
    int points = 0;
    for (QChar ch : s) {
        if (ch == u'.')
            ++points;
        else if (ch != u'-' && (ch < u'0' || ch > u'9'))
            return false;
    }
    return points <= 1;
}

// An empty text passes, which lets a goods row leave out its barcode or user code.
bool IsCodeText(QStringView s)
{
    static const QString signs = QStringLiteral("!@$%^&*()_");
    for (QChar ch : s) {
        const bool letter = (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
        const bool digit = ch >= u'0' && ch <= u'9';
        if (!letter && !digit && !signs.contains(ch))
            return false;
    }
    return true;
}

} // namespace cells

// The default observer ignores every report and never cancels, so a caller overrides just what it
// needs, and ImportSheet can use a plain one when it is given none.
void ImportObserver::rowStarted(int, const QString&) {}
void ImportObserver::progressed(int) {}
bool ImportObserver::cancelRequested()
{
    return false;
}

// A temporary table belongs to its database session, so the discounts must be imported on the same
// connection that created it here. Rows of an earlier call stay, since an existing table is left
// alone.
void CreateDiscountTable(Connection& c)
{
    c.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (K_code VARCHAR(15), K_Name "
                             "VARCHAR(250), K_Price NUMERIC(19,4), Kind INTEGER)")
                  .arg(DiscountTable));
}

namespace {

enum class RowEnd
{
    // The row reached the database within the open batch; it is not yet committed.
    Written,
    // Nothing of the row is to be kept. The run goes on with the next row.
    Refused,
};

// One row of one import: its cells, the refusals it collects, the connection it writes to.
struct Row
{
    Connection& c;
    const Sheet& sheet;
    int index; // from 0
    QStringList refusals;
    // Row functions count columns from 1, as the sheet's reader sees them, and the sheet counts
    // from 0: column 1 reads at(index, 0).
    Cell cell(int column) const { return sheet.at(index, column - 1); }
    QString text(int column) const { return cells::Text(cell(column)); }
    // Adds a reason and answers Refused, so that a check can leave the row function in one
    // statement. Reasons already collected for the row stay in the list.
    RowEnd refuse(const QString& m)
    {
        refusals << m;
        return RowEnd::Refused;
    }
};

// The number of leading columns a kind reads. It also sets which cells decide whether a row is
// empty and how many columns ImportFile loads, so a row function that reads a further column needs
// this number raised too.
int columnsOf(ImportKind k)
{
    switch (k) {
    case ImportKind::Goods:
        return 7;
    case ImportKind::Persons:
        return 9;
    case ImportKind::Prices:
    case ImportKind::Discounts:
        return 4;
    case ImportKind::VoucherArticles:
    case ImportKind::BankStatement:
        return 5;
    }
    return 0;
}

// The order matters when a code appears twice. With prices the upper row is written last and its
// values stay. With discounts the lower row is inserted first, and the upper one is then refused
// because the code is already listed.
bool bottomUp(ImportKind k)
{
    return k == ImportKind::Prices || k == ImportKind::Discounts;
}

// Cells beyond the kind's columns are not looked at, so a remark to the right of the table does
// not make a row count.
bool rowEmpty(const Sheet& s, int row, int columns)
{
    for (int col = 0; col < columns; ++col)
        if (s.at(row, col).type != CellType::Empty)
            return false;
    return true;
}

// Searches from the bottom, so trailing blank rows are dropped but blank rows between filled ones
// stay in the count; ImportSheet skips those. The answer is 0 when no row has content.
int usedRows(const Sheet& s, int columns)
{
    for (int r = s.rowCount() - 1; r >= 0; --r)
        if (!rowEmpty(s, r, columns))
            return r + 1;
    return 0;
}

// ---- Goods ----

struct GoodsDefaults
{
    // The first warehouse by code, to which each new item of the run is assigned.
    QString warehouse;
    // The first level 2 section by code, used for rows whose section cell is blank.
    QString section;
    // The next serial of each section as Last_Kala_Code gave it, moved on by each item made.
    // Valid while the batch's transaction holds the goods codes' lock (New_Kala takes it), so
    // it is forgotten at each commit.
    QHash<QString, qint64> serials;
};

// Looks up what each new item relies on before a row is touched: a warehouse, a section and the
// unit 111 that goodsRow writes. If one is missing, the message is set and the whole import is
// refused, instead of failing row after row.
std::optional<GoodsDefaults> goodsDefaults(Connection& c, QString& message)
{
    GoodsDefaults d;
    Query a(c, QStringLiteral("SELECT A_Code FROM AnbarId ORDER BY A_Code LIMIT 1"));
    if (!a.first()) {
        message = L::NoWarehouse;
        return std::nullopt;
    }
    d.warehouse = a.at(0).toString().trimmed();
    Query g(c, QStringLiteral("SELECT GI_Code FROM GI_Kala WHERE GI_Lvl = 2 ORDER BY GI_Code "
                              "LIMIT 1"));
    if (!g.first()) {
        message = L::NoSection;
        return std::nullopt;
    }
    d.section = g.at(0).toString().trimmed();
    if (!Query(c, QStringLiteral("SELECT 1 FROM Unit1 WHERE U_Code1 = 111")).first()) {
        message = L::NoUnit;
        return std::nullopt;
    }
    return d;
}

// An empty text means that the procedure reported none of these refusals, and goodsRow then takes
// the item as created. That is why goodsRow tests for FieldRefusedAnswer, which has its own text,
// before it comes here.
QString newKalaRefusal(int rv)
{
    switch (rv) {
    case -1:
        return QStringLiteral("بروز خطا در ايجاد كالا در انبار");
    case -2:
        return QStringLiteral("نام كالا نمي تواند تكراري باشد");
    case -3:
        return QStringLiteral("كد كالا نمي تواند تكراري باشد");
    case -4:
        return QStringLiteral("باركد كالا نمي تواند تكراري باشد");
    case -5:
        return QStringLiteral("كد كاربر تكراري مي باشد");
    case -6:
        return QStringLiteral("كد فني كالا تكراري مي باشد");
    case -7:
        return goods::entry::EntryTexts::DupSubCode;
    case -8:
        return goods::entry::EntryTexts::ParentUsed;
    default:
        return {};
    }
}

// The length must be exactly five, because goodsRow cuts the section into its first two and last
// three characters to build the item's code.
bool sectionCodeValid(Connection& c, const QString& s)
{
    if (s.size() != 5 || !cells::IsNumberText(s))
        return false;
    return Query(c, QStringLiteral("SELECT 1 FROM GI_Kala WHERE GI_Code = :S"))
        .bind(QStringLiteral("S"), s)
        .first();
}

// Negative prices are stored as zero and are not a reason to refuse the row.
Currency positiveOrZero(const Currency& v)
{
    return v > Currency() ? v : Currency();
}

RowEnd goodsRow(Row& r, GoodsDefaults& d)
{
    const QString name = r.text(1);
    const QString barcode = r.text(2);
    const QString user = r.text(3);
    const QString section = r.text(7);
    std::optional<Currency> prices[3];
    // Prices are read before the other checks, so an unreadable price ends the run even when the
    // row would have been refused for its name or codes. The row number is put in the message
    // because a stopped row is not added to the refusals.
    for (int col = 4; col <= 6; ++col)
        if (!(prices[col - 4] = cells::Amount(r.cell(col))))
            throw StopImport(L::PriceNotAmount + QStringLiteral(" (") + L::SummaryRow +
                             QString::number(r.index + 1) + QStringLiteral(")"));
    if (name.trimmed().size() > 120)
        return r.refuse(L::NameTooLong);
    if (name.trimmed().isEmpty())
        return r.refuse(L::NameEmpty);
    if (barcode.size() > 30)
        return r.refuse(L::BarcodeTooLong);
    if (!cells::IsCodeText(barcode))
        return r.refuse(L::BarcodeBad);
    if (user.size() > 30)
        return r.refuse(L::UserCodeTooLong);
    if (!cells::IsCodeText(user))
        return r.refuse(L::UserCodeBad);
    if (!section.isEmpty() && !sectionCodeValid(r.c, section))
        return r.refuse(L::SectionBad);

    const QString gi = section.isEmpty() ? d.section : section;
    // The procedure is asked once per section and batch; later rows of the section take the number
    // counted on in memory. The entry is found by the section in use, so rows of different
    // sections can be mixed freely.
    auto known = d.serials.find(gi);
    if (known == d.serials.end()) {
        StoredProc last(r.c, QStringLiteral("Last_Kala_Code;1"));
        last.param(QStringLiteral("GI_Code")) = gi;
        last.param(QStringLiteral("NextSerial")).setOutput();
        last.execProc();
        const QString next = last.param(QStringLiteral("NextSerial")).asString();
        // An answer that is not eight characters long is remembered as 0, which the next check
        // turns into a refusal for this row and for the section's later rows until the batch is
        // committed.
        known = d.serials.insert(gi, next.size() == 8 ? next.toLongLong() : 0);
    }
    if (*known <= 0 || *known > 99999999)
        return r.refuse(goods::entry::EntryTexts::SectionFull);
    // The serial is padded to eight digits, so section "01002" with serial 57 gives the code
    // "01-002-00000057". The upper limit above keeps the number within those eight digits.
    const QString serial = QStringLiteral("%1").arg(*known, 8, 10, QLatin1Char('0'));
    const QString code = gi.left(2) + u'-' + gi.right(3) + u'-' + serial;

    StoredProc sp(r.c, QStringLiteral("New_Kala;1"));
    const auto p = [&sp](const char* n) -> db::ProcParam& {
        return sp.param(QString::fromLatin1(n));
    };
    // The sheet supplies only names, codes, prices and the section. The parameters below that have
    // no column get one fixed value for each imported item.
    p("AnbarList") = d.warehouse;
    p("K_Code") = code;
    p("Barcode") = db::textOrNull(barcode);
    p("K_Name1") = name;
    p("U_Code1") = 111;
    p("K_GI") = gi;
    p("R_Unit1_2") = Quantity();
    p("K_NuInBox") = Quantity();
    p("Point_Flag") = true;
    p("CtrMojodi") = true;
    p("K_Active") = true;
    p("VisibilityOnFactorSearch") = true;
    for (const char* off :
         {"Exp_Flag", "Model_Flag", "Serial_flag", "HasTax", "K_WebView", "K_HasDimension"})
        p(off) = false;
    p("K_CodeUser") = db::textOrNull(user);
    for (const char* zero : {"Karmozd_Per", "Price2Percent", "TaxRate", "DutyRate", "P_Fo2",
                             "P_Fo3", "P_Fo4", "P_Fo5"})
        p(zero) = Currency();
    p("K_PriceKh") = positiveOrZero(*prices[0]);
    p("K_PriceFo") = positiveOrZero(*prices[1]);
    p("K_PriceOmdeh") = positiveOrZero(*prices[2]);
    p("K_Type") = QStringLiteral("GO");
    p("K_SalePeriod") = 0;
    p("K_Weight") = Quantity();
    try {
        sp.execProc();
    } catch (const DbError& e) {
        // Without a connection no later row could be written either, so this error ends the run.
        // Other database errors cost only this row.
        if (e.kind() == DbError::Kind::ConnectionLost)
            throw;
        // A violated key gets the same wording as in the goods entry; for other errors the text is
        // empty, and the database's own code and message are shown.
        const QString key = goods::entry::KalaKeyMessage(e);
        return r.refuse(key.isEmpty()
                            ? L::GoodsCreateError + u'\r' + e.nativeCode() + u'\r' + e.message()
                            : key);
    }
    const int rv = sp.returnValue();
    if (rv == db::FieldRefusedAnswer)
        return r.refuse(sp.param(QLatin1String(db::FieldRefusalParam)).asString());
    if (const QString m = newKalaRefusal(rv); !m.isEmpty())
        return r.refuse(m);
    // The serial moves on only after the item exists, so a refused row leaves its number to the
    // next row of the section.
    ++*known;
    return RowEnd::Written;
}

// ---- Persons ----

RowEnd phoneRule(Row& r, const QString& v, const QString& tooLong, const QString& bad, bool& out)
{
    // Written here says only that the value passes; nothing is stored. The flag is true exactly
    // when a refusal was added. A blank number passes, as telephone, mobile and fax are optional.
    out = false;
    if (v.size() > 15) {
        out = true;
        return r.refuse(tooLong);
    }
    if (!v.isEmpty() && !cells::IsNumberText(v)) {
        out = true;
        return r.refuse(bad);
    }
    return RowEnd::Written;
}

RowEnd personRow(Row& r)
{
    // Indexed by the sheet's column number, 1 to 8, so element 0 stays unused.
    QString t[9];
    for (int col = 1; col <= 8; ++col)
        t[col] = r.text(col);
    // A blank kind reads as 0. A kind that is no whole number ends the run instead of refusing the
    // row, before the other cells are checked.
    const std::optional<qint64> kindCell = cells::Integer(r.cell(9));
    if (!kindCell)
        throw StopImport(L::KindNotInteger + QStringLiteral(" (") + L::SummaryRow +
                         QString::number(r.index + 1) + QStringLiteral(")"));
    // Only the low byte counts, and what is above 2 becomes 2: 1 stays 1, 7 becomes 2, -1 has the
    // low byte 255 and becomes 2, and 257 becomes 1.
    int kind = int(quint64(*kindCell) & 0xFF);
    if (kind > 2)
        kind = 2;

    if (t[1].size() > 60)
        return r.refuse(L::PersonNameTooLong);
    bool failed = false;
    const struct
    {
        int col;
        const QString& tooLong;
        const QString& bad;
    } phones[] = {{2, L::TelTooLong, L::TelBad},
                  {3, L::MobileTooLong, L::MobileBad},
                  {4, L::FaxTooLong, L::FaxBad}};
    // The numbers are checked in column order and the first bad one ends the row, so at most one
    // of them is reported.
    for (const auto& ph : phones)
        if (phoneRule(r, t[ph.col], ph.tooLong, ph.bad, failed) == RowEnd::Refused || failed)
            return RowEnd::Refused;
    if (t[5].size() > 250)
        return r.refuse(L::AddrTooLong);
    if (t[8].size() > 20)
        return r.refuse(L::PostalTooLong);
    if (t[6].size() > 20)
        return r.refuse(L::NationalTooLong);
    if (t[7].size() > 15)
        return r.refuse(L::TaxCodeTooLong);

    // The next code is asked for on each row, after the checks, and is not counted on in memory as
    // the goods serials are. Each call therefore follows the insert of the row before it on the
    // same connection.
    StoredProc last(r.c, QStringLiteral("Last_Guy_Code;1"));
    last.param(QStringLiteral("G_Code")).setOutput();
    last.execProc();
    const QString code = last.param(QStringLiteral("G_Code")).asString();

    StoredProc sp(r.c, QStringLiteral("New_Guy;1"));
    const auto p = [&sp](const char* n) -> db::ProcParam& {
        return sp.param(QString::fromLatin1(n));
    };
    p("G_Code") = db::textOrNull(code);
    p("G_Name") = t[1];
    p("G_Kind") = kind;
    p("G_Credit") = Currency();
    p("BYPrice") = Currency();
    p("BYKind") = false;
    p("Tel") = db::textOrNull(t[2]);
    p("mobile") = db::textOrNull(t[3]);
    p("Fax") = db::textOrNull(t[4]);
    p("Addr") = db::textOrNull(t[5]);
    p("National_Code") = db::textOrNull(t[6]);
    p("Tax_Code") = db::textOrNull(t[7]);
    p("Postal_Code") = db::textOrNull(t[8]);
    try {
        sp.execProc();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::ConnectionLost)
            throw;
        app::LogFormError(kFormName, e);
        return r.refuse(persons::NewGuyErrorMessage(e));
    }
    // New_Guy answers with a positive number for a created person; zero and negative answers are
    // refusals. The field refusal is tested first because its text comes from a parameter of the
    // call and not from NewGuyMessage.
    const int rv = sp.returnValue();
    if (rv == db::FieldRefusedAnswer)
        return r.refuse(sp.param(QLatin1String(db::FieldRefusalParam)).asString());
    if (rv > 0)
        return RowEnd::Written;
    // A refusal without a text of its own (no code or a name no person can have) is still a
    // refusal: it is never counted as a created person.
    const QString m = persons::NewGuyMessage(rv);
    return r.refuse(
        m.isEmpty() ? L::PersonNotMade + QStringLiteral(" (") + QString::number(rv) + u')' : m);
}

// ---- Prices and discounts ----

bool activeGoods(Connection& c, const QString& code, bool notListed)
{
    // With notListed set, goods already in the discount list count as not found, which is how a
    // second discount row for the same code is refused. Inactive goods are not found in either
    // case.
    QString sql = QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :K AND Active = :A");
    if (notListed)
        sql += QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM %1 WHERE K_code = :K)")
                   .arg(DiscountTable);
    return Query(c, sql).bind(QStringLiteral("K"), code).bind(QStringLiteral("A"), true).first();
}

RowEnd priceRow(Row& r)
{
    const QString code = r.text(1);
    // An unknown code is noted but does not end the row yet, so that a bad amount in the same row
    // is reported with it.
    const bool known = activeGoods(r.c, code, false);
    if (!known)
        r.refusals << L::GoodsCodeBad;
    Currency v[3];
    // Columns 2, 3 and 4 fill v[0], v[1] and v[2]. A blank cell reads as zero, so it sets that
    // price to 0 and does not leave the old one in place.
    for (int col = 2; col <= 4; ++col) {
        const QString t = r.text(col);
        if (!t.isEmpty() && !cells::IsNumberText(t))
            return r.refuse(L::AmountBad);
        const std::optional<Currency> a = cells::Amount(r.cell(col));
        if (!a)
            return r.refuse(L::AmountBad);
        v[col - 2] = *a;
    }
    if (!known)
        return RowEnd::Refused;
    // The columns' own ranges, as the goods save checks them.
    db::FieldCheck f(database::GoodsFields);
    // The check uses the field names of the goods save, which differ from the table's: K_PriceFo
    // is stored in K_PrFo and K_PriceOmdeh in K_PrRe. Keep both lists in the order of v.
    f.number("K_PriceFo", v[0]).number("K_PriceOmdeh", v[1]).number("P_Fo2", v[2]);
    if (!f.ok())
        return r.refuse(f.message());
    Query(r.c, QStringLiteral("UPDATE KalaId SET K_PrFo = :F, K_PrRe = :R, P_Fo2 = :C WHERE "
                              "K_Code = :K"))
        .bind(QStringLiteral("F"), v[0])
        .bind(QStringLiteral("R"), v[1])
        .bind(QStringLiteral("C"), v[2])
        .bind(QStringLiteral("K"), code)
        .exec();
    return RowEnd::Written;
}

RowEnd discountRow(Row& r)
{
    const QString code = r.text(1);
    const QString name = r.text(2);
    // The table is searched together with the goods, so a code that this run has already inserted
    // is refused like an unknown one.
    const bool known = activeGoods(r.c, code, true);
    if (!known)
        r.refusals << L::GoodsCodeBad;
    if (name.size() > 120)
        return r.refuse(L::NameTooLong);
    const QString amountText = r.text(4);
    const std::optional<Currency> amount = cells::Amount(r.cell(4));
    if ((!amountText.isEmpty() && !cells::IsNumberText(amountText)) || !amount)
        return r.refuse(L::AmountBad);
    // The two bad cases end differently: a kind such as "abc" is unreadable and stops the run,
    // while 2 is a number and costs only this row. A blank kind is 0. A row with a bad amount has
    // already left and does not get this far.
    const std::optional<qint64> kind = cells::Integer(r.cell(3));
    if (!kind)
        throw StopImport(L::DiscountKindNotInteger + QStringLiteral(" (") + L::SummaryRow +
                         QString::number(r.index + 1) + QStringLiteral(")"));
    if (*kind != 0 && *kind != 1)
        return r.refuse(L::DiscountKindBad);
    // The unknown code noted above is acted on only now, when the other cells have been checked.
    if (!known)
        return RowEnd::Refused;
    Query(r.c, QStringLiteral("INSERT INTO %1 (K_code, K_Name, K_Price, Kind) VALUES (:K, :N, "
                              ":P, :D)")
                   .arg(DiscountTable))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("P"), *amount)
        .bind(QStringLiteral("D"), int(*kind))
        .exec();
    return RowEnd::Written;
}

bool discountTableReady(Connection& c)
{
    try {
        // The condition matches no row, so the statement reads nothing and fails only if the table
        // or the connection is not usable. ImportSheet calls this before it opens its own
        // transaction, so a failure here does not end a batch.
        Query(c, QStringLiteral("SELECT 1 FROM %1 WHERE 1 = 0").arg(DiscountTable)).exec();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// ---- Voucher articles and bank statements ----

// The accounts the article rows name, read once each; what the run has written on them is
// added to their totals, so that many rows under a limit cannot together pass it.
class ArticleAccounts
{
public:
    explicit ArticleAccounts(Connection& c) : m_c(c) {}
    // Answers null for a code that is no postable account, and remembers that too, so a wrong code
    // repeated on many rows is read once. The pointer leads into the hash and may be invalid after
    // the next call that adds a code; use it within the row. The caller adds written amounts
    // through it.
    accounting::PostableAccount* find(const QString& code)
    {
        auto it = m_read.find(code);
        if (it == m_read.end())
            it = m_read.insert(code, accounting::ReadPostableAccount(m_c, code));
        return it->has_value() ? &**it : nullptr;
    }

private:
    Connection& m_c;
    QHash<QString, std::optional<accounting::PostableAccount>> m_read;
};

void recordArticleActivity(Connection& c, int voucher, const QString& what)
{
    // Written on the row's own connection, so the activity record is undone together with the row
    // when its transaction is rolled back.
    StoredProc sp(c, QStringLiteral("N_UserActivity;1"));
    sp.param(QStringLiteral("UserID")) = app::ActiveUserCode.toInt();
    sp.param(QStringLiteral("Ac_Kind")) = 1;
    sp.param(QStringLiteral("Ac_Desc")) = what;
    sp.param(QStringLiteral("Ref_Nu")) = QString::number(voucher);
    sp.execProc();
}

// One article through the voucher procedure: empty when stored, else the refusal's text (the
// error is logged with the window's name).
QString addArticle(Connection& c, int voucher, const QString& acc, bool credit, Currency amount,
                   const QString& note, const QString& comment, const QString& activity)
{
    StoredProc sp(c, QStringLiteral("N_Sanad_Record;1"));
    sp.param(QStringLiteral("Num")) = voucher;
    sp.param(QStringLiteral("Acc_Code")) = acc;
    // The procedure takes the side as a number: 1 is credit and 0 is debit.
    sp.param(QStringLiteral("Type")) = credit ? 1 : 0;
    sp.param(QStringLiteral("price")) = amount;
    sp.param(QStringLiteral("Comment")) = db::textOrNull(comment);
    sp.param(QStringLiteral("ExpenseCenter")) = Value();
    sp.param(QStringLiteral("NOTE")) = note;
    sp.param(QStringLiteral("message")) = 0;
    try {
        sp.execProc();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::ConnectionLost)
            throw;
        app::LogFormError(kFormName, e);
        return L::ArticleInsertError + u'\r' + e.nativeCode() + u'\r' + e.message();
    }
    // Recorded only for an article whose call succeeded. It stands outside the try, so an error
    // here is not turned into a refusal but ends the run.
    recordArticleActivity(c, voucher, activity);
    return {};
}

RowEnd voucherArticleRow(Row& r, int voucher, ArticleAccounts& accounts)
{
    const QString debitCode = r.text(1).trimmed();
    const QString creditCode = r.text(2).trimmed();
    // True when both codes are blank or both are filled; an article belongs to exactly one side.
    if (debitCode.isEmpty() == creditCode.isEmpty())
        return r.refuse(L::ArticleOneCode);
    const bool credit = debitCode.isEmpty();
    accounting::PostableAccount* acc = accounts.find(credit ? creditCode : debitCode);
    if (!acc)
        return r.refuse(L::ArticleAccountBad);
    // Amount reads a blank cell as zero, and text that is no number stops the whole run. A blank,
    // zero or negative amount costs only this row.
    const QString amountText = r.text(3).trimmed();
    if (amountText.isEmpty())
        return r.refuse(L::ArticleAmountBad);
    const std::optional<Currency> amount = cells::Amount(r.cell(3));
    if (!amount)
        throw StopImport(L::ArticleAmountNotNumber + QStringLiteral(" (") + L::SummaryRow +
                         QString::number(r.index + 1) + QStringLiteral(")"));
    if (amount->isZero() || *amount < Currency())
        return r.refuse(L::ArticleAmountBad);
    const QString note = r.text(4);
    if (note.trimmed().isEmpty())
        return r.refuse(L::ArticleNoteEmpty);
    // The amount is passed on its own side with zero on the other, against totals that already
    // include the earlier rows of this run. The total is raised only after the article is stored,
    // so a refused row uses up none of the limit.
    if (accounting::LimitPassed(*acc, credit ? Currency() : *amount,
                                credit ? *amount : Currency()) != 0)
        return r.refuse(L::ArticleLimitPassed);
    // A refusal of the database is counted with the others, so that the voucher window never
    // reports a run with refused articles as whole.
    if (const QString m = addArticle(r.c, voucher, acc->code, credit, *amount, note, r.text(5),
                                     L::ActivityArticleFromSheet);
        !m.isEmpty())
        return r.refuse(m);
    (credit ? acc->creditTotal : acc->debitTotal) += *amount;
    return RowEnd::Written;
}

// The bank statement's run: the voucher the previous line went to (0 before the first).
struct BankRun
{
    // Carried from line to line, because a line whose day gets no voucher of its own is posted to
    // this one. ImportSheet puts the old value back when a line is not written.
    int voucher = 0;
};

// The range runs from midnight up to but not including the next midnight, so a voucher is found
// whatever time its date carries. Among several open vouchers of the day the lowest number is
// taken, which sends the day's lines to the same one.
std::optional<int> openVoucherOfDay(Connection& c, const QDate& day)
{
    Query q(c, QStringLiteral("SELECT A_Num FROM HeadS WHERE User_Date >= :D AND User_Date < :E "
                              "AND COALESCE(Fiexd, 0) = 0 AND A_Num > 0 ORDER BY A_Num LIMIT 1"));
    q.bind(QStringLiteral("D"), QDateTime(day, QTime(0, 0)))
        .bind(QStringLiteral("E"), QDateTime(day.addDays(1), QTime(0, 0)));
    if (!q.first())
        return std::nullopt;
    return q.at(0).toInt();
}

// A new voucher of `day` through New_Heads; its article key, or nothing after the refusal's
// message.
std::optional<int> newVoucherOfDay(Row& r, const QDate& day)
{
    // A database error is logged and gives no voucher without adding a refusal; the three known
    // answers add one. Neither ends the line by itself, as bankLineRow decides how to go on.
    StoredProc sp(r.c, QStringLiteral("New_Heads;1"));
    sp.param(QStringLiteral("Sg_NuSanad")) = 0;
    sp.param(QStringLiteral("Sg_Date_Sanad")) = QDateTime(day, QTime(0, 0));
    try {
        sp.execProc();
    } catch (const DbError& e) {
        if (e.kind() == DbError::Kind::ConnectionLost)
            throw;
        app::LogFormError(kFormName, e);
        return std::nullopt;
    }
    const int rv = sp.returnValue();
    if (rv == -3 || rv == -2 || rv == -1) {
        r.refusals << (rv == -3   ? L::VoucherNumberOutOfRange
                       : rv == -2 ? L::VoucherNumberTaken
                                  : L::VoucherNotMade);
        return std::nullopt;
    }
    recordArticleActivity(r.c, rv, L::ActivityVoucher);
    // The procedure answers with M_Num, but articles are attached by A_Num, so the new head is
    // read back to get it.
    Query q(r.c, QStringLiteral("SELECT A_Num FROM HeadS WHERE M_Num = :M"));
    q.bind(QStringLiteral("M"), rv);
    if (!q.first())
        return std::nullopt;
    return q.at(0).toInt();
}

RowEnd bankLineRow(Row& r, BankRun& run)
{
    const QString amountText = r.text(4).trimmed();
    const std::optional<Currency> amount = cells::Amount(r.cell(4));
    const QString dateText = r.text(3).trimmed();
    const QString counterCode = r.text(2).trimmed();
    const QString bankCode = r.text(1).trimmed();
    // The checks of this row collect their refusals and do not return at the first, so the user
    // sees a wrong bank code, counter account and amount together.
    if (!Query(r.c, QStringLiteral("SELECT 1 FROM Bank_Acc WHERE Acc_Code = :C"))
             .bind(QStringLiteral("C"), bankCode)
             .first())
        r.refusals << L::BankCodeBad;
    // The counter account must exist and must not be marked Can_Child = 1; articles go to accounts
    // without further detail.
    Query counter(r.c, QStringLiteral("SELECT COALESCE(Can_Child, 0) FROM Accounting_Code WHERE "
                                      "Acc_Code = :C"));
    counter.bind(QStringLiteral("C"), counterCode);
    if (!counter.first())
        r.refusals << L::CounterCodeBad;
    else if (counter.at(0).toInt() == 1)
        r.refusals << L::CounterTakesDetail;
    CalendarWord year = 0, month = 0, dayOfMonth = 0;
    // A blank amount reads as zero and is refused with it. The date is checked only when the
    // amount is good, so a row with both faults shows the amount alone.
    if (!amount || amount->isZero())
        r.refusals << L::AmountBad;
    else if (!IsValidSolarDateText(dateText) || !SplitDateText(dateText, year, month, dayOfMonth))
        r.refusals << L::BankDateBad;
    if (!r.refusals.isEmpty())
        return RowEnd::Refused;

    // Reached only with a date that was checked and split above; the voucher is looked for by the
    // converted calendar day.
    const QDate day = SolarToDateTime(year, month, dayOfMonth);
    std::optional<int> voucher = openVoucherOfDay(r.c, day);
    if (!voucher)
        voucher = newVoucherOfDay(r, day);
    if (voucher)
        run.voucher = *voucher;
    // A leading minus is money leaving the bank: the bank is credited.
    const bool outgoing = amountText.startsWith(u'-');
    // The sign chooses the sides and the articles carry the absolute value. "-500" credits the
    // bank with 500 and debits the counter account with 500; "500" debits the bank and credits the
    // counter account.
    const Currency value = *amount < Currency() ? -*amount : *amount;
    const QString note = r.text(5).trimmed().isEmpty() ? L::BankDefaultNote : r.text(5);
    // Both articles or neither: a line never leaves its voucher out of balance.
    for (const auto& [acc, credit] :
         {std::pair{bankCode, outgoing}, std::pair{counterCode, !outgoing}}) {
        const QString m =
            addArticle(r.c, run.voucher, acc, credit, value, note, QString(), L::ActivityArticle);
        // If the second article is refused, the first is already written in this line's savepoint.
        // Refused makes ImportSheet roll that savepoint back, which removes the first article and
        // a voucher newly made for the line.
        if (!m.isEmpty())
            return r.refuse(m);
    }
    // A voucher that could not be made for the day is no refusal once the line went to the
    // previous line's voucher.
    r.refusals.clear();
    return RowEnd::Written;
}

// Commits the rows of a run in batches; a row counts as created once its batch is written.
class Batches
{
public:
    // The callback runs after each commit, also when the batch wrote nothing. ImportSheet uses it
    // to forget the goods serials, which are valid only within one transaction.
    Batches(Connection& c, std::function<void()> committed) : m_c(c), m_committed(committed) {}
    // Refused rows count towards the batch size too, so a long stretch of bad rows does not hold
    // the transaction and its locks open.
    void row(bool written)
    {
        if (written)
            ++m_pending;
        if (++m_rows >= ImportBatchRows)
            commit();
    }
    // Must be called before a row writes. It starts a transaction only if none is open, so the
    // rows of a batch share one and a sheet with nothing to write starts none.
    void open()
    {
        if (!m_t)
            m_t.emplace(m_c);
    }
    void commit()
    {
        if (m_t) {
            m_t->commit();
            m_t.reset();
        }
        // Reached only when the database commit did not throw. Pending rows become created rows
        // here, so after a failed commit they are not reported as created.
        m_created += m_pending;
        m_pending = 0;
        m_rows = 0;
        if (m_committed)
            m_committed();
    }
    int created() const { return m_created; }

private:
    Connection& m_c;
    std::function<void()> m_committed;
    std::optional<db::Transaction> m_t;
    int m_pending = 0;
    int m_rows = 0;
    int m_created = 0;
};

} // namespace

// Runs one import and describes its end in the result. Errors raised while rows are processed
// become a Stopped result; errors of the lookups before that pass to the caller. Refusals carry
// the sheet's row number from 1, and for a bottom-up kind they are listed in the order the rows
// were processed. A missing observer is allowed. For voucher articles, options must name the
// voucher to post to.
ImportResult ImportSheet(ImportKind kind, Connection& c, const Sheet& sheet,
                         ImportObserver* observer, const ImportOptions& options)
{
    ImportObserver none;
    ImportObserver& o = observer ? *observer : none;
    ImportResult result;
    o.progressed(0);
    std::optional<GoodsDefaults> goods;
    if (kind == ImportKind::Goods) {
        // The lookup comes before the first row, so a database that lacks the needed records is
        // left unchanged.
        goods = goodsDefaults(c, result.message);
        if (!goods) {
            result.end = ImportResult::End::Refused;
            return result;
        }
    }
    if (kind == ImportKind::Discounts && !discountTableReady(c)) {
        result.end = ImportResult::End::Refused;
        result.message = L::NoDiscountList;
        return result;
    }
    const int columns = columnsOf(kind);
    const int n = usedRows(sheet, columns);
    result.rows = n;
    if (n == 0) {
        result.end = ImportResult::End::Empty;
        return result;
    }
    // Lives for the whole run and not for one batch, so the limits take in articles that were
    // committed earlier.
    ArticleAccounts accounts(c);
    BankRun bank;
    // The serials are dropped at each commit because another station may take codes once the lock
    // is gone; the next row of a section asks the procedure again.
    Batches batches(c, [&goods] {
        if (goods)
            goods->serials.clear();
    });
    int shown = 0;
    try {
        for (int i = 0; i < n; ++i) {
            // With five rows a bottom-up kind takes index 4 first and 0 last, while i still counts
            // upwards for the progress.
            const int index = bottomUp(kind) ? n - 1 - i : i;
            // Asked between rows, so a row is never left half done. Leaving the loop leads to the
            // commit below, and the rows written before the cancel stay.
            if (o.cancelRequested()) {
                result.end = ImportResult::End::Cancelled;
                break;
            }
            if (!rowEmpty(sheet, index, columns)) {
                Row row{c, sheet, index, {}};
                o.rowStarted(index + 1, row.text(1));
                // Must come before the guard: the batch's transaction has to be the outer one for
                // the guard to be a savepoint inside it.
                batches.open();
                // A procedure's call is its own savepoint; a plain statement gets one here, so
                // that a refused statement (which ends a PostgreSQL transaction) undoes alone.
                std::optional<db::Transaction> guard;
                if (kind == ImportKind::Prices || kind == ImportKind::Discounts ||
                    kind == ImportKind::BankStatement)
                    guard.emplace(c);
                RowEnd end = RowEnd::Refused;
                switch (kind) {
                case ImportKind::Goods:
                    end = goodsRow(row, *goods);
                    break;
                case ImportKind::Persons:
                    end = personRow(row);
                    break;
                case ImportKind::Prices:
                    end = priceRow(row);
                    break;
                case ImportKind::Discounts:
                    end = discountRow(row);
                    break;
                case ImportKind::VoucherArticles:
                    end = voucherArticleRow(row, options.voucherKey, accounts);
                    break;
                case ImportKind::BankStatement: {
                    // A line can set a new voucher and then be refused. Its rollback removes that
                    // voucher, so the remembered number must go back as well, or a later line
                    // could be posted to a voucher that no longer exists.
                    const BankRun before = bank;
                    end = bankLineRow(row, bank);
                    if (end != RowEnd::Written)
                        bank = before; // the line's new voucher went with it
                    break;
                }
                }
                // Decides the row's own savepoint before the row is counted, since counting may
                // commit the whole batch around it.
                if (guard && end == RowEnd::Written)
                    guard->commit();
                else if (guard)
                    guard->rollback();
                if (!row.refusals.isEmpty())
                    result.refused << RowRefusal{index + 1, row.refusals};
                // Only rows with content are counted; blank rows do not bring the next commit
                // nearer.
                batches.row(end == RowEnd::Written);
            }
            // Computed in 64 bits, as the row number times 100 could pass an int in a very long
            // sheet. The observer is told only when the whole percentage changes, at most about a
            // hundred times.
            const int percent = int(qint64(i + 1) * 100 / n);
            if (percent != shown)
                o.progressed(shown = percent);
        }
        // Writes the last, partly filled batch, also after a cancel.
        batches.commit();
    } catch (const std::exception& e) {
        // The rows before the error stay, as far as the connection still writes them.
        QString reason = errorMessage(e);
        // The rows of the open batch were complete before the failing one, so they are committed.
        // If this fails too, its message is added to the first and those rows are not counted as
        // created.
        try {
            batches.commit();
        } catch (const std::exception& again) {
            reason += QStringLiteral("\r\n") + errorMessage(again);
        }
        // A StopImport is a fault in the sheet, which the user reads in the result; only other
        // errors go to the error log.
        if (!dynamic_cast<const StopImport*>(&e))
            app::LogFormError(kFormName, e);
        result.end = ImportResult::End::Stopped;
        result.message = L::ReadError + QStringLiteral("\r\n") + reason;
    }
    // Taken after the last attempt to commit, so it holds just the committed rows, whichever way
    // the run ended.
    result.created = batches.created();
    return result;
}

ImportResult ImportFile(ImportKind kind, Connection& c, const QString& path,
                        ImportObserver* observer, const ImportOptions& importOptions)
{
    workbook::ReadOptions options;
    options.sheet = workbook::DetectFormat(path) == workbook::Format::Csv ? -1 : 0;
    // Only the columns this kind uses are requested from the reader.
    options.firstColumns = columnsOf(kind);
    Sheet sheet;
    // Only the reading is guarded: a file that cannot be read gives a Stopped result with no rows,
    // and the database has not been touched by then.
    try {
        sheet = workbook::ReadSheet(path, options);
    } catch (const workbook::WorkbookError& e) {
        ImportResult r;
        r.end = ImportResult::End::Stopped;
        r.message = L::ReadError + QStringLiteral("\r\n") + e.message();
        return r;
    }
    return ImportSheet(kind, c, sheet, observer, importOptions);
}

// Empty and Refused runs have no counts to show and return one text at once. A stopped or
// cancelled run puts its reason first and then the same counts as a finished one, because its
// earlier rows were kept.
QString SummaryText(ImportKind kind, const ImportResult& r)
{
    QStringList lines;
    switch (r.end) {
    case ImportResult::End::Empty:
        return L::SummaryEmpty;
    case ImportResult::End::Refused:
        return r.message;
    case ImportResult::End::Cancelled:
        lines << L::SummaryCancelled;
        break;
    case ImportResult::End::Stopped:
        lines << r.message;
        break;
    case ImportResult::End::Done:
        break;
    }
    // Prices change goods that already exist, so their count is worded as updated and not as
    // created.
    lines << (kind == ImportKind::Prices ? L::SummaryUpdated : L::SummaryCreated) +
                 QString::number(r.created);
    lines << L::SummaryRefused + QString::number(r.refused.size());
    // The box stays readable for a sheet with many refusals; the rest are counted.
    constexpr int shownRows = 30;
    for (int i = 0; i < r.refused.size() && i < shownRows; ++i)
        lines << L::SummaryRow + QString::number(r.refused[i].row) + QStringLiteral(" : ") +
                     r.refused[i].messages.join(QStringLiteral(" ، "));
    // With 45 refused rows, 30 are listed and this line gives the remaining 15.
    if (r.refused.size() > shownRows)
        lines << L::SummaryMore + QString::number(r.refused.size() - shownRows);
    return lines.join(u'\n');
}

} // namespace tavrik::exchange::import
