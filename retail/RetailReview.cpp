/*
 * Looks up issued retail invoices and takes them through correction or deletion. StartCorrection
 * runs the checks, then has the server make a working copy and a temporary payment header, whose
 * ids are kept in TmpNumber and TmpFactorVajhID. SaveWithPayment and SaveWithAutoCash write the
 * changes to those temporary rows and end in SaveRetailCorrection, which hands both ids to
 * Correction_F_Store. The procedures answer with a number; the refusal functions turn known codes
 * into messages, and an empty text means the code is not listed. Access checks, procedure calls
 * and focus moves go through replaceable callbacks.
 */
#include "retail/RetailReview.h"

#include "app/Access.h"
#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "common/Dialogs.h"
#include "common/NumberText.h"
#include "common/PersianWords.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"
#include "retail/IssueInvoice.h"
#include "retail/procedures/retail_correction.h"
#include "rules/WorkingInvoice.h"

#include <limits>

namespace tavrik::retail {

using db::Query;
using db::StoredProc;
using db::textOrNull;
using db::Value;

namespace {

// The source name under which database errors from this form are logged.
const QString kSource = QStringLiteral("FRetail_NE");

QString reviewDbErrorText(const QString& title, const db::DbError& e)
{
    return title + QStringLiteral("\r\n") + e.nativeCode() + QStringLiteral("\r\n") + e.message();
}

// The own-invoices condition and its values.
QString filterCondition(const ReviewFilter& f, const QString& alias)
{
    // The alias carries its own dot ("h.") or is empty, and arg() fills both places with it. The
    // text starts with AND, so it must follow an existing WHERE condition.
    return f.ownOnly ? QStringLiteral(" AND %1Cashier_Code = :Chr AND %1Cash_Code = :Ch").arg(alias)
                     : QString();
}
void bindFilter(Query& q, const ReviewFilter& f)
{
    // Must test the same flag as filterCondition, so that these names are bound exactly when their
    // placeholders are in the SQL.
    if (f.ownOnly)
        q.bind(QStringLiteral("Chr"), f.cashierCode).bind(QStringLiteral("Ch"), f.cashCode);
}

// A refusal of the cash row that the caller shows after the transaction is rolled back.
struct CashRowRefused
{
    int rv;
};

} // namespace

// ---- Look-up -----------------------------------------------------------------------------

LookupNumber ReadLookupNumber(const QString& text)
{
    LookupNumber n;
    const QString t = NormalizeNumberText(text);
    if (t.isEmpty()) {
        n.empty = true;
        return n;
    }
    // A sign and digits; the box takes at most ten characters, a longer text set by a caller
    // that does not fit 64 bits is not a number either.
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok) {
        n.notANumber = true;
        return n;
    }
    // The range is tested on the 64-bit value before narrowing to int: "3000000000" is refused as
    // too large instead of wrapping, "0" and "-5" are refused as not positive, and "12" gives 12.
    if (v > std::numeric_limits<int>::max())
        n.refusal = ReviewTexts::NumberTooLarge;
    else if (v <= 0)
        n.refusal = ReviewTexts::NumberNotPositive;
    else
        n.number = int(v);
    return n;
}

Currency IssuedHeader::goodsSum() const
{
    // The lines' total after tax and line discounts, without the invoice-level amounts: 1000 + 90
    // - 100 = 990.
    return SumPrice + Sum_Tax - SumTakhfif;
}

Currency IssuedHeader::payable() const
{
    // Adds the additions to the goods sum and takes off the deductions and the invoice discount:
    // (1000 + 90 + 50) - (20 + 30 + 100) = 990.
    return (SumPrice + Sum_Tax + Tot_Af) - (Tot_Ka + UnTakhfif + SumTakhfif);
}

