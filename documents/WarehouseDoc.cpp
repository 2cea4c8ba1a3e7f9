/*
 * Lists, loads, corrects and cancels warehouse receipts and issues, and holds the rules a slip
 * line must pass. A stored slip is read from H_Ghabz with its lines in D_Resid or D_Havaleh.
 * Editing works on a copy in TmpHFactor and TmpDFactor, addressed by tempId: lines are added,
 * changed and deleted there, and CorrectSlip checks them again before handing the copy to the save
 * procedure. What differs between the two kinds (procedures, rights, messages) sits in two
 * DocumentKind tables built once, which DocumentStore runs on. The procedures answer with
 * integers, which the answer tables turn into messages, while a line with a bad field is refused
 * by throwing db::FieldRefused.
 */
#include "documents/WarehouseDoc.h"

#include "database/procedures/save_fields.h"
#include "platform/db/FieldCheck.h"

#include "documents/RecordColumns.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <array>

namespace tavrik::documents {

using db::Query;
using db::StoredProc;
using db::Value;

namespace {

// The test behind the per-kind choices here. Whatever is not ED_Resid_Kala is treated as an issue,
// so a further kind would silently take the issue's tables, procedures and texts.
bool isReceipt(SlipKind k)
{
    return k == app::ED_Resid_Kala;
}

} // namespace

// The value of H_Ghabz.Type_ghabz: 0 for a receipt, 1 for an issue. Slip statements filter on it
// together with NuGhabz, because the number alone does not tell a receipt from an issue.
int SlipType(SlipKind k)
{
    return isReceipt(k) ? 0 : 1;
}

// The result refers to a member of `a` (F_ResidAnbar or F_HavalehAnbar), so `a` has to outlive it.
const app::AccessToAmaliat& SlipRights(const app::TAccess& a, SlipKind k)
{
    return SlipDocument(k).rights(a);
}

namespace SlipTexts {
const QString NotPositive = QStringLiteral("قبض انبار نمي تونسته باشه با شماره کوچکتر از صفر "
                                           "ذخيره بشه. لطفا شماره ديگه اي وارد کنيد");
QString NotFound(SlipKind k)
{
    return (isReceipt(k) ? QStringLiteral("رسيد کالايي ") : QStringLiteral("حواله کالايي ")) +
           QStringLiteral(" با اين شماره ثبت نگرديده است. لطفا\" شماره ديگري وارد نماييد");
}
QString Automatic(SlipKind k)
{
    return isReceipt(k) ? QStringLiteral("رسيد کالاي مورد نظر بطور خودکار صادر گرديده است\r\rشما "
                                         "نميتوانيد اين رسيد کالا را ابطال يا اصلاح نماييد")
                        : QStringLiteral("حواله کالاي مورد نظر بطور خودکار صادر گرديده است\r\rشما "
                                         "نميتوانيد اين حواله کالا را ابطال يا اصلاح نماييد");
}
const QString EditStarted =
    QStringLiteral("هماکنون شما ميتوانيد محتويات قبض انبار را تغيير دهيد\rفراموش نکنيد که بعد از "
                   "اتمام، تغييرات را ذخيره نماييد وگرنه تغييرات لحاظ نميگردد");
const QString NoNumber = QStringLiteral("لطفا\" شماره قبض انتقال کالا را وارد نماييد");
const QString NoParty = QStringLiteral("لطفا\" طرف حساب قبض انبار را انتخاب نماييد");
const QString NoPersons =
    QStringLiteral("لطفا\" ابتدا اشخاص و يا شرکتهاي مناسب را براي سيستم ايجاد نماييد");
const QString CancelAsk = QStringLiteral("آيا مطمئن به ابطال قبض انبارهستيد؟");
const QString ShortageAskCorrection = QStringLiteral("آيا مايل به مشاهده کسري موجودي هستيد؟");
const QString ShortageAskDelete =
    QStringLiteral("آيا مايل به مشاهده کسري موجودي بعد از حذف رسيد کالا هستيد؟");
const QString NothingToPrint = QStringLiteral("اطلاعاتي براي چاپ وجود ندارد");
const QString NoWarehouse = QStringLiteral("لطفا\" انبار را انتخاب نماييد.");
const QString RepeatRefused =
    QStringLiteral("اين کالا قبلاََ انتخاب شده بود. بهتره مقادير قبلي را تغيير بدين");
const QString RepeatAsk =
    QStringLiteral("اين کالا قبلا در فاکتور درج شده است . آيا مايليد دوباره درج کنيد ؟");
const QString DeleteLineAsk = QStringLiteral("آيا مطمئن به حذف اين کالا هستيد؟");
const QString LineAddFailed = QStringLiteral("Error In Insert Record To Temp Factor");
const QString EditorOpen = QStringLiteral("در آن واحد شما نميتوانيد از 2 نوع اصلاح قبض انبار بطور "
                                          "همزمان استفاده نماييد");
QString Saved(int number)
{
    return QStringLiteral("قبض انبار مورد نظر اصلاح شد\rشماره قبض اصلاحي  =  ") +
           QString::number(number);
}
QString Caption(SlipKind k)
{
    return isReceipt(k) ? QStringLiteral("ويرايش و ابطال رسيد کالا به انبار")
                        : QStringLiteral("ويرايش و ابطال حواله کالا از انبار");
}
QString NoteCaption(SlipKind k)
{
    return isReceipt(k) ? QStringLiteral("شرح رسيد  به انبار :")
                        : QStringLiteral("شرح حواله از انبار :");
}
QString PartyButton(SlipKind k)
{
    return isReceipt(k) ? QStringLiteral("ارسال شده از طرفِ") : QStringLiteral("ارسال شده جهتِ");
}
QString ActivityText(SlipKind k)
{
    return isReceipt(k) ? QStringLiteral("رسید  به انبار") : QStringLiteral("حواله از انبار");
}
QString ReportBase(SlipKind k)
{
    return isReceipt(k) ? QStringLiteral("Resid_Kala_S") : QStringLiteral("Havaleh_Kala_S");
}
} // namespace SlipTexts

namespace {

// Answers of the procedures that make the working copy; `r` picks the receipt wording of the one
// message that differs by kind.
AnswerTable slipCopyAnswers(bool r)
{
    AnswerTable t;
    // Success here is a positive answer rather than one fixed code. Zero is neither positive nor
    // listed below, so it belongs to `otherwise`.
    t.success = AnswerTable::Success::Positive;
    const QString failed = QStringLiteral("خطا در هنگام ايجاد نمايش قبض");
    t.refusals = {
        {-5, Refused(failed)},
        {-2, Refused(QStringLiteral("قبض مورد نظر فاقد اطلاعات است"))},
        {-1, Refused(r ? QStringLiteral("شماره رسيد کالا به انبار اشتباه است و رسيدي با اين "
                                        "شماره وجود ندارد")
                       : QStringLiteral("شماره حواله کالا از انبار  اشتباه است و حواله اي با "
                                        "اين شماره وجود ندارد"))},
    };
    t.otherwise = failed;
    t.otherwiseShowsCode = true;
    return t;
}

// Answers of the correction procedures. Codes -5 to -8 and -21 mean that the corrected slip would
// drive some stock negative, while -4, -18 and -22 mean that the tracking chosen for the lines
// does not agree with them. The two groups are built differently because a shortage also names a
// list to show.
AnswerTable slipSaveAnswers(bool r)
{
    AnswerTable t;
    // No text is given with the success; SlipTexts::Saved has the wording that needs the slip
    // number.
    t.accepted = Accepted().closes();
    const QString tail = QStringLiteral(" منفي ميگردد. شما قادر به اصلاح قبض  انبار نميباشيد");
    // Builds a shortage refusal: the sentence about what runs short, the shared ending, and the
    // name of the shortage list. The letter stands for goods, models, colours, expiry dates or
    // serials, and the last part for the slip kind, so "K" on a receipt gives LessK_OC_R and on an
    // issue LessK_OC_H.
    const auto shortage = [&](const char* kind, const char* letter, const QString& what) {
        return Refused(what + tail)
            .shortage(kind, QStringLiteral("Less%1_OC_%2")
                                .arg(QLatin1String(letter),
                                     r ? QStringLiteral("R") : QStringLiteral("H")));
    };
    t.refusals = {
        {-1, Refused(r ? QStringLiteral("شماره رسيد اصلاحي اشتباه است و قبلا\" رسيدي با اين "
                                        "شماره ثبت نشده است")
                       : QStringLiteral("شماره حواله اصلاحي اشتباه است و قبلا\" حواله اي با اين "
                                        "شماره ثبت نشده است"))},
        {-2, Refused(r ? QStringLiteral("رسيد انبار مورد نظر به طور خودکار صادر شده و نمي توان "
                                        "آن را اصلاح کرد")
                       : QStringLiteral("حواله از انبار مورد نظر به طور خودکار صادر شده و نمي "
                                        "توان آن را اصلاح کرد"))},
        {-3, Refused(QStringLiteral("هيچ مقداري براي صدور وجود ندارد\r در صورت تمايل به حذف "
                                    "تمام اقلام لطفا\" از کليد ابطال استفاده نماييد"))
                 .toLines()},
        {-4, Refused(QStringLiteral("رنگ ، طرح و يا موجودي کالاهاي انتخاب شده براي قبض "
                                    "انبار هم خواني ندارند"))
                 .toReturn()},
        {-5, shortage("LK_OnCorrection", "K",
                      QStringLiteral("با اصلاح اين قبض انبار موجودي بعضي از کالاها"))},
        {-6, shortage("LM_OnCorrection", "M",
                      QStringLiteral("با اصلاح اين قبض انبار ، موجودي بعضي از طرح ها"))},
        {-7, shortage("LC_OnCorrection", "C",
                      QStringLiteral("با اصلاح اين قبض انبار موجودي بعضي از رنگها"))},
        {-8, shortage("LE_OnCorrection", "E",
                      QStringLiteral("با اصلاح اين قبض انبار موجودي بعضي از تاريخ هاي انقضا"))},
        {-10, Refused(QStringLiteral("خطا در هنگام صدور قبض انبار"))},
        {-18, Refused(QStringLiteral(" تاريخ انقضا و يا موجودي کالاهاي انتخاب شده براي قبض "
                                     "انبار هم خواني ندارند"))
                  .toReturn()},
        {-21, shortage("LS_OnCorrection", "S",
                       QStringLiteral("با اصلاح اين قبض انبار موجودي بعضي از سريال ها"))},
        {-22, Refused(QStringLiteral(" سريال و يا موجودي کالاهاي انتخاب شده براي قبض انبار "
                                     "هم خواني ندارند"))
                  .toReturn()},
    };
    // Only the documented answer is success: anything else is an error and the editor stays in
    // edit mode with its copy.
    t.otherwise = QStringLiteral("خطا در هنگام صدور قبض انبار");
    t.otherwiseShowsCode = true;
    return t;
}

// Answers of the cancel procedures. The codes do not line up with those of slipSaveAnswers: -3 is
// a goods shortage here but an empty slip there, and -5 is a general error here but a goods
// shortage there. The two tables therefore cannot be merged.
AnswerTable slipCancelAnswers(bool r)
{
    AnswerTable t;
    t.accepted = Accepted(QStringLiteral("قبض انبار مورد نظر به درستي حذف شد")).closes();
    // Unlike the correction, the text and the list name do not vary with the slip kind: both speak
    // of a receipt, since removing a receipt is what takes goods back out of stock. "M" gives
    // LessM_OD_ResidAnbar.
    const auto shortage = [](const char* kind, const char* letter, const QString& what) {
        return Refused(QStringLiteral("با حذف اين رسيد کالا موجودي بعضي از ") + what +
                       QStringLiteral(" منفي ميگردد. شما قادر به حذف رسيد نيستيد"))
            .shortage(kind, QStringLiteral("Less%1_OD_ResidAnbar").arg(QLatin1String(letter)));
    };
    t.refusals = {
        {-1, Refused(r ? QStringLiteral("شماره رسيد کالا به انبار اشتباه است و رسيدي با اين "
                                        "شماره وجود ندارد")
                       : QStringLiteral("شماره حواله از انبار  اشتباه است و حواله اي با اين "
                                        "شماره وجود ندارد"))},
        {-2, Refused(r ? QStringLiteral("رسيد مورد نظر بصورت خودکار صادر شده و شما قادر به حدف "
                                        "آن نمي باشيد")
                       : QStringLiteral("حواله مورد نظر بصورت خودکار صادر شده و شما قادر به "
                                        "حدف آن نمي باشيد"))},
        {-3, shortage("LK_OnDel", "K", QStringLiteral("کالاها"))},
        {-5, Refused(QStringLiteral("بروز خطا در هنگام حذف قبض انبار")).closes()},
        {-6, shortage("LM_OnDel", "M", QStringLiteral("طرح ها"))},
        {-7, shortage("LC_OnDel", "C", QStringLiteral("رنگ ها"))},
        {-8, shortage("LE_OnDel", "E", QStringLiteral("تاريخ انقضا ها"))},
        {-9, shortage("LS_OnDel", "S", QStringLiteral("سريالها"))},
    };
    // An unlisted answer changes nothing.
    return t;
}

// Gathers everything DocumentStore needs to know of one slip kind. A procedure, parameter or
// message that depends on the kind belongs here, so that the functions further down can stay the
// same for both.
DocumentKind slipDocument(SlipKind k)
{
    const bool r = isReceipt(k);
    const QString number = r ? QStringLiteral("NuResid") : QStringLiteral("NuHavaleh");
    DocumentKind d;
    // The unary plus turns each lambda into a plain function pointer, which gives both branches of
    // the conditional the same type.
    d.rights =
        r ? +[](const app::TAccess& a) -> const app::AccessToAmaliat& { return a.F_ResidAnbar; }
          : +[](const app::TAccess& a) -> const app::AccessToAmaliat& { return a.F_HavalehAnbar; };
    // Numbers of zero or below are left out of the list, though LoadSlip would still find such a
    // slip when asked for it by number.
    d.numbersSql = QStringLiteral("SELECT NuGhabz FROM H_Ghabz WHERE Type_ghabz = :K AND NuGhabz "
                                  "> 0 ORDER BY NuGhabz");
    d.numbersKind = SlipType(k);
    // The slip number goes to a parameter called NuResid or NuHavaleh, depending on the kind. Only
    // the save also names a parameter for the working copy, TmpId; copying and cancelling go by
    // the number alone.
    d.copy = {r ? QStringLiteral("Create_View_Resid_Kala;1")
                : QStringLiteral("Create_View_Havaleh_Kala;1"),
              {},
              number,
              {}};
    d.save = {r ? QStringLiteral("Correction_ResidAnbar;1")
                : QStringLiteral("Correction_HavalehAnbar;1"),
              QStringLiteral("TmpId"),
              number,
              {}};
    d.cancel = {r ? QStringLiteral("Del_ResidAnbar;1") : QStringLiteral("Del_HavalehAnbar;1"),
                {},
                number,
                {}};
    // CHK_Ctrl is an extra constant argument of the receipt's cancel procedure; none is set for an
    // issue.
    if (r)
        d.cancel.fixed = {{QStringLiteral("CHK_Ctrl"), true}};
    d.noteSql =
        QStringLiteral("UPDATE H_Ghabz SET Note = :N WHERE NuGhabz = :U AND Type_ghabz = :K");
    // The same limit as the cut in NormalisedSlipNote, which serves the other way a note is
    // written. Change the two together, or a note will be held to different lengths depending on
    // how it was saved.
    d.noteLength = 150;
    d.emptyNoteIsNull = true;
    d.copyAnswers = slipCopyAnswers(r);
    d.saveAnswers = slipSaveAnswers(r);
    d.cancelAnswers = slipCancelAnswers(r);
    return d;
}

} // namespace

const DocumentKind& SlipDocument(SlipKind k)
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The order of the two entries must match the index below: receipt 0, issue 1.
    static const DocumentKind kinds[2] = {slipDocument(app::ED_Resid_Kala),
                                          slipDocument(app::ED_Havaleh_Kala)};
    return kinds[isReceipt(k) ? 0 : 1];
}

