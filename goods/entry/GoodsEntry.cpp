/*
 * Checks a goods entry, saves it through the New_Kala and Edit_Kala procedures, and serves the
 * entry window with proposed codes, names, rights and lookups. CheckKalaEntry applies the window's
 * rules in a fixed order and ends in CheckKalaFields, the field limits, which the shared save step
 * applies again before it calls a procedure. Procedure answers and database errors come back as a
 * SaveAnswer or MasterResult with a text, and for a goods often the field to focus. No state is
 * kept here between calls: the name helpers advance a counter that the caller holds.
 */
#include "goods/entry/GoodsEntry.h"

#include "database/procedures/save_fields.h"
#include "platform/db/FieldCheck.h"

#include "app/AppGlobals.h"
#include "platform/base/Error.h"
#include "platform/db/Catalog.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"
#include "platform/station/ErrorLog.h"
#include "platform/station/StationValues.h"

#include <QRegularExpression>

namespace tavrik::goods::entry {

using db::Query;
using db::StoredProc;
using db::Value;
using master::MasterResult;

namespace {

// Builds a failed check. A default-made EntryCheck stands for a passed one, so a failure has to go
// through here or set its number itself. The page goes along with the field for fields that are
// not on page 0.
EntryCheck fail(int check, const QString& message, EntryField field, int page = 0)
{
    EntryCheck r;
    r.check = check;
    r.message = message;
    r.field = field;
    r.page = page;
    return r;
}

// Dashes go first and blanks after, so an unfilled mask such as "  -   -        " comes out empty
// even though it has its full length.
QString unmasked(const QString& masked)
{
    QString s = masked;
    s.remove(u'-');
    return s.trimmed();
}

// Blank text becomes a null typed as text, so an unfilled optional field reaches the procedure as
// no value and not as an empty string.
Value textOrNull(const QString& s)
{
    const QString t = s.trimmed();
    return t.isEmpty() ? Value::null(Value::Type::Text) : Value(t);
}

// A negative amount is sent as zero. CheckKalaEntry refuses negative prices with a message, but
// save does not run that check, so this also covers callers that go straight to saving.
Value positive(const Currency& v)
{
    return Value(v > Currency() ? v : Currency());
}

// Fills the parameters that both procedures share, then the part of just one of them: the
// warehouse list for New_Kala, or the user and the agreement for Edit_Kala. A parameter added
// below the early return therefore never reaches New_Kala.
void fillParams(StoredProc& sp, const KalaEntry& e, bool withWarehouses)
{
    auto p = [&sp](const char* n) -> db::ProcParam& { return sp.param(QLatin1String(n)); };
    p("K_GI") = textOrNull(e.section);
    p("K_Code") = e.code.trimmed();
    p("M_Code") = textOrNull(e.maker);
    p("K_Name1") = e.name.trimmed();
    p("U_Code1") = e.unit1 > 0 ? Value(e.unit1) : Value::null(Value::Type::Integer);
    // The pack unit, its count and the ratio are set or cleared together, and the test for zero
    // also keeps the division below from dividing by nothing. With 16 in a pack the ratio is 1 /
    // 16 = 0.0625, stored as 0.063.
    if (e.unit2 > 0 && !e.perPack.isZero()) {
        p("U_Code2") = Value(e.unit2);
        p("K_NuInBox") = Value(e.perPack);
        // One pack unit in main units, to three decimals.
        p("R_Unit1_2") =
            Value(Quantity::fromDouble(1.0 / e.perPack.toDouble(), Rounding::HalfAwayFromZero));
    } else {
        p("U_Code2") = Value::null(Value::Type::Integer);
        p("K_NuInBox") = Value(Quantity());
        p("R_Unit1_2") = Value(Quantity());
    }
    p("K_Desc") = textOrNull(e.printName);
    p("K_Name2") = textOrNull(e.latinName);
    p("Barcode") = textOrNull(e.barcode);
    p("K_CodeUser") = textOrNull(e.userCode);
    p("K_CodeFani") = textOrNull(e.techCode);
    p("K_Weight") = Value(e.weight > Quantity() ? e.weight : Quantity());
    p("K_Note") = e.note.isEmpty() ? Value::null(Value::Type::Text) : Value(e.note);
    p("Karmozd_Per") = positive(e.commission);
    p("K_PriceKh") = positive(e.priceKh);
    p("K_PriceFo") = positive(e.priceFo);
    p("K_PriceOmdeh") = positive(e.priceRetail);
    p("P_Fo2") = Value(e.priceFo2);
    p("P_Fo3") = Value(e.priceFo3);
    p("P_Fo4") = Value(e.priceFo4);
    p("P_Fo5") = Value(e.priceFo5);
    p("HasTax") = e.hasTax;
    // The rates count only while the tax mark is on. Without it zeros are sent, so rates left over
    // in the entry are not saved.
    p("TaxRate") = Value(e.hasTax ? e.taxRate : Currency());
    p("DutyRate") = Value(e.hasTax ? e.dutyRate : Currency());
    p("Point_Flag") = e.pointFlag;
    p("CtrMojodi") = e.ctrMojodi;
    p("Exp_Flag") = e.expFlag;
    p("Model_Flag") = e.modelFlag;
    p("Serial_flag") = e.serialFlag;
    p("K_Active") = e.active;
    p("K_ProviderKind") = e.external ? QStringLiteral("E") : QStringLiteral("I");
    bool supplierOk = false;
    // The supplier arrives as text and must read as a whole number. Anything else sends a null
    // supplier, and on an edit it also drops the agreement part below.
    const qint64 supplier = e.supplier.trimmed().toLongLong(&supplierOk);
    p("K_ProviderCode") =
        e.external && supplierOk ? Value(supplier) : Value::null(Value::Type::Integer);
    // An external goods is always EG, whatever goodsType says. Otherwise the index is held within
    // the table, so 7 reads as 2 and gives MA.
    static const char* const kTypes[] = {"GO", "PR", "MA"};
    p("K_Type") = e.external ? QStringLiteral("EG")
                             : QString::fromLatin1(kTypes[std::clamp(e.goodsType, 0, 2)]);
    // The entry counts its properties from 0 and the parameters from 1: prop[0] goes to K_PropID1
    // and prop[4] to K_PropID5. Zero or less means not chosen and is sent as null.
    for (int n = 0; n < 5; ++n)
        sp.param(QStringLiteral("K_PropID%1").arg(n + 1)) =
            e.prop[n] > 0 ? Value(e.prop[n]) : Value::null(Value::Type::Integer);
    p("K_Thickness") =
        e.thickness.isZero() ? Value::null(Value::Type::Quantity) : Value(e.thickness);
    p("K_HasDimension") = e.hasDimension;
    p("K_SalePeriod") = e.salePeriod > 0 ? e.salePeriod : 0;
    p("K_WebView") = e.webView;
    p("K_Class") = e.serviceClass ? QStringLiteral("S") : QStringLiteral("P");
    p("K_TaxCode") = textOrNull(e.taxCode);
    p("K_TaxName") = textOrNull(e.taxName);
    // The picture keeps its type, told from its bytes, so it reads back as what it is.
    p("K_Pic") = e.picture.isNull() ? Value::null(Value::Type::Bytes) : Value(e.picture.bytes);
    p("K_PicType") = e.picture.isNull() ? Value::null(Value::Type::Text)
                                        : Value(master::PictureTypeOf(e.picture.bytes));
    p("VisibilityOnFactorSearch") = true;
    p("Price2Percent") = Value(Currency());
    if (withWarehouses) {
        // The list travels as one text, such as "1,2,5". New_Kala gets no agreement parameters;
        // for a new goods AddKalaToAgreement writes that row as a separate step.
        p("AnbarList") = e.warehouses.join(u',');
        return;
    }
    p("UserCode") = textOrNull(app::ActiveUserCode);
    // The agreement row is written by Edit_Kala itself, after the change, in its transaction.
    const bool agreement = e.external && supplierOk && e.agreementId > 0;
    // Supplier, agreement, kind and share go together or not at all. An entry that is not
    // external, has no numeric supplier or has no agreement id sends three nulls and a zero share.
    p("ExhCode") = agreement ? Value(supplier) : Value::null(Value::Type::Integer);
    p("BoAg_Id") = agreement ? Value(e.agreementId) : Value::null(Value::Type::Integer);
    p("K_ShareKind") = agreement ? textOrNull(e.valueKind) : Value::null(Value::Type::Text);
    p("K_Share") = Value(agreement ? e.share : Currency());
}

// Reads the answer of Edit_Kala, where zero and above mean done. The numbers differ from those of
// New_Kala: -3 is a taken barcode here but a taken goods code in answerOf, so the two tables
// cannot be merged or swapped.
SaveAnswer editAnswerOf(int code)
{
    SaveAnswer a;
    a.code = code;
    a.done = code >= 0;
    switch (code) {
    case -1:
        a.message = EntryTexts::EditNoGoods;
        break;
    case -2:
        a.message = EntryTexts::EditDupName;
        a.focus = EntryField::Name;
        break;
    case -3:
        a.message = EntryTexts::EditDupBarcode;
        a.focus = EntryField::Barcode;
        break;
    case -4:
        a.message = EntryTexts::EditDupUser;
        a.focus = EntryField::UserCode;
        break;
    case -5:
        a.message = EntryTexts::EditDupFani;
        a.focus = EntryField::TechCode;
        break;
    case -13:
        a.message = EntryTexts::EditSubBarcode;
        a.focus = EntryField::Barcode;
        break;
    case -14:
        a.message = EntryTexts::EditSubUser;
        a.focus = EntryField::UserCode;
        break;
    case -15:
        a.message = EntryTexts::EditSubFani;
        a.focus = EntryField::TechCode;
        break;
    case -123:
        a.message = EntryTexts::EditFailed;
        break;
    // A negative answer that is not listed still gets a text, with its number at the end, so a
    // refused edit is never silent. Zero and above leave the message empty.
    default:
        if (code < 0)
            a.message = EntryTexts::EditUnhandled + QString::number(code);
        break;
    }
    return a;
}

// Reads the answer of New_Kala, where only 1 means done. An unlisted code, 0 included, comes back
// not done and with an empty message, so callers have to test done and not the text.
SaveAnswer answerOf(int code)
{
    SaveAnswer a;
    a.code = code;
    a.done = code == 1;
    switch (code) {
    case 1:
        a.message = EntryTexts::Created;
        a.focus = EntryField::Name;
        break;
    case -1:
        a.message = EntryTexts::CreateFailed;
        break;
    case -2:
        a.message = EntryTexts::DupName;
        a.focus = EntryField::Name;
        break;
    case -3:
        a.message = EntryTexts::DupCode;
        a.focus = EntryField::Code;
        break;
    case -4:
        a.message = EntryTexts::DupBarcode;
        a.focus = EntryField::Barcode;
        break;
    case -5:
        a.message = EntryTexts::DupUserCode;
        a.focus = EntryField::UserCode;
        break;
    case -6:
        a.message = EntryTexts::DupFani;
        a.focus = EntryField::TechCode;
        break;
    case -7:
        a.message = EntryTexts::DupSubCode;
        break;
    case -8:
        a.message = EntryTexts::ParentUsed;
        break;
    default:
        break;
    }
    return a;
}

// The common path of both saves: field limits first, without touching the database, then the
// procedure, then its answer put into words. Database errors thrown by the call are logged and
// returned as an answer that is not done, so callers need not catch them.
SaveAnswer save(db::Connection& c, const KalaEntry& e, const QString& formName, bool isNew)
{
    if (const EntryCheck f = CheckKalaFields(e); !f.ok()) {
        SaveAnswer a;
        a.message = f.message;
        a.focus = f.field;
        return a;
    }
    StoredProc sp(c, isNew ? QStringLiteral("New_Kala;1") : QStringLiteral("Edit_Kala;1"));
    fillParams(sp, e, isNew);
    try {
        sp.execProc();
        // This answer is taken out before the two answer tables see it, because the text to show
        // is the one the procedure left in its refusal parameter.
        if (sp.returnValue() == db::FieldRefusedAnswer) {
            SaveAnswer a;
            a.code = db::FieldRefusedAnswer;
            a.message = sp.param(QLatin1String(db::FieldRefusalParam)).asString();
            return a;
        }
    } catch (const db::DbError& err) {
        app::LogFormError(formName, err);
        SaveAnswer a;
        // An edit shows the database's own code after its text even when the broken key is known.
        // A new goods shows a known key's text alone, and the code and full message only when no
        // key matched.
        if (!isNew) {
            a.message = EditKalaKeyMessage(err);
            a.message = (a.message.isEmpty() ? EntryTexts::EditDbError : a.message) + u'\r' +
                        err.nativeCode();
            return a;
        }
        // An empty text means the error was not a clash on one of the known goods keys.
        a.message = KalaKeyMessage(err);
        if (a.message.isEmpty())
            a.message = master::InsertErrorText + u'\r' + err.nativeCode() + u'\r' + err.message();
        return a;
    }
    return isNew ? answerOf(sp.returnValue()) : editAnswerOf(sp.returnValue());
}

// Only the plain digits 0 to 9 pass. QChar's own digit test would also let in digits of other
// scripts, which would break the text ranges and the serial reading built on this. Empty text is
// refused.
bool digitsOnly(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar ch : s)
        if (ch < u'0' || ch > u'9')
            return false;
    return true;
}

// The key just above every code beginning with the digits (the digits read as a number plus
// one, same width); empty when they are all nines.
QString digitsAbove(const QString& digits)
{
    // Adds one from the right with a carry: 12345999 becomes 12346000, while 99999999 runs out of
    // places and gives an empty text, which NextBarcode takes as no upper bound.
    QString s = digits;
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        if (s[i] != u'9') {
            s[i] = QChar(s[i].unicode() + 1);
            return s;
        }
        s[i] = u'0';
    }
    return {};
}

