// Server procedures of the goods window: the next goods code of a section (Last_Kala_Code), the
// owner of a barcode, user code or technical code (FnFindKala), and the creation and change of
// one goods item (New_Kala, Edit_Kala).
//
// A goods code is GG-SSS-NNNNNNNN: the group's code, the last three characters of the section's
// code and an eight-digit serial. The serial handed out is the greatest of the section plus one,
// read under the same lock New_Kala writes under, so it is never a code in use.
//
// New_Kala and Edit_Kala answer a refusal for a name, code, barcode, user code or technical code
// another goods item holds (-2 to -6) before they write; a unique index met anyway (two stations
// at once) is the typed key violation of the service layer, which names the index on both
// engines.
#include "common/Clock.h"
#include "database/procedures/save_fields.h"
#include "platform/db/Catalog.h"
#include "platform/db/FieldCheck.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <array>

using tavrik::Clock;
using tavrik::Currency;
using tavrik::Quantity;
using tavrik::db::Connection;
using tavrik::db::ProcContext;
using tavrik::db::Query;
using tavrik::db::Value;

namespace {

constexpr int kSerialDigits = 8;

void lockGoodsCodes(Connection& c)
{
    tavrik::db::LockForTransaction(c, QStringLiteral("KalaId"));
}

bool digitsOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// The prefix "GG-SSS-" of a section's goods codes; empty when the code is no section.
QString sectionPrefix(Connection& db, const QString& section)
{
    Query q(db, QStringLiteral("SELECT GI_PCode FROM GI_Kala WHERE GI_Code = :S AND GI_Lvl = 2"));
    q.bind(QStringLiteral("S"), section);
    if (!q.first())
        return {};
    const QString group = q.at(0).toString().trimmed();
    if (group.size() != 2 || section.size() < 3)
        return {};
    return group + u'-' + section.right(3) + u'-';
}

// The next free serial after the greatest of the prefix, or "00000000" when none is left.
QString nextSerial(Connection& db, const QString& prefix)
{
    // Codes of the prefix lie between the prefix and the prefix followed by the greatest
    // serial; the key's index walks them from the top and the first one of eight digits decides.
    Query q(db, QStringLiteral("SELECT K_Code FROM KalaId WHERE K_Code >= :P AND K_Code <= :Q "
                               "ORDER BY K_Code DESC LIMIT 50"));
    q.bind(QStringLiteral("P"), prefix);
    q.bind(QStringLiteral("Q"), QString(prefix + QStringLiteral("99999999")));
    q.exec();
    qint64 highest = 0;
    while (q.next()) {
        const QString code = q.at(0).toString();
        const QStringView serial = QStringView(code).mid(prefix.size());
        if (serial.size() == kSerialDigits && digitsOnly(serial)) {
            highest = serial.toLongLong();
            break;
        }
    }
    if (highest >= 99999999)
        return QStringLiteral("00000000");
    return QStringLiteral("%1").arg(highest + 1, kSerialDigits, 10, QLatin1Char('0'));
}

QString owner(Connection& db, const QString& text)
{
    if (text.isEmpty())
        return {};
    Query q(db, QStringLiteral("SELECT K_Code FROM KalaId WHERE Barcode = :T UNION ALL "
                               "SELECT K_Code FROM KalaId WHERE K_CodeFani = :T UNION ALL "
                               "SELECT K_Code FROM KalaId WHERE K_CodeUser = :T LIMIT 1"));
    q.bind(QStringLiteral("T"), text);
    return q.first() ? q.at(0).toString() : QString();
}

Value intOrNull(ProcContext& c, const char* name);

// A text as it is stored, trimmed; checked against its column by refusedField first.
Value goodsTextOrNull(ProcContext& c, const char* name)
{
    const QString s = c.in(name).toString().trimmed();
    if (c.in(name).isNull() || s.isEmpty())
        return Value::null(Value::Type::Text);
    return Value(s);
}

// Every value New_Kala and Edit_Kala store, checked whole before either writes: a text longer
// than its column, a character no text holds, a number out of its range or a maker, unit or
// section that does not exist refuses the save with the field's message.
bool refusedField(ProcContext& c, const QStringList& warehouses)
{
    using tavrik::db::FieldKind;
    Connection& db = c.connection();
    tavrik::db::FieldCheck f(tavrik::database::GoodsFields);
    for (const tavrik::db::FieldRule& r : tavrik::database::GoodsFields) {
        if (r.column == "A_Code")
            continue;
        const QString name = QString::fromLatin1(r.column.data(), qsizetype(r.column.size()));
        if (r.kind == FieldKind::Number)
            f.param(c, r.column);
        else if (!c.in(name).isNull())
            f.text(r.column, c.in(name).toString().trimmed());
    }
    for (const QString& a : warehouses)
        f.text("A_Code", a);
    const auto code = [&c](const char* name) {
        return c.in(name).isNull() ? Value::null(Value::Type::Text)
                                   : Value(c.in(name).toString().trimmed());
    };
    f.exist(
        db,
        {{"M_Code", code("M_Code"), QStringLiteral("Sazandeh"), QStringLiteral("M_Code")},
         {"U_Code1", intOrNull(c, "U_Code1"), QStringLiteral("Unit1"), QStringLiteral("U_Code1")},
         {"U_Code2", intOrNull(c, "U_Code2"), QStringLiteral("Unit2"), QStringLiteral("U_Code2")},
         {"K_GI", code("K_GI"), QStringLiteral("GI_Kala"), QStringLiteral("GI_Code")}});
    return f.refuse(c);
}

Value intOrNull(ProcContext& c, const char* name)
{
    if (c.in(name).isNull() || c.in(name).toString().trimmed().isEmpty())
        return Value::null(Value::Type::Integer);
    return Value(c.in(name).toInt64());
}

Value moneyOf(ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? Value(Currency()) : Value(c.in(name).toCurrency());
}

Value qtyOf(ProcContext& c, const char* name)
{
    return c.in(name).isNull() ? Value(Quantity()) : Value(c.in(name).toQuantity());
}

// Which of the code, name, barcode, user code and technical code another goods item holds, in
// that order, read by one statement (each a point lookup on its unique index; a NULL value is
// held by none).
std::array<bool, 5> takenValues(Connection& db, const QString& self, const Value& name,
                                const Value& barcode, const Value& user, const Value& fani)
{
    Query q(db, QStringLiteral(
                    "SELECT CASE WHEN EXISTS (SELECT 1 FROM KalaId WHERE K_Code = :S) THEN 1 "
                    "ELSE 0 END, "
                    "CASE WHEN EXISTS (SELECT 1 FROM KalaId WHERE K_Name1 = :N AND K_Code <> "
                    ":S) THEN 1 ELSE 0 END, "
                    "CASE WHEN EXISTS (SELECT 1 FROM KalaId WHERE Barcode = :B AND K_Code <> "
                    ":S) THEN 1 ELSE 0 END, "
                    "CASE WHEN EXISTS (SELECT 1 FROM KalaId WHERE K_CodeUser = :U AND K_Code <> "
                    ":S) THEN 1 ELSE 0 END, "
                    "CASE WHEN EXISTS (SELECT 1 FROM KalaId WHERE K_CodeFani = :F AND K_Code <> "
                    ":S) THEN 1 ELSE 0 END"));
    q.bind(QStringLiteral("S"), self)
        .bind(QStringLiteral("N"), name)
        .bind(QStringLiteral("B"), barcode)
        .bind(QStringLiteral("U"), user)
        .bind(QStringLiteral("F"), fani);
    std::array<bool, 5> held{};
    if (q.first())
        for (int i = 0; i < 5; ++i)
            held[std::size_t(i)] = q.at(i).toInt() != 0;
    return held;
}

// The refusal for a value another goods item holds, 0 when all are free; with `ownCode`, -3
// first when the code itself is in use.
int duplicates(Connection& db, const QString& self, const Value& name, const Value& barcode,
               const Value& user, const Value& fani, bool ownCode = false)
{
    const std::array<bool, 5> held = takenValues(db, self, name, barcode, user, fani);
    if (ownCode && held[0])
        return -3;
    if (held[1])
        return -2;
    if (held[2])
        return -4;
    if (held[3])
        return -5;
    if (held[4])
        return -6;
    return 0;
}

// The values New_Kala and Edit_Kala write, in the order of kEntryColumns.
const char* const kEntryColumns[] = {"K_GI",
                                     "M_Code",
                                     "K_Name1",
                                     "U_Code1",
                                     "U_Code2",
                                     "K_NuInBox",
                                     "R_Unit1_2",
                                     "K_Desc",
                                     "K_Name2",
                                     "Barcode",
                                     "K_CodeUser",
                                     "K_CodeFani",
                                     "K_Weight",
                                     "K_Note",
                                     "Karmozd_Per",
                                     "K_PrKH",
                                     "K_PrFo",
                                     "K_PrRe",
                                     "P_Fo2",
                                     "P_Fo3",
                                     "P_Fo4",
                                     "P_Fo5",
                                     "HasTax",
                                     "TaxRate",
                                     "DutyRate",
                                     "Point_Flag",
                                     "CtrMojodi",
                                     "Exp_Flag",
                                     "Model_Flag",
                                     "Serial_Flag",
                                     "Active",
                                     "K_ProviderKind",
                                     "K_ProviderCode",
                                     "K_Type",
                                     "K_PropID1",
                                     "K_PropID2",
                                     "K_PropID3",
                                     "K_PropID4",
                                     "K_PropID5",
                                     "K_Thickness",
                                     "K_HasDimension",
                                     "K_SalePeriod",
                                     "K_WebView",
                                     "K_Class",
                                     "K_TaxCode",
                                     "K_TaxName",
                                     "K_Pic",
                                     "K_PicType",
                                     "VisibilityOnFactorSearch",
                                     "Price2Percent"};

std::vector<Value> rowValues(ProcContext& c)
{
    const QByteArray pic = c.in("K_Pic").toBytes();
    const bool hasPic = !c.in("K_Pic").isNull() && !pic.isEmpty();
    const QString picType = c.in("K_PicType").toString().trimmed().toLower().left(3);
    const QString kind = c.in("K_ProviderKind").toString().trimmed().toUpper().left(1);
    return {
        goodsTextOrNull(c, "K_GI"),
        goodsTextOrNull(c, "M_Code"),
        Value(c.in("K_Name1").toString().trimmed()),
        intOrNull(c, "U_Code1"),
        intOrNull(c, "U_Code2"),
        qtyOf(c, "K_NuInBox"),
        qtyOf(c, "R_Unit1_2"),
        goodsTextOrNull(c, "K_Desc"),
        goodsTextOrNull(c, "K_Name2"),
        goodsTextOrNull(c, "Barcode"),
        goodsTextOrNull(c, "K_CodeUser"),
        goodsTextOrNull(c, "K_CodeFani"),
        qtyOf(c, "K_Weight"),
        goodsTextOrNull(c, "K_Note"),
        moneyOf(c, "Karmozd_Per"),
        moneyOf(c, "K_PriceKh"),
        moneyOf(c, "K_PriceFo"),
        moneyOf(c, "K_PriceOmdeh"),
        moneyOf(c, "P_Fo2"),
        moneyOf(c, "P_Fo3"),
        moneyOf(c, "P_Fo4"),
        moneyOf(c, "P_Fo5"),
        Value(c.in("HasTax").toBool()),
        moneyOf(c, "TaxRate"),
        moneyOf(c, "DutyRate"),
        Value(c.in("Point_Flag").toBool()),
        Value(c.in("CtrMojodi").toBool()),
        Value(c.in("Exp_Flag").toBool()),
        Value(c.in("Model_Flag").toBool()),
        Value(c.in("Serial_flag").toBool()),
        Value(c.in("K_Active").isNull() ? true : c.in("K_Active").toBool()),
        kind.isEmpty() ? Value::null(Value::Type::Text) : Value(kind),
        intOrNull(c, "K_ProviderCode"),
        goodsTextOrNull(c, "K_Type"),
        intOrNull(c, "K_PropID1"),
        intOrNull(c, "K_PropID2"),
        intOrNull(c, "K_PropID3"),
        intOrNull(c, "K_PropID4"),
        intOrNull(c, "K_PropID5"),
        c.in("K_Thickness").isNull() ? Value::null(Value::Type::Quantity)
                                     : Value(c.in("K_Thickness").toQuantity()),
        Value(c.in("K_HasDimension").toBool()),
        Value(c.in("K_SalePeriod").isNull() ? 0 : c.in("K_SalePeriod").toInt()),
        Value(c.in("K_WebView").toBool()),
        Value(c.in("K_Class").toString().trimmed().toUpper() == u"S" ? QStringLiteral("S")
                                                                     : QStringLiteral("P")),
        goodsTextOrNull(c, "K_TaxCode"),
        goodsTextOrNull(c, "K_TaxName"),
        hasPic ? Value(pic) : Value::null(Value::Type::Bytes),
        hasPic && !picType.isEmpty() ? Value(picType) : Value::null(Value::Type::Text),
        Value(c.in("VisibilityOnFactorSearch").isNull()
                  ? true
                  : c.in("VisibilityOnFactorSearch").toBool()),
        moneyOf(c, "Price2Percent"),
    };
}

#define TAVRIK_KALA_PARAMS                                                                         \
    {"K_GI", In, Text}, {"K_Code", In, Text}, {"M_Code", In, Text}, {"K_Name1", In, Text},         \
        {"U_Code1", In, Int}, {"U_Code2", In, Int}, {"K_NuInBox", In, Qty},                        \
        {"R_Unit1_2", In, Qty}, {"K_Desc", In, Text}, {"K_Name2", In, Text},                       \
        {"Barcode", In, Text}, {"K_CodeUser", In, Text}, {"K_CodeFani", In, Text},                 \
        {"K_Weight", In, Qty}, {"K_Note", In, Text}, {"Karmozd_Per", In, Money},                   \
        {"K_PriceKh", In, Money}, {"K_PriceFo", In, Money}, {"K_PriceOmdeh", In, Money},           \
        {"P_Fo2", In, Money}, {"P_Fo3", In, Money}, {"P_Fo4", In, Money}, {"P_Fo5", In, Money},    \
        {"HasTax", In, Bool}, {"TaxRate", In, Money}, {"DutyRate", In, Money},                     \
        {"Point_Flag", In, Bool}, {"CtrMojodi", In, Bool}, {"Exp_Flag", In, Bool},                 \
        {"Model_Flag", In, Bool}, {"Serial_flag", In, Bool}, {"K_Active", In, Bool},               \
        {"K_ProviderKind", In, Text}, {"K_ProviderCode", In, Int}, {"K_Type", In, Text},           \
        {"K_PropID1", In, Int}, {"K_PropID2", In, Int}, {"K_PropID3", In, Int},                    \
        {"K_PropID4", In, Int}, {"K_PropID5", In, Int}, {"K_Thickness", In, Qty},                  \
        {"K_HasDimension", In, Bool}, {"K_SalePeriod", In, Int}, {"K_WebView", In, Bool},          \
        {"K_Class", In, Text}, {"K_TaxCode", In, Text}, {"K_TaxName", In, Text},                   \
        {"K_Pic", In, Bytes}, {"K_PicType", In, Text}, {"VisibilityOnFactorSearch", In, Bool},     \
        {"Price2Percent", In, Money},                                                              \
    {                                                                                              \
        "Field_Refusal", Out, Text                                                                 \
    }

// K_Name1, Barcode, K_CodeUser, K_CodeFani by their place in kEntryColumns; with `ownCode` the
// code itself in use (-3) is answered first.
int refusalOf(Connection& db, const QString& self, const std::vector<Value>& v,
              bool ownCode = false)
{
    return duplicates(db, self, v[2], v[9], v[10], v[11], ownCode);
}

// Whether the text is a sub-code of a goods item other than `self`.
bool subCodeOfAnother(Connection& db, const Value& v, const QString& self)
{
    if (v.isNull() || !tavrik::db::tableExists(db, QStringLiteral("KalaOCode")))
        return false;
    Query q(db, QStringLiteral("SELECT 1 FROM KalaOCode WHERE K_OCode = :V AND K_Code <> :S"));
    q.bind(QStringLiteral("V"), v);
    q.bind(QStringLiteral("S"), self);
    return q.first();
}

// Edit_Kala's own numbering: -2 name, -3 barcode, -4 user code, -5 technical code another
// goods item holds; -13 to -15 the same three another goods item holds as a sub-code.
int editRefusalOf(Connection& db, const QString& self, const std::vector<Value>& v)
{
    switch (refusalOf(db, self, v)) {
    case 0:
        break;
    case -2:
        return -2;
    case -4:
        return -3;
    case -5:
        return -4;
    case -6:
        return -5;
    default:
        return -123;
    }
    if (subCodeOfAnother(db, v[9], self))
        return -13;
    if (subCodeOfAnother(db, v[10], self))
        return -14;
    if (subCodeOfAnother(db, v[11], self))
        return -15;
    return 0;
}

// The supplier agreement row of an externally supplied goods item: the rows of that agreement,
// supplier and goods item are replaced by one with the share. False when the supplier is not
// known.
bool replaceAgreementRow(Connection& db, const QString& code, qint64 exhCode, qint64 agreement,
                         const QString& kind, const Currency& share)
{
    if (!tavrik::db::tableExists(db, QStringLiteral("BoKala")) ||
        !tavrik::db::tableExists(db, QStringLiteral("BoExhibitors")))
        return false;
    Query ex(db, QStringLiteral("SELECT ExhRID FROM BoExhibitors WHERE ExhCode = :E"));
    ex.bind(QStringLiteral("E"), Value(qlonglong(exhCode)));
    if (!ex.first())
        return false;
    const qint64 exhId = ex.at(0).toInt64();
    ex.close();
    Query(db, QStringLiteral("DELETE FROM BoKala WHERE BoAg_Id = :B AND ExhId = :E AND K_Code = "
                             ":K"))
        .bind(QStringLiteral("B"), Value(qlonglong(agreement)))
        .bind(QStringLiteral("E"), Value(qlonglong(exhId)))
        .bind(QStringLiteral("K"), code)
        .exec();
    const bool given = !kind.trimmed().isEmpty();
    Query(db, QStringLiteral("INSERT INTO BoKala (ExhId, BoAg_Id, K_Code, K_ShareKind, K_Share) "
                             "VALUES (:E, :B, :K, :SK, :S)"))
        .bind(QStringLiteral("E"), Value(qlonglong(exhId)))
        .bind(QStringLiteral("B"), Value(qlonglong(agreement)))
        .bind(QStringLiteral("K"), code)
        .bind(QStringLiteral("SK"), given ? kind.trimmed().left(1).toUpper() : QStringLiteral("F"))
        .bind(QStringLiteral("S"), given ? share : Currency())
        .exec();
    return true;
}

} // namespace

