/*
 * Holds what differs between the four kinds of invoice as data, and the arithmetic and rules of
 * invoice lines as plain functions. A constant table gives each kind its database names and
 * captions, and BillDocument builds from it the DocumentKind that a DocumentStore runs.
 * CheckKalaLine brings a line's quantity to pieces and puts it through an ordered series of
 * checks, asking its questions through a callback, so the window has only to act on the verdict.
 * Amounts are computed on scaled integers (Currency in ten-thousandths, Quantity in thousandths),
 * and each formula has its own rounding mode, which is part of its result.
 */
#include "documents/Invoice.h"

#include "app/AppGlobals.h"
#include "app/Options.h"
#include "common/Clock.h"
#include "common/Rounding.h"
#include "common/SolarCalendar.h"
#include "database/procedures/posting_ghabz.h"
#include "database/procedures/posting_stock.h"
#include "documents/WarehouseDoc.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"

namespace tavrik::documents {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// BillKind indexes this table by the enum's value, so the rows must stay in the order of the
// enumerators. The two numbers after the name differ within every row (1 and 0 for a sale, 0 and 1
// for a purchase) and must not be swapped. Neither column repeats a number, which keeps the
// lookups back from a number to a kind unambiguous.
const BillKindInfo kBillKinds[4] = {
    {Type_EBill::TEB_FO,
     "TEB_FO",
     1,
     0,
     SF_kind::SF_FO,
     "H_FO",
     "NuFO",
     "Id_FO",
     "FO_Date",
     "FO_Desc",
     "FO_PrintNU",
     "Nu_Havaleh",
     "Debit_AccCode",
     "D_FO",
     "Price_FO",
     "Sum_FO",
     "Create_View_FO;1",
     "Acc_Bedeh",
     "FO",
     true,
     QStringLiteral("فاکتور فروشي"),
     QStringLiteral("اصلاح فاکتور فروش"),
     QStringLiteral("مشخصات خريدار:"),
     QStringLiteral("F_FO_S"),
     QStringLiteral("مشاهده چند فروش آخر"),
     QStringLiteral("مشاهده چند فروش آخر به ")},
    {Type_EBill::TEB_KH,
     "TEB_KH",
     0,
     1,
     SF_kind::SF_KH,
     "H_KH",
     "NuKH",
     "Id_KH",
     "KH_Date",
     "KH_Desc",
     "KH_PrintNU",
     "Nu_Resid",
     "Credit_AccCode",
     "D_KH",
     "Price_KH",
     "Sum_KH",
     "Create_View_KH;1",
     "Acc_Bestan",
     "KH",
     false,
     QStringLiteral("فاکتور خريدي"),
     QStringLiteral("اصلاح فاکتور خريد"),
     QStringLiteral("مشخصات فروشنده:"),
     QStringLiteral("F_KH_S"),
     QStringLiteral("مشاهده چند خريد آخر"),
     QStringLiteral("مشاهده چند خريد آخر از ")},
    {Type_EBill::TEB_BFO,
     "TEB_BFO",
     3,
     2,
     SF_kind::SF_BFO,
     "H_BFO",
     "NuBFO",
     "Id_BFO",
     "BFO_Date",
     "BFO_Desc",
     "BFO_PrintNU",
     "Nu_Resid",
     "Credit_AccCode",
     "D_BFO",
     "Price",
     "Sum_BFO",
     "Create_View_BFO;1",
     "Acc_Bestan",
     "BFO",
     false,
     QStringLiteral("فاکتور برگشت از فروشي"),
     QStringLiteral("اصلاح فاکتور برگشت از فروش"),
     QStringLiteral("مشخصات خريدار:"),
     QStringLiteral("F_BFO_S"),
     QStringLiteral("مشاهده چند فروش آخر"),
     QStringLiteral("مشاهده چند فروش آخر به ")},
    {Type_EBill::TEB_BKH,
     "TEB_BKH",
     2,
     3,
     SF_kind::SF_BKH,
     "H_BKH",
     "NuBKH",
     "Id_BKH",
     "BKH_Date",
     "BKH_Desc",
     "BKH_PrintNU",
     "Nu_Havaleh",
     "Debit_AccCode",
     "D_BKH",
     "Price_BKH",
     "Sum_BKH",
     "Create_View_BKH;1",
     "Acc_Bedeh",
     "BKH",
     true,
     QStringLiteral("فاکتور برگشت از خريدي"),
     QStringLiteral("اصلاح فاکتور برگشت از خريد"),
     QStringLiteral("مشخصات فروشنده:"),
     QStringLiteral("F_BKH_S"),
     QStringLiteral("مشاهده چند خريد آخر"),
     QStringLiteral("مشاهده چند خريد آخر از ")},
};

// Scans the table and answers the first match; an unknown name or number gives nullopt, which the
// caller has to handle.
template <class Pred> std::optional<Type_EBill> kindWhere(Pred p)
{
    for (const BillKindInfo& k : kBillKinds)
        if (p(k))
            return k.kind;
    return std::nullopt;
}

QString tok(const char* s)
{
    return QString::fromLatin1(s);
}

} // namespace