// Turns the answer of CreateSlipCopy into what the user is told. This function and the two after
// it must each be given the answer of their own procedure, because the same number means different
// things: for a receipt, -2 is an empty slip here but an automatically issued one in the other
// two.
SlipAnswer ViewAnswerOf(int rv, SlipKind k)
{
    return AnswerOf(SlipDocument(k).copyAnswers, rv);
}

SlipAnswer CorrectionAnswerOf(int rv, SlipKind k)
{
    return AnswerOf(SlipDocument(k).saveAnswers, rv);
}

SlipAnswer DeleteAnswerOf(int rv, SlipKind k)
{
    return AnswerOf(SlipDocument(k).cancelAnswers, rv);
}

bool SlipKindEditable(int ghKind)
{
    // True for kinds 7 and 8 only. One comparison covers both ends: 7 gives 0 and 8 gives 1, 9
    // gives 2 and fails, and 6 gives -1, which becomes a huge unsigned number and fails too.
    return unsigned(ghKind - 7) < 2U;
}

// Prepares a note for the working header: takes out the standard purchase phrase, trims, and cuts
// to 150 characters. A note with nothing left gives std::nullopt, which CorrectSlip stores as null
// rather than as an empty text.
std::optional<QString> NormalisedSlipNote(const QString& note)
{
    static const QString prefix = QStringLiteral("رسيد کالا به انبار جهت خريد -");
    QString s = note.trimmed();
    // At most two copies of the phrase are removed, and they are found wherever they stand, not
    // just at the start. A third copy would stay in the note.
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = s.indexOf(prefix);
        if (at < 0)
            break;
        s.remove(at, prefix.size());
    }
    // The cut follows the removal, so the phrase does not use up part of the 150 characters. The
    // trim before it clears the spaces that the removal may have left at the ends.
    s = s.trimmed().left(150);
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