// Turns a database error into a result for the two create procedures called below. The first index
// is tried before the second; an error on neither gets the general insert text, with the code and
// message added only when withDetail is set.
MasterResult failure(const db::DbError& e, const QString& formName, const QString& dupA,
                     const QString& nameA, const QString& dupB, const QString& nameB,
                     bool withDetail)
{
    app::LogFormError(formName, e);
    MasterResult r;
    r.kind = MasterResult::Kind::DbError;
    if (e.isDuplicate(nameA))
        r.messages << dupA;
    else if (e.isDuplicate(nameB))
        r.messages << dupB;
    else if (withDetail)
        r.messages << master::InsertErrorText + u'\r' + e.nativeCode() + u'\r' + e.message();
    else
        r.messages << master::InsertErrorText;
    return r;
}

} // namespace

// Runs the rules one by one and returns the first that fails, so later rules may rely on earlier
// ones. Prices share check number 15 and the three further prices share 16; there the field, not
// the number, tells them apart. Questions to the user go through askScaleCode, and the entry
// itself is never changed.
EntryCheck CheckKalaEntry(db::Connection& c, const KalaEntry& e, const EntrySettings& s,
                          const std::function<bool(const QString&)>& askScaleCode)
{
    if (e.group.isEmpty())
        return fail(1, EntryTexts::NoGroup, EntryField::Group);
    if (e.section.isEmpty())
        return fail(2, EntryTexts::NoSection, EntryField::Section);
    // The length counts the dashes of the mask. A two-character group, three characters of the
    // section and eight serial digits with two dashes give 2 + 1 + 3 + 1 + 8 = 15, the shape
    // ProposeKalaCode builds.
    if (e.codeMasked.size() != 15)
        return fail(3, EntryTexts::CodeLength, EntryField::Code);
    if (unmasked(e.codeMasked).isEmpty())
        return fail(4, EntryTexts::NoCode, EntryField::Code);
    if (e.name.trimmed().isEmpty())
        return fail(5, EntryTexts::NoName, EntryField::Name);
    if (e.name.size() > 100)
        return fail(6, EntryTexts::NameTooLong, EntryField::Name);
    if (e.unit1 <= 0)
        return fail(7, EntryTexts::NoUnit, EntryField::Unit1);
    if (e.modelFlag && e.maker.isEmpty())
        return fail(8, EntryTexts::ModelsNeedMaker, EntryField::Maker);
    // Models need stock control. The entry is constant here, so the flag on the result asks the
    // caller to switch the control on.
    if (e.modelFlag && !e.ctrMojodi) {
        EntryCheck r = fail(9, EntryTexts::ModelsNeedStock, EntryField::CtrMojodi, 2);
        r.setCtrMojodi = true;
        return r;
    }
    // Two separate cases: there is no warehouse to choose from, or there are some and none is
    // marked.
    if (e.warehouseCount <= 0)
        return fail(10, EntryTexts::NoWarehouses, EntryField::Warehouses);
    if (e.warehouses.isEmpty())
        return fail(11, EntryTexts::NoWarehouseMarked, EntryField::Warehouses);
    // Pack unit and count must come together. A chosen pack with a count of zero or less stops
    // here, so the negative test two steps down is reached only when no pack unit is chosen.
    if (e.unit2 > 0 && e.perPack <= Quantity())
        return fail(12, EntryTexts::PackNeedsCount, EntryField::PerPack);
    if (e.unit2 <= 0 && e.perPack > Quantity())
        return fail(13, EntryTexts::CountNeedsPack, EntryField::Unit2);
    if (e.perPack < Quantity())
        return fail(14, EntryTexts::NegativeCount, EntryField::PerPack);
    const Currency zero;
    // Purchase price is the floor for the selling prices. Zero means a price is not set and
    // passes: with a purchase price of 1000, a wholesale price of 0 or 1000 is accepted and 900 is
    // refused.
    const Currency& kh = e.priceKh;
    if (kh < zero)
        return fail(15, EntryTexts::NegPurchase, EntryField::PriceKh, 1);
    if (e.priceFo < zero)
        return fail(15, EntryTexts::NegWholesale, EntryField::PriceFo, 1);
    if (!e.priceFo.isZero() && e.priceFo < kh)
        return fail(15, EntryTexts::WholesaleBelow, EntryField::PriceFo, 1);
    if (e.priceRetail < zero)
        return fail(15, EntryTexts::NegRetail, EntryField::PriceRetail, 1);
    if (!e.priceRetail.isZero() && e.priceRetail < kh)
        return fail(15, EntryTexts::RetailBelow, EntryField::PriceRetail, 1);
    if (e.priceFo2 < zero)
        return fail(15, EntryTexts::NegConsumer, EntryField::PriceFo2, 1);
    if (!e.priceFo2.isZero() && e.priceFo2 < kh)
        return fail(15, EntryTexts::ConsumerBelow, EntryField::PriceFo2, 1);
    // The consumer price must also reach the retail price. With purchase 1000 and retail 1200, a
    // consumer price of 1100 passes the floor above but stops here, and the result asks the caller
    // to clear it.
    if (!e.priceFo2.isZero() && e.priceFo2 < e.priceRetail) {
        EntryCheck r = fail(15, EntryTexts::ConsumerBelowRetail, EntryField::PriceFo2, 1);
        r.clearConsumer = true;
        return r;
    }
    // The rows hold references into the entry and the texts, not copies, so the table must not
    // outlive this call.
    struct Further
    {
        const Currency& price;
        const QString& negative;
        const QString& below;
        EntryField field;
    } further[] = {
        {e.priceFo3, EntryTexts::NegThird, EntryTexts::ThirdBelow, EntryField::PriceFo3},
        {e.priceFo4, EntryTexts::NegFourth, EntryTexts::FourthBelow, EntryField::PriceFo4},
        {e.priceFo5, EntryTexts::NegFifth, EntryTexts::FifthBelow, EntryField::PriceFo5}};
    // Same two tests as for the earlier prices, but these fields are on page 5 and are compared
    // with the purchase price only, not with each other.
    for (const Further& f : further) {
        if (f.price < zero)
            return fail(16, f.negative, f.field, 5);
        if (!f.price.isZero() && f.price < kh)
            return fail(16, f.below, f.field, 5);
    }
    if (e.unit2 > 0 && e.unit2 == e.unit1)
        return fail(17, EntryTexts::SameUnits, EntryField::Unit2);
    struct Owned
    {
        const QString& text;
        const QString& head;
        EntryField field;
    } owned[] = {{e.barcode, EntryTexts::BarcodeOwned, EntryField::Barcode},
                 {e.userCode, EntryTexts::UserCodeOwned, EntryField::UserCode},
                 {e.techCode, EntryTexts::FaniOwned, EntryField::TechCode}};
    // Blank codes are skipped, since they belong to nobody. An owner equal to the entry's own code
    // is no clash, which lets an edited goods keep the barcode and codes it already has.
    for (const Owned& o : owned) {
        if (o.text.trimmed().isEmpty())
            continue;
        const QString owner = FindKalaOwner(c, o.text.trimmed());
        if (!owner.isEmpty() && owner != e.code.trimmed())
            return fail(18, o.head + u'\'' + owner + u'\'' + u'\r' + EntryTexts::OwnedTail, o.field,
                        o.field == EntryField::TechCode ? 4 : 0);
    }
    // One rate above zero is enough; the entry is refused only when it is marked as taxed and both
    // rates are zero.
    if (e.hasTax && e.taxRate.isZero() && e.dutyRate.isZero())
        return fail(19, EntryTexts::TaxNoRates, EntryField::TaxRate, 1);
    // The user is asked only when the scale is active, the goods is marked for it and the
    // technical code has another length than the setting. A missing callback counts as a no. The
    // failure has an empty text because the question was already shown, so an empty message must
    // not be read as passed.
    if (s.babActive && e.pointFlag && e.techCode.size() != s.babKCodeLen &&
        !(askScaleCode && askScaleCode(EntryTexts::ScaleCodeLength)))
        return fail(20, {}, EntryField::TechCode, 4);
    // This depends on the settings alone, so when a next year exists no entry gets past this
    // point, however well it is filled in.
    if (s.nextYearExists)
        return fail(21, EntryTexts::NextYearExists, EntryField::None);
    if (e.external && e.supplier.trimmed().isEmpty())
        return fail(22, EntryTexts::NoSupplier, EntryField::Supplier, 3);
    // Any agreement kind other than F, in either letter case, calls for a share above zero.
    const bool shared = e.agreement && !e.agreementKind.isEmpty() &&
                        e.agreementKind.compare(u"F", Qt::CaseInsensitive) != 0;
    if (shared && e.share <= zero)
        return fail(23, EntryTexts::NoShare, EntryField::Share, 3);
    // When the value is of kind P the share has to stay below 100: 99 passes and 100 is refused.
    // Other kinds have no upper limit here.
    if (shared && e.valueKind.compare(u"P", Qt::CaseInsensitive) == 0 &&
        e.share >= Currency::fromRials(100))
        return fail(24, EntryTexts::BadShare, EntryField::Share, 3);
    // Field limits come last, so the more specific messages above win. Failures from this step
    // have the check number -1.
    return CheckKalaFields(e);
}

