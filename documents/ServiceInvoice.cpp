/*
 * Edits, corrects and cancels service invoices, sale and purchase, and maintains the service items
 * they list. The kind selects a row of kKinds and a DocumentKind, which supply the stored kind
 * value, the procedures and the answer texts. An edit works on a copy: CreateServiceCopy fills
 * TmpH_FS and TmpD_FS, the line, tax, discount and marketer functions change it by its id,
 * WriteCopyForSave adds the header's last values, and CorrectServiceInvoice then saves it over the
 * issued invoice. Procedures answer with numbers, which the answer tables and text functions turn
 * into messages.
 */
#include "documents/ServiceInvoice.h"

#include "common/Clock.h"
#include "common/Rounding.h"
#include "common/SolarCalendar.h"
#include "documents/RecordColumns.h"
#include "documents/procedures/service_invoice.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

namespace tavrik::documents {

using db::Query;
using db::StoredProc;
using db::Value;
namespace A = database;

namespace {

// One row for each kind, sale first and purchase second. The lookups below pick by these
// positions, so the rows cannot be swapped on their own. The values are positional too and must
// follow the member order of ServiceKindInfo.
const ServiceKindInfo kKinds[2] = {
    {EditBillSKind::EBS_FO,
     SelectedFSKind::S_FS_FO,
     PickerFSKind::FS_FO,
     "1",
     QStringLiteral("فاکتور فروش خدماتي"),
     QStringLiteral("فاکتور فروش خدمات"),
     9,
     "Acc_Bedeh",
     "Ks_PrFo",
     0,
     2,
     {QStringLiteral("1"), QStringLiteral("2")},
     QStringLiteral("اصلاح فاکتور فروش خدمات"),
     QStringLiteral("مشخصات خريدار:"),
     QStringLiteral("انتخاب كالا جهت فروش خدمات"),
     QStringLiteral("F_FO_Services")},
    {EditBillSKind::EBS_KH,
     SelectedFSKind::S_FS_KH,
     PickerFSKind::FS_KH,
     "0",
     QStringLiteral("فاکتور خريد خدماتي"),
     QStringLiteral("فاکتور خرید خدمات"),
     10,
     "Acc_Bestan",
     "Ks_PrKh",
     1,
     1,
     {QStringLiteral("0"), QStringLiteral("2")},
     QStringLiteral("اصلاح فاکتور خريد خدمات"),
     QStringLiteral("مشخصات فروشنده:"),
     QStringLiteral("انتخاب كالا جهت خريد خدمات"),
     QStringLiteral("F_KH_Services")},
};

// The kind as the tables and the FS_Kind parameter hold it: "1" for a sale, "0" for a purchase.
// Lookups by invoice number bind it as well, because the number is only looked up within one kind.
QString kindValue(EditBillSKind k)
{
    return QString::fromLatin1(ServiceKind(k).fsKind);
}

Value textOrNull(const QString& s)
{
    return db::textOrNull(s);
}

// Drops the fraction toward zero, so 832.75 becomes 832. The line check, the stored gross and the
// issued lines' totals all use it, which keeps them equal to the rial.
Currency truncWhole(Currency v)
{
    return v.rounded(0, Rounding::Truncate);
}

} // namespace

// Whatever is not EBS_FO gets the purchase row. The row has static storage, so the reference may
// be kept.
const ServiceKindInfo& ServiceKind(EditBillSKind k)
{
    return kKinds[k == EditBillSKind::EBS_FO ? 0 : 1];
}

// Lets code that holds a SelectedFSKind, such as the predefined note lookups, reach the same rows.
const ServiceKindInfo& ServiceKindOfSelected(SelectedFSKind k)
{
    return kKinds[k == SelectedFSKind::S_FS_FO ? 0 : 1];
}

// Goes from a stored value back to its row. Only "0", after trimming, means a purchase; "1", an
// empty text or anything else gives the sale row.
const ServiceKindInfo& ServiceKindOfValue(const QString& fsKind)
{
    return kKinds[fsKind.trimmed() == u"0" ? 1 : 0];
}

// The reference points into `a`, so it must not outlive the access object.
const app::AccessToAmaliat& ServiceRights(const app::TAccess& a, EditBillSKind k)
{
    return ServiceDocument(k).rights(a);
}

// Changing the date has a right of its own for each kind, separate from what ServiceRights
// returns. UpdateIssuedDate is where it is enforced.
bool MayChangeServiceDate(const app::TAccess& a, EditBillSKind k)
{
    return k == EditBillSKind::EBS_FO ? a.FGM_FOS_ChangeDate : a.FGM_KHS_ChangeDate;
}

namespace ServiceTexts {
const QString NotPositive = QStringLiteral("فاکتور نمي تونسته باشه با شماره کوچکتر از صفر ذخيره "
                                           "بشه. لطفا شماره ديگه اي وارد کنيد");
// Starts with a space because it is the tail of a longer message.
const QString NotFoundTail =
    QStringLiteral(" با اين شماره ثبت نگرديده است. لطفا\" شماره ديگري وارد نماييد");
const QString EditStarted =
    QStringLiteral("هم اکنون شما ميتوانيد محتويات فاکتور را تغيير دهيد\rفراموش نکنيد که بعد از "
                   "اتمام، تغييرات را ذخيره نماييد وگرنه تغييرات لحاظ نميگردد");
const QString VoucherFixed = QStringLiteral("سند حاوي اين فاکتور ثبت شده است\r\nشما نميتوانيد اين "
                                            "فاکتور را ابطال يا اصلاح نماييد");
const QString LineAddFailed = QStringLiteral("Error In Insert Record To Temp Factor_khadamat");
const QString LineChanged = QStringLiteral("اطلاعات مورد نظر شما اصلاح  گرديد");
const QString LineGone = QStringLiteral("گزينه مورد اصلاح حذف شده است");
const QString DeleteLineAsk = QStringLiteral("آيا مطمئن به حذف اين کالا از فاکتور هستيد؟");
const QString ServiceNotFound = QStringLiteral("كالاي مورد نظر يافت نشد");
// States the range only. InvoiceDiscountFromPercent accepts any percent, so the limit has to be
// checked before calling it.
const QString PercentLimit = QStringLiteral("محدوديت درصد مابين 0 و99.9 مي باشد");
const QString DiscountNegative = QStringLiteral("مبلغ تخفيف نمي توان کوچکتر از صفر باشد");
const QString NoPartyChangeRight = QStringLiteral("شما دسترسي براي تغيير طرف فاکتور نداريد.");
// The voucher number is shown after this text, hence the open equals sign; see acceptedShowsCode
// in serviceSaveAnswers.
const QString SavedPrefix = QStringLiteral("فاکتور مورد نظر اصلاح شد\rشماره سند  = ");
const QString NoParty = QStringLiteral("فاکتوري که براي اصلاح انتخاب کرديد طرف حساب نداره؟ مگه "
                                       "ميشه؟");
const QString NoNumber = QStringLiteral("لطفا\" شماره فاکتور را وارد نماييد");
const QString DiscountTooBig = QStringLiteral("تخفيف فاکتور نمي تواند از خود مبلغ فاکتور بيشتر "
                                              "باشد");
// Tells the user that a failed credit calculation counts as having credit, so whoever shows it
// must carry on and not refuse the save.
const QString CreditError =
    QStringLiteral("خطا در محاسبه اعتبار اشخاص\rبخاطر رويکرد خطا در محاسبه اعتبار ، شخص با "
                   "اعتبار در نظر گرفته ميشود");
const QString CreditAsk = QStringLiteral("اعتبار شخص مورد نظر کمتر از مبلغ بدهي او پس از ثبت اين "
                                         "فاکتور است\rايا هنوز هم مايل به ثبت فاکتور هستيد");
const QString CancelAsk = QStringLiteral("آيا مطمئن به ابطال فاکتور هستيد؟");
const QString Cancelled = QStringLiteral("فاکتور مورد نظر به درستي حذف شد");
// Warns that the voucher's lines keep their dates. This agrees with UpdateIssuedDate, which writes
// H_FS alone.
const QString DateAsk =
    QStringLiteral("با اصلاح تاريخ فاکتور، فقط تاريخ خود  فاکتور اصلاح شده و تاريخ آرتيکلهاي "
                   "مربوط به سند حسابداري اصلاح نمي گردند\rآيا مايل به ادامه کار هستيد؟");
const QString DateBeforeYear =
    QStringLiteral("تاريخ فاکتور نميتوان قبل از تاريخ شروع سال مالي باشد");
const QString DateAfterYear =
    QStringLiteral("تاريخ فاکتور نميتوان بزرگتر از تاريخ پايان سال مالي باشد");
const QString DateAhead = QStringLiteral("شما تاريخ بزرگتر از امروز را وارد نموده ايد. \r\nآيا مي "
                                         "خواهيد تاريخ را تصحيح نماييد؟");
const QString DateChanged = QStringLiteral("اصلاح تاريخ فاکتور بدرستي انجام شد.");
const QString RefDateInvalid = QStringLiteral("تاريخ را بصورت صحيح وارد");
} // namespace ServiceTexts

// TaxOfLine and ApplyServiceTax both come through here, so a line taxed as it is entered and a
// line taxed by switching tax on for the whole copy follow one rule.
app::TaxDuty ServiceInvoiceLineTax(bool hasTax, Currency taxRate, Currency dutyRate, Quantity qty,
                                   Currency price, Currency discount)
{
    return app::ServiceLineTaxDuty(hasTax, taxRate, dutyRate, qty, price, discount);
}

// Quantity times price is cut to whole rials before the discount comes off: 2.5 x 333 is 832.5,
// cut to 832, and a discount of 32 leaves 800. Tax and duty are not part of it.
Currency ServiceLineAmount(Quantity qty, Currency price, Currency discount)
{
    return truncWhole(price.times(qty, Rounding::Truncate)) - discount;
}

// Rounds halves away from zero to a whole amount: 10 percent of 1005 is 100.5 and gives 101. A
// zero gross or percent gives zero. The result is not capped, so comparing it with the invoice's
// amount is left to the caller.
Currency InvoiceDiscountFromPercent(Currency gross, Currency percent)
{
    if (gross.isZero() || percent.isZero())
        return {};
    return gross.percent(percent, Rounding::HalfAwayFromZero)
        .rounded(0, Rounding::HalfAwayFromZero);
}

// Rounds up, unlike the discount: 1 percent of 1001 is 10.01 and gives 11. A payable or percent of
// zero or less earns nothing, so a negative total cannot produce a negative commission.
Currency CommissionFromPercent(Currency payable, Currency percent)
{
    if (payable.scaled() <= 0 || percent.scaled() <= 0)
        return {};
    return payable.percent(percent, Rounding::Upward).rounded(0, Rounding::Upward);
}

// Reports the first failure with the field to go back to; a default LineCheck means the line
// passes. The order counts: the amount test relies on quantity, price and discount having already
// passed their own tests.
LineCheck ValidateServiceLine(Quantity qty, Currency price, Currency discount, const QString& note)
{
    if (qty.scaled() == 0)
        return {QStringLiteral("لطفا\" تعداد يا مقدار کالا را وارد نماييد"), LineField::Quantity};
    if (qty.scaled() < 0)
        return {QStringLiteral("لطفاً مقدار کالاي انتخابي جهت فاکتور را تصحيح نماييد\rاين مقدار "
                               "بايد بزرگتر از صفر باشد"),
                LineField::Quantity};
    if (price.scaled() <= 0)
        return {QStringLiteral("قيمت کالا نمي توان کوچکتر يا برابر با صفر باشد"), LineField::Price};
    if (discount.scaled() < 0)
        return {ServiceTexts::DiscountNegative, LineField::Discount};
    // Zero is refused as well as a negative amount: 2 x 100 less 200 leaves 0. A product below one
    // rial also ends here without any discount, since 0.5 x 1 is cut to 0.
    if (ServiceLineAmount(qty, price, discount).scaled() <= 0)
        return {QStringLiteral("مبلغ تخفيف نمي توان بيشتر يا برابر با مبلغ كالا باشد"),
                LineField::Price};
    if (note.trimmed().isEmpty())
        return {QStringLiteral("شرح خدمات را وارد کنيد."), LineField::Note};
    return {};
}

namespace {

// Answers of Create_View_FS. A positive code is the id of the new copy, so success is judged by
// the sign, and the listed codes have texts of their own.
AnswerTable serviceCopyAnswers()
{
    AnswerTable t;
    t.success = AnswerTable::Success::Positive;
    t.refusals = {
        {A::ServiceViewAnswer::NoInvoice,
         Refused(QStringLiteral("شماره فاکتور اشتباه است و فاکتوري با اين شماره وجود ندارد"))},
        {A::ServiceViewAnswer::NoLines,
         Refused(QStringLiteral("فاکتور مورد نظر فاقد اطلاعات است"))},
        {A::ServiceViewAnswer::VoucherFixed,
         Refused(QStringLiteral("سند فاکتور مورد نظر صادر شده است.\rشما قادر به ويرايش "
                                "اطلاعات اين فاکتور نيستيد!"))},
    };
    // -5 and every answer that is no id.
    t.otherwise = QStringLiteral("خطا در هنگام ايجاد نمايش فاکتور");
    return t;
}

// Used by both the correction and the cancellation tables, so a change of wording shows in both.
const QString kVoucherIssued =
    QStringLiteral("سند حاوي فاکتور صادر شده است. شما قادر به حذف فاکتور نيستيد");
const QString kNoSuchInvoice =
    QStringLiteral("شماره فاکتور اشتباه است و فاکتوري با اين شماره وجود ندارد");

// Answers of Correction_F_S. Refusals about the lines carry toLines, while the one about missing
// account headings carries closes, as its cause lies in the program's settings and not in the
// invoice.
AnswerTable serviceSaveAnswers()
{
    AnswerTable t;
    // Only a voucher number is success: the invoice was not saved, whatever the code.
    t.success = AnswerTable::Success::Positive;
    t.accepted = Accepted(ServiceTexts::SavedPrefix).closes();
    // The accepted code is the voucher number itself: a return of 152 puts 152 after SavedPrefix.
    t.acceptedShowsCode = true;
    t.refusals = {
        {A::ServiceCorrectionAnswer::ZeroLine,
         Refused(
             QStringLiteral("کالايي در فاکتور وجود دارد که مقدار يا مبلغ آن صفر است!\rبراي صدور "
                            "فاکتور تمامي کالاها بايد داراي مقدار و مبلغ بزرگتر از صفر باشند"))
             .toLines()},
        {A::ServiceCorrectionAnswer::NoHeadings,
         Refused(QStringLiteral("کدهاي حسابداري جهت صدور فاکتور خدمات به درستي براي سيستم تعريف "
                                "نشده است\rلطفاً ابتدا کدهاي مورد نياز را در قسمت تنظيمات برنامه به "
                                "سيستم معرفي نماييد."))
             .closes()},
        {A::ServiceCorrectionAnswer::NoLines, Refused(DocumentTexts::NoLines).toLines()},
        {A::ServiceCorrectionAnswer::VoucherFixed, Refused(kVoucherIssued)},
        {A::ServiceCorrectionAnswer::NoInvoice,
         Refused(QStringLiteral("شماره فاکتور اصلاحي اشتباه است و قبلا\" فاکتوري با اين شماره "
                                "ثبت نشده است"))},
        {A::ServiceCorrectionAnswer::Failed, Refused(QStringLiteral("خطا در هنگام اصلاح فاکتور"))},
    };
    // The same words as for Failed, but with the code shown, so an unlisted answer can be told
    // from a plain failure.
    t.otherwise = QStringLiteral("خطا در هنگام اصلاح فاکتور");
    t.otherwiseShowsCode = true;
    return t;
}

// Sets neither a success rule nor an otherwise text, unlike the two tables above, so it depends on
// AnswerTable's defaults. Changing those changes what counts as a cancelled invoice.
AnswerTable serviceCancelAnswers()
{
    AnswerTable t;
    t.accepted = Accepted(ServiceTexts::Cancelled).closes();
    t.refusals = {
        {A::ServiceDeleteAnswer::NoInvoice, Refused(kNoSuchInvoice)},
        {A::ServiceDeleteAnswer::VoucherFixed, Refused(kVoucherIssued)},
        {A::ServiceDeleteAnswer::Failed,
         Refused(QStringLiteral("بروز خطا در هنگام حذف فاکتور")).closes()},
    };
    // An unlisted answer is shown as nothing and changes nothing.
    return t;
}

// Describes one kind to DocumentStore: the procedures, their parameter names, the SQL and the
// answer texts. The two kinds differ only in the rights member and the kind value, so FS_Kind has
// to go with the copy, the save and the cancellation.
DocumentKind serviceDocument(EditBillSKind k)
{
    const QString kind = kindValue(k);
    DocumentKind d;
    // The unary plus turns each captureless lambda into a plain function pointer, which gives both
    // branches of the conditional the same type.
    d.rights = k == EditBillSKind::EBS_FO
        ? +[](const app::TAccess& a) -> const app::AccessToAmaliat& { return a.F_FO_Services; }
    : +[](const app::TAccess& a) -> const app::AccessToAmaliat& { return a.F_KH_Services; };
    // H_FS holds sales and purchases together, so the list is narrowed to one kind; numbersKind is
    // the value for :K.
    d.numbersSql = QStringLiteral("SELECT H_FS_Nu FROM H_FS WHERE H_FS_Kind = :K ORDER BY H_FS_Nu");
    d.numbersKind = kind;
    d.copy = {QStringLiteral("Create_View_FS;1"),
              {},
              QStringLiteral("Nu_FS"),
              {{QStringLiteral("FS_Kind"), kind}}};
    // The save names two keys, the copy's id and the invoice number. The copy and the cancellation
    // leave the first one empty, as they start from the number alone.
    d.save = {QStringLiteral("Correction_F_S;1"),
              QStringLiteral("FS_Id"),
              QStringLiteral("Nu_FS"),
              {{QStringLiteral("FS_Kind"), kind}}};
    d.cancel = {QStringLiteral("Del_F_S;1"),
                {},
                QStringLiteral("NuF_S"),
                {{QStringLiteral("FS_Kind"), kind}}};
    d.copyAnswers = serviceCopyAnswers();
    d.saveAnswers = serviceSaveAnswers();
    d.cancelAnswers = serviceCancelAnswers();
    d.noteSql =
        QStringLiteral("UPDATE H_FS SET H_FS_Note = :N WHERE H_FS_Nu = :U AND H_FS_Kind = :K");
    // The same length to which WriteCopyForSave cuts the note, so both ways of writing it keep
    // equally much.
    d.noteLength = 256;
    // The copy's header row goes, its lines with it.
    d.dropCopySql = QStringLiteral("DELETE FROM TmpH_FS WHERE FS_Id = :T");
    return d;
}

} // namespace

// Both kinds are built on the first call and kept until the program ends, so the returned
// reference stays valid. Building them on first use, and not at load time, also avoids depending
// on the order in which static objects of different units are initialised.
const DocumentKind& ServiceDocument(EditBillSKind k)
{
    static const DocumentKind kinds[2] = {serviceDocument(EditBillSKind::EBS_FO),
                                          serviceDocument(EditBillSKind::EBS_KH)};
    return kinds[k == EditBillSKind::EBS_FO ? 0 : 1];
}

// The sale's table serves for both kinds, because the answer tables are built without regard to
// the kind. The same holds for the two functions that follow; if a table ever comes to differ by
// kind, these need the kind as a parameter.
Answer ViewAnswerOf(int rv)
{
    return AnswerOf(ServiceDocument(EditBillSKind::EBS_FO).copyAnswers, rv);
}

Answer CorrectionAnswerOf(int rv)
{
    return AnswerOf(ServiceDocument(EditBillSKind::EBS_FO).saveAnswers, rv);
}

Answer DeleteAnswerOf(int rv)
{
    return AnswerOf(ServiceDocument(EditBillSKind::EBS_FO).cancelAnswers, rv);
}

// A check is needed only for a sale to a known person whose credit reads as a non-zero amount.
// Commas are removed before parsing, so "1,500,000" is read as 1500000. An empty, unreadable or
// zero credit means no check, while a negative one still calls for it.
bool CreditCheckNeeded(EditBillSKind k, const QString& creditText, const QString& personCode)
{
    if (k != EditBillSKind::EBS_FO)
        return false;
    const QString t = creditText.trimmed();
    if (t.isEmpty())
        return false;
    const auto credit = Currency::parse(QString(t).remove(u','));
    if (!credit || credit->isZero())
        return false;
    return !personCode.trimmed().isEmpty();
}

// Finds the issued invoice by number and kind, or returns nullopt. HeadS is joined inner, so the
// invoice is found only together with its voucher row; LinkNumber is joined left, because an
// invoice may have no reference.
std::optional<ServiceInvoiceHeader> LoadServiceInvoice(db::Connection& c, int number,
                                                       EditBillSKind k)
{
    Query q(c, QStringLiteral(
                   "SELECT H.H_FS_Id, H.H_FS_Nu, H.H_FS_Date, H.H_FS_AccTarafHesab, "
                   "H.H_FS_SumPrice, H.H_FS_KTakhfif, H.H_FS_Takhfif, H.H_FS_Sum_Tax, "
                   "H.H_FS_Note, H.H_FS_Desc, H.ExC_Code, H.IdLinkNumber, H.PCode_MarketMan, "
                   "H.MarketManPrice, H.MarketManDesc, S.M_Num, L.RefNu, L.RefShDate, L.RefNote "
                   "FROM H_FS H JOIN HeadS S ON S.A_Num = H.H_FS_S_A_Num LEFT JOIN LinkNumber L "
                   "ON L.LinkId = H.IdLinkNumber WHERE H.H_FS_Nu = :N AND H.H_FS_Kind = :K"));
    q.bind(QStringLiteral("N"), number).bind(QStringLiteral("K"), kindValue(k));
    if (!q.first())
        return std::nullopt;
    using H = ServiceInvoiceHeader;
    // A NULL link reads as 0.
    static const RecordColumns<H> columns = {Column(u"H_FS_Id", &H::id),
                                             Column(u"H_FS_Nu", &H::number),
                                             Column(u"H_FS_Date", &H::date),
                                             TrimmedColumn(u"H_FS_AccTarafHesab", &H::account),
                                             Column(u"H_FS_SumPrice", &H::sumPrice),
                                             Column(u"H_FS_KTakhfif", &H::kTakhfif),
                                             Column(u"H_FS_Takhfif", &H::takhfif),
                                             Column(u"H_FS_Sum_Tax", &H::sumTax),
                                             Column(u"H_FS_Note", &H::note),
                                             Column(u"H_FS_Desc", &H::desc),
                                             TrimmedColumn(u"ExC_Code", &H::expenseCenter),
                                             Column(u"IdLinkNumber", &H::linkId),
                                             TrimmedColumn(u"PCode_MarketMan", &H::marketCode),
                                             Column(u"MarketManPrice", &H::marketPrice),
                                             Column(u"MarketManDesc", &H::marketDesc),
                                             Column(u"M_Num", &H::voucherNumber),
                                             Column(u"RefNu", &H::refNu),
                                             Column(u"RefShDate", &H::refDate),
                                             Column(u"RefNote", &H::refNote)};
    return ReadRecord(q, columns);
}

QList<int> ServiceInvoiceNumbers(db::Connection& c, EditBillSKind k)
{
    return DocumentStore(c, ServiceDocument(k)).numbers();
}

// Takes the party's account heading from the first AutoCode row by RowId: Acc_Bedeh for a sale,
// Acc_Bestan for a purchase. A column name cannot be bound as a parameter, so each kind has its
// own fixed statement.
QString ServicePartyHeading(db::Connection& c, const ServiceKindInfo& k)
{
    const bool sale = QLatin1String(k.partyParent) == QLatin1String("Acc_Bedeh");
    return Query::scalar(c, sale ? QStringLiteral("SELECT Acc_Bedeh FROM AutoCode ORDER BY RowId")
                                 : QStringLiteral("SELECT Acc_Bestan FROM AutoCode ORDER BY RowId"))
        .toString()
        .trimmed();
}

// Describes the party from the person's file when Guys_Acc ties the account to one, and otherwise
// from the account itself. An empty account returns an empty party without a query.
ServiceParty ServicePartyOf(db::Connection& c, const QString& account)
{
    ServiceParty p;
    p.account = account.trimmed();
    if (p.account.isEmpty())
        return p;
    Query g(c, QStringLiteral("SELECT A.G_Code, G.G_Name, G.Tel, G.Addr, G.G_Credit FROM Guys_Acc "
                              "A LEFT JOIN Guys G ON G.Guy_Code = A.G_Code WHERE A.Acc_Code = :A"));
    g.bind(QStringLiteral("A"), p.account);
    // The tie alone ends the search. Guys is joined left, so personCode is filled from Guys_Acc
    // even when the person's other columns come back NULL.
    if (g.first()) {
        p.personCode = g.at(0).toString().trimmed();
        p.name = g.at(1).toString();
        p.tel = g.at(2).toString();
        p.addr = g.at(3).toString();
        p.credit = g.at(4).toString().trimmed();
        return p;
    }
    // No person here, so personCode stays empty and CreditCheckNeeded answers false for it, even
    // though credit is filled from L_Bedeh.
    Query a(c, QStringLiteral("SELECT Acc_Name, L_Bedeh FROM Accounting_Code WHERE Acc_Code = :A"));
    a.bind(QStringLiteral("A"), p.account);
    if (a.first()) {
        p.name = a.at(0).toString().trimmed();
        p.credit = a.at(1).toCurrency().toFixed(0);
    }
    return p;
}

namespace {

// Runs the query and maps its rows by column name, which is why both callers give their different
// tables' columns the same K_ aliases. The order of the columns in the SELECT does not matter, but
// a missing alias does.
QList<ServiceLine> readLines(Query& q)
{
    q.exec();
    QList<ServiceLine> r;
    using L = ServiceLine;
    // The line's total is read as its gross, then less the discount and with its taxes.
    static const RecordColumns<L> columns = {
        Column(u"K_RowID", &L::rowId),     Column(u"K_Code", &L::code),
        Column(u"K_Note", &L::note),       Column(u"UName", &L::unit),
        Column(u"K_Qty", &L::qty),         Column(u"K_Price", &L::price),
        Column(u"K_Takhfif", &L::takhfif), Column(u"K_Tax", &L::tax),
        Column(u"K_Duty", &L::duty),       Column(u"K_Gross", &L::sumPrice),
        Column(u"K_Desc", &L::desc)};
    while (q.next()) {
        ServiceLine l = ReadRecord(q, columns);
        // sumPrice arrives as the gross and leaves as the line's total: 1000 less a discount of
        // 100, plus 54 tax and 27 duty, gives 981.
        l.sumPrice = l.sumPrice - l.takhfif + l.tax + l.duty;
        r << l;
    }
    return r;
}

} // namespace

// Reads the lines as issued, from D_FS. K_Gross is selected as 0 just to give readLines its
// column, and the total made from it is replaced in the loop at the end. KalaS and Unit1 supply
// only the unit's name and are joined left, so a line without them still appears.
QList<ServiceLine> IssuedServiceLines(db::Connection& c, int number, EditBillSKind k)
{
    Query q(c, QStringLiteral(
                   "SELECT D.De_FS_RowID AS K_RowID, D.De_FS_KsCode AS K_Code, D.De_FS_Note AS "
                   "K_Note, U.Name AS UName, D.De_FS_KQty AS K_Qty, D.De_FS_KPrice AS K_Price, "
                   "D.De_FS_Takhfif AS K_Takhfif, D.De_FS_Tax AS K_Tax, D.De_FS_Duty AS K_Duty, "
                   "D.De_FS_Desc AS K_Desc, 0 AS K_Gross FROM D_FS D JOIN H_FS H ON H.H_FS_Id = "
                   "D.De_FS_Id "
                   "LEFT JOIN KalaS K ON K.KS_Code = D.De_FS_KsCode LEFT JOIN Unit1 U ON "
                   "U.U_Code1 = K.Ks_UCode WHERE H.H_FS_Nu = :N AND H.H_FS_Kind = :K ORDER BY "
                   "D.De_FS_RowID"));
    q.bind(QStringLiteral("N"), number).bind(QStringLiteral("K"), kindValue(k));
    // For 3 x 1000.5 the loop cuts 3001.5 to 3001; a discount of 100 and a tax of 50 then give
    // 2951.
    QList<ServiceLine> r = readLines(q);
    // The issued line keeps no gross: quantity x price in whole rials, as the copy keeps it.
    for (ServiceLine& l : r)
        l.sumPrice =
            truncWhole(l.price.times(l.qty, Rounding::Truncate)) - l.takhfif + l.tax + l.duty;
    return r;
}

// The copy stores its gross in Ks_SumPrice, so the total made by readLines stands. The join to
// TmpH_FS also tests the kind: a copy's id given with the other kind yields no lines.
QList<ServiceLine> CopyServiceLines(db::Connection& c, qint64 tempId, EditBillSKind k)
{
    Query q(c,
            QStringLiteral(
                "SELECT D.D_FS_RowId AS K_RowID, D.Ks_Code AS K_Code, D.Ks_Note AS K_Note, U.Name "
                "AS UName, D.Ks_Qty AS K_Qty, D.Ks_Price AS K_Price, D.Ks_Takhfif AS K_Takhfif, "
                "D.Ks_Tax AS K_Tax, D.Ks_Duty AS K_Duty, D.Ks_SumPrice AS K_Gross, D.Ks_Desc AS "
                "K_Desc FROM TmpD_FS D JOIN TmpH_FS H ON H.FS_Id = D.D_FS_Id LEFT JOIN KalaS K "
                "ON K.KS_Code = D.Ks_Code LEFT JOIN Unit1 U ON U.U_Code1 = K.Ks_UCode WHERE "
                "D.D_FS_Id = :T AND H.FS_Kind = :K ORDER BY D.D_FS_RowId"));
    q.bind(QStringLiteral("T"), qlonglong(tempId)).bind(QStringLiteral("K"), kindValue(k));
    return readLines(q);
}

// Returns nullopt when no copy has this id, for instance after DeleteServiceCopy. The columns are
// read by position here, unlike the line queries, so the SELECT list and the indexes below must
// change together.
std::optional<CopyHeader> ReadCopyHeader(db::Connection& c, qint64 tempId)
{
    Query q(c, QStringLiteral("SELECT FS_Items, FS_SumPrice, FS_KTakhfif, FS_Takhfif, Fs_Sum_Tax, "
                              "FS_TotPrice, MarketManPrice, FS_Note, FS_Desc, FS_AccTarafHesab, "
                              "PCode_MarketMan, MarketManDesc FROM TmpH_FS WHERE FS_Id = :T"));
    q.bind(QStringLiteral("T"), qlonglong(tempId));
    if (!q.first())
        return std::nullopt;
    CopyHeader h;
    h.items = q.at(0).toInt();
    h.sumPrice = q.at(1).toCurrency();
    h.kTakhfif = q.at(2).toCurrency();
    h.takhfif = q.at(3).toCurrency();
    h.sumTax = q.at(4).toCurrency();
    h.totPrice = q.at(5).toCurrency();
    h.marketPrice = q.at(6).toCurrency();
    h.note = q.at(7).toString();
    h.desc = q.at(8).toString();
    h.account = q.at(9).toString().trimmed();
    h.marketCode = q.at(10).toString().trimmed();
    h.marketDesc = q.at(11).toString();
    return h;
}

// A positive result is the copy's id, which the functions with a tempId parameter expect. Any
// other result is an answer for ViewAnswerOf and must not be used as an id.
int CreateServiceCopy(db::Connection& c, int number, EditBillSKind k)
{
    return DocumentStore(c, ServiceDocument(k)).copy(number);
}

// The kind passed here has no effect: dropCopySql is the same for both and finds the copy by its
// id.
void DeleteServiceCopy(db::Connection& c, qint64 tempId)
{
    DocumentStore(c, ServiceDocument(EditBillSKind::EBS_FO)).dropCopy(tempId);
}

namespace {

// Each name listed here must be among the columns of kItemSelect, on which both item queries are
// built.
ServiceItem itemOf(const Query& q)
{
    using S = ServiceItem;
    static const RecordColumns<S> columns = {
        Column(u"Ks_Code", &S::code),        Column(u"Ks_Name", &S::name),
        Column(u"Ks_GName", &S::group),      Column(u"UName", &S::unit),
        Column(u"Ks_Desc", &S::desc),        Column(u"Ks_UserCode", &S::userCode),
        Column(u"Ks_Kind", &S::kind),        Column(u"Ks_PrFo", &S::prFo),
        Column(u"Ks_PrKh", &S::prKh),        Column(u"Ks_PKarmozd", &S::pKarmozd),
        Column(u"Ks_HasTax", &S::hasTax),    Column(u"Ks_TaxRate", &S::taxRate),
        Column(u"Ks_DutyRate", &S::dutyRate)};
    return ReadRecord(q, columns);
}

// The common start of the item queries. It ends inside the WHERE clause, so callers add their
// conditions with AND, and they must bind :K1 and :K2. Inactive items are left out. Group and unit
// are joined left, so an item lacking either is still offered.
const char* const kItemSelect =
    "SELECT K.KS_Code AS Ks_Code, K.KS_Name AS Ks_Name, G.Ks_GName, U.Name AS UName, K.Ks_Desc, "
    "K.Ks_PrFo, K.Ks_PrKh, K.Ks_PKarmozd, K.Ks_UserCode, K.Ks_Kind, K.Ks_HasTax, K.Ks_TaxRate, "
    "K.Ks_DutyRate FROM KalaS K LEFT JOIN Ks_Group G ON G.Ks_GCode = K.Ks_GCode LEFT JOIN Unit1 U "
    "ON U.U_Code1 = K.Ks_UCode WHERE K.Ks_IsActive = 1 AND K.Ks_Kind IN (:K1, :K2)";

} // namespace

// Lists the items that may go on an invoice of this kind. A sale allows the item kinds "1" and "2"
// and a purchase "0" and "2", so an item of kind "2" is offered on both.
QList<ServiceItem> ServiceItemsFor(db::Connection& c, EditBillSKind k, const QString& groupCode,
                                   const QString& namePattern)
{
    const ServiceKindInfo& info = ServiceKind(k);
    // HG and HP switch the two filters. With an empty group, HG is 0 and the condition holds for
    // every item whatever G contains; HP does the same for the name. The pattern reaches LIKE
    // unchanged, so the caller supplies the % signs.
    Query q(c, QString::fromLatin1(kItemSelect) +
                   QStringLiteral(" AND (:HG = 0 OR K.Ks_GCode = :G) AND (:HP = 0 OR K.KS_Name "
                                  "LIKE :P) ORDER BY K.KS_Code"));
    q.bind(QStringLiteral("K1"), info.allowedKinds[0])
        .bind(QStringLiteral("K2"), info.allowedKinds[1])
        .bind(QStringLiteral("HG"), groupCode.trimmed().isEmpty() ? 0 : 1)
        .bind(QStringLiteral("G"), groupCode.trimmed())
        .bind(QStringLiteral("HP"), namePattern.isEmpty() ? 0 : 1)
        .bind(QStringLiteral("P"), namePattern);
    q.exec();
    QList<ServiceItem> r;
    while (q.next())
        r << itemOf(q);
    return r;
}

// Applies the same conditions as the list, so an inactive item, or one whose kind this invoice
// does not allow, gives nullopt just as an unknown code does.
std::optional<ServiceItem> ServiceItemFor(db::Connection& c, EditBillSKind k, const QString& code)
{
    const ServiceKindInfo& info = ServiceKind(k);
    Query q(c, QString::fromLatin1(kItemSelect) + QStringLiteral(" AND K.KS_Code = :C"));
    q.bind(QStringLiteral("K1"), info.allowedKinds[0])
        .bind(QStringLiteral("K2"), info.allowedKinds[1])
        .bind(QStringLiteral("C"), code.trimmed());
    if (!q.first())
        return std::nullopt;
    return itemOf(q);
}

// Works from the rates KalaS holds now, not from rates kept with the line. With tax switched off,
// or with a code that is not found, it returns an empty TaxDuty.
app::TaxDuty TaxOfLine(db::Connection& c, const LineValues& v, bool taxOn)
{
    if (!taxOn)
        return {};
    Query q(c, QStringLiteral("SELECT Ks_HasTax, Ks_TaxRate, Ks_DutyRate FROM KalaS WHERE "
                              "KS_Code = :C"));
    q.bind(QStringLiteral("C"), v.code.trimmed());
    if (!q.first())
        return {};
    return ServiceInvoiceLineTax(q.at(0).toInt() == 1, q.at(1).toCurrency(), q.at(2).toCurrency(),
                                 v.qty, v.price, v.discount);
}

// Adds a line to the copy and returns the procedure's answer; the new row's id comes back in
// rowId. Tax and duty are worked out here and passed in. The values are not checked here, so
// ValidateServiceLine has to be called beforehand.
int AddServiceLine(db::Connection& c, qint64 tempId, const LineValues& v, bool taxOn, qint64& rowId)
{
    const app::TaxDuty td = TaxOfLine(c, v, taxOn);
    StoredProc sp(c, QStringLiteral("N_TmpBillS_Record;1"));
    sp.param(QStringLiteral("D_FS_Id")) = qlonglong(tempId);
    sp.param(QStringLiteral("Ks_Code")) = v.code.trimmed();
    sp.param(QStringLiteral("Ks_Qty")) = v.qty;
    sp.param(QStringLiteral("Ks_Price")) = v.price;
    sp.param(QStringLiteral("Ks_Takhfif")) = v.discount;
    sp.param(QStringLiteral("Ks_Note")) = v.note.trimmed();
    sp.param(QStringLiteral("Ks_Desc")) = v.desc.trimmed();
    sp.param(QStringLiteral("Ks_Tax")) = td.tax;
    sp.param(QStringLiteral("Ks_Duty")) = td.duty;
    sp.param(QStringLiteral("Id_NIR")) = qlonglong(0);
    // An in-out parameter: 0 goes in, and the id is read from it after execProc.
    sp.param(QStringLiteral("Id_NIR")).setInputOutput();
    sp.execProc();
    rowId = sp.param(QStringLiteral("Id_NIR")).asInt64();
    return sp.returnValue();
}

// Rewrites one line of the copy. Gross, tax and duty are stored in the row and readLines takes
// them as they stand, so all three are derived again from the new values; a change to quantity or
// price alone would leave the total wrong.
void UpdateServiceLine(db::Connection& c, qint64 rowId, const LineValues& v, bool taxOn)
{
    const app::TaxDuty td = TaxOfLine(c, v, taxOn);
    Query(c, QStringLiteral("UPDATE TmpD_FS SET Ks_Qty = :Q, Ks_Price = :P, Ks_Takhfif = :T, "
                            "Ks_SumPrice = :S, Ks_Note = :N, Ks_Desc = :D, Ks_Tax = :X, Ks_Duty = "
                            ":U WHERE D_FS_RowId = :R"))
        .bind(QStringLiteral("Q"), v.qty)
        .bind(QStringLiteral("P"), v.price)
        .bind(QStringLiteral("T"), v.discount)
        .bind(QStringLiteral("S"), truncWhole(v.price.times(v.qty, Rounding::Truncate)))
        .bind(QStringLiteral("N"), textOrNull(v.note.trimmed()))
        .bind(QStringLiteral("D"), textOrNull(v.desc.trimmed()))
        .bind(QStringLiteral("X"), td.tax)
        .bind(QStringLiteral("U"), td.duty)
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
}

// Removes the line from the copy only. The issued invoice keeps it until CorrectServiceInvoice
// saves the copy.
void DeleteServiceLine(db::Connection& c, qint64 rowId)
{
    Query(c, QStringLiteral("DELETE FROM TmpD_FS WHERE D_FS_RowId = :R"))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
}

// Turns tax on or off for the whole copy and rewrites the tax total in its header. The reset, the
// lines and the header share one transaction, so the total and the lines it sums up change
// together.
void ApplyServiceTax(db::Connection& c, qint64 tempId, bool on)
{
    db::Transaction t(c);
    // The reset must come first. The query below picks only items with Ks_HasTax = 1, so a line of
    // any other item would otherwise keep an earlier tax. With tax off, this is the whole change
    // to the lines.
    Query(c, QStringLiteral("UPDATE TmpD_FS SET Ks_Tax = 0, Ks_Duty = 0 WHERE D_FS_Id = :T"))
        .bind(QStringLiteral("T"), qlonglong(tempId))
        .exec();
    // Stays zero with tax off, which clears the header's total too. With tax on, lines of 54 + 27
    // and 40 + 20 bring it to 141.
    Currency sum;
    if (on) {
        Query q(c,
                QStringLiteral("SELECT D.D_FS_RowId, D.Ks_Qty, D.Ks_Price, D.Ks_Takhfif, "
                               "K.Ks_TaxRate, K.Ks_DutyRate FROM TmpD_FS D JOIN KalaS K ON "
                               "K.KS_Code = D.Ks_Code WHERE D.D_FS_Id = :T AND K.Ks_HasTax = 1"));
        q.bind(QStringLiteral("T"), qlonglong(tempId));
        // All rows are fetched before the first update, so the loop does not write to TmpD_FS
        // while a query is still reading from it.
        const QList<db::Row> rows = q.exec().fetchAll();
        // One statement serves for all the lines, with its three values bound again on each pass.
        Query put(c, QStringLiteral("UPDATE TmpD_FS SET Ks_Tax = :X, Ks_Duty = :U WHERE D_FS_RowId "
                                    "= :R"));
        for (const db::Row& r : rows) {
            const app::TaxDuty td = ServiceInvoiceLineTax(
                true, r.at(4).toCurrency(), r.at(5).toCurrency(), r.at(1).toQuantity(),
                r.at(2).toCurrency(), r.at(3).toCurrency());
            put.bind(QStringLiteral("X"), td.tax)
                .bind(QStringLiteral("U"), td.duty)
                .bind(QStringLiteral("R"), qlonglong(r.at(0).toInt64()))
                .exec();
            sum += td.tax + td.duty;
        }
    }
    Query(c, QStringLiteral("UPDATE TmpH_FS SET Fs_Sum_Tax = :S WHERE FS_Id = :T"))
        .bind(QStringLiteral("S"), sum)
        .bind(QStringLiteral("T"), qlonglong(tempId))
        .exec();
    t.commit();
}

// Zero or a negative amount is stored as 0. The amount is not compared with the invoice's sum
// here; that is left to the caller.
void SetCopyDiscount(db::Connection& c, qint64 tempId, Currency amount)
{
    Query(c, QStringLiteral("UPDATE TmpH_FS SET FS_Takhfif = :A WHERE FS_Id = :T"))
        .bind(QStringLiteral("A"), amount.scaled() > 0 ? amount : Currency())
        .bind(QStringLiteral("T"), qlonglong(tempId))
        .exec();
}

// Writes the marketer's three values together, so a caller changing one must pass the other two
// again. The amount is stored as given, without the floor at zero that SetCopyDiscount applies,
// and the text is cut to 260 characters.
void SetCopyMarketer(db::Connection& c, qint64 tempId, const QString& code, Currency amount,
                     const QString& desc)
{
    Query(c, QStringLiteral("UPDATE TmpH_FS SET MarketManPrice = :P, PCode_MarketMan = :C, "
                            "MarketManDesc = :D WHERE FS_Id = :T"))
        .bind(QStringLiteral("P"), amount)
        .bind(QStringLiteral("C"), code.trimmed())
        .bind(QStringLiteral("D"), desc.left(260))
        .bind(QStringLiteral("T"), qlonglong(tempId))
        .exec();
}

// Puts the header's final values into the copy. It has to run before CorrectServiceInvoice, which
// passes the copy's id to the procedure but not these values.
void WriteCopyForSave(db::Connection& c, qint64 tempId, const SaveValues& v)
{
    // A text that is not a valid solar date is bound as NULL further down, so the copy keeps the
    // RefDate it has.
    const QString refDate = v.refDate.trimmed();
    // COALESCE keeps the stored reference where NULL is bound, so an empty field leaves RefNu or
    // RefNote as it was and does not clear it. FS_Note and FS_Desc have no such guard and are
    // overwritten each time.
    Query(c, QStringLiteral("UPDATE TmpH_FS SET FS_Takhfif = :T, FS_Note = :N, FS_Desc = :D, RefNu "
                            "= COALESCE(:RN, RefNu), RefNote = COALESCE(:RT, RefNote), RefDate = "
                            "COALESCE(:RD, RefDate) WHERE FS_Id = :I"))
        .bind(QStringLiteral("T"), v.discount.scaled() > 0 ? v.discount : Currency())
        .bind(QStringLiteral("N"), textOrNull(v.note.left(256)))
        .bind(QStringLiteral("D"), textOrNull(v.desc))
        .bind(QStringLiteral("RN"), textOrNull(v.refNu.trimmed().left(30)))
        .bind(QStringLiteral("RT"), textOrNull(v.refNote.trimmed().left(200)))
        .bind(QStringLiteral("RD"),
              IsValidSolarDateText(refDate) ? Value(refDate) : Value::null(Value::Type::Text))
        .bind(QStringLiteral("I"), qlonglong(tempId))
        .exec();
}

// Saves the copy over issued invoice `number`. The copy's id, the number and FS_Kind go under the
// names given in serviceDocument; the three values added here are the ones this call supplies
// itself. A positive return is the voucher number, and CorrectionAnswerOf words the others.
int CorrectServiceInvoice(db::Connection& c, qint64 tempId, int number, EditBillSKind k,
                          const QString& voucherText, const QString& account,
                          const QString& expenseCenter)
{
    return DocumentStore(c, ServiceDocument(k))
        .save(tempId, number,
              {{QStringLiteral("Nu_Sanad"), voucherText},
               {QStringLiteral("Acc_Taraf_FS"), account},
               {QStringLiteral("ExpenseCenter"), textOrNull(expenseCenter.trimmed())}});
}

// Works on the issued invoice directly, without a copy. DeleteAnswerOf turns the returned code
// into its message.
int DeleteServiceInvoice(db::Connection& c, int number, EditBillSKind k)
{
    return DocumentStore(c, ServiceDocument(k)).cancel(number);
}

// Passes the person, today's date and the new debt to the database function G_HaveCredit and
// returns its number uninterpreted. CreditCheckNeeded decides beforehand whether there is anything
// to ask.
int PartyHasCredit(db::Connection& c, const QString& personCode, Currency newDebt)
{
    return Query::scalar(c, QStringLiteral("SELECT G_HaveCredit(:G, :D, :M)"),
                         {{QStringLiteral("G"), Value(personCode.trimmed())},
                          {QStringLiteral("D"), Value(Clock::today())},
                          {QStringLiteral("M"), Value(newDebt)}})
        .toInt();
}

// Writes to the issued invoice with the kind's noteSql, so neither a copy nor a correction is
// involved. The rights and the year's state go to the store with the note, and the store's text is
// returned as it is.
QString UpdateIssuedNote(db::Connection& c, const app::TAccess& a, bool yearEditable, int number,
                         EditBillSKind k, const QString& note)
{
    return DocumentStore(c, ServiceDocument(k)).writeNote(a, yearEditable, number, note);
}

// The reference is kept in LinkNumber, so the row is found by linkId, and k only selects the
// document kind. The note is cut at 250 characters and the number at 50, more than the 200 and 30
// of WriteCopyForSave.
QString UpdateIssuedReference(db::Connection& c, const app::TAccess& a, bool yearEditable,
                              qint64 linkId, EditBillSKind k, const QString& refNu,
                              const QString& refDate, const QString& refNote)
{
    return DocumentStore(c, ServiceDocument(k))
        .changeStored(a, yearEditable,
                      QStringLiteral("UPDATE LinkNumber SET RefShDate = :D, RefNote = :T, RefNu = "
                                     ":N WHERE LinkId = :L"),
                      {{QStringLiteral("D"), refDate.left(10)},
                       {QStringLiteral("T"), refNote.left(250)},
                       {QStringLiteral("N"), refNu.left(50)},
                       {QStringLiteral("L"), qlonglong(linkId)}});
}

// Changes H_FS_Date and nothing else. It calls DocumentRefusal itself because the date has its own
// right, from MayChangeServiceDate. A non-empty result is the refusal, and then nothing was
// written. The range of the date is not tested here, so the year's limits and future dates are the
// caller's to check.
QString UpdateIssuedDate(db::Connection& c, const app::TAccess& a, bool yearEditable, int number,
                         EditBillSKind k, const QDateTime& date)
{
    if (QString r = DocumentRefusal(yearEditable, MayChangeServiceDate(a, k)); !r.isEmpty())
        return r;
    Query(c, QStringLiteral("UPDATE H_FS SET H_FS_Date = :D WHERE H_FS_Nu = :U AND H_FS_Kind = :K"))
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("U"), number)
        .bind(QStringLiteral("K"), kindValue(k))
        .exec();
    return {};
}