// The quantity counted in boxes, stored as K_Qty2. A goods item with no box size (0) gets 0, which
// also keeps the division below from dividing by zero.
Quantity SecondQuantity(Quantity qty, Quantity nuInBox)
{
    if (nuInBox.isZero())
        return Quantity();
    // qty / box in thousandths, halves away from zero.
    const auto num = qty.scaled() * 1000 * 2;
    // The numerator is doubled so that one spare bit survives the truncating division and decides
    // the rounding. For 20 in boxes of 3: 20000 * 2000 / 3000 = 13333, then (13333 + 1) / 2 =
    // 6667, that is 6.667. For negative values 1 is subtracted instead, so that halves still move
    // away from zero.
    const auto den = nuInBox.scaled();
    auto q = num / den;
    q = q >= 0 ? (q + 1) / 2 : (q - 1) / 2;
    return Quantity::fromScaled(q);
}

// The quantity that the dimensions amount to. ValidateLineValues compares it exactly with the
// typed quantity, so code that fills the quantity in from the dimensions has to use this same
// function and not its own arithmetic.
Quantity DimensionProduct(Quantity length, Quantity width, Quantity count, Quantity thickness)
{
    // A thickness of 0 means that none was given and counts as 1; multiplying by it would make
    // every product 0.
    const Quantity t = thickness.isZero() ? Quantity::fromWhole(1) : thickness;
    // Each product of two quantities rounded to three places, halves away from zero.
    const auto mul = [](Quantity a, Quantity b) {
        // Two scaled numbers multiplied carry the factor 1000 twice, so one is divided out, with
        // the doubling kept for the rounding. 1.5 by 0.333 gives 1500 * 333 * 2 / 1000 = 999, then
        // (999 + 1) / 2 = 500, that is 0.500.
        auto p = a.scaled() * b.scaled() * 2 / 1000;
        p = p >= 0 ? (p + 1) / 2 : (p - 1) / 2;
        return Quantity::fromScaled(p);
    };
    // Each step is rounded before the next, so the order is part of the result. Length 0.001 by
    // width 0.4 rounds to 0, and a count of 1000 then still gives 0, although the exact product is
    // 0.4. Reordering the factors would refuse lines that were accepted before.
    return mul(mul(mul(length, width), count), t);
}

