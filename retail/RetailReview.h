#pragma once

// The review of issued counter invoices without a window: the look-up of an issued invoice by
// its sequence number (own or all invoices), the navigation over the numbers, what the header
// shows, and the correction and deletion steps with every answer of the server procedures.
// The review window (retail/ui/UFRetail_NE.h) fills the station values and calls these steps;
// what belongs to other windows (the payment window, the shortage list, the receipt) and the
// process-wide checks (capabilities, the counter condition, the fiscal year) come through
// replaceable function objects, so the rules run and are tested without any window.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "rules/InvoiceTotals.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

// Which issued invoices the review finds: every one, or only those of this cashier at this
// cash station.
struct ReviewFilter
{
    bool ownOnly = true;
    QString cashierCode, cashCode;
};

// The number typed into the number box. A text that is not a whole number is `notANumber`;
// a number out of the positive 32-bit range carries the refusal to show.
struct LookupNumber
{
    int number = 0;
    bool empty = false;
    bool notANumber = false;
    QString refusal;
    bool ok() const { return !empty && !notANumber && refusal.isEmpty(); }
};
LookupNumber ReadLookupNumber(const QString& text);

// The issued header the review shows.
struct IssuedHeader
{
    int R_Nu = 0;
    qint64 R_Id = 0;
    QString R_FDate; // the invoice's solar date text
    QDateTime R_Date;
    QString Cashier_Code, Cash_Code;
    QString cashierName; // Chr_Famil of the cashier
    QString Ch_Code;     // the cash station's code as the station table holds it
    QString Debit_AccCode, Acc_Name, G_Code;
    Currency SumPrice, Sum_Tax, SumTakhfif, UnTakhfif, Tot_Af, Tot_Ka;
    int Hv_Nu = 0; // the warehouse issue document's number
    bool IS_Paid = false;
    // SumPrice + Sum_Tax - SumTakhfif
    Currency goodsSum() const;
    // (SumPrice + Sum_Tax + Tot_Af) - (Tot_Ka + UnTakhfif + SumTakhfif)
    Currency payable() const;
};
std::optional<IssuedHeader> LoadIssuedHeader(db::Connection& c, int rNu, const ReviewFilter& f);

// The sequence numbers of the filter, ascending.
QList<int> SequenceNumbers(db::Connection& c, const ReviewFilter& f);

enum class NavMove
{
    First,
    Prior,
    Next,
    Last
};
// The number the navigation bar moves to from `current` (a number not in the list, or none,
// starts from the first entry); nothing for an empty list.
std::optional<int> NavigateNumber(const QList<int>& numbers, std::optional<int> current,
                                  NavMove move);

// The buyer of the shown invoice: the person's account through Guy_AccCode, credit and group.
struct ReviewBuyer
{
    QString guyCode, accCode; // accCode empty: the person has no matching account
    QString credit;           // G_Credit as stored
    qint64 groupId = 0;
};
ReviewBuyer LoadReviewBuyer(db::Connection& c, const QString& guyCode);

// The id of the invoice's warehouse issue document (0 when there is none).
qint64 IssueDocumentId(db::Connection& c, const IssuedHeader& h);

// The working copy's header as the window shows it.
struct CorrectionHeader
{
    int Items = 0;
    Currency Sum_Price, Sum_Tax, Sum_Takhfif, Un_Takhfif, Sum_Afzayandeh, Sum_Kahandeh, Tot_Price;
    QDateTime Tarikh_faktor;
    QString PCode_MarketMan;
    Currency MarketManPrice;
};
std::optional<CorrectionHeader> LoadCorrectionHeader(db::Connection& c, qint64 tmpId);

// Where the focus goes after a refusal.
enum class ReviewFocus
{
    None,
    Lines,
    ScanBox,
    NumberBox,
    Buyer
};

// What the checks before a save read of the window.
struct CorrectionInput
{
    QDate invoiceDate;
    bool hasLines = false;
    QString buyerName;
    QString numberText;
};

// What the payment window answered.
struct CorrectionPayment
{
    bool ok = false;
    Currency discount;
    QString marketCode; // empty: none chosen
    Currency commission;
};

class RetailCorrection
{
public:
    explicit RetailCorrection(db::Connection& server);

    // The station and the process values the steps use.
    QString cashCode, cashierCode;
    qint64 shiftId = 0;
    QString D_Sandogh;    // the default cash box of the automatic payment
    QString serverShDate; // the server's solar date text
    QDate serverDate;
    QDate yearBegin, yearEnd;
    DiscountRule rule; // the discount rule active now