// Returns the code of the goods that owns the text, or an empty text when the procedure finds
// none. NextBarcode and NextTechnicalCode take empty as free to use.
QString FindKalaOwner(db::Connection& c, const QString& text)
{
    StoredProc sp(c, QStringLiteral("FnFindKala"));
    sp.param(QStringLiteral("Text")) = text;
    sp.execProc();
    return sp.param(QStringLiteral("Code")).value().isNull()
               ? QString()
               : sp.param(QStringLiteral("Code")).value().variant().toString();
}

// Names the broken key of a failed edit, or returns an empty text so that save falls back to its
// general one. The order holds only while isDuplicate compares whole index names, because
// IX_KalaId is also the beginning of IX_KalaId_1.
QString EditKalaKeyMessage(const db::DbError& e)
{
    if (e.isDuplicate(QStringLiteral("IX_KalaId")))
        return EntryTexts::EditKeyName;
    if (e.isDuplicate(QStringLiteral("IX_KalaId_1")))
        return EntryTexts::EditKeyBarcode;
    if (e.isDuplicate(QStringLiteral("PK_KalaId")))
        return EntryTexts::EditKeyCode;
    if (e.isDuplicate(QStringLiteral("IX_KalaId_CodeFani")))
        return EntryTexts::EditKeyFani;
    if (e.isDuplicate(QStringLiteral("IX_KalaId_CodeUser")))
        return EntryTexts::EditKeyUser;
    return {};
}