// Reads the stock of a goods item in a warehouse and whether it is to be enforced. When the pair
// has no Inventory row the default LineStock comes back unchanged.
LineStock ReadLineStock(db::Connection& c, const QString& A_Code, const QString& K_Code)
{
    LineStock s;
    Query q(c, QStringLiteral("SELECT I.Mojodi, COALESCE(A.CtrlMojodi, 0) AS CA, "
                              "COALESCE(K.CtrMojodi, 0) AS CK, K.K_ProviderKind FROM Inventory I "
                              "JOIN AnbarId A ON A.A_Code = I.A_Code JOIN KalaId K ON K.K_Code = "
                              "I.K_Code WHERE I.A_Code = :A AND I.K_Code = :K"));
    q.bind(QStringLiteral("A"), A_Code).bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return s;
    s.stock = q[u"Mojodi"].toQuantity();
    // Two conditions have to meet: the goods is of provider kind "I", and control is switched on
    // for the warehouse or for the goods. Either switch is enough; a null one counts as off.
    s.controlled = q[u"K_ProviderKind"].toString().trimmed() == u"I" &&
                   (q[u"CA"].toInt() == 1 || q[u"CK"].toInt() == 1);
    return s;
}

const QString StockRuleText = QStringLiteral("مقدار درخواستي کالا بيشتر از موجودي آن است");

// True when the quantity asks for more than may leave the warehouse. Goods without stock control
// are not limited, nor are kinds other than the three tested below.
bool StockRuleRefuses(TSelectedGhabzKind kind, const LineStock& s, Quantity qty, Quantity editQty,
                      bool ownerIsDocumentEditor)
{
    if (!s.controlled)
        return false;
    if (kind != TSelectedGhabzKind::ToHavaleh && kind != TSelectedGhabzKind::ToTrans &&
        kind != TSelectedGhabzKind::ToFZ)
        return false;
    // In a document editor the line's earlier quantity is added to the stock, because that amount
    // was already taken by this same line. With 5 in stock and 3 on the line, 8 is allowed and
    // 8.001 refused; outside an editor the limit is 5. Asking for exactly what is available
    // passes.
    Quantity available = s.stock;
    if (ownerIsDocumentEditor && editQty > Quantity())
        available += editQty;
    return qty > available;
}

// Stops at the first fault, so the order decides which message appears: a quantity of -2 with a
// length of -1 reports the length. The dimensions are tested for negative values even when
// dimensionsApply is false. An empty result means the values are accepted.
LineDialogCheck ValidateLineValues(const LineDialogValues& v)
{
    using F = LineDialogField;
    if (v.qty.isZero())
        return {QStringLiteral("لطفا\" تعداد يا مقدار کالا را وارد نماييد"), F::Quantity, true};
    if (v.length < Quantity())
        return {QStringLiteral("طول کالا نمي تواند منفي باشد."), F::Length, false};
    if (v.width < Quantity())
        return {QStringLiteral("عرض کالا نمي تواند منفي باشد."), F::Width, false};
    if (v.count < Quantity())
        return {QStringLiteral("تعداد کالا نمي تواند منفي باشد."), F::Count, false};
    if (v.qty < Quantity())
        return {QStringLiteral("بابا بي خيال!!!\rآخه هيچ کس به مقدار منفي کالا از انبار خارج يا "
                               "به انبار وارد ميکنه"),
                F::Quantity, true};
    // The comparison is exact to the thousandth. 2 by 1.5 by 4 with thickness 0 needs a quantity
    // of 12, and 11.999 is refused. The focus goes to the length, not the quantity, since the
    // fault may lie in any of the factors.
    if (v.dimensionsApply && v.qty != DimensionProduct(v.length, v.width, v.count, v.thickness))
        return {QStringLiteral("مقدار كالا با مجموع ضرب مشخصه هاي كالا يكسان نيست."), F::Length,
                false};
    return {};
}

const QString ModelsWrong =
    QStringLiteral("طرح هاي انتخاب شده صحيح نيست\rلطفا آنها راتصحيح نماييد");
const QString ExpiryWrong =
    QStringLiteral("تاريخ انقضاهاي انتخاب شده صحيح نيست\rلطفا آنها راتصحيح نماييد");