std::optional<IssuedHeader> LoadIssuedHeader(db::Connection& c, int rNu, const ReviewFilter& f)
{
    // The LEFT JOINs keep an invoice visible when its cashier, cash box or account has no matching
    // row. With ownOnly set, another cashier's invoice gives no row, so the caller cannot tell it
    // from a number that does not exist.
    Query q(c, QStringLiteral(
                   "SELECT h.R_Nu, h.R_Id, h.R_FDate, h.R_Date, h.Cashier_Code, h.Cash_Code, "
                   "h.SumPrice, h.Sum_Tax, h.SumTakhfif, h.UnTakhfif, h.Tot_Af, "
                   "h.Tot_Ka, h.Hv_Nu, h.IS_Paid, h.Debit_AccCode, cr.Chr_Famil, "
                   "cs.Ch_Code, a.Acc_Name, ga.G_Code FROM H_Retail h LEFT JOIN "
                   "Cashier cr ON cr.Chr_Code = h.Cashier_Code LEFT JOIN Cash cs ON "
                   "cs.Ch_Code = h.Cash_Code LEFT JOIN Accounting_Code a ON a.Acc_Code "
                   "= h.Debit_AccCode LEFT JOIN Guys_Acc ga ON ga.Acc_Code = "
                   "h.Debit_AccCode WHERE h.R_Nu = :R") +
                   filterCondition(f, QStringLiteral("h.")));
    q.bind(QStringLiteral("R"), rNu);
    bindFilter(q, f);
    if (!q.first())
        return std::nullopt;
    IssuedHeader h;
    h.R_Nu = q[u"R_Nu"].toInt();
    // An invoice without an R_Id is identified by its R_Nu instead.
    h.R_Id = q[u"R_Id"].isNull() ? h.R_Nu : q[u"R_Id"].toInt64();
    h.R_FDate = q[u"R_FDate"].toString();
    h.R_Date = q[u"R_Date"].toDateTime();
    h.Cashier_Code = q[u"Cashier_Code"].toString();
    h.Cash_Code = q[u"Cash_Code"].toString();
    h.SumPrice = q[u"SumPrice"].toCurrency();
    h.Sum_Tax = q[u"Sum_Tax"].toCurrency();
    h.SumTakhfif = q[u"SumTakhfif"].toCurrency();
    h.UnTakhfif = q[u"UnTakhfif"].toCurrency();
    h.Tot_Af = q[u"Tot_Af"].toCurrency();
    h.Tot_Ka = q[u"Tot_Ka"].toCurrency();
    h.Hv_Nu = q[u"Hv_Nu"].toInt();
    h.IS_Paid = q[u"IS_Paid"].toInt() == 1;
    h.Debit_AccCode = q[u"Debit_AccCode"].toString();
    h.cashierName = q[u"Chr_Famil"].toString();
    h.Ch_Code = q[u"Ch_Code"].toString();
    h.Acc_Name = q[u"Acc_Name"].toString();
    h.G_Code = q[u"G_Code"].toString();
    return h;
}

QList<int> SequenceNumbers(db::Connection& c, const ReviewFilter& f)
{
    // WHERE 1 = 1 gives the optional AND condition something to attach to. The ascending order is
    // what makes Prior and Next in NavigateNumber move to the lower and the higher number.
    Query q(c, QStringLiteral("SELECT R_Nu FROM H_Retail WHERE 1 = 1") +
                   filterCondition(f, QString()) + QStringLiteral(" ORDER BY R_Nu"));
    bindFilter(q, f);
    q.exec();
    QList<int> out;
    while (q.next())
        out << q.at(0).toInt();
    return out;
}

std::optional<int> NavigateNumber(const QList<int>& numbers, std::optional<int> current,
                                  NavMove move)
{
    if (numbers.isEmpty())
        return std::nullopt;
    // With no current number, or one that is not in the list, the move starts from index 0. For 3,
    // 7, 9: Next from 7 gives 9, Next from 9 stays at 9, and Next from an unlisted 5 gives 7.
    qsizetype i = current ? numbers.indexOf(*current) : 0;
    if (i < 0)
        i = 0;
    switch (move) {
    case NavMove::First:
        i = 0;
        break;
    case NavMove::Prior:
        i = std::max<qsizetype>(0, i - 1);
        break;
    case NavMove::Next:
        i = std::min<qsizetype>(numbers.size() - 1, i + 1);
        break;
    case NavMove::Last:
        i = numbers.size() - 1;
        break;
    }
    return numbers.at(i);
}

ReviewBuyer LoadReviewBuyer(db::Connection& c, const QString& guyCode)
{
    ReviewBuyer b;
    b.guyCode = guyCode;
    // The account code comes from the server function Guy_AccCode, not from the Guys row read
    // below. If that row is missing, credit and group keep their initial values while the codes
    // are still returned.
    b.accCode = Query::scalar(c, QStringLiteral("SELECT Guy_AccCode(:G, NULL)"),
                              {{QStringLiteral("G"), Value(guyCode)}})
                    .toString()
                    .trimmed();
    Query q(c, QStringLiteral("SELECT G_Credit, G_Group FROM Guys WHERE Guy_Code = :G"));
    q.bind(QStringLiteral("G"), guyCode);
    if (q.first()) {
        b.credit = q.at(0).toString();
        b.groupId = q.at(1).toInt64();
    }
    return b;
}

qint64 IssueDocumentId(db::Connection& c, const IssuedHeader& h)
{
    // The counter's issue documents are numbered per kind and warehouse; the invoice's own is
    // the one that names it.
    return Query::scalar(
               c,
               QStringLiteral("SELECT MIN(Hv_Id) FROM H_Havaleh WHERE Hv_Kind = 'RE' "
                              "AND Hv_Nu = :N AND Doc_Nu = :R"),
               {{QStringLiteral("N"), Value(h.Hv_Nu)}, {QStringLiteral("R"), Value(h.R_Nu)}})
        .toInt64();
}