// The counterpart for a new goods. A clash on the user code or technical code uses the same text
// as answerOf, so the user reads the same message whether the procedure or the index found it.
QString KalaKeyMessage(const db::DbError& e)
{
    if (e.isDuplicate(QStringLiteral("PK_KalaId")))
        return EntryTexts::KeyCode;
    if (e.isDuplicate(QStringLiteral("IX_KalaId")))
        return EntryTexts::KeyName;
    if (e.isDuplicate(QStringLiteral("IX_KalaId_1")))
        return EntryTexts::KeyBarcode;
    if (e.isDuplicate(QStringLiteral("IX_KalaId_CodeUser")))
        return EntryTexts::DupUserCode;
    if (e.isDuplicate(QStringLiteral("IX_KalaId_CodeFani")))
        return EntryTexts::DupFani;
    return {};
}

// Measures the values in the form fillParams sends them: texts are trimmed first, while the note
// is measured untrimmed because it is also sent untrimmed. A change to one side needs the same
// change on the other.
EntryCheck CheckKalaFields(const KalaEntry& e)
{
    db::FieldCheck f(database::GoodsFields);
    f.text("K_GI", e.section.trimmed())
        .text("K_Code", e.code.trimmed())
        .text("M_Code", e.maker.trimmed())
        .text("K_Name1", e.name.trimmed())
        .number("K_NuInBox", e.perPack)
        .text("K_Desc", e.printName.trimmed())
        .text("K_Name2", e.latinName.trimmed())
        .text("Barcode", e.barcode.trimmed())
        .text("K_CodeUser", e.userCode.trimmed())
        .text("K_CodeFani", e.techCode.trimmed())
        .number("K_Weight", e.weight)
        .text("K_Note", e.note)
        .number("Karmozd_Per", e.commission)
        .number("K_PriceKh", e.priceKh)
        .number("K_PriceFo", e.priceFo)
        .number("K_PriceOmdeh", e.priceRetail)
        .number("P_Fo2", e.priceFo2)
        .number("P_Fo3", e.priceFo3)
        .number("P_Fo4", e.priceFo4)
        .number("P_Fo5", e.priceFo5);
    // Without the tax mark fillParams sends zeros, so leftover rates must not block the save.
    if (e.hasTax)
        f.number("TaxRate", e.taxRate).number("DutyRate", e.dutyRate);
    f.number("K_Thickness", e.thickness)
        .text("K_TaxCode", e.taxCode.trimmed())
        .text("K_TaxName", e.taxName.trimmed());
    // Each warehouse code is held to the limit by itself, as it is sent inside one joined list
    // that says nothing about the length of a single code.
    for (const QString& a : e.warehouses)
        f.text("A_Code", a.trimmed());
    EntryCheck r;
    if (f.ok())
        return r;
    // Leads from the refused column to the field to focus. Columns without a row here, such as
    // K_Thickness or K_TaxCode, still fail with their message but leave the field at its default.
    static const std::pair<const char*, EntryField> focus[] = {
        {"K_GI", EntryField::Section},
        {"K_Code", EntryField::Code},
        {"M_Code", EntryField::Maker},
        {"K_Name1", EntryField::Name},
        {"K_NuInBox", EntryField::PerPack},
        {"Barcode", EntryField::Barcode},
        {"K_CodeUser", EntryField::UserCode},
        {"K_CodeFani", EntryField::TechCode},
        {"K_Weight", EntryField::Weight},
        {"K_Note", EntryField::Note},
        {"K_Desc", EntryField::PrintName},
        {"K_Name2", EntryField::LatinName},
        {"K_PriceKh", EntryField::PriceKh},
        {"K_PriceFo", EntryField::PriceFo},
        {"K_PriceOmdeh", EntryField::PriceRetail},
        {"P_Fo2", EntryField::PriceFo2},
        {"P_Fo3", EntryField::PriceFo3},
        {"P_Fo4", EntryField::PriceFo4},
        {"P_Fo5", EntryField::PriceFo5},
        {"TaxRate", EntryField::TaxRate},
        {"DutyRate", EntryField::DutyRate},
        {"A_Code", EntryField::Warehouses}};
    // Below zero, so it cannot be mistaken for one of the numbered rules of CheckKalaEntry.
    r.check = -1;
    r.message = f.message();
    for (const auto& [column, field] : focus)
        if (f.column() == QLatin1String(column))
            r.field = field;
    return r;
}