const QString SerialsWrong =
    QStringLiteral("سريال هاي انتخاب شده صحيح نيست\rلطفا آنها راتصحيح نماييد");
const QString QuantityFirst = QStringLiteral("لطفا\" ابتدا مقدار کالاي درخواستي را تعيين نماييد");

// What to do when a goods item is chosen that may already be on the slip. Options 1 and 2 matter
// only when the line exists; otherwise the line is simply added. An option outside 0 to 2 does
// nothing, even for a goods item that is not there yet.
RepeatAction RepeatActionOf(int option, bool lineExists)
{
    switch (option) {
    case 0:
        return RepeatAction::AddLine;
    case 1:
        return lineExists ? RepeatAction::ChangeExisting : RepeatAction::AddLine;
    case 2:
        return lineExists ? RepeatAction::Ask : RepeatAction::AddLine;
    default:
        return RepeatAction::Nothing;
    }
}

// Reads the stored header by kind and number; std::nullopt when there is no such slip. The row's
// id, not its number, is what StoredSlipLines needs for the lines.
std::optional<SlipHeader> LoadSlip(db::Connection& c, SlipKind k, int number)
{
    Query q(c, QStringLiteral("SELECT Id_Ghabz, NuGhabz, GH_Kind, GH_Date, Items, SenderName, "
                              "ReceiverName, Note, Taraf_AccCode, ErsalKamel FROM H_Ghabz WHERE "
                              "Type_ghabz = :T AND NuGhabz = :N"));
    q.bind(QStringLiteral("T"), SlipType(k)).bind(QStringLiteral("N"), number);
    if (!q.first())
        return std::nullopt;
    using H = SlipHeader;
    // The column list is static, so it is built once and reused by later calls. ErsalKamel is kept
    // as text: "Y" reads as true and anything else, null included, as false.
    static const RecordColumns<H> columns = {
        Column(u"Id_Ghabz", &H::id),
        Column(u"NuGhabz", &H::number),
        Column(u"GH_Kind", &H::ghKind),
        Column(u"GH_Date", &H::date),
        Column(u"Items", &H::items),
        Column(u"SenderName", &H::sender),
        Column(u"ReceiverName", &H::receiver),
        Column(u"Note", &H::note),
        TrimmedColumn(u"Taraf_AccCode", &H::partyAcc),
        {u"ErsalKamel", [](H& h, const db::Field& f) { h.ersalKamel = f.toString() == u"Y"; }}};
    return ReadRecord(q, columns);
}

QList<int> SlipNumbers(db::Connection& c, SlipKind k)
{
    return DocumentStore(c, SlipDocument(k)).numbers();
}

// The name to show for an account: first the person the account belongs to, then the account's own
// name. A person with an empty name falls through to the second lookup as well. An empty account
// gives an empty name without a query.
QString SlipPartyName(db::Connection& c, const QString& account)
{
    if (account.trimmed().isEmpty())
        return {};
    const QString person =
        Query::scalar(c,
                      QStringLiteral("SELECT G.G_Name FROM Guys_Acc A JOIN Guys G ON "
                                     "G.Guy_Code = A.G_Code WHERE A.Acc_Code = :A"),
                      {{QStringLiteral("A"), Value(account.trimmed())}})
            .toString();
    if (!person.isEmpty())
        return person;
    return Query::scalar(c,
                         QStringLiteral("SELECT Acc_Name FROM Accounting_Code WHERE Acc_Code = :A"),
                         {{QStringLiteral("A"), Value(account.trimmed())}})
        .toString();
}

namespace {

// Reads the rows of a query made with linesSql. The caller must have executed it, since the loop
// starts straight with next(). The names here are the aliases of that statement, and TrkId and
// TrkRowId come from the `trk` text its callers pass, so a renamed alias has to change in both
// places.
QList<SlipLine> readSlipLines(Query& q)
{
    using L = SlipLine;
    static const RecordColumns<L> columns = {
        Column(u"RowID", &L::rowId),           TrimmedColumn(u"A_Code", &L::A_Code),
        Column(u"A_Name", &L::A_Name),         TrimmedColumn(u"K_Code", &L::K_Code),
        Column(u"K_Name1", &L::K_Name),        Column(u"U_Name", &L::unit),
        Column(u"AP_Name", &L::shelf),         Column(u"K_Qty1", &L::qty),
        Column(u"K_Qty2", &L::qty2),           Column(u"K_Height", &L::height),
        Column(u"K_Width", &L::width),         Column(u"K_Num", &L::num),
        Column(u"K_Thickness", &L::thickness), Column(u"CtrMojodi", &L::ctrMojodi),
        Column(u"TrkId", &L::trackId),         Column(u"TrkRowId", &L::trackRowId)};
    QList<SlipLine> out;
    while (q.next())
        out << ReadRecord(q, columns);
    return out;
}

// `trk` names the line's tracking key: a stored line's Trk_Id and Trk_RowID when the system
// wrote it for another document, else its own document and row.
QString linesSql(const QString& table, const QString& key, const QString& ctr, const QString& trk)
{
    // The unit, the stock row and the shelf are left-joined, so a line without them still appears;
    // the goods and the warehouse are inner-joined, so a line whose goods or warehouse is gone
    // does not. The four texts are put in by a single arg() call and come from constants in this
    // file; the document id is bound as :Id.
    return QStringLiteral(
               "SELECT D.RowID, %4, D.A_Code, D.K_Code, D.K_Qty1, D.K_Qty2, D.K_Height, D.K_Width, "
               "D.K_Num, K.K_Name1, K.K_Thickness, %3 AS CtrMojodi, U.Name AS U_Name, A.A_Name, "
               "P.AP_Name FROM %1 D JOIN KalaId K ON K.K_Code = D.K_Code LEFT JOIN Unit1 U ON "
               "U.U_Code1 = K.U_Code1 JOIN AnbarId A ON A.A_Code = D.A_Code LEFT JOIN Inventory I "
               "ON I.A_Code = D.A_Code AND I.K_Code = D.K_Code LEFT JOIN AnbarPart P ON P.AP_ID = "
               "I.AP_ID WHERE D.%2 = :Id ORDER BY D.RowID")
        .arg(table, key, ctr, trk);
}

} // namespace