const BillKindInfo& BillKind(Type_EBill k)
{
    // The mask keeps the index inside the four rows, so a value outside the enum wraps onto a kind
    // instead of reading past the table: 4 gives row 0.
    return kBillKinds[int(k) & 3];
}
std::optional<Type_EBill> BillKindOfName(const QString& name)
{
    return kindWhere([&](const BillKindInfo& k) { return name == QLatin1String(k.name); });
}
// This numbering and that of BillKindOfState are two different ones: 0 is a sale in one of them
// and a purchase in the other. A number has to go to the lookup of the numbering it came from.
std::optional<Type_EBill> BillKindOfCanEd(int fKind)
{
    return kindWhere([&](const BillKindInfo& k) { return k.canEdKind == fKind; });
}
std::optional<Type_EBill> BillKindOfState(int billState)
{
    return kindWhere([&](const BillKindInfo& k) { return k.billState == billState; });
}
std::optional<Type_EBill> BillKindOfSF(SF_kind s)
{
    return kindWhere([&](const BillKindInfo& k) { return k.sfKind == s; });
}

// The sale's rights are also the answer for a value outside the enum. BillDocument repeats the
// same mapping in its lambdas, so a change here belongs there too.
const app::AccessToAmaliat& BillRights(const app::TAccess& a, Type_EBill k)
{
    switch (k) {
    case Type_EBill::TEB_KH:
        return a.F_KH_Access;
    case Type_EBill::TEB_BFO:
        return a.F_BFO_Access;
    case Type_EBill::TEB_BKH:
        return a.F_BKH_Access;
    case Type_EBill::TEB_FO:
        break;
    }
    return a.F_FO_Access;
}

namespace BillTexts {
const QString NotPositive = QStringLiteral(
    "فاکتور نمي تونسته باشه با شماره کوچکتر از صفر ذخيره بشه. لطفا شماره ديگه اي وارد کنيد");
const QString NotFoundTail =
    QStringLiteral(" با اين شماره ثبت نگرديده است. لطفا\" شماره ديگري وارد نماييد");
const QString CopyExists = QStringLiteral("اصلاحات انجام گرفته بر روي فاکتور قبلي ذخيره نشده "
                                          "است\r\rآيا مايل هستيد اصلاحات فاکتور قبلي ناديده "
                                          "گرفته شوند؟");
const QString EditorBusy = QStringLiteral(
    "در آن واحد شما نميتوانيد 2 نوع فاکتور  را بطور همزمان ويرايش نماييد\rابتدا فاکتور "
    "ويرايش فاکتور جاري را صادر و يا از آن خارج گردد");
const QString EditStarted = QStringLiteral(
    "هماکنون شما ميتوانيد محتويات فاکتور را تغيير دهيد\rفراموش نکنيد که بعد از اتمام، تغييرات "
    "را ذخيره نماييد وگرنه تغييرات لحاظ نميگردد");
const QString CopyFailed = QStringLiteral("خطا در هنگام ايجاد نمايش فاکتور");
const QString CanEdBranch = QStringLiteral(
    "اين فاکتور بعنوان فاکتور مرجع ارسال يا برگشت کالا از شعبه مي باشد\r\nشما نميتوانيد اين "
    "فاکتور را ابطال يا اصلاح نماييد");
const QString CanEdVoucher = QStringLiteral(
    "سند حاوي اين فاکتور ثبت شده است\r\rشما نميتوانيد اين فاکتور را ابطال يا اصلاح نماييد");
const QString CanEdCommission = QStringLiteral("پورسانتهاي مربوط به اين فاکتور ثبت شده "
                                               "اند\r\nابتدا بايد پورسانتهاي مربوط به فاکتور را "
                                               "حذف نماييد");
const QString NoGoodsLines = DocumentTexts::NoLines;
const QString NoParty =
    QStringLiteral("فاکتوري که براي اصلاح انتخاب کرديد طرف حساب نداره؟ مگه ميشه؟");
const QString NoNumber = QStringLiteral("لطفا\" شماره فاکتور را وارد نماييد");
const QString DiscountTooBig =
    QStringLiteral("مبلغ تخفيف نمي توان برابر يا بيشتر از مبلغ کالاها باشد");
const QString CostAbovePayable =
    QStringLiteral("هزينه فاکتور نمي تواند از خود مبلغ فاکتور بيشتر باشد");
const QString CostTooSmall = QStringLiteral("مبلغ هزينه اينقدر کمه که نميشه باهاش سند صادر کرد");
const QString CreditError = QStringLiteral("خطا در محاسبه اعتبار اشخاص\rبخاطر رويکرد خطا در "
                                           "محاسبه اعتبار ، شخص با اعتبار در نظر گرفته ميشود");
const QString CreditAsk = QStringLiteral("اعتبار شخص مورد نظر کمتر از مبلغ بدهي او پس از ثبت "
                                         "اين فاکتور است\rايا هنوز هم مايل به ثبت فاکتور هستيد");
const QString NoWarehouse = QStringLiteral("لطفا\" انبار را انتخاب نماييد.");
const QString RepeatRefused =
    QStringLiteral("اين کالا قبلاََ انتخاب شده بود. بهتره مقادير قبلي را تغيير بدين");
const QString RepeatAsk =
    QStringLiteral("اين کالا قبلا در فاکتور درج شده است . آيا مايليد دوباره درج کنيد ؟");
const QString InsertFailed = QStringLiteral("Error In Insert Record To Temp Factor");
const QString RowIdTooLarge =
    QStringLiteral("Record Id Is Greater From Two Milyard. Please Empty TmpDetail");
const QString PackingError = QStringLiteral("Error");
const QString DeleteLineAsk = QStringLiteral("آيا مطمئن به حذف اين کالا از فاکتور هستيد؟");
const QString BasketMissing = QStringLiteral("بعضی از کالاهای سبد در این انبار پیدا نشدند");
const QString ReturnAsk = DocumentTexts::ReturnAsk;
} // namespace BillTexts