// RETURN_VALUE the next serial of the section's goods codes (eight digits), "00000000" when the
// section has none left or is no section.
REGISTER_PROCEDURE(Last_Kala_Code, {{"GI_Code", In, Text}, {"NextSerial", Out, Text}},
                   [](ProcContext& c) {
                       Connection& db = c.connection();
                       const QString prefix =
                           sectionPrefix(db, c.in("GI_Code").toString().trimmed().left(5));
                       const QString serial =
                           prefix.isEmpty() ? QStringLiteral("00000000") : nextSerial(db, prefix);
                       c.out(QStringLiteral("NextSerial"), serial);
                       c.setReturn(serial == u"00000000" ? 0 : serial.toInt());
                   });

// Code: the goods item that holds the text as its barcode, technical code or user code; NULL
// when none does.
REGISTER_PROCEDURE(FnFindKala, {{"Text", In, Text}, {"Code", Out, Text}}, [](ProcContext& c) {
    const QString code = owner(c.connection(), c.in("Text").toString().trimmed().left(30));
    c.out(QStringLiteral("Code"), code.isEmpty() ? Value::null(Value::Type::Text) : Value(code));
    c.setReturn(code.isEmpty() ? 0 : 1);
});

// 1 created in every warehouse of AnbarList (codes joined by ","); -1 no code, name or
// warehouse; -2 to -6 a name, code, barcode, user code or technical code in use; -70 a value
// that cannot be stored whole (its message in Field_Refusal).
REGISTER_PROCEDURE(New_Kala, {TAVRIK_KALA_PARAMS, {"AnbarList", In, Text}}, [](ProcContext& c) {
    Connection& db = c.connection();
    lockGoodsCodes(db);
    const QString code = c.in("K_Code").toString().trimmed();
    QStringList warehouses;
    for (const QString& part : c.in("AnbarList").toString().split(u',', Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty() && !warehouses.contains(part.trimmed()))
            warehouses << part.trimmed();
    if (refusedField(c, warehouses))
        return;
    const std::vector<Value> v = rowValues(c);
    if (code.isEmpty() || v[2].variant().toString().isEmpty() || warehouses.isEmpty()) {
        c.refuse(-1);
        return;
    }
    if (const int refusal = refusalOf(db, code, v, true)) {
        c.refuse(refusal);
        return;
    }
    if (subCodeOfAnother(db, Value(code), code)) {
        c.refuse(-7);
        return;
    }
    QString cols = QStringLiteral("K_Code, K_CreateDate");
    QString vals = QStringLiteral(":K_Code, :K_CreateDate");
    for (const char* col : kEntryColumns) {
        cols += QStringLiteral(", ") + QLatin1String(col);
        vals += QStringLiteral(", :") + QLatin1String(col);
    }
    Query ins(db, QStringLiteral("INSERT INTO KalaId (%1) VALUES (%2)").arg(cols, vals));
    ins.bind(QStringLiteral("K_Code"), code);
    ins.bind(QStringLiteral("K_CreateDate"), Clock::now());
    for (size_t i = 0; i < v.size(); ++i)
        ins.bind(QLatin1String(kEntryColumns[i]), v[i]);
    ins.exec();
    // The warehouse's row only where the warehouse exists: one statement checks and writes.
    for (const QString& a : warehouses) {
        Query stock(db, QStringLiteral("INSERT INTO Inventory (A_Code, K_Code) SELECT :A, :C "
                                       "FROM AnbarId WHERE A_Code = :A"));
        if (stock.bind(QStringLiteral("A"), a)
                .bind(QStringLiteral("C"), code)
                .exec()
                .rowsAffected() != 1) {
            c.refuse(-1);
            return;
        }
    }
    c.setReturn(1);
});

// 1 changed; -1 no such goods item or an empty name; -2 a name, -3 a barcode, -4 a user code,
// -5 a technical code another goods item holds, -70 a value that cannot be stored whole (its
// message in Field_Refusal), -13 to -15 the barcode, user code or technical
// code another goods item holds as a sub-code; -123 an agreement of a supplier not known. The
// code and the warehouses stay. An externally supplied goods item given a supplier
// (ExhCode) and an agreement (BoAg_Id) gets its agreement row (share kind and value) in the
// same transaction, so a refused change leaves the agreements as they were.
REGISTER_PROCEDURE(
    Edit_Kala,
    {TAVRIK_KALA_PARAMS,
     {"UserCode", In, Text},
     {"ExhCode", In, Int64},
     {"BoAg_Id", In, Int64},
     {"K_ShareKind", In, Text},
     {"K_Share", In, Money}},
    [](ProcContext& c) {
        Connection& db = c.connection();
        const QString code = c.in("K_Code").toString().trimmed();
        if (refusedField(c, {}))
            return;
        const std::vector<Value> v = rowValues(c);
        if (v[2].variant().toString().isEmpty() ||
            !Query(db, QStringLiteral("SELECT 1 FROM KalaId WHERE K_Code = :C"))
                 .bind(QStringLiteral("C"), code)
                 .first()) {
            c.refuse(-1);
            return;
        }
        if (const int refusal = editRefusalOf(db, code, v)) {
            c.refuse(refusal);
            return;
        }
        QString sets;
        for (const char* col : kEntryColumns) {
            if (!sets.isEmpty())
                sets += QStringLiteral(", ");
            sets += QLatin1String(col) + QStringLiteral(" = :") + QLatin1String(col);
        }
        Query up(db, QStringLiteral("UPDATE KalaId SET %1 WHERE K_Code = :K_Code").arg(sets));
        up.bind(QStringLiteral("K_Code"), code);
        for (size_t i = 0; i < v.size(); ++i)
            up.bind(QLatin1String(kEntryColumns[i]), v[i]);
        up.exec();
        const bool external = c.in("K_ProviderKind").toString().trimmed().toUpper() == u"E";
        if (external && !c.in("ExhCode").isNull() && !c.in("BoAg_Id").isNull() &&
            !replaceAgreementRow(db, code, c.in("ExhCode").toInt64(), c.in("BoAg_Id").toInt64(),
                                 c.in("K_ShareKind").toString(),
                                 c.in("K_Share").isNull() ? Currency()
                                                          : c.in("K_Share").toCurrency())) {
            c.refuse(-123);
            return;
        }
        c.setReturn(1);
    });