// The lines of a slip as stored, with `id` taken from the header that LoadSlip returns. The
// stock-control flag comes from the goods record, while CopySlipLines reads the one kept on the
// working line.
QList<SlipLine> StoredSlipLines(db::Connection& c, SlipKind k, qint64 id)
{
    const QString key = isReceipt(k) ? QStringLiteral("Id_Resid") : QStringLiteral("Id_Havaleh");
    Query q(c, linesSql(isReceipt(k) ? QStringLiteral("D_Resid") : QStringLiteral("D_Havaleh"), key,
                        QStringLiteral("COALESCE(K.CtrMojodi, 0)"),
                        QStringLiteral("COALESCE(D.Trk_Id, D.%1) AS TrkId, COALESCE(D.Trk_RowID, "
                                       "D.RowID) AS TrkRowId")
                            .arg(key)));
    q.bind(QStringLiteral("Id"), qlonglong(id)).exec();
    return readSlipLines(q);
}

// The lines of the working copy. They are tracked under their own document and row, so no fallback
// key is needed as it is for stored lines.
QList<SlipLine> CopySlipLines(db::Connection& c, qint64 tempId)
{
    Query q(c, linesSql(QStringLiteral("TmpDFactor"), QStringLiteral("Id"),
                        QStringLiteral("COALESCE(D.CtrMojodi, 0)"),
                        QStringLiteral("D.Id AS TrkId, D.RowID AS TrkRowId")));
    q.bind(QStringLiteral("Id"), qlonglong(tempId)).exec();
    return readSlipLines(q);
}

// The header of the working copy. The item count is taken from the working lines at the moment of
// reading, so it follows lines added or deleted during the edit.
std::optional<SlipCopyHeader> ReadSlipCopy(db::Connection& c, qint64 tempId)
{
    Query q(c, QStringLiteral("SELECT Tarikh_faktor, Note, (SELECT COUNT(*) FROM TmpDFactor D "
                              "WHERE D.Id = H.Id) AS N FROM TmpHFactor H WHERE H.Id = :Id"));
    q.bind(QStringLiteral("Id"), qlonglong(tempId));
    if (!q.first())
        return std::nullopt;
    SlipCopyHeader h;
    h.items = q[u"N"].toInt();
    h.date = q[u"Tarikh_faktor"].toDateTime();
    h.note = q[u"Note"].toString();
    return h;
}

namespace {

// The shared part of the goods queries. It ends inside its WHERE clause so that callers can append
// " AND ..." to it. A goods item whose Active is null counts as active, and null flags and
// measures read as 0. goodsOf depends on the aliases S, E, M, D and P.
const QString goodsSql = QStringLiteral(
    "SELECT I.A_Code, K.K_Code, K.K_Name1, COALESCE(K.K_NuInBox, 0) AS K_NuInBox, "
    "COALESCE(K.K_Thickness, 0) AS K_Thickness, I.Mojodi, COALESCE(K.Serial_flag, 0) AS S, "
    "COALESCE(K.Exp_Flag, 0) AS E, COALESCE(K.Model_Flag, 0) AS M, COALESCE(K.K_HasDimension, 0) "
    "AS D, COALESCE(K.Point_Flag, 0) AS P FROM Inventory I JOIN KalaId K ON K.K_Code = I.K_Code "
    "WHERE I.A_Code = :A AND COALESCE(K.Active, 1) = 1");

SlipGoods goodsOf(const Query& q)
{
    using G = SlipGoods;
    static const RecordColumns<G> columns = {TrimmedColumn(u"A_Code", &G::A_Code),
                                             TrimmedColumn(u"K_Code", &G::K_Code),
                                             Column(u"K_Name1", &G::K_Name),
                                             Column(u"K_NuInBox", &G::nuInBox),
                                             Column(u"K_Thickness", &G::thickness),
                                             Column(u"Mojodi", &G::mojodi),
                                             Column(u"S", &G::serial),
                                             Column(u"E", &G::exp),
                                             Column(u"M", &G::model),
                                             Column(u"D", &G::dimension),
                                             Column(u"P", &G::point)};
    return ReadRecord(q, columns);
}

} // namespace

std::optional<SlipGoods> FindSlipGoods(db::Connection& c, const QString& A_Code,
                                       const QString& code)
{
    Query q(c, goodsSql + QStringLiteral(" AND K.K_Code = :K"));
    q.bind(QStringLiteral("A"), A_Code).bind(QStringLiteral("K"), code.trimmed());
    if (!q.first())
        return std::nullopt;
    return goodsOf(q);
}

QList<SlipGoods> SlipGoodsOf(db::Connection& c, const QString& A_Code, const QString& filter)
{
    // The typed text is made literal for LIKE. The backslash is doubled first, because doing it
    // last would also double the ones put before % and _. "50%" becomes "50\%" and matches the
    // sign itself. An empty filter leaves "%%", which lists the warehouse's goods up to the limit
    // of 500.
    QString pattern = filter.trimmed();
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    Query q(c, goodsSql + QStringLiteral(" AND (K.K_Name1 LIKE :F ESCAPE '\\' OR K.K_Code LIKE :F "
                                         "ESCAPE '\\') ORDER BY K.K_Name1 LIMIT 500"));
    q.bind(QStringLiteral("A"), A_Code)
        .bind(QStringLiteral("F"), QString(QStringLiteral("%") + pattern + QStringLiteral("%")))
        .exec();
    QList<SlipGoods> out;
    while (q.next())
        out << goodsOf(q);
    return out;
}

// Finds a goods item already on the slip. When it is there more than once, the line with the
// lowest RowID is returned.
std::optional<FoundLine> FindSlipLineInTemp(db::Connection& c, qint64 tempId, const QString& A_Code,
                                            const QString& K_Code)
{
    Query q(c, QStringLiteral("SELECT RowID, K_Qty1, K_Height, K_Width, K_Num FROM TmpDFactor "
                              "WHERE Id = :Id AND A_Code = :A AND K_Code = :K ORDER BY RowID"));
    q.bind(QStringLiteral("Id"), qlonglong(tempId))
        .bind(QStringLiteral("A"), A_Code)
        .bind(QStringLiteral("K"), K_Code);
    if (!q.first())
        return std::nullopt;
    return FoundLine{q[u"RowID"].toInt64(), q[u"K_Qty1"].toQuantity(), q[u"K_Height"].toQuantity(),
                     q[u"K_Width"].toQuantity(), q[u"K_Num"].toQuantity()};
}