// The four kinds are built once, on the first call, and live until the program ends, so a
// DocumentStore may keep its reference to one. What is filled in is the number list, the copy
// step, the note and the removal of the copy; the save and cancel procedures and their answers
// stay at their defaults.
const DocumentKind& BillDocument(Type_EBill k)
{
    static const auto make = [](Type_EBill kind) {
        const BillKindInfo& i = BillKind(kind);
        DocumentKind d;
        // `rights` is a plain function pointer, so these lambdas can capture nothing; that is why
        // each kind has its own instead of one that uses `kind`.
        switch (kind) {
        case Type_EBill::TEB_FO:
            d.rights = [](const app::TAccess& a) -> const app::AccessToAmaliat& {
                return a.F_FO_Access;
            };
            break;
        case Type_EBill::TEB_KH:
            d.rights = [](const app::TAccess& a) -> const app::AccessToAmaliat& {
                return a.F_KH_Access;
            };
            break;
        case Type_EBill::TEB_BFO:
            d.rights = [](const app::TAccess& a) -> const app::AccessToAmaliat& {
                return a.F_BFO_Access;
            };
            break;
        case Type_EBill::TEB_BKH:
            d.rights = [](const app::TAccess& a) -> const app::AccessToAmaliat& {
                return a.F_BKH_Access;
            };
            break;
        }
        // Navigation lists the positive numbers only (a purchase numbered -1 is opened by its
        // number); :K is bound and unused.
        d.numbersSql = QStringLiteral("SELECT %2 FROM %1 WHERE %2 > 0 AND :K = :K ORDER BY %2")
                           .arg(tok(i.header), tok(i.number));
        d.numbersKind = Value(0);
        // The second name is empty because no working copy exists yet. The number's column name
        // serves as the procedure's parameter name as well, so renaming one of them means
        // separating the two.
        d.copy = {tok(i.copyProc), QString(), tok(i.number), {}};
        // Only a positive answer is a working copy; any other answer is a refusal shown with
        // its code.
        d.copyAnswers.success = AnswerTable::Success::Positive;
        // These rows show their text without a number. A listed -5 shows CopyFailed alone, while
        // an unlisted -4, or 0, shows the same text followed by "\r" and the code.
        d.copyAnswers.refusals = {{-5, Refused(BillTexts::CopyFailed)},
                                  {-3, Refused(QStringLiteral("اين فاکتور برگشت از فروش توسط "
                                                              "صندوق صادر شده است و نمي توان آن "
                                                              "را اصلاح کرد"))},
                                  {-2, Refused(QStringLiteral("فاکتور مورد نظر فاقد اطلاعات است"))},
                                  {-1, Refused(QStringLiteral("شماره فاکتور اشتباه است و فاکتوري "
                                                              "با اين شماره وجود ندارد"))}};
        d.copyAnswers.otherwise = BillTexts::CopyFailed;
        d.copyAnswers.otherwiseShowsCode = true;
        d.noteSql = QStringLiteral("UPDATE %1 SET Note = :N WHERE %2 = :U AND :K = :K")
                        .arg(tok(i.header), tok(i.number));
        // writeNote cuts longer notes to this many characters. emptyNoteIsNull is left false, so
        // an empty note is not turned into NULL there.
        d.noteLength = 250;
        d.dropCopySql = QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :T");
        return d;
    };
    static const DocumentKind kinds[4] = {make(Type_EBill::TEB_FO), make(Type_EBill::TEB_KH),
                                          make(Type_EBill::TEB_BFO), make(Type_EBill::TEB_BKH)};
    return kinds[int(k) & 3];
}