// True only when the voucher is found with Fiexd at 1; the odd spelling is the column's name. An
// unknown invoice also gives false, so false does not show that the invoice exists.
bool ServiceVoucherFixed(db::Connection& c, int number, EditBillSKind k)
{
    Query q(c, QStringLiteral("SELECT S.Fiexd FROM HeadS S JOIN H_FS H ON H.H_FS_S_A_Num = S.A_Num "
                              "WHERE H.H_FS_Nu = :N AND H.H_FS_Kind = :K"));
    q.bind(QStringLiteral("N"), number).bind(QStringLiteral("K"), kindValue(k));
    return q.first() && q.at(0).toInt() == 1;
}

// ID breaks ties: when two notes of the type share a Num, the one with the lower ID is taken.
QString PredefinedNoteByNumber(db::Connection& c, SelectedFSKind k, int num)
{
    return Query::scalar(
               c,
               QStringLiteral("SELECT Note FROM Defined_Value WHERE Kind = 5 AND Typ = :T "
                              "AND Num = :N ORDER BY ID LIMIT 1"),
               {{QStringLiteral("T"), ServiceKindOfSelected(k).notesType},
                {QStringLiteral("N"), num}})
        .toString();
}

// Returns the whole of the first note, in Num order, that begins with the typed text. If "abc" has
// Num 1 and "abd" Num 2, typing "ab" gives "abc".
QString CompletePredefinedNote(db::Connection& c, SelectedFSKind k, const QString& start)
{
    // Every text begins with the empty one, so without this test an empty field would be completed
    // with the first note.
    if (start.isEmpty())
        return {};
    Query q(c, QStringLiteral("SELECT Note FROM Defined_Value WHERE Kind = 5 AND Typ = :T ORDER BY "
                              "Num, ID"));
    q.bind(QStringLiteral("T"), ServiceKindOfSelected(k).notesType);
    q.exec();
    while (q.next()) {
        const QString n = q.at(0).toString();
        // Compared here and not with LIKE, so % and _ in the typed text count as ordinary
        // characters. Upper and lower case are distinguished.
        if (n.startsWith(start))
            return n;
    }
    return {};
}