SaveAnswer SaveNewKala(db::Connection& c, const KalaEntry& e, const QString& formName)
{
    return save(c, e, formName, true);
}

// An edit that went through carries no text, so a message from here always belongs to a save that
// was not done.
SaveAnswer SaveEditedKala(db::Connection& c, const KalaEntry& e, const QString& formName)
{
    SaveAnswer a = save(c, e, formName, false);
    if (a.done)
        a.message.clear();
    return a;
}

// Decides from the first letter of the setting who gets to see a new goods: A gives everyone, N
// the current user, Q asks first. Case and outer blanks do not matter; an empty setting or another
// letter gives nobody.
KalaGrant GrantFor(const QString& vKalaDef, const QString& activeUser,
                   const std::function<bool()>& askOthers)
{
    // The empty case is split off because taking the first character of an empty text is not
    // allowed.
    const QChar kind = vKalaDef.trimmed().isEmpty() ? QChar() : vKalaDef.trimmed()[0].toUpper();
    if (kind == u'A')
        return KalaGrant::Everyone;
    if (kind != u'N' && kind != u'Q')
        return KalaGrant::Nobody;
    // Without a known current user "only me" means nobody, never every user.
    if (activeUser.trimmed().isEmpty())
        return KalaGrant::Nobody;
    // A no, or no callback to ask with, leaves the goods to the current user alone.
    if (kind == u'Q' && askOthers && askOthers())
        return KalaGrant::Everyone;
    return KalaGrant::CurrentUser;
}

// Adds the goods to the list of one user, or of every user when userCode is empty. A caller
// holding KalaGrant::Nobody must therefore not call this at all, rather than pass an empty user.
// Databases without the column are left as they are.
void AddKalaToUserLists(db::Connection& c, const QString& kalaCode, const QString& userCode)
{
    if (!db::columnExists(c, QStringLiteral("Users"), QStringLiteral("Vi_Kala")))
        return;
    // A list reading ALL, in any case, stays as it is, since adding a code would turn it into an
    // ordinary list. An empty list becomes the code alone, and "A1,A2" with B3 becomes "A1,A2,B3".
    const QString set = QStringLiteral(
        "UPDATE Users SET Vi_Kala = CASE WHEN UPPER(TRIM(Vi_Kala)) = 'ALL' THEN Vi_Kala WHEN "
        "Vi_Kala IS NULL OR TRIM(Vi_Kala) = '' THEN :C ELSE Vi_Kala || ',' || :C END");
    db::Transaction t(c);
    Query q(c, userCode.isEmpty() ? set : set + QStringLiteral(" WHERE User_Code = :U"));
    q.bind(QStringLiteral("C"), kalaCode.left(15));
    if (!userCode.isEmpty())
        q.bind(QStringLiteral("U"), userCode);
    q.exec();
    t.commit();
}

// Proposes the next code for a section together with the mask it must fit. Nothing is returned
// while group or section is blank; a section without a serial left returns a proposal marked
// exhausted, with the default mask and no code.
std::optional<CodeProposal> ProposeKalaCode(db::Connection& c, const QString& group,
                                            const QString& section)
{
    if (group.trimmed().isEmpty() || section.trimmed().isEmpty())
        return std::nullopt;
    StoredProc sp(c, QStringLiteral("Last_Kala_Code;1"));
    sp.param(QStringLiteral("GI_Code")) = section.trimmed().left(5);
    sp.execProc();
    const QString serial = sp.param(QStringLiteral("NextSerial")).value().variant().toString();
    CodeProposal p;
    if (serial.isEmpty() || serial == u"00000000") {
        p.exhausted = true;
        p.mask = EntryTexts::DefaultMask;
        return p;
    }
    // Group "12", section "12345" and serial "00000007" give "12-345-00000007": only the last
    // three characters of the section go in. The head is escaped in the mask so that its
    // characters are matched literally, while the eight digits stay open for the user.
    const QString head = group.trimmed() + u'-' + section.trimmed().right(3) + u'-';
    p.mask = QRegularExpression::escape(head) + QStringLiteral("\\d\\d\\d\\d\\d\\d\\d\\d");
    p.code = head + serial;
    return p;
}

// Digits are weighted 1 and 3 by turns from the left. For 123456780001 the sums are 16 and 21, so
// 16 + 3 * 21 = 79 and the check digit is 1, which brings the total to 80. The caller must pass
// digits; missing places add nothing.
int CheckEan13Digit(const QString& first12)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i)
        sum += first12[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    // Twelve nines give 6 * 9 + 6 * 27 = 216, so the difference stays positive. The outer
    // remainder makes a sum that already ends in 0 give 0 and not 10.
    return (1000 - sum) % 10;
}