// ---- rules -----------------------------------------------------------------------------------

bool BillNumberAccepted(Type_EBill k, int number)
{
    // 0 is refused for every kind, and -1 is a valid number for a purchase alone.
    return number > 0 || (number == -1 && k == Type_EBill::TEB_KH);
}

// The invoice discount as a percentage of what is left after the line discounts. With 50 off a
// gross of 1050 that has line discounts of 50, the net is 1000 and the answer 5.00. A net of zero
// answers 0, since there is nothing to divide by.
Currency InvoiceDiscountPercent(Currency unTakhfif, Currency sumPrice, Currency sumTakhfif)
{
    const Currency net = sumPrice - sumTakhfif;
    if (net.isZero())
        return {};
    // percent x 10^4 units = unTakhfif x 100 / net, to two decimals.
    const __int128 hundredths =
        divideRounded(unTakhfif.scaled() * 100 * 100, net.scaled(), Rounding::HalfToEven);
    return Currency::fromScaled(hundredths * 100);
}

BillTotals IssuedBillTotals(Currency sumPrice, Currency sumTakhfif, Currency unTakhfif,
                            Currency totKa, Currency totAf, Currency sumTax)
{
    BillTotals t;
    t.gross = sumPrice;
    // Just the sum of the line discounts goes up to a whole rial; the invoice discount is added as
    // it is. Line discounts of 10.2 and an invoice discount of 50 make 61, so a gross of 1000 with
    // 20 of totAf and 90 of tax leaves 1049 to pay.
    t.discounts = unTakhfif + sumTakhfif.rounded(0, Rounding::Upward);
    t.payable = sumPrice - t.discounts - totKa + totAf + sumTax;
    // Works from the unrounded line discounts: in the same example 50 / 989.8 gives 5.05.
    t.discountPercent = InvoiceDiscountPercent(unTakhfif, sumPrice, sumTakhfif);
    return t;
}

// A discount of 30 on 3 pieces at 200 is 30 / 600, so 5.00. The extra scale factors in `num` and
// `den` cancel the units of price and quantity, leaving hundredths of a percent; the last factor
// of 100 turns these into Currency's four decimals. A zero price or quantity answers 0 instead of
// dividing by zero.
Currency LineDiscountPercent(Currency price, Quantity qty, Currency discount)
{
    if (price.isZero() || qty.isZero())
        return {};
    // hundredths of a percent = 100 x 100 x d / (p x q), in the units' scales.
    const __int128 num = discount.scaled() * 100 * 100 * Currency::scale * Quantity::scale;
    const __int128 den = price.scaled() * qty.scaled() * Currency::scale;
    return Currency::fromScaled(divideRounded(num, den, Rounding::HalfToEven) * 100);
}

// Drops the fraction of a rial: 2.5 x 333 = 832.5 gives 832.
Currency TruncatedLineValue(Quantity qty, Currency price)
{
    return Currency::fromWhole(std::int64_t(
        divideRounded(price.scaled() * qty.scaled(), __int128(Currency::scale) * Quantity::scale,
                      Rounding::Truncate)));
}

// The product of two quantities in thousandths is in millionths, so it is divided back by the
// scale once. A tie goes to the even thousandth: 0.5 x 0.005 = 0.0025 gives 0.002.
Quantity QuantityTimes(Quantity a, Quantity b)
{
    return Quantity::fromScaled(
        divideRounded(a.scaled() * b.scaled(), Quantity::scale, Rounding::HalfToEven));
}

std::optional<PackedQuantity> PackedQuantities(Packing p, Quantity entered, Quantity inBox)
{
    switch (p) {
    case Packing::SP_Kala:
        return PackedQuantity{entered, SecondQuantity(entered, inBox), entered};
    // Here the entered number counts boxes: 4 boxes of 12 give 48 pieces, with the 4 kept as the
    // second quantity. Without a box size both the pieces and the second quantity come out as 0.
    case Packing::SP_Pack: {
        const Quantity pieces = QuantityTimes(entered, inBox);
        return PackedQuantity{pieces, inBox.isZero() ? Quantity() : entered, pieces};
    }
    case Packing::SP_None:
        break;
    }
    return std::nullopt;
}