// Reports the first failure with its field; a default ItemCheck means the input passes. It looks
// only at the input itself, and duplicates come to light in the answer of New_KalaS.
ItemCheck ValidateServiceItem(const ServiceItemInput& v)
{
    if (v.groupCode.trimmed().isEmpty())
        return {QStringLiteral("گروه کالاي خدماتي را انتخاب نماييد"), ItemField::Group};
    // The length is taken untrimmed and before the test for emptiness, so an empty code gets this
    // message and only six blanks reach the next one.
    if (v.code.size() != 6)
        return {QStringLiteral("براي صحت عملکرد برنامه بايد طول کد کالا 6 کاراکتر در نظر گرفته "
                               "شود"),
                ItemField::None};
    if (v.code.trimmed().isEmpty())
        return {QStringLiteral("کد کالا را وارد نماييد"), ItemField::Code};
    if (v.name.trimmed().isEmpty())
        return {QStringLiteral("نام کالا را وارد نماييد"), ItemField::Name};
    if (v.unitCode <= 0)
        return {QStringLiteral("واحد کالا را انتخاب نماييد"), ItemField::Unit};
    // One of the two rates is enough: a tax of 0 with a duty of 3 passes. Without hasTax the rates
    // are not looked at.
    if (v.hasTax && v.taxRate.isZero() && v.dutyRate.isZero())
        return {QStringLiteral("شما گزينه تعريف درصد عوارض و ماليات را انتخاب كرده ايد . لطفا درصد "
                               "ماليات و يا عوارض بر روي كالا را وارد كنيد."),
                ItemField::TaxRate};
    // Zero is accepted for both prices; only a negative one is refused, the purchase price being
    // tested first.
    if (v.prKh.scaled() < 0)
        return {QStringLiteral("بهاي خريد كالا نمي توان كوچكتر از صفر باشد"), ItemField::PrKh};
    if (v.prFo.scaled() < 0)
        return {QStringLiteral("بهاي فروش كالا نمي توان كوچكتر از صفر باشد"), ItemField::PrFo};
    return {};
}