namespace {

// A line the document would not keep (no such warehouse, a goods item not in it, a quantity of
// 0 or less or out of range, a text past its column) is refused when it is added or corrected,
// never dropped when the document is saved: db::FieldRefused names the field.
void checkSlipLine(db::Connection& c, const QString& A_Code, const QString& K_Code,
                   const Quantity& qty, const Quantity& length, const Quantity& width,
                   const Quantity& count)
{
    // The length is stored in K_Width and the width in K_Height. AddSlipLine, UpdateSlipLine and
    // CorrectSlip follow the same pairing, so changing it in one place would swap the two
    // dimensions.
    db::FieldCheck f(database::SlipLineFields);
    f.text("A_Code", A_Code)
        .text("K_Code", K_Code)
        .number("K_Qty1", qty)
        .number("K_Width", length)
        .number("K_Height", width)
        .number("K_Num", count)
        .exists(c, "A_Code", Value(A_Code), QStringLiteral("AnbarId"), QStringLiteral("A_Code"));
    // The goods is looked up in the warehouse only once the plain field checks have passed, so a
    // missing warehouse is reported as such and not as missing goods. The earlier refusals are
    // raised by throwIfRefused at the end.
    if (f.ok() && !Query(c, QStringLiteral("SELECT 1 FROM Inventory WHERE A_Code = :A AND K_Code "
                                           "= :K"))
                       .bind(QStringLiteral("A"), A_Code)
                       .bind(QStringLiteral("K"), K_Code)
                       .first())
        throw db::FieldRefused(db::FieldTexts::NotFound(db::FieldCaption(
                                   *db::FindFieldRule(database::SlipLineFields, "K_Code"))),
                               QStringLiteral("K_Code"));
    f.throwIfRefused();
}

} // namespace

// Adds a line to the working copy. The answer is 1 when it was added, with `rowId` set; another
// answer is the procedure's own and leaves `rowId` at 0. A bad field throws before anything is
// written.
int AddSlipLine(db::Connection& c, qint64 tempId, const SlipLineValues& v, qint64& rowId)
{
    rowId = 0;
    checkSlipLine(c, v.A_Code, v.K_Code, v.qty, v.length, v.width, v.count);
    StoredProc sp(c, QStringLiteral("N_TmpBill_Record;1"));
    sp.param(QStringLiteral("Tmp_Id")) = qlonglong(tempId);
    sp.param(QStringLiteral("A_Code")) = v.A_Code;
    sp.param(QStringLiteral("K_Code")) = v.K_Code;
    sp.param(QStringLiteral("K_Desc")) = Value::null(Value::Type::Text);
    sp.param(QStringLiteral("K_Qty")) = v.qty;
    sp.param(QStringLiteral("K_Qty2")) = SecondQuantity(v.qty, v.nuInBox);
    // A warehouse slip carries no money, so every amount of the shared bill-line procedure is sent
    // as zero.
    sp.param(QStringLiteral("Price")) = Currency();
    sp.param(QStringLiteral("Takhfif")) = Currency();
    sp.param(QStringLiteral("K_Profit")) = Currency();
    sp.param(QStringLiteral("K_Tax")) = Currency();
    sp.param(QStringLiteral("K_Duty")) = Currency();
    sp.param(QStringLiteral("Hazineh")) = Currency();
    sp.param(QStringLiteral("KAward_PId")) = Value::null(Value::Type::Integer);
    // Id_NIR goes in as 0 and comes back holding the new line's row id, which is why it is marked
    // as input and output before the call.
    sp.param(QStringLiteral("Id_NIR")) = qlonglong(0);
    sp.param(QStringLiteral("Id_NIR")).setInputOutput();
    sp.execProc();
    const int rv = sp.returnValue();
    if (rv != 1)
        return rv;
    rowId = sp.param(QStringLiteral("Id_NIR")).asInt64();
    // The procedure is not given the dimensions, so they are written to the new row afterwards.
    Query(c, QStringLiteral("UPDATE TmpDFactor SET K_Width = :W, K_Height = :H, K_Num = :N WHERE "
                            "RowID = :R"))
        .bind(QStringLiteral("W"), v.length)
        .bind(QStringLiteral("H"), v.width)
        .bind(QStringLiteral("N"), v.count)
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
    // Models, batches and serials chosen before the line existed were entered under row id 0.
    // These procedures receive the new row id as the parent for them, so they can run only after
    // the insert has produced it. Skipping one would leave its rows without their line.
    for (const char* proc : {"Set_TmpModelRowId_ToParent;1", "Set_TmpExpRowId_ToParent;1",
                             "Set_TmpSerialRowId_ToParent;1"}) {
        StoredProc p(c, QString::fromLatin1(proc));
        p.param(QStringLiteral("TmpHeader_id")) = qlonglong(tempId);
        p.param(QStringLiteral("A_Code")) = v.A_Code;
        p.param(QStringLiteral("K_Code")) = v.K_Code;
        p.param(QStringLiteral("Parent_RowId")) = qlonglong(rowId);
        p.execProc();
    }
    return rv;
}

// Changes the quantity and dimensions of a working line and works out K_Qty2 again so that it
// stays in step with the quantity. The warehouse and goods codes are checked but not written: a
// line keeps its goods. Its tracking rows are not touched here either.
void UpdateSlipLine(db::Connection& c, qint64 tempId, qint64 rowId, const SlipLineValues& v)
{
    checkSlipLine(c, v.A_Code, v.K_Code, v.qty, v.length, v.width, v.count);
    Query(c, QStringLiteral("UPDATE TmpDFactor SET K_Qty1 = :Q, K_Qty2 = :Q2, K_Width = :W, "
                            "K_Height = :H, K_Num = :N WHERE Id = :Id AND RowID = :R"))
        .bind(QStringLiteral("Q"), v.qty)
        .bind(QStringLiteral("Q2"), SecondQuantity(v.qty, v.nuInBox))
        .bind(QStringLiteral("W"), v.length)
        .bind(QStringLiteral("H"), v.width)
        .bind(QStringLiteral("N"), v.count)
        .bind(QStringLiteral("Id"), qlonglong(tempId))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
}