RepeatPolicy RepeatPolicyOf(int option)
{
    // Any option other than 1 and 2 allows repeats.
    return option == 1   ? RepeatPolicy::NotAllowed
           : option == 2 ? RepeatPolicy::Ask
                         : RepeatPolicy::Allow;
}

// Decides what happens when the chosen goods is already on the invoice. The question is put only
// under the Ask policy and only when such a row exists. Both ways of not repeating load the
// existing row; the refusal text is for NotAllowed alone, because under Ask the user has just
// answered No.
RepeatChoice RepeatChoiceOf(RepeatPolicy p, bool rowExists, const std::function<bool()>& askYes)
{
    RepeatChoice c;
    if (!rowExists || p == RepeatPolicy::Allow)
        return c;
    if (p == RepeatPolicy::NotAllowed) {
        c.repeat = false;
        c.loadExisting = true;
        c.showRefusal = true;
        return c;
    }
    if (!askYes()) {
        c.repeat = false;
        c.loadExisting = true;
    }
    return c;
}

// Takes the `repeat` that RepeatChoiceOf decided. Under options 1 and 2, a line that is not to be
// repeated overwrites the existing row. Option 0 inserts whatever `repeat` says, and an option
// outside 0 to 2 writes nothing.
LineWrite LineWriteOf(int option, bool repeat)
{
    switch (option) {
    case 0:
        return LineWrite::Insert;
    case 1:
    case 2:
        return repeat ? LineWrite::Insert : LineWrite::Update;
    default:
        return LineWrite::Nothing;
    }
}

// The quantity in pieces: 3 boxes of 12 are 36. With no packing chosen it is 0, which
// CheckKalaLine then refuses as a missing quantity.
Quantity BaseQuantity(Packing p, Quantity qty, Quantity inBox)
{
    switch (p) {
    case Packing::SP_Kala:
        return qty;
    case Packing::SP_Pack:
        return QuantityTimes(qty, inBox);
    case Packing::SP_None:
        break;
    }
    return {};
}

// The line's value in whole rials: 2 boxes of 12 at 100 less a discount of 50 give 2350. With no
// packing chosen the sum is 0.
Currency DialogLineSum(Packing p, Quantity qty, Currency price, Quantity inBox, Currency discount)
{
    if (p == Packing::SP_None)
        return {};
    // The value in 10^-7 rials (10^-10 with the box's pieces), less the discount, truncated.
    __int128 value = price.scaled() * qty.scaled();
    __int128 scale = __int128(Currency::scale) * Quantity::scale;
    if (p == Packing::SP_Pack) {
        value *= inBox.scaled();
        scale *= Quantity::scale;
    }
    // The discount is raised to the scale of the value, so the subtraction is exact and the
    // fraction is dropped once, at the end. For 2.5 x 333 less 0.5 this gives 832; truncating the
    // value first would end at 831.
    value -= discount.scaled() * (scale / Currency::scale);
    return Currency::fromWhole(std::int64_t(divideRounded(value, scale, Rounding::Truncate)));
}

// The reverse of LineDiscountPercent, in whole rials: 5 percent of 3 pieces at 200 is 30. Ties go
// to the even rial, so 2.5 percent of 100 gives 2. The divisor holds Currency::scale twice because
// the percent and the price each carry it.
Currency PercentDiscount(Currency percent, Currency price, Quantity qty)
{
    const __int128 num = percent.scaled() * price.scaled() * qty.scaled();
    const __int128 den = __int128(100) * Currency::scale * Currency::scale * Quantity::scale;
    return Currency::fromWhole(std::int64_t(divideRounded(num, den, Rounding::HalfToEven)));
}

Quantity DimensionQuantity(Quantity length, Quantity width, Quantity count, Quantity thickness,
                           bool threeDecimals)
{
    const Quantity p = DimensionProduct(length, width, count, thickness);
    return threeDecimals ? p : p.rounded(0, Rounding::HalfToEven);
}

// Finds a whole-rial unit price for a total the user typed. Rounding up keeps price x quantity
// from falling below that total, and the surplus is reported: 1000 for 3 pieces gives a price of
// 334 and an excess of 2. A quantity of zero or less returns the default result.
LineTotalPrice PriceFromLineTotal(Currency total, Quantity qty)
{
    LineTotalPrice r;
    if (qty <= Quantity())
        return r;
    r.price = Currency::fromWhole(std::int64_t(divideRounded(
        total.scaled() * Quantity::scale, qty.scaled() * Currency::scale, Rounding::Upward)));
    r.excess = r.price.times(qty, Rounding::HalfToEven) - total;
    return r;
}