// Gets the code through an in-out parameter. The procedure's marker for having none left is turned
// into an empty text, so a caller cannot take the marker for a code.
QString NextServiceCode(db::Connection& c)
{
    StoredProc sp(c, QStringLiteral("Last_KalaS_Code;1"));
    sp.param(QStringLiteral("LastCode")) = QString();
    sp.param(QStringLiteral("LastCode")).setInputOutput();
    sp.execProc();
    const QString code = sp.param(QStringLiteral("LastCode")).asString();
    return code == QLatin1String(database::kNoServiceCodeLeft) ? QString() : code;
}

// Creates the item as active with Ks_PKarmozd at zero, and returns the answer for
// ServiceItemAnswerText. It does not call ValidateServiceItem, so that check has to come first.
int CreateServiceItem(db::Connection& c, const ServiceItemInput& v)
{
    StoredProc sp(c, QStringLiteral("New_KalaS;1"));
    sp.param(QStringLiteral("Ks_Code")) = v.code.trimmed();
    sp.param(QStringLiteral("Ks_Name")) = v.name.trimmed();
    sp.param(QStringLiteral("Ks_UCode")) = v.unitCode;
    sp.param(QStringLiteral("Ks_GCode")) = v.groupCode.trimmed();
    sp.param(QStringLiteral("Ks_Desc")) = textOrNull(v.desc.trimmed());
    sp.param(QStringLiteral("Ks_PrFO")) = v.prFo;
    sp.param(QStringLiteral("Ks_PrKH")) = v.prKh;
    sp.param(QStringLiteral("Ks_PKarmozd")) = Currency();
    sp.param(QStringLiteral("Ks_CodeUser")) = textOrNull(v.userCode.trimmed());
    // The kind is passed as text, the form in which allowedKinds is matched: index 2 becomes "2",
    // which both invoice kinds offer.
    sp.param(QStringLiteral("Ks_Kind")) = QString::number(v.kindIndex);
    sp.param(QStringLiteral("Ks_IsActive")) = true;
    sp.param(QStringLiteral("Ks_HasTax")) = v.hasTax;
    // With hasTax off both rates are passed as zero, so figures left over in the input are not
    // stored.
    sp.param(QStringLiteral("Ks_TaxRate")) = v.hasTax ? v.taxRate : Currency();
    sp.param(QStringLiteral("Ks_DutyRate")) = v.hasTax ? v.dutyRate : Currency();
    sp.execProc();
    return sp.returnValue();
}