// Removes a working line together with its models, colours, batches and serials, in one
// transaction so that no tracking rows remain for a line that is gone.
void DeleteSlipLine(db::Connection& c, qint64 tempId, qint64 rowId)
{
    // The colours go first because they are found through the line's rows in Tmp_Model; with those
    // deleted, the subselect would find nothing and the colours would stay behind.
    db::Transaction t(c);
    // The line's colours hang on its model rows.
    Query(c, QStringLiteral("DELETE FROM Tmp_Color WHERE TmpHeader_Id = :H AND Model_RowId IN "
                            "(SELECT RowId FROM Tmp_Model WHERE TmpHeader_id = :H AND "
                            "TmpDetail_RowId = :R)"))
        .bind(QStringLiteral("H"), qlonglong(tempId))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
    // The table name cannot be a bound value, so it is put into the text, taken from this fixed
    // list; the ids are bound.
    for (const char* table : {"Tmp_Model", "Tmp_Exp", "Tmp_Serial"})
        Query(c, QStringLiteral("DELETE FROM %1 WHERE TmpHeader_id = :H AND TmpDetail_RowId = :R")
                     .arg(QLatin1String(table)))
            .bind(QStringLiteral("H"), qlonglong(tempId))
            .bind(QStringLiteral("R"), qlonglong(rowId))
            .exec();
    Query(c, QStringLiteral("DELETE FROM TmpDFactor WHERE Id = :H AND RowID = :R"))
        .bind(QStringLiteral("H"), qlonglong(tempId))
        .bind(QStringLiteral("R"), qlonglong(rowId))
        .exec();
    t.commit();
}

int CreateSlipCopy(db::Connection& c, SlipKind k, int number)
{
    return DocumentStore(c, SlipDocument(k)).copy(number);
}

// Saves the working copy over slip `number`. The lines are checked first, then the note is written
// to the working header, and the save procedure runs last. A bad line throws before the note or
// the slip is changed. CorrectionAnswerOf gives the meaning of the returned number.
int CorrectSlip(db::Connection& c, SlipKind k, qint64 tempId, int number, const QString& note,
                const QString& partyAcc, const QString& sender, const QString& receiver)
{
    // Every working line is one the correction keeps, or the correction is refused whole.
    Query lines(c, QStringLiteral("SELECT A_Code, K_Code, K_Qty1, K_Width, K_Height, K_Num FROM "
                                  "TmpDFactor WHERE Id = :Id ORDER BY RowID"));
    lines.bind(QStringLiteral("Id"), qlonglong(tempId)).exec();
    // The rows are gathered and the query closed before the checks start, because checkSlipLine
    // runs queries of its own on the same connection.
    std::vector<std::array<db::Field, 6>> rows;
    while (lines.next())
        rows.push_back(
            {lines.at(0), lines.at(1), lines.at(2), lines.at(3), lines.at(4), lines.at(5)});
    lines.close();
    // Columns 3 and 4 are K_Width and K_Height, passed as length and width in keeping with the
    // pairing in checkSlipLine. The codes are trimmed because the columns may hold padding.
    for (const auto& r : rows)
        checkSlipLine(c, r[0].toString().trimmed(), r[1].toString().trimmed(), r[2].toQuantity(),
                      r[3].toQuantity(), r[4].toQuantity(), r[5].toQuantity());
    // The note travels in the working header and is not an argument of the save call, so it has to
    // be stored before save() runs.
    const std::optional<QString> n = NormalisedSlipNote(note);
    Query(c, QStringLiteral("UPDATE TmpHFactor SET Note = :N WHERE Id = :Id"))
        .bind(QStringLiteral("N"), n ? Value(*n) : Value::null(Value::Type::Text))
        .bind(QStringLiteral("Id"), qlonglong(tempId))
        .exec();
    return DocumentStore(c, SlipDocument(k))
        .save(tempId, number,
              {{QStringLiteral("Taraf_Acc"), partyAcc},
               {QStringLiteral("Sender"), sender.trimmed()},
               {QStringLiteral("Reciver"), receiver.trimmed()}});
}

// Cancels the stored slip by its number; no working copy is involved. DeleteAnswerOf gives the
// meaning of the returned number.
int DeleteSlip(db::Connection& c, SlipKind k, int number)
{
    return DocumentStore(c, SlipDocument(k)).cancel(number);
}

// Changes the note of a stored slip directly, without a working copy. The text is passed on as
// typed: the removal of the purchase phrase in NormalisedSlipNote belongs to CorrectSlip. The
// statement, the length limit and the rule that an empty note is null come from slipDocument.
QString UpdateSlipNote(db::Connection& c, const app::TAccess& a, bool yearEditable, SlipKind k,
                       int number, const QString& note)
{
    return DocumentStore(c, SlipDocument(k)).writeNote(a, yearEditable, number, note);
}

// Sets the ErsalKamel mark of a stored slip as "Y" or "N", the form LoadSlip reads back. Like the
// note, it goes through DocumentStore with the user's rights and the state of the year, so it
// should not be replaced by a bare UPDATE.
QString UpdateSlipErsalKamel(db::Connection& c, const app::TAccess& a, bool yearEditable,
                             SlipKind k, int number, bool complete)
{
    return DocumentStore(c, SlipDocument(k))
        .changeStored(a, yearEditable,
                      QStringLiteral("UPDATE H_Ghabz SET ErsalKamel = :E WHERE NuGhabz = :U AND "
                                     "Type_ghabz = :T"),
                      {{QStringLiteral("E"), complete ? QStringLiteral("Y") : QStringLiteral("N")},
                       {QStringLiteral("U"), number},
                       {QStringLiteral("T"), SlipType(k)}});
}

} // namespace tavrik::documents