namespace LineTexts {
const QString NotSoldToParty =
    QStringLiteral("اين کالا به شخص مورد نظر فروش نرفته است .آيا مايل به ادامه کار هستيد؟");
const QString NoQuantity = QStringLiteral("لطفا\" تعداد يا مقدار کالا را وارد نماييد");
const QString LengthNegative = QStringLiteral("طول کالا نمي تواند منفي باشد.");
const QString WidthNegative = QStringLiteral("عرض کالا نمي تواند منفي باشد.");
const QString CountNegative = QStringLiteral("تعداد کالا نمي تواند منفي باشد.");
const QString DimensionsDiffer =
    QStringLiteral("مقدار كالا با مجموع ضرب مشخصه هاي كالا يكسان نيست.");
const QString QuantityNegative = QStringLiteral(
    "لطفاً مقدار کالاي انتخابي جهت فاکتور را تصحيح نماييد\r\nاين مقدار بايد بزرگتر از صفر باشد");
const QString PriceNegative = QStringLiteral("قيمت کالا نمي توان کوچکتر از صفر باشد");
const QString BelowLastPurchase = QStringLiteral(
    "قيمتي را که براي فروش کالا انتخاب نموده ايد کمتر از آخرين قيمت خريد کالاي شما مي "
    "باشد.\r\nآيا قيمت وارد شده صحيح مي باشد؟");
const QString BelowUnitCost = QStringLiteral(
    "قيمتي را که براي فروش کالا انتخاب نموده ايد کمتر از بهای تمام شده ی کالاي شما مي "
    "باشد.\r\nآيا قيمت وارد شده صحيح مي باشد؟");
const QString DiscountNegative = QStringLiteral("مبلغ تخفيف نمي توان منفي باشد");
const QString NoPrice = QStringLiteral("لطفا\" قيمت واحد کالا را تعيين نماييد");
const QString ConvertAsk =
    QStringLiteral("كالاي شما به اندازه كافي موجودي  ندارد. آيا ميخواهيد كالا را تبديل نماييد؟");
const QString ProduceAsk =
    QStringLiteral("كالاي شما به اندازه كافي موجودي  ندارد. آيا ميخواهيد كالا را توليد نماييد؟");
const QString AboveStock = QStringLiteral("مقدار درخواستي کالا بيشتر از موجودي آن است");
const QString AboveBranchStock =
    QStringLiteral("مقدار برگشتی بیش از مقدار موجود در انبار شعبه می باشد");
const QString DiscountAboveValue =
    QStringLiteral("مبلغ تخفيف بيشتر از ارزش کالا است و اين امکان پذير نمي باشد");
const QString LastSaleDiscountAsk = QStringLiteral(
    "در آخرين فاکتور فروش اين کالا به اين شخص، تخفيف لحاظ شده است. \rآيا مايل به اعمال تخفيف "
    "در فاکتور هستيد؟");
const QString LineTotalNoQuantity = QStringLiteral("ابتدا مقدار کالا را وارد نمائيد.");
const QString LineTotalCaption = QStringLiteral("مقدار جمع مبلغ");
const QString LineTotalPrompt = QStringLiteral("کل مبلغ کالا را وارد نمائيد.");
// Words the surplus that PriceFromLineTotal reports and suggests taking it off as an invoice
// discount.
QString LineTotalExcess(Currency excess)
{
    return QStringLiteral("مبلغ سرجع وارد شده باید بصورت رند باشد.\rمبلغ اضاقه ") +
           excess.toString() + QStringLiteral("  ریال می باشد") +
           QStringLiteral("شما می توانید این مبلغ را در تخفیف فاکتور اعمال کنید");
}
QString PurchasePriceDiffers(Currency oldPrice)
{
    return QStringLiteral("قیمت خریدی که شما وارد کرده اید با قیمت خرید قبلی شما متفاوت "
                          "است\r\nقیمت خرید قبلی شما [") +
           oldPrice.toString() + QStringLiteral("]") + QStringLiteral("ریال می باشد") +
           QStringLiteral("\r\n") + QStringLiteral("آیا مایل به تغییر قیمت فروش هستید؟");
}
const QString NoPartyForHistory =
    QStringLiteral("براي استفاده از اين امکان ابتدا بايد طرف فاکتور را مشخص نماييد");
const QString NoAccess = QStringLiteral("کاربر محترم ، شما به اين قسمت از برنامه دسترسي نداريد");
const QString PriceCorrected = QStringLiteral("اصلاح شما انجام شد");
} // namespace LineTexts