    // The invoice under correction.
    int R_Nu = 0;
    QString numberText;    // the number box's text
    QDateTime invoiceDate; // the issued invoice's date
    QString buyerAcc;      // BestanCodeTarafHesab
    qint64 TmpNumber = 0, TmpFactorVajhID = 0;

    // Process-wide checks; the defaults read the cashier's capabilities, the point-of-sale
    // module's counter condition (which shows its own reason) and the fiscal year.
    std::function<bool(int position)> hasCapability;
    std::function<bool()> counterCondition;
    std::function<bool()> yearEditable;
    // The user-activity log (kind 2 a correction, 3 a deletion).
    std::function<void(int kind)> logActivity;
    // The stock shortage list of a refusal (LK_OnForosh, LM_OnForosh, LC_OnForosh,
    // LE_OnForosh, LS_OnForosh) for the working copy; none by default.
    std::function<void(const QString& kind, qint64 tmpId)> showShortageList;
    // Where the focus goes after a refusal or a message.
    std::function<void(ReviewFocus)> focus;

    // The server procedures, by default called by name on the server connection. A DbError
    // reaches the caller.
    struct CanEdit
    {
        bool canEdit = false;
        int rv = 0;
    };
    std::function<CanEdit(int rNu)> callCanEdit;
    std::function<int(int rNu)> callCreateView;
    std::function<qint64(qint64 tmpId)> callNewPaymentHeader;
    std::function<int(int rNu, qint64 tmpId, qint64 vajhId)> callCorrection;
    std::function<int(int rNu)> callDelete;

    // The checks and the copy of a correction's start, from the counter condition to the
    // working copy and its payment header. False: refused (every message shown); `reset`
    // tells whether the window returns to empty.
    bool StartCorrection(bool hasLines, bool isPaid, bool& reset);
    bool CheckInvoiceEditable();
    bool CreateCorrectionCopy(bool& reset);

    // The checks before either save; the refusal's focus, None when it passes.
    ReviewFocus ValidateCorrection(const CorrectionInput& in) const;

    // The header of the working copy: the date, and (not date-only) the payment window's
    // discount when no rule is active and its marketer with a commission.
    void UpdateTempHeader(bool onlyDate, const CorrectionPayment& payment);
    // The payment header's party, date and note, and the date of its rows (term cheques keep
    // their due dates).
    void UpdateTempPaymentHeader();
    void ClearTempPayments();
    // One cash row of the whole payable into D_Sandogh; false with the message shown.
    bool AddAutoCashPayment(Currency payable);

    // Correction_F_Store with every answer; true when stored (`voucher` the voucher number).
    bool SaveRetailCorrection(int& voucher);

    // The term cheques the issued invoice was paid with: a save that takes the money again
    // without a cheque drops them, and the cashier is asked first (`automatic`: the one cash
    // row of the whole payable). True: go on (no such cheques, or Yes).
    bool ConfirmDroppedCheques(bool automatic) const;

    // The two saves after the window's checks passed: through the payment window (false:
    // cancelled or refused) or with the automatic cash row.
    bool SaveWithPayment(const CorrectionPayment& payment, int& voucher);
    bool SaveWithAutoCash(Currency payable, int& voucher);

    // The deletion from its capability check to the procedure's answer; true when deleted.
    bool DeleteInvoice(bool hasLines);

    // Deletes the working copy's header (the payment header is left for the start-up clean-up).
    void DeleteWorkingCopy();

    db::Connection& server() { return m_server; }

private:
    void focusOn(ReviewFocus f) const;
    db::Connection& m_server;
};