std::optional<CorrectionHeader> LoadCorrectionHeader(db::Connection& c, qint64 tmpId)
{
    // Reads the totals from the working copy, not from the issued invoice in H_Retail, so they
    // reflect the correction in progress. An empty result means that the copy no longer exists.
    Query q(c, QStringLiteral("SELECT Items, Sum_Price, Sum_Tax, Sum_Takhfif, Un_Takhfif, "
                              "Sum_Afzayandeh, Sum_Kahandeh, Tot_Price, Tarikh_faktor, "
                              "PCode_MarketMan, MarketManPrice FROM TmpHFactor WHERE Id = :Id"));
    q.bind(QStringLiteral("Id"), qlonglong(tmpId));
    if (!q.first())
        return std::nullopt;
    CorrectionHeader h;
    h.Items = q[u"Items"].toInt();
    h.Sum_Price = q[u"Sum_Price"].toCurrency();
    h.Sum_Tax = q[u"Sum_Tax"].toCurrency();
    h.Sum_Takhfif = q[u"Sum_Takhfif"].toCurrency();
    h.Un_Takhfif = q[u"Un_Takhfif"].toCurrency();
    h.Sum_Afzayandeh = q[u"Sum_Afzayandeh"].toCurrency();
    h.Sum_Kahandeh = q[u"Sum_Kahandeh"].toCurrency();
    h.Tot_Price = q[u"Tot_Price"].toCurrency();
    h.Tarikh_faktor = q[u"Tarikh_faktor"].toDateTime();
    h.PCode_MarketMan = q[u"PCode_MarketMan"].toString().trimmed();
    h.MarketManPrice = q[u"MarketManPrice"].toCurrency();
    return h;
}

// ---- Answers -----------------------------------------------------------------------------

QString ReviewTexts::UnknownAnswerText(int rv)
{
    return IssueTexts::OperationDbError + QStringLiteral("\r\n") + QString::number(rv);
}

QString CanEditRefusalText(int rv)
{
    // The default returns an empty text, which CheckInvoiceEditable replaces with
    // UnknownAnswerText so that the code itself is shown.
    switch (rv) {
    case -4:
        return QStringLiteral("این فاکتور بعنوان فاکتور مرجع ارسال یا برگشت کالا از شعبه می "
                              "باشد\r\nشما نميتوانيد اين فاکتور را ابطال يا اصلاح نماييد");
    case -3:
        return QStringLiteral(
            "سند حاوي اين فاکتور ثبت شده است\r\rشما نميتوانيد اين فاکتور را ابطال يا اصلاح نماييد");
    case -2:
        return QStringLiteral("پورسانتهاي مربوط به اين فاکتور ثبت شده اند\r\nابتدا بايد "
                              "پورسانتهاي مربوط به فاکتور را حذف نماييد");
    default:
        return {};
    }
}

QString CreateViewRefusalText(int rv)
{
    // CreateCorrectionCopy asks here for any answer that is not positive, so 0 and unlisted
    // negatives end in the empty default and are shown as a bare number.
    switch (rv) {
    case -5:
        return QStringLiteral("خطا در هنگام ايجاد نمايش فاکتور");
    case -3:
        return QStringLiteral("وجه مربوط به اين فاکتور با صندوقدار تسويه شده است.");
    case -2:
        return QStringLiteral("فاکتور مورد نظر فاقد اطلاعات است");
    case -1:
        return QStringLiteral("شماره فاکتور اشتباه است و فاکتوري با اين شماره وجود ندارد");
    default:
        return {};
    }
}