// The checks run in a fixed order and the first that fails decides the verdict, so moving one
// changes which message the user sees. `ask` is called in the middle of the run and its answer is
// used at once, so it must not return before the user has answered. A declined price question
// comes back as a refusal with an empty message, the focus being all that is left to act on.
LineVerdict CheckKalaLine(const LineCheckInput& in, const std::function<bool(const QString&)>& ask)
{
    using namespace LineTexts;
    const auto refuse = [](const QString& m, LineFocus f, bool select = true) {
        LineVerdict v;
        v.outcome = LineOutcome::Refuse;
        v.message = m;
        v.focus = f;
        v.selectText = select;
        return v;
    };
    const bool saleKind = in.kind == SF_kind::SF_FO || in.kind == SF_kind::SF_PishFactor_Fo;
    // Proformas skip the stock and tracking checks further down, yet a sales proforma still counts
    // as a sale for the purchase price question.
    const bool proforma =
        in.kind == SF_kind::SF_PishFactor_Fo || in.kind == SF_kind::SF_PishFactor_KH;
    // Stock and dimensions are compared in pieces, so boxes are converted before any of the
    // checks.
    const Quantity base = BaseQuantity(in.packing, in.qty, in.inBox);
    // 1. A sales return of a goods the party never bought.
    if (in.kind == SF_kind::SF_BFO && !in.branchDocument && in.soldToParty == false &&
        !ask(NotSoldToParty)) {
        // A No here gives up the whole line and closes the window; the other refusals return to a
        // field.
        LineVerdict v;
        v.outcome = LineOutcome::CloseCancelled;
        return v;
    }
    if (base.isZero())
        return refuse(NoQuantity, LineFocus::Quantity);
    // The signs are tested before the product is formed, since two negative dimensions would
    // multiply into a plausible quantity: -2 x -3 = 6.
    if (in.length < Quantity())
        return refuse(LengthNegative, LineFocus::Length, false);
    if (in.width < Quantity())
        return refuse(WidthNegative, LineFocus::Width, false);
    if (in.count < Quantity())
        return refuse(CountNegative, LineFocus::Count, false);
    if (in.dimensionsApply &&
        base != DimensionQuantity(in.length, in.width, in.count, in.thickness, in.threeDecimals))
        return refuse(DimensionsDiffer, LineFocus::Length, false);
    // Comes after the dimension check, so a negative quantity on goods with dimensions is usually
    // reported as a mismatch first.
    if (base < Quantity())
        return refuse(QuantityNegative, LineFocus::Quantity);
    if (in.price < Currency())
        return refuse(PriceNegative, LineFocus::Price);
    // A last purchase price of 0 switches the question off. The price has to be strictly lower to
    // be questioned; selling at exactly the last purchase price passes.
    if (saleKind && in.lastPurchasePrice > Currency() && in.lastPurchasePrice > in.price &&
        !ask(BelowLastPurchase))
        return refuse(QString(), LineFocus::Price);
    // Not tied to the kind of document: a unitCost above 0 brings the question up for purchases as
    // well. A price below both figures on a sale is questioned twice.
    if (in.unitCost > Currency() && in.unitCost > in.price && !ask(BelowUnitCost))
        return refuse(QString(), LineFocus::Price);
    if (in.discount < Currency())
        return refuse(DiscountNegative, LineFocus::Discount, false);
    // A price of 0 gets this far because the earlier test refuses negative prices only; the
    // questions about a low price may have been asked before it is refused.
    if (in.price.isZero())
        return refuse(NoPrice, LineFocus::Price);
    // Asking for exactly the whole stock is not short: 10 of 10 passes and 10.001 does not. Goods
    // without stock control are never short.
    const bool short_ = base > in.stock && in.stockControlled;
    bool skipToLastSale = false;
    // The outcome is Convert whichever way the user answers; convertYes carries the answer. As
    // this returns before the production case, goods that qualify for both are offered conversion
    // alone.
    if (in.kind == SF_kind::SF_FO && short_ && in.sectorGoods) {
        LineVerdict v = refuse(QString(), LineFocus::Quantity);
        v.outcome = LineOutcome::Convert;
        v.convertYes = ask(ConvertAsk);
        return v;
    }
    // Follows the pattern of Convert, with convertYes again holding the answer. Goods tracked by
    // model, expiry or serial are not offered production and go on to the plain stock refusal.
    if (in.kind == SF_kind::SF_FO && short_ && in.productionRight && in.hasFormula &&
        !in.anyTracking) {
        LineVerdict v = refuse(QString(), LineFocus::Quantity);
        v.outcome = LineOutcome::Produce;
        v.convertYes = ask(ProduceAsk);
        return v;
    }
    if ((in.kind == SF_kind::SF_FO || in.kind == SF_kind::SF_BKH) && short_) {
        if (!in.branchBYM)
            return refuse(AboveStock, LineFocus::Quantity);
        // With branchBYM a short line is accepted and goes straight to the question about the last
        // sale's discount, past the checks inside the next block.
        skipToLastSale = true;
    }
    if (!skipToLastSale) {
        if (in.kind == SF_kind::SF_BFO && in.branchReturn && in.qty > in.branchStock)
            return refuse(AboveBranchStock, LineFocus::Quantity);
        // A discount equal to the value is refused too: 2 x 100 less 200 leaves 0. Because the sum
        // is truncated, so is a line worth less than one rial.
        if (DialogLineSum(in.packing, in.qty, in.price, in.inBox, in.discount) <= Currency())
            return refuse(DiscountAboveValue, LineFocus::Price);
        if (!proforma) {
            // The order of the texts must match the order of trackingOk: models, expiry, serials.
            // The index is handed back in `tracking` to tell the window which of the three to
            // open.
            static const QString* const texts[3] = {&ModelsWrong, &ExpiryWrong, &SerialsWrong};
            for (int i = 0; i < 3; ++i) {
                if (!in.trackingOk[i]) {
                    LineVerdict v = refuse(*texts[i], LineFocus::None, false);
                    v.outcome = LineOutcome::Tracking;
                    v.tracking = i;
                    return v;
                }
            }
        }
    }
    // A passing verdict sets `price` just when the last sale's discount is taken over. That
    // discount is spread over the quantity it was given on: 30 on 4 pieces is 7.5 each, so a price
    // of 100 becomes 92.5. The checks above ran on the price as entered.
    LineVerdict pass;
    // A remembered quantity of 0 cannot spread the discount: the question is not asked then.
    if (in.lastSaleDiscount > Currency() && !in.lastSaleQty.isZero() && ask(LastSaleDiscountAsk))
        pass.price = in.price - Currency::fromScaled(
                                    divideRounded(in.lastSaleDiscount.scaled() * Quantity::scale,
                                                  in.lastSaleQty.scaled(), Rounding::HalfToEven));
    return pass;
}