// Builds maker code, four-digit serial and check digit into a barcode that nobody owns yet. It
// returns an empty text on failure, with the reason in error when the caller passed one. The
// number is not reserved, so a later save can still find it taken.
QString NextBarcode(db::Connection& c, const QString& makerCode, QString* error)
{
    const QString maker = makerCode.trimmed();
    if (maker.size() != 8 || !digitsOnly(maker)) {
        if (error)
            *error = EntryTexts::MakerCodeLength;
        return {};
    }
    // The maker's barcodes from the greatest down; the first with a four-digit serial decides.
    const QString above = digitsAbove(maker);
    // For maker 12345678 the range runs from that text up to, but not including, 12345679, which
    // narrows the search before the first eight characters are compared. A maker code of all nines
    // has no upper key, so that bound is left out.
    Query q(c, above.isEmpty()
                   ? QStringLiteral("SELECT Barcode FROM KalaId WHERE Barcode >= :P AND "
                                    "SUBSTR(Barcode, 1, 8) = :P ORDER BY Barcode DESC LIMIT 50")
                   : QStringLiteral("SELECT Barcode FROM KalaId WHERE Barcode >= :P AND "
                                    "Barcode < :Q AND SUBSTR(Barcode, 1, 8) = :P ORDER BY "
                                    "Barcode DESC LIMIT 50"));
    q.bind(QStringLiteral("P"), maker);
    if (!above.isEmpty())
        q.bind(QStringLiteral("Q"), above);
    q.exec();
    int serial = 0;
    while (q.next()) {
        const QString b = q.at(0).toString().trimmed();
        // Characters 9 to 12 hold the serial: 1234567800424 gives 42. Barcodes that are shorter or
        // have other characters there are passed over; if none of the rows read fits, the serial
        // stays 0 and the search begins at 0001.
        if (b.size() >= 12 && digitsOnly(QStringView(b).mid(8, 4))) {
            serial = QStringView(b).mid(8, 4).toInt();
            break;
        }
    }
    // Goes upward from the serial found, so gaps below it are not filled. After 42 comes
    // 123456780043 with check digit 1. FindKalaOwner has the last word on each candidate, and past
    // 9999 the maker counts as full.
    for (int next = serial + 1; next <= 9999; ++next) {
        const QString twelve = maker + QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0'));
        const QString code = twelve + QString::number(CheckEan13Digit(twelve));
        if (FindKalaOwner(c, code).isEmpty())
            return code;
    }
    if (error)
        *error = EntryTexts::MakerSerialsFull;
    return {};
}

// A coarse filter before parsing: it allows one point at most and a minus at any place, so "12-34"
// and "." pass too. Callers still need Currency::parse to tell whether the text is a number.
bool IsNumericCode(const QString& s)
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

// Proposes one more than the greatest numeric technical code in use, or 10001 when there is none.
// Codes are read page by page so that a large goods table need not be loaded whole.
QString NextTechnicalCode(db::Connection& c)
{
    // Longest codes first, each length from its greatest text down. A code of n characters is
    // below 10^n, so once the codes are shorter than the integer digits of the greatest number
    // found none can pass it; and the first code of plain digits without a leading zero is the
    // greatest of its length and at least 10^(n-1), so nothing after it passes it either.
    constexpr int kPage = 200;
    std::optional<Currency> best;
    int bestDigits = 0;
    bool finished = false;
    for (int offset = 0; !finished; offset += kPage) {
        Query q(c, QStringLiteral("SELECT K_CodeFani FROM KalaId WHERE K_CodeFani IS NOT NULL "
                                  "ORDER BY LENGTH(K_CodeFani) DESC, K_CodeFani DESC LIMIT %1 "
                                  "OFFSET %2")
                       .arg(kPage)
                       .arg(offset));
        q.exec();
        int rows = 0;
        while (q.next()) {
            ++rows;
            const QString code = q.at(0).toString();
            // With the codes A-1500, 0999 and 998 the first is not numeric, the second sets the
            // best to 999 with three digits but does not end the search because of its leading
            // zero, and 998 ends it. The proposal is then 1000.
            if (best && code.size() < bestDigits) {
                finished = true;
                break;
            }
            if (!IsNumericCode(code))
                continue;
            const std::optional<Currency> v = Currency::parse(code);
            if (!v)
                continue;
            if (!best || *v > *best) {
                best = v;
                // Counts the digits of the whole part only. Sign, decimals and leading zeros make
                // a code longer without making it greater, so counting them would end the search
                // too early.
                bestDigits = int(QString::number(std::abs(v->whole())).size());
            }
            if (digitsOnly(code) && (code.size() == 1 || code[0] != u'0')) {
                finished = true;
                break;
            }
        }
        // A page that is not full is the last one; without this the loop would go on reading empty
        // pages whenever no code ends the search.
        if (rows < kPage)
            finished = true;
    }
    Currency next = best ? *best + Currency::fromRials(1) : Currency::fromRials(10001);
    // The next number may still be owned, so up to 1000 in a row are tried. Commas are taken out
    // of the money text, so 1,000 is offered as 1000. If all of them are taken the result is
    // empty.
    for (int guard = 0; guard < 1000; ++guard) {
        QString text = next.toString();
        text.remove(u',');
        if (FindKalaOwner(c, text).isEmpty())
            return text;
        next = next + Currency::fromRials(1);
    }
    return {};
}

// Every call moves on to the next of six arrangements and writes the step back to state. Starting
// from 0 the order is 4, 5, 6, 1, 2, 3 and then 4 again. The number returned with the text is the
// offset of the gap left for the goods' own words.
NameSuggestion NextNameSuggestion(int& state, const QString& group, const QString& section)
{
    state = state == 0 ? 4 : state == 6 ? 1 : state + 1;
    const QString b = QStringLiteral(" ");
    switch (state) {
    case 1:
        return {b + group + b + section, 0};
    case 2:
        return {b + section + b + group, 0};
    case 3: {
        const QString n = group + b + section + b;
        return {n, int(n.size())};
    }
    case 4:
        // The two blanks leave the gap in the middle: "Tea" and "Green" give "Tea  Green" with
        // offset 4, between the blanks.
        return {group + b + b + section, int(group.size() + 1)};
    case 5:
        return {section + b + b + group, int(section.size() + 1)};
    default: {
        const QString n = section + b + group + b;
        return {n, int(n.size())};
    }
    }
}

// Goes round three orders of group, section and name, with state holding the one last given. The
// printed name passed in matters only while the round has not started.
QString ComposePrintName(int& state, const QString& printName, const QString& name,
                         const QString& group, const QString& section)
{
    const QString n = name.trimmed();
    const QString b = QStringLiteral(" ");
    // The round begins only on an empty field. With state 0 and a text already there, the switch
    // falls to its default and hands that text back, so a name typed by the user is not
    // overwritten.
    if (printName.isEmpty() && state == 0) {
        state = 1;
        return group + b + n + b + section;
    }
    switch (state) {
    case 1:
        state = 2;
        return group + b + section + b + n;
    case 2:
        state = 3;
        return n + b + group + b + section;
    case 3:
        state = 1;
        return group + b + n + b + section;
    default:
        return printName;
    }
}

// 320 is both the ceiling and the value used when nothing useful is stored: 0, -5 and 500 all give
// 320, while 200 stays 200.
int WebPictureLimit(double stored)
{
    return stored <= 0 || stored > 320 ? 320 : int(stored);
}

// Tests the name before the code; the number returned beside the message tells which input failed,
// 0 for the name and 2 for the code. Only the length of the code is tested here, while NextBarcode
// also needs its eight characters to be digits.
MakerCheck CheckMakerDialog(const QString& name, const QString& code)
{
    if (name.trimmed().isEmpty())
        return {EntryTexts::NoMakerName, 0};
    if (code.trimmed().isEmpty())
        return {EntryTexts::NoMakerCode, 2};
    if (code.trimmed().size() != 8)
        return {EntryTexts::MakerCodeLength, 2};
    return {};
}