// Texts of the review window and its steps.
namespace ReviewTexts {
inline const QString Caption = QStringLiteral("مشاهده و حذف فاكتور ها");
inline const QString NumberTooLarge = QStringLiteral("در وارد کردن شماره فاکتور دقت نمائید.");
inline const QString NumberNotPositive =
    QStringLiteral("فاکتور نمي تونسته باشه با شماره کوچکتر از صفر ذخيره بشه. لطفا شماره ديگه اي "
                   "وارد کنيد");
inline const QString NotFound = QStringLiteral(" فاکتوري با اين شماره ثبت نشده است");
inline const QString NoAccount =
    QStringLiteral("براي شخص يا شرکت انتخاب شده کد حسابداري متناسب ايجاد نشده است. لطفاً شخص "
                   "ديگري را انتخاب نماييد.");
inline const QString AskReprint =
    QStringLiteral("آيا مطمئن هستيد که فاکتور انتخاب شده مجدداً چاپ شود؟");
inline const QString ReportMissing = QStringLiteral("فايل گزارش در مسير مورد نظر يافت نشد\r\n");
inline const QString NoCorrectRight =
    QStringLiteral("كاربر محترم شما مجوز اصلاح فاکتور را دارا نمي باشيد.");
inline const QString YearClosed =
    QStringLiteral("کاربر محترم ، براي سال مالي جاري سند اختتاميه صادر شده است\r\nشما قادر به "
                   "اصلاح اطلاعات در اين سال مالي نمي باشيد");
inline const QString Settled =
    QStringLiteral(" امکان اصلاح فاکتوري با اين شماره وجود ندارد.\r\nيا وجه فاکتور مورد نظر با "
                   "صندوقدار تسويه شده است\r\nو يا فاکتوري با اين شماره ثبت نشده است");
inline const QString CorrectionMode =
    QStringLiteral("هماکنون شما ميتوانيد محتويات فاکتور را تغيير دهيد\rفراموش نکنيد که بعد از "
                   "اتمام، تغييرات را ذخيره نماييد وگرنه تغييرات لحاظ نميگردد");
inline const QString SaveAndPrint = QStringLiteral("ذخيره و چاپ   F5");
inline const QString DateBeforeYear =
    QStringLiteral("تاريخ فاکتور نميتوان قبل از تاريخ شروع سال مالي باشد");
inline const QString DateAfterYear =
    QStringLiteral("تاريخ فاکتور نميتوان بزرگتر از تاريخ پايان سال مالي باشد");
inline const QString NothingToIssue = QStringLiteral("هيچ مقداري براي صدور وجود ندارد");
inline const QString ChooseParty = QStringLiteral("لطفا\" طرف حساب فاکتور را انتخاب نماييد");
inline const QString TypeNumber = QStringLiteral("لطفا\" شماره فاکتور را وارد نماييد");
inline const QString NegativeNumber =
    QStringLiteral("همينطوريش هم دو ميليارد و خرده اي شماره فاکتور مثبت براي انتخاب وجود "
                   "دارد\rميشه بي خيال شماره فاکتور کوچکتر از صفر بشين");
inline const QString Stored = QStringLiteral("فاکتور مورد نظر صادر شد\rشماره فاکتور = ");
inline const QString StoredVoucher = QStringLiteral("شماره سند  = ");
inline const QString ActivityText = QStringLiteral("اصلاح فاکتور POS");
inline const QString NoDeleteRight =
    QStringLiteral("كاربر محترم شما مجوز حذف فاکتور را دارا نمي باشيد.");
inline const QString NothingToDelete = QStringLiteral("فاكتوري براي ابطال وجود ندارد");
inline const QString AskDelete = QStringLiteral("آيا مطمئن به حذف فاکتور هستيد؟");
inline const QString Deleted = QStringLiteral("عمل حذف با موفقيت انجام شد");
inline const QString PaymentNote = QStringLiteral("وجه فاکتور خرده فروشي شماره ");
// The issued invoice's term cheques that a save drops: their count and sum, then what the save
// takes instead.
inline const QString ChequesDropped =
    QStringLiteral("اين فاکتور با %1 فقره چک مدت دار به مبلغ %2 ريال دريافت شده بود.\r");
inline const QString ChequesDroppedAuto =
    QStringLiteral("با ذخيره خودکار، اين چکها حذف مي شوند و تمام مبلغ فاکتور نقدي دريافت مي "
                   "شود.\rآيا فاکتور ذخيره شود؟");
inline const QString ChequesDroppedPaid =
    QStringLiteral("در وجه جديد فاکتور چکي ثبت نشده است و با ذخيره، اين چکها حذف مي شوند.\rآيا "
                   "فاکتور ذخيره شود؟");
// An answer of a server procedure that none of its tables lists.
QString UnknownAnswerText(int rv);
} // namespace ReviewTexts

// The messages of the procedures' answers; empty for a value the table does not list.
QString CanEditRefusalText(int rv);
QString CreateViewRefusalText(int rv);
QString CorrectionRefusalText(int rv);
QString DeleteRefusalText(int rv);

} // namespace tavrik::retail