// Works out a basket row as an invoice line. Either callback may be empty, and then the discount,
// or the tax and duty, keep their zero or default values.
BasketLineValues BasketLine(Currency unitPrice, Quantity rowQty, Quantity count, Quantity inBox,
                            const std::function<Currency(Quantity)>& discountOf,
                            const std::function<app::TaxDuty(Currency, Quantity)>& taxOf)
{
    BasketLineValues v;
    v.qty = QuantityTimes(rowQty, count);
    // Two decimals held in thousandths, hence the final factor of 10: 10 pieces in boxes of 3 give
    // 333, then 3330, which is 3.33 boxes. The check on inBox keeps the division from meeting a
    // zero.
    v.qty2 = inBox.isZero()
                 ? Quantity()
                 : Quantity::fromScaled(divideRounded(v.qty.scaled() * 100, inBox.scaled(),
                                                      Rounding::HalfAwayFromZero) *
                                        10);
    v.price = unitPrice;
    // The discount and tax are those of the written quantity; a row of no quantity has none.
    if (v.qty.isZero())
        return v;
    // The discount is for the whole line and has to be known before the tax, which is worked out
    // from it. The line then carries both the discount and a unit price lowered by its share: 30
    // off 4 pieces at 100 gives 92.5.
    v.discount = discountOf ? discountOf(v.qty) : Currency();
    if (!v.discount.isZero())
        v.price =
            unitPrice - Currency::fromScaled(divideRounded(v.discount.scaled() * Quantity::scale,
                                                           v.qty.scaled(), Rounding::HalfToEven));
    if (taxOf) {
        const app::TaxDuty t = taxOf(v.discount, v.qty);
        v.tax = t.tax;
        v.duty = t.duty;
    }
    return v;
}

// The first field that fails is reported together with the place for the focus. The texts are
// trimmed before the test, so a field holding only spaces counts as empty. A note that passes
// returns the default result.
DispatchCheck CheckDispatchNote(const DispatchNote& n, Quantity requested, Quantity selected)
{
    if (!IsValidSolarDateText(n.date))
        return {QStringLiteral("تاريخ ارسال را درست وارد نمائيد."), DispatchField::Date};
    if (n.waybill.trimmed().isEmpty())
        return {QStringLiteral("شماره بارنامه را وارد نمایید"), DispatchField::Waybill};
    if (n.driver.trimmed().isEmpty())
        return {QStringLiteral("نام راننده را وارد نمایید"), DispatchField::Driver};
    if (n.carNu.trimmed().isEmpty())
        return {QStringLiteral("شماره ماشین را وارد نمایید."), DispatchField::CarNu};
    // The quantity already selected counts towards the request, and reaching it exactly is
    // accepted: with 10 requested and 6 selected, 4 more pass and 5 are refused.
    if (requested < selected + n.qty)
        return {QStringLiteral("تعداد وارد شده بیش از تعداد درخواستی است."),
                DispatchField::Quantity};
    return {};
}

} // namespace tavrik::documents