// Creates a maker in the order right, input, procedure, so a user without the right learns nothing
// about the input. A name or code already in use can show up in two ways, as an answer of the
// procedure or as a broken index, and both lead to the same texts.
MasterResult CreateMaker(db::Connection& c, const app::TAccess& access, const QString& name,
                         const QString& brand, const QString& code,
                         const master::GoodsPicture& picture, const QString& formName)
{
    if (!access.F_Sazandeh.contains(app::TI_Create))
        return MasterResult::noRight();
    MasterResult r;
    if (!CheckMakerDialog(name, code).message.isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        r.messages << CheckMakerDialog(name, code).message;
        return r;
    }
    StoredProc sp(c, QStringLiteral("New_Sazandeh;1"));
    sp.param(QStringLiteral("SZ_Name")) = name.trimmed();
    sp.param(QStringLiteral("SZ_B_Name")) = textOrNull(brand);
    sp.param(QStringLiteral("M_Code")) = code.trimmed();
    sp.param(QStringLiteral("sz_Pic")) =
        picture.isNull() ? Value::null(Value::Type::Bytes) : Value(picture.bytes);
    sp.param(QStringLiteral("sz_PicType")) =
        picture.isNull() ? Value::null(Value::Type::Text) : Value(picture.type);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        return failure(e, formName, EntryTexts::DupMakerName, QStringLiteral("IX_Sazandeh"),
                       EntryTexts::DupMakerCode, QStringLiteral("IX_MCode"), false);
    }
    r.code = sp.returnValue();
    if (r.code == 1) {
        r.newCode = code.trimmed();
        r.messages << EntryTexts::MakerCreated;
        return r;
    }
    // Only 1 is a success. A code other than -1 and -2 is still a refusal but brings no message,
    // so callers should go by the kind.
    r.kind = MasterResult::Kind::Refused;
    if (r.code == -2)
        r.messages << EntryTexts::DupMakerCode;
    else if (r.code == -1)
        r.messages << EntryTexts::DupMakerName;
    return r;
}

Edition CurrentEdition()
{
    if (app::IsEdition("LUMARIS"))
        return Edition::Lumaris;
    if (app::IsEdition("SUNDAL"))
        return Edition::Sundal;
    return Edition::Standard;
}

// Creates a unit from the goods window. The edition decides on the right: one edition never allows
// it, one asks for the create right, and the standard one allows it without asking. A blank name
// is invalid but has no message.
MasterResult CreateUnitFromGoods(db::Connection& c, const app::TAccess& access, Edition edition,
                                 const QString& name, const QString& formName, bool decimal,
                                 const QString& taxId)
{
    if (edition == Edition::Sundal ||
        (edition == Edition::Lumaris && !access.F_Unit.contains(app::TI_Create)))
        return MasterResult::noRight();
    MasterResult r;
    if (name.trimmed().isEmpty()) {
        r.kind = MasterResult::Kind::Invalid;
        return r;
    }
    StoredProc sp(c, QStringLiteral("New_Unit;1"));
    sp.param(QStringLiteral("Sn_UnitID")) = 0;
    sp.param(QStringLiteral("U_Name")) = name.trimmed();
    sp.param(QStringLiteral("U_PointFlag")) = decimal;
    sp.param(QStringLiteral("Tax_UnitID")) = taxId.trimmed().left(100);
    try {
        sp.execProc();
    } catch (const db::DbError& e) {
        return failure(e, formName, EntryTexts::DupUnitCode, QStringLiteral("PK_Unit1"),
                       EntryTexts::DupUnitName, QStringLiteral("IX_Unit1"), true);
    }
    r.code = sp.returnValue();
    // Any answer from zero up is a success here, unlike in CreateMaker. The new code is read back
    // by name, which works because the name saved is trimmed in the same way as the name looked
    // up.
    if (r.code >= 0) {
        r.newCode = Query::scalar(c, QStringLiteral("SELECT U_Code1 FROM Unit1 WHERE Name = :N"),
                                  {{QStringLiteral("N"), name.trimmed()}})
                        .toString();
        r.messages << EntryTexts::UnitCreated;
        return r;
    }
    r.kind = MasterResult::Kind::Refused;
    r.messages << (r.code == -2 ? EntryTexts::DupUnitCode : EntryTexts::DupUnitName);
    return r;
}

// The edition rule of CreateUnitFromGoods in the form the master library takes. Groups and
// sections both use it, so a change here affects both.
master::CreateRight GroupRightFromGoods(Edition edition)
{
    switch (edition) {
    case Edition::Lumaris:
        return master::CreateRight::GroupItemCreate;
    case Edition::Sundal:
        return master::CreateRight::Never;
    case Edition::Standard:
        break;
    }
    return master::CreateRight::NoneNeeded;
}

MasterResult CreateGroupFromGoods(db::Connection& c, const app::TAccess& access, Edition edition,
                                  const QString& name, const master::GoodsPicture& picture,
                                  const QString& formName)
{
    // A code proposed in the dialog is not passed from here: the server gives the next one.
    return master::CreateGroup(c, access, name, QString(), picture, formName,
                               GroupRightFromGoods(edition));
}

MasterResult CreateSectionFromGoods(db::Connection& c, const app::TAccess& access, Edition edition,
                                    const QString& groupCode, const QString& name,
                                    const master::GoodsPicture& picture, const QString& formName)
{
    return master::CreateSection(c, access, groupCode, name, picture, formName,
                                 GroupRightFromGoods(edition));
}

// Lists suppliers that have at least one agreement, each once however many they have, since EXISTS
// does not multiply rows. Dates are not looked at here; ReadAgreementsInForce does that for the
// supplier chosen. Databases without the agreement tables give an empty list.
QList<SupplierRow> ReadAgreementSuppliers(db::Connection& c)
{
    QList<SupplierRow> rows;
    if (!db::tableExists(c, QStringLiteral("BoExhibitors")) ||
        !db::tableExists(c, QStringLiteral("BoAgree")))
        return rows;
    Query q(c, QStringLiteral("SELECT E.ExhCode, E.ExhRID, E.ExhName FROM BoExhibitors E WHERE "
                              "EXISTS (SELECT 1 FROM BoAgree A WHERE A.ExhID = E.ExhRID) ORDER "
                              "BY E.ExhName"));
    q.exec();
    while (q.next())
        rows.append({q.at(0).toString(), q.at(1).toInt64(), q.at(2).toString()});
    return rows;
}