// Passes only the name; Ks_GCode goes as NULL, so no code is proposed from here.
// ServiceGroupAnswerText words the result.
int CreateServiceGroup(db::Connection& c, const QString& name)
{
    StoredProc sp(c, QStringLiteral("New_KalaS_Group;1"));
    sp.param(QStringLiteral("Ks_GName")) = name.trimmed();
    sp.param(QStringLiteral("Ks_GCode")) = Value::null(Value::Type::Text);
    sp.execProc();
    return sp.returnValue();
}

// Texts for failures only. An unlisted code gives an empty text, so there is no message here for a
// created item.
QString ServiceItemAnswerText(int rv)
{
    switch (rv) {
    case database::ServiceItemAnswer::Failed:
        return QStringLiteral("خطا در ساخت کالاي جديد");
    case database::ServiceItemAnswer::DuplicateName:
        return QStringLiteral("نام کالاي وارد شده تکراري است. نام کالا نمي توان تکراري باشد");
    case database::ServiceItemAnswer::DuplicateCode:
        return QStringLiteral("کد کالاي وارد شده تکراري است. کد کالا نمي توان تکراري باشد");
    case database::ServiceItemAnswer::DuplicateUserCode:
        return QStringLiteral("کد کاربر وارد شده تکراري است. کد کاربر براي کالا نمي توان تکراري "
                              "باشد");
    case -8:
        return QStringLiteral("با کد والدي که براي ايجاد کالاي خدماتي استفاده مي شود کارشده است");
    default:
        return {};
    }
}

// Unlike the item's texts this includes success, so a non-empty result is not in itself a failure;
// the caller must look at the code. Unlisted codes give an empty text.
QString ServiceGroupAnswerText(int rv)
{
    switch (rv) {
    case database::ServiceGroupAnswer::Created:
        return QStringLiteral("گروه كالاي خدماتي شما به درستي ايجاد شد");
    case database::ServiceGroupAnswer::DuplicateCode:
        return QStringLiteral("کد گروه كالاي خدماتي داده شده به برنامه تکراري است");
    case database::ServiceGroupAnswer::DuplicateName:
        return QStringLiteral("نام گروه كالاي خدماتي تکراري است");
    case database::ServiceGroupAnswer::TooMany:
        return QStringLiteral("تعداد گروه هاي شما زياد شده است. کد گروه كالاي خدماتي نمي توان بيش "
                              "از 10000 باشد");
    case database::ServiceGroupAnswer::Failed:
        return QStringLiteral("گروه كالاي خدماتي ايجاد نشد");
    default:
        return {};
    }
}

} // namespace tavrik::documents