QString CorrectionRefusalText(int rv)
{
    // An empty result also steers SaveRetailCorrection: it then tries the acting-cashier texts and
    // skips the shortage question. A code added here therefore takes the listed path, and its
    // focus and shortage list need a look in correctionFocus and shortageList too.
    switch (rv) {
    case -40:
        return QStringLiteral("در لیست کالاها،کالایی وجود دارد که دارای منبع تامین خارجی می باشد "
                              "ولی قرارداد ندارد.");
    case -26:
        return QStringLiteral("تعداد کالای دارای شرایط فروش بیش از مقدار تعیین شده است. ");
    case -25:
        return QStringLiteral("كد طرف حساب در جدول موقت وجود ندارد");
    case -24:
        return QStringLiteral(
            "رکوردي در جدول موقت وجود دارد که داراي کدهاي حسابداري صحيحي نمي باشد.");
    case -23:
        return QStringLiteral("شماره موقت جدول دريافت وجه اشتباه است");
    case -22:
        return QStringLiteral("تعداد کالاي انتخاب شده با تعداد سريال انتخاب  شده همخواني ندارد ");
    case -21:
        return QStringLiteral("برخي از سريال هايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -20:
        return QStringLiteral("حساب تخفيف کلي فاکتور تعريف نشده است");
    case -18:
        return QStringLiteral(
            "تعداد کالاي انتخاب شده با تعداد تاريخ انقضاي انتخاب  شده همخواني ندارد ");
    case -17:
        return QStringLiteral("برخي از تاريخ انقضا هايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -15:
        return QStringLiteral("کالايي در فاکتور وجود دارد که مقدار يا مبلغ آن صفر است!\rبراي صدور "
                              "فاکتور تمامي کالاها بايد داراي مقدار و مبلغ بزرگتر از صفر باشند");
    case -14:
        return QStringLiteral("برخي از رنگ کالاهايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -13:
        return QStringLiteral("برخي از طرح کالاهايي که جهت فروش انتخاب شده اند موجودي ندارند");
    case -12:
        return QStringLiteral("برخي از کالاهاي به مقدار کافي موجودي ندارند");
    case -10:
        return QStringLiteral("خطا در هنگام صدور فاکتور");
    case -7:
        return QStringLiteral("تعداد طرح کالاي انتخاب شده با تعداد کالا همخواني ندارد ");
    case -4:
        return QStringLiteral(
            "سرفصل فروش در جدول کدها خالي است.شما نمي توانيد فاکتور را صادر نماييد");
    case -3:
        return QStringLiteral("هيچ موردي براي صدور وجود ندارد");
    case -2:
        return QStringLiteral("سند حاوي فاکتور صادر شده است. شما قادر به اصلاح فاکتور نيستيد");
    case -1:
        return QStringLiteral(
            "شماره فاکتور اصلاحي اشتباه است و قبلا\" فاکتوري با اين شماره ثبت نشده است");
    default:
        return {};
    }
}

QString DeleteRefusalText(int rv)
{
    switch (rv) {
    case -1:
        return QStringLiteral("شماره فروش فروشگاهي اشتباه است و فاكتوري با اين شماره وجود ندارد");
    case -2:
        return QStringLiteral("سندي كه فاكتور مورد نظر در آن است . صادر شده است");
    case -3:
        return QStringLiteral(
            "وجه فروش مورد نظر با صندوقدار تسويه شده است. امكان ابطال وجود ندارد");
    default:
        return {};
    }
}

namespace {

// The focus after a refusal of Correction_F_Store, and the shortage list it offers.
ReviewFocus correctionFocus(int rv)
{
    // Codes about the party, the temporary rows or the operation as a whole return to the scan
    // box, and those about the invoice itself to the number box. The default leads to the lines,
    // where the quantity and stock refusals such as -12 or -22 are put right.
    switch (rv) {
    case -26:
    case -25:
    case -24:
    case -23:
    case -10:
    case -3:
        return ReviewFocus::ScanBox;
    case -2:
    case -1:
        return ReviewFocus::NumberBox;
    default:
        return ReviewFocus::Lines;
    }
}

const char* shortageList(int rv)
{
    // Just the out-of-stock answers have a list. The count mismatches (-7, -18, -22) give nullptr,
    // so no question is asked for them.
    switch (rv) {
    case -21:
        return "LS_OnForosh";
    case -17:
        return "LE_OnForosh";
    case -14:
        return "LC_OnForosh";
    case -13:
        return "LM_OnForosh";
    case -12:
        return "LK_OnForosh";
    default:
        return nullptr;
    }
}

} // namespace

// ---- The correction ----------------------------------------------------------------------

RetailCorrection::RetailCorrection(db::Connection& server) : m_server(server)
{
    // These defaults can be replaced by the owner. Those that capture this read the cashier, cash
    // box and shift when they are called, so values set after construction count. They also tie
    // the callbacks to this object: a copy of it would still call into the original.
    hasCapability = [](int position) { return app::HasCapability(position); };
    counterCondition = [] {
        if (!app::FDM_POS)
            return false;
        // CheckFactorCondition needs both output variables, but just its yes or no is used here.
        // Without the FDM_POS module the condition counts as not met.
        std::int16_t reason = 0;
        int earlier = 0;
        return app::FDM_POS->CheckFactorCondition(reason, earlier);
    };
    yearEditable = [] { return app::ActiveYearEditable; };
    logActivity = [this](int kind) {
        if (app::FDM1)
            app::FDM1->SabteUserActivity(cashierCode.trimmed().toInt(), kind,
                                         ReviewTexts::ActivityText, numberText.trimmed());
    };
    callCanEdit = [this](int rNu) {
        StoredProc sp(m_server, QStringLiteral("CanED_Factor;1"));
        sp.param(QStringLiteral("F_Kind")) = 4;
        sp.param(QStringLiteral("Nu_factor")) = rNu;
        // CanED is an output parameter and has to be marked as such before the call. The
        // procedure's return value travels beside it and explains a refusal.
        sp.param(QStringLiteral("CanED")).setOutput();
        sp.execProc();
        return CanEdit{sp.param(QStringLiteral("CanED")).asBoolean(), sp.returnValue()};
    };
    callCreateView = [this](int rNu) {
        StoredProc sp(m_server, QStringLiteral("Create_View_Retail;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("Ch_Code")) = cashCode;
        sp.param(QStringLiteral("Chr_Code")) = cashierCode;
        sp.param(QStringLiteral("CallForBfo")) = 0;
        sp.execProc();
        return sp.returnValue();
    };
    callNewPaymentHeader = [this](qint64 tmpId) {
        StoredProc sp(m_server, QStringLiteral("New_TmpH_Daryaft_VajhPOS;1"));
        sp.param(QStringLiteral("TmpHFoID")) = qlonglong(tmpId);
        sp.param(QStringLiteral("Ch_Code")) = cashCode;
        sp.param(QStringLiteral("Chr_Code")) = cashierCode;
        sp.execProc();
        // The new header's id comes back as the procedure's return value, not as a result row.
        return qint64(sp.returnValue());
    };
    callCorrection = [this](int rNu, qint64 tmpId, qint64 vajhId) {
        StoredProc sp(m_server, QStringLiteral("Correction_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("F_TmpID")) = qlonglong(tmpId);
        sp.param(QStringLiteral("V_TmpID")) = qlonglong(vajhId);
        sp.param(QStringLiteral("Cashier_Code")) = cashierCode;
        sp.param(QStringLiteral("Cash_Code")) = cashCode;
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shiftId);
        sp.execProc();
        return sp.returnValue();
    };
    callDelete = [this](int rNu) {
        StoredProc sp(m_server, QStringLiteral("Del_F_Store;1"));
        sp.param(QStringLiteral("R_Nu")) = rNu;
        sp.param(QStringLiteral("Cashier_Code")) = cashierCode;
        sp.param(QStringLiteral("Cash_Code")) = cashCode;
        sp.param(QStringLiteral("ActiveShiftID")) = qlonglong(shiftId);
        sp.execProc();
        return sp.returnValue();
    };
}

void RetailCorrection::focusOn(ReviewFocus f) const
{
    // The focus callback is optional, and None means that the focus stays where it is.
    if (focus && f != ReviewFocus::None)
        focus(f);
}

bool RetailCorrection::StartCorrection(bool hasLines, bool isPaid, bool& reset)
{
    // Cleared first, so a refusal by the checks below leaves it false. CreateCorrectionCopy sets
    // it when the copy itself could not be made.
    reset = false;
    if (!hasLines)
        return false;
    // This callback may be empty, and its refusal shows no message here. hasCapability and
    // yearEditable are called without such a test, so they must be set.
    if (counterCondition && !counterCondition())
        return false;
    if (!hasCapability(11)) {
        ShowInfoMessage(ReviewTexts::NoCorrectRight);
        return false;
    }
    if (!yearEditable()) {
        ShowInfoMessage(ReviewTexts::YearClosed);
        return false;
    }
    // The flag as the server holds it now: a settlement made after the look-up counts too.
    const bool paidNow =
        Query::scalar(m_server, QStringLiteral("SELECT IS_Paid FROM H_Retail WHERE R_Nu = :R"),
                      {{QStringLiteral("R"), Value(R_Nu)}})
            .toInt() == 1;
    // Either flag is enough: isPaid is what the caller saw at look-up, paidNow is the value just
    // read.
    if (isPaid || paidNow) {
        ShowInfoMessage(ReviewTexts::Settled);
        return false;
    }
    if (!CheckInvoiceEditable())
        return false;
    // Comes last because it is the first step that creates rows on the server; the refusals above
    // leave nothing to remove.
    return CreateCorrectionCopy(reset);
}

bool RetailCorrection::CheckInvoiceEditable()
{
    const CanEdit a = callCanEdit(R_Nu);
    // The output flag decides alone; the return value matters just for choosing the refusal text.
    if (a.canEdit)
        return true;
    const QString text = CanEditRefusalText(a.rv);
    ShowInfoMessage(text.isEmpty() ? ReviewTexts::UnknownAnswerText(a.rv) : text);
    return false;
}

bool RetailCorrection::CreateCorrectionCopy(bool& reset)
{
    int rv = 0;
    try {
        // A database error and a refusal both set reset, but the error path leaves the focus alone
        // and adds the native code and message to the text.
        rv = callCreateView(R_Nu);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(reviewDbErrorText(IssueTexts::OperationDbError, e));
        reset = true;
        return false;
    }
    // Only a positive value is a working copy's id; any other answer is a failure.
    if (rv <= 0) {
        const QString text = CreateViewRefusalText(rv);
        ShowInfoMessage(text.isEmpty() ? ReviewTexts::UnknownAnswerText(rv) : text);
        focusOn(ReviewFocus::NumberBox);
        reset = true;
        return false;
    }
    // The id has to be stored first, because the payment header is created for this working copy.
    TmpNumber = rv;
    TmpFactorVajhID = callNewPaymentHeader(TmpNumber);
    return true;
}

ReviewFocus RetailCorrection::ValidateCorrection(const CorrectionInput& in) const
{
    // Shows the message, moves the focus and returns the same focus, so the caller gets a value
    // other than None on refusal. The checks run in order and stop at the first failure, so one
    // message appears at a time.
    auto refuse = [this](const QString& text, ReviewFocus f) {
        ShowInfoMessage(text);
        focusOn(f);
        return f;
    };
    // Both ends of the year are allowed dates. A check is skipped when its limit or the invoice
    // date is not valid.
    if (yearBegin.isValid() && in.invoiceDate.isValid() && in.invoiceDate < yearBegin)
        return refuse(ReviewTexts::DateBeforeYear, ReviewFocus::ScanBox);
    if (yearEnd.isValid() && in.invoiceDate.isValid() && in.invoiceDate > yearEnd)
        return refuse(ReviewTexts::DateAfterYear, ReviewFocus::ScanBox);
    if (!in.hasLines)
        return refuse(ReviewTexts::NothingToIssue, ReviewFocus::ScanBox);
    if (in.buyerName.trimmed().isEmpty())
        return refuse(ReviewTexts::ChooseParty, ReviewFocus::Buyer);
    const LookupNumber n = ReadLookupNumber(in.numberText);
    if (n.empty)
        return refuse(ReviewTexts::TypeNumber, ReviewFocus::NumberBox);
    if (n.notANumber || n.number <= 0)
        return refuse(ReviewTexts::NegativeNumber, ReviewFocus::NumberBox);
    return ReviewFocus::None;
}

void RetailCorrection::UpdateTempHeader(bool onlyDate, const CorrectionPayment& payment)
{
    // Under an active rule the discount stays as the rule set it on the working copy.
    const bool writeDiscount = !onlyDate && !rule.active();
    // The marketer's code and commission are written as a pair. If the code is blank or the
    // commission is not above zero, the working copy keeps what it has.
    const bool writeMarket =
        !onlyDate && !payment.marketCode.trimmed().isEmpty() && payment.commission > Currency();
    // COALESCE keeps the stored date when a null is bound for an invalid invoice date. The
    // optional columns are appended under the same flags that guard their binds below; the two
    // must stay in step.
    QString sql = QStringLiteral("UPDATE TmpHFactor SET Tarikh_faktor = COALESCE(:D, "
                                 "Tarikh_faktor)");
    if (writeDiscount)
        sql += QStringLiteral(", Un_Takhfif = :U");
    if (writeMarket)
        sql += QStringLiteral(", MarketManPrice = :MP, PCode_MarketMan = :MC");
    sql += QStringLiteral(" WHERE Id = :Id");
    Query q(m_server, sql);
    q.bind(QStringLiteral("D"),
           invoiceDate.isValid() ? Value(invoiceDate) : Value::null(Value::Type::DateTime))
        .bind(QStringLiteral("Id"), qlonglong(TmpNumber));
    // Amounts are stored without fractions, but by different rules: a discount of 1250.5 becomes
    // 1251 and one of 1250.4 becomes 1250, while a commission of 1250.2 already goes up to 1251.
    if (writeDiscount)
        q.bind(QStringLiteral("U"), payment.discount.rounded(0, Rounding::HalfAwayFromZero));
    if (writeMarket)
        q.bind(QStringLiteral("MP"), payment.commission.rounded(0, Rounding::Upward))
            .bind(QStringLiteral("MC"), payment.marketCode.trimmed());
    q.exec();
}

void RetailCorrection::UpdateTempPaymentHeader()
{
    const Value date =
        invoiceDate.isValid() ? Value(invoiceDate) : Value::null(Value::Type::DateTime);
    // Ties the temporary payment to the buyer's account and notes the invoice number on it. As in
    // UpdateTempHeader, a null date leaves the stored one in place.
    Query(m_server, QStringLiteral("UPDATE TmpHVajh SET Acc_TarafHesab = :A, Tarikh_Vajh = "
                                   "COALESCE(:D, Tarikh_Vajh), Note_Vajh = :N WHERE Id_Vajh = :V"))
        .bind(QStringLiteral("A"), buyerAcc.trimmed())
        .bind(QStringLiteral("D"), date)
        .bind(QStringLiteral("N"), QString(ReviewTexts::PaymentNote + numberText.trimmed()))
        .bind(QStringLiteral("V"), qlonglong(TmpFactorVajhID))
        .exec();
    // The payment rows take the invoice's date; a term cheque keeps the due date it was given.
    if (invoiceDate.isValid())
        Query(m_server, QStringLiteral("UPDATE TmpDVajh SET V_Date = :D WHERE V_Id = :V AND "
                                       "COALESCE(V_kind, '') <> '1'"))
            .bind(QStringLiteral("D"), date)
            .bind(QStringLiteral("V"), qlonglong(TmpFactorVajhID))
            .exec();
}

void RetailCorrection::ClearTempPayments()
{
    // Removes the rows of every kind, cheques included. The TmpHVajh header stays, so
    // TmpFactorVajhID can take new rows afterwards.
    Query(m_server, QStringLiteral("DELETE FROM TmpDVajh WHERE V_Id = :V"))
        .bind(QStringLiteral("V"), qlonglong(TmpFactorVajhID))
        .exec();
}

namespace {

int cashRow(db::Connection& c, const RetailCorrection& r, Currency payable)
{
    // Writes one cash line (kind 0) for the full payable amount and returns the procedure's
    // answer, where callers take 1 as success. It shows no message and lets DbError through, so it
    // can run inside a transaction and leave the reporting to the caller.
    StoredProc sp(c, QStringLiteral("N_TmpVajh_Record;1"));
    sp.param(QStringLiteral("V_Id")) = qlonglong(r.TmpFactorVajhID);
    sp.param(QStringLiteral("V_kind")) = QStringLiteral("0");
    sp.param(QStringLiteral("V_Price")) = payable;
    sp.param(QStringLiteral("V_Desc")) =
        QString(QStringLiteral(" دريافت نقدي  ") + r.numberText.trimmed() + QStringLiteral(" ") +
                QStringLiteral(" تاريخ (") + r.serverShDate + QStringLiteral(")"));
    // The server's date is preferred; the station's own clock is used just when no valid server
    // date was set.
    sp.param(QStringLiteral("V_Date")) =
        (r.serverDate.isValid() ? r.serverDate : QDate::currentDate()).startOfDay();
    sp.param(QStringLiteral("Se_Acc")) = textOrNull(r.buyerAcc.trimmed());
    sp.param(QStringLiteral("Dt_Acc")) = r.D_Sandogh.trimmed();
    sp.execProc();
    return sp.returnValue();
}

void showCashRowRefusal(int rv)
{
    // -1 has its own text; other answers are shown with their number.
    ShowInfoMessage(rv == -1 ? IssueTexts::CashRowFailed : ReviewTexts::UnknownAnswerText(rv));
}

} // namespace

bool RetailCorrection::AddAutoCashPayment(Currency payable)
{
    int rv = 0;
    try {
        // Adds the cash line on its own, without clearing earlier rows or touching the headers as
        // SaveWithAutoCash does. No transaction is opened here, so a refusal can be shown at once.
        rv = cashRow(m_server, *this, payable);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(reviewDbErrorText(IssueTexts::InsertDbError, e));
        return false;
    }
    if (rv != 1) {
        showCashRowRefusal(rv);
        return false;
    }
    return true;
}

bool RetailCorrection::SaveRetailCorrection(int& voucher)
{
    int rv = 0;
    try {
        rv = callCorrection(R_Nu, TmpNumber, TmpFactorVajhID);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(reviewDbErrorText(IssueTexts::OperationDbError, e));
        return false;
    }
    // A non-negative answer is the voucher number, so 0 counts as success too. On failure voucher
    // keeps the value the caller gave it.
    if (rv >= 0) {
        voucher = rv;
        ShowInfoMessage(ReviewTexts::Stored + numberText.trimmed() + QStringLiteral("\r") +
                        ReviewTexts::StoredVoucher + QString::number(rv));
        // Logged after the success message, so refused attempts leave no activity entry.
        // DeleteInvoice uses kind 3 in the same way.
        if (logActivity)
            logActivity(2);
        return true;
    }
    const QString text = CorrectionRefusalText(rv);
    if (text.isEmpty()) {
        // The procedure's own checks of the acting cashier, else an answer no table lists: a
        // failure either way, the issued invoice is as it was.
        const QString acting = database::ActingRefusalText(rv, false);
        ShowInfoMessage(acting.isEmpty() ? ReviewTexts::UnknownAnswerText(rv) : acting);
        focusOn(ReviewFocus::ScanBox);
        return false;
    }
    // The refusal is shown before the shortage question, so the user knows what the question is
    // about.
    ShowInfoMessage(text);
    if (const char* list = shortageList(rv)) {
        const bool yes =
            ShowQuestionMessage(IssueTexts::AskShortage, mtConfirmation, mbYes | mbNo) == mrYes;
        if (yes && showShortageList)
            showShortageList(QString::fromLatin1(list), TmpNumber);
        // For -12, answering No ends here without moving the focus. The other shortage codes, and
        // a Yes, go on to the focus step.
        if (rv == -12 && !yes)
            return false;
    }
    focusOn(correctionFocus(rv));
    return false;
}

bool RetailCorrection::ConfirmDroppedCheques(bool automatic) const
{
    // Counts the cheques among the payments stored for the issued invoice. With none there is
    // nothing to lose, so the answer is yes without a question.
    Query q(m_server, QStringLiteral("SELECT COUNT(*), COALESCE(SUM(PV_Price), 0) FROM Pos_Vajh "
                                     "WHERE R_Id = :R AND PV_kind = 1"));
    q.bind(QStringLiteral("R"), R_Nu);
    if (!q.first() || q.at(0).toInt() == 0)
        return true;
    const int cheques = q.at(0).toInt();
    const Currency sum = q.at(1).toCurrency();
    q.close();
    if (!automatic) {
        // Cheques taken again in the payment window keep what the invoice was paid with.
        const int again = Query::scalar(m_server,
                                        QStringLiteral("SELECT COUNT(*) FROM TmpDVajh WHERE V_Id "
                                                       "= :V AND V_kind = '1'"),
                                        {{QStringLiteral("V"), qlonglong(TmpFactorVajhID)}})
                              .toInt();
        // One cheque row in the temporary payment is enough to skip the question; numbers and
        // amounts are not compared.
        if (again > 0)
            return true;
    }
    // The first arg() fills the lowest-numbered place with the cheque count, the second the next
    // one with the sum, so the order of the calls matters.
    const QString text =
        ReviewTexts::ChequesDropped.arg(cheques).arg(
            GroupAmountDigits(sum.rounded(0, Rounding::HalfAwayFromZero))) +
        (automatic ? ReviewTexts::ChequesDroppedAuto : ReviewTexts::ChequesDroppedPaid);
    return ShowQuestionMessage(text, mtConfirmation, mbYes | mbNo) == mrYes;
}

bool RetailCorrection::SaveWithPayment(const CorrectionPayment& payment, int& voucher)
{
    // Both tests come before the first write, so a cancelled payment or a No leaves the temporary
    // rows as they are.
    if (!payment.ok || !ConfirmDroppedCheques(false))
        return false;
    // Both headers must be up to date before the save, because Correction_F_Store receives the ids
    // of the temporary rows and not the discount, commission or date.
    UpdateTempHeader(false, payment);
    UpdateTempPaymentHeader();
    return SaveRetailCorrection(voucher);
}

bool RetailCorrection::SaveWithAutoCash(Currency payable, int& voucher)
{
    // Checked before anything is deleted, since the cash line needs this account as its Dt_Acc.
    if (D_Sandogh.trimmed().isEmpty()) {
        ShowInfoMessage(IssueTexts::NoCashBox);
        return false;
    }
    // Passing true skips the look for cheques taken again: ClearTempPayments is about to delete
    // those rows as well, so they could not replace the old ones.
    if (!ConfirmDroppedCheques(true))
        return false;
    // The earlier rows go, the headers take the date, and the one cash row is written, all or
    // nothing: a refused cash row leaves the payments as they were.
    try {
        InOneTransaction(m_server, [&] {
            ClearTempPayments();
            // With onlyDate set, neither discount nor commission is written, so the empty payment
            // passed here cannot overwrite the copy's values.
            UpdateTempHeader(true, {});
            UpdateTempPaymentHeader();
            const int rv = cashRow(m_server, *this, payable);
            // A refusal is an ordinary return value, so it has to be thrown to leave the
            // transaction. The message waits for the handler outside, so no open dialog holds the
            // transaction.
            if (rv != 1)
                throw CashRowRefused{rv};
        });
    } catch (const CashRowRefused& r) {
        showCashRowRefusal(r.rv);
        return false;
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(reviewDbErrorText(IssueTexts::InsertDbError, e));
        return false;
    }
    // Runs after the transaction is finished, so a refusal by Correction_F_Store leaves the new
    // cash line in the temporary payment.
    return SaveRetailCorrection(voucher);
}

bool RetailCorrection::DeleteInvoice(bool hasLines)
{
    // Deleting needs capability 10, while StartCorrection asks for 11, so a user may hold one
    // right without the other.
    if (!hasCapability(10)) {
        ShowInfoMessage(ReviewTexts::NoDeleteRight);
        return false;
    }
    if (counterCondition && !counterCondition())
        return false;
    if (!hasLines) {
        ShowInfoMessage(ReviewTexts::NothingToDelete);
        return false;
    }
    // The question comes after the checks, so the user is not asked to confirm something that
    // would be refused here anyway.
    if (ShowQuestionMessage(ReviewTexts::AskDelete, mtConfirmation, mbYes | mbNo) != mrYes)
        return false;
    int rv = 0;
    try {
        rv = callDelete(R_Nu);
    } catch (const db::DbError& e) {
        app::LogFormError(kSource, e);
        ShowInfoMessage(reviewDbErrorText(IssueTexts::OperationDbError, e));
        return false;
    }
    // Exactly 1 means deleted. This differs from SaveRetailCorrection, where any non-negative
    // answer is a success; here 0 is reported as a failure.
    if (rv == 1) {
        ShowInfoMessage(ReviewTexts::Deleted);
        if (logActivity)
            logActivity(3);
        return true;
    }
    // The deletion's own texts are tried first, then those of the acting-cashier checks, and last
    // the bare number.
    QString text = DeleteRefusalText(rv);
    if (text.isEmpty())
        text = database::ActingRefusalText(rv, true);
    ShowInfoMessage(text.isEmpty() ? ReviewTexts::UnknownAnswerText(rv) : text);
    return false;
}

void RetailCorrection::DeleteWorkingCopy()
{
    // 0 stands for no working copy, so calling this without a copy, or twice, does nothing.
    if (TmpNumber <= 0)
        return;
    Query(m_server, QStringLiteral("DELETE FROM TmpHFactor WHERE Id = :Id"))
        .bind(QStringLiteral("Id"), qlonglong(TmpNumber))
        .exec();
    // Cleared after the delete has gone through: if exec throws, the id is kept and the call can
    // be repeated.
    TmpNumber = 0;
}

} // namespace tavrik::retail