// Takes the supplier's ExhRID, not the ExhCode that the goods entry holds. Both end dates count as
// in force, and the left join keeps agreements that have no booth, with an empty booth name.
QList<AgreementRow> ReadAgreementsInForce(db::Connection& c, qint64 supplierRid,
                                          const QDateTime& at)
{
    QList<AgreementRow> rows;
    if (!db::tableExists(c, QStringLiteral("BoAgree")))
        return rows;
    Query q(c, QStringLiteral("SELECT A.BoAg_Id, A.BoAg_Num, B.BoothName, A.BoAgKind, "
                              "A.BoAg_PayPeriod, A.BoAg_AccDaramad FROM BoAgree A LEFT JOIN "
                              "BoBooth B ON B.BoothID = A.BoothID WHERE A.ExhID = :E AND :D "
                              "BETWEEN A.AgAzDate AND A.AgTaDate ORDER BY A.BoAg_Num, A.BoAg_Id"));
    q.bind(QStringLiteral("E"), Value(qlonglong(supplierRid)));
    q.bind(QStringLiteral("D"), Value(at));
    q.exec();
    while (q.next()) {
        AgreementRow r;
        r.id = q.at(0).toInt64();
        r.number = q.at(1).toInt64();
        r.booth = q.at(2).isNull() ? QString() : q.at(2).toString();
        r.kind = q.at(3).toString().trimmed();
        r.period = q.at(4).toString().trimmed();
        r.account = q.at(5).isNull() ? QString() : q.at(5).toString();
        rows.append(r);
    }
    return rows;
}

// Blanks and letter case are ignored, and a letter other than F, P and B gives an empty text
// rather than an error.
QString AgreementKindText(const QString& kind)
{
    const QString k = kind.trimmed().toUpper();
    if (k == u"F")
        return EntryTexts::KindFixed;
    if (k == u"P")
        return EntryTexts::KindShare;
    if (k == u"B")
        return EntryTexts::KindBoth;
    return {};
}

QString PayPeriodText(const QString& period)
{
    const QString p = period.trimmed().toUpper();
    if (p == u"M")
        return EntryTexts::PeriodMonthly;
    if (p == u"D")
        return EntryTexts::PeriodDaily;
    return {};
}

bool AgreementTakesShare(const QString& kind)
{
    const QString k = kind.trimmed().toLower();
    return k == u"p" || k == u"b";
}

// Ties a saved goods to its agreement. False means there was nothing to tie, while an agreement
// that was chosen but cannot be written throws, so callers must tell the two apart. It opens no
// transaction of its own.
bool AddKalaToAgreement(db::Connection& c, const KalaEntry& e)
{
    if (!e.external || e.agreementId <= 0 || e.supplier.trimmed().isEmpty())
        return false;
    bool numeric = false;
    const qint64 supplier = e.supplier.trimmed().toLongLong(&numeric);
    if (!numeric || !db::tableExists(c, QStringLiteral("BoKala")))
        throw Error(EntryTexts::AgreementFailed);
    // The entry holds the supplier's ExhCode but the row needs the ExhRID, hence this lookup. The
    // query is closed before the insert so that no read stays open on the connection.
    Query ex(c, QStringLiteral("SELECT ExhRID FROM BoExhibitors WHERE ExhCode = :E"));
    ex.bind(QStringLiteral("E"), Value(qlonglong(supplier)));
    if (!ex.first())
        throw Error(EntryTexts::AgreementFailed);
    const qint64 exhId = ex.at(0).toInt64();
    ex.close();
    // Without a value kind the row is written as F with a zero share, even if the entry holds a
    // share. Otherwise only the first letter is kept, in upper case.
    const bool given = !e.valueKind.trimmed().isEmpty();
    Query(c, QStringLiteral("INSERT INTO BoKala (ExhId, BoAg_Id, K_Code, K_ShareKind, K_Share) "
                            "VALUES (:E, :B, :K, :SK, :S)"))
        .bind(QStringLiteral("E"), Value(qlonglong(exhId)))
        .bind(QStringLiteral("B"), Value(qlonglong(e.agreementId)))
        .bind(QStringLiteral("K"), e.code.trimmed())
        .bind(QStringLiteral("SK"),
              given ? e.valueKind.trimmed().left(1).toUpper() : QStringLiteral("F"))
        .bind(QStringLiteral("S"), given ? e.share : Currency())
        .exec();
    return true;
}

// Blanks, plus and minus signs part the words: "tea+green -50" gives tea, green and 50. At most 20
// words of up to 100 characters are kept, which bounds the query ReadTaxGoods builds from them.
QStringList TaxFilterWords(const QString& text)
{
    static const QRegularExpression kSplit(QStringLiteral("[ +\\-]+"));
    QStringList words;
    for (const QString& w : text.trimmed().split(kSplit, Qt::SkipEmptyParts))
        if (words.size() < 20)
            words << w.left(100);
    return words;
}

QList<TaxGoodsRow> ReadTaxGoods(db::Connection& local, const QString& filter, int limit)
{
    const QStringList words = TaxFilterWords(filter);
    QString sql = QStringLiteral("SELECT id, \"Desc\", Tax, Taxable FROM TblExcelTax");
    // Only the numbered placeholder goes into the statement; the word itself is bound below. All
    // words must occur, in any order, and with no words the filter is left out and the list starts
    // from its first row.
    for (int i = 0; i < words.size(); ++i)
        sql += (i == 0 ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) +
               QStringLiteral("LOWER(\"Desc\") LIKE :W%1 ESCAPE '\\'").arg(i);
    sql += QStringLiteral(" ORDER BY ROWID LIMIT %1").arg(std::clamp(limit, 1, 100000));
    Query q(local, sql);
    for (int i = 0; i < words.size(); ++i) {
        QString w = words[i].toLower();
        // The backslash has to be doubled first, or the ones added for the other two signs would
        // be doubled as well. The word 50% is thus searched as %50\%% and matches a real percent
        // sign.
        w.replace(u'\\', QStringLiteral("\\\\"));
        w.replace(u'%', QStringLiteral("\\%"));
        w.replace(u'_', QStringLiteral("\\_"));
        q.bind(QStringLiteral("W%1").arg(i), QString(u'%' + w + u'%'));
    }
    q.exec();
    QList<TaxGoodsRow> rows;
    while (q.next()) {
        TaxGoodsRow r;
        r.id = q.at(0).toString();
        r.desc = q.at(1).toString();
        r.tax = Currency::fromVariant(q.at(2).variant());
        r.taxable = q.at(3).toBool();
        rows << r;
    }
    return rows;
}

// Takes over code, name and tax mark from the chosen row. The row has one total rate while the
// entry splits it in two, so a split that already adds up is kept: 9 + 1 stays for a row of 10.
// For a row of 9 the tax rate becomes 9 and the duty 0.
void ApplyTaxPick(const TaxGoodsRow& row, KalaEntry& e)
{
    e.taxCode = row.id;
    e.taxName = row.desc;
    e.hasTax = row.taxable;
    if (row.tax != e.taxRate + e.dutyRate) {
        e.taxRate = row.tax;
        e.dutyRate = Currency();
    }
}

} // namespace tavrik::goods::entry
