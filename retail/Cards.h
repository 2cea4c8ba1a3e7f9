#pragma once

// A deduction from one of the shop's customer cards at the counter: the card on the reader is
// identified against GCard, the deduction is recorded as a pending card transaction
// (GCard_NewAction) and written as a card line (kind "4") of the temporary payment. Every
// value from the card or the cashier is a bound parameter; the card password is compared in
// constant time, never logged or shown, and a card stops being tried after
// kMaxCardPasswordErrors wrong passwords in a row.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/station/CardReader.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::retail {

class PaymentStore;

enum class TCardType
{
    SCK_None,
    SCK_Credit,
    SCK_Gift,
    SCK_Loyalty
};

inline constexpr int kMaxCardPasswordErrors = 3;

struct GCardRow
{
    QString CardType, GuyCode, LastStatus, ExpShDate;
    Currency LastValue;
    int PassErrCount = 0;
};
std::optional<GCardRow> ReadGCard(db::Connection& server, const QString& cardSN);

// Whether a card expiring on `expShDate` (solar "yyyy/mm/dd") is still valid on `today` (the
// same text): the expiry day itself is.
bool CardStillValid(const QString& todaySolar, const QString& expShDate);

// The kind a card's block 6 names ("CK_Credit", "CK_Gift", "CK_Loyalty"), with its text.
TCardType CardTypeOfBlock(const QString& block, const QString& cardType, QString& kindText);

// Equal texts, compared without an early exit.
bool SamePassword(const QString& typed, const QString& stored);

// What the payment window needs to record a deduction.
struct CardDeductionContext
{
    qint64 vajhId = 0;      // FR_TmpVajhID
    QString seAcc;          // FR_BestanCodeTarafHesab
    QString invoiceGuyCode; // FR_GuyCode
    QDate serverDate;       // ServerDate
    QString cashierFamily;  // Chr_Famil of the cashier
};

class CardPayment
{
public:
    CardPayment(db::Connection& server, PaymentStore& store, app::TCard* reader);

    // The card tab's state.
    QString cardNumber;
    QString kindText;
    TCardType SCardType = TCardType::SCK_None;
    QString SCardPayType;
    Currency MandeOFCard;
    Currency balanceBox;
    QString CardTAction;
    bool panelEnabled = false;

    // Reads the card on the reader and checks it; messages go through common/Dialogs.h.
    void identify(const CardDeductionContext& ctx);

    enum class Focus
    {
        None,
        Amount,
        Password
    };
    struct Result
    {
        bool recorded = false; // the transaction and its payment line are written
        Focus focus = Focus::None;
    };
    Result deduct(Currency amount, const QString& password, const CardDeductionContext& ctx);

    // The account the deduction's line debits, "" with the messages shown when there is none.
    QString debitAccount();

    // Window name for the error log.
    QString logSource = QStringLiteral("FR_VajhFactor");

private:
    void clearCard();
    db::Connection& m_server;
    PaymentStore& m_store;
    app::TCard* m_reader;
};

// The pending card transactions of a sale's payment lines are cancelled (the amounts go back
// to the cards) when the sale is abandoned, and committed when its invoice is issued. Both
// answer how many transactions they changed.
int CancelPendingCardDeductions(db::Connection& server, db::Connection& payments, qint64 vajhId);
int CommitCardDeductions(db::Connection& server, db::Connection& payments, qint64 vajhId);
// A start after a crash: the pending deductions station `chCode` took whose sale no longer
// exists (no card line of a working invoice in the server's or the local payment tables
// carries them) go back to their cards; a recalled sale keeps its own. Answers how many.
int ReturnAbandonedCardDeductions(db::Connection& server, db::Connection* local,
                                  const QString& chCode);
// The same for the stations of this computer, on the program's connections; errors are
// logged and the start goes on.
void ReturnAbandonedCardDeductionsAtStart();
// The payment headers of a working invoice in its payment store.
QList<qint64> PaymentHeadersOfInvoice(db::Connection& payments, qint64 tmpHFId);

namespace CardTexts {
inline const QString ReadError = QStringLiteral("خطا در تشخيص کارت.\r\nلطفا مجددا امتحان نماييد");
inline const QString OtherOwner =
    QStringLiteral("کارت انتخاب شده متعلق به اين شخص نمي باشد.\rآيا مايل به ادامه عمليات هستيد؟");
inline const QString Cancelled = QStringLiteral("کارت انتخاب شده . ابطال شده است.");
inline const QString Disabled = QStringLiteral("کارت انتخاب شده ، غير فعال شده است.");
inline const QString Expired = QStringLiteral("تاريخ انقضاي کارت از تاريخ امروز گذشته است.");
inline const QString EnterAmount = QStringLiteral("مقدار مورد نظر براي کسر از کارت را وارد نماييد");
inline const QString NotEnough = QStringLiteral("مقدار اعتبار کارت به اندازه کافي نمي باشد");
inline const QString Pending =
    QStringLiteral("اين کارت داراي يک تراکنش ثبت نشده است. \r\n براي استفاده در ابتدا بايد تراکنش "
                   "هاي بدون ثبت را لغو نمائيد");
inline const QString WrongPassword = QStringLiteral("رمز وارد شده صحيح نمي باشد");
inline const QString PasswordLocked = QStringLiteral(
    "رمز اين کارت بيش از حد مجاز اشتباه وارد شده است.\r\nتا بازنشاني رمز کارت، امکان "
    "کسر از آن وجود ندارد");
inline const QString Changed = QStringLiteral("کارت عوض شده است.");
inline const QString ActionDesc = QStringLiteral("برداشت از کارت در هنگام خريد خرده فروشي");
inline const QString BadNumber = QStringLiteral("شماره کارت معتبر نيست");
inline const QString Inactive = QStringLiteral("کارت غير فعال است");
inline const QString ShortCharge = QStringLiteral("مقدار شارژ کارت به اندازه مورد نياز نمي باشد");
inline const QString DuplicateNumber = QStringLiteral("شماره تراکنش تکراري است");
inline const QString NoOwner = QStringLiteral("کارت بي صاحب است");
inline const QString NoOwnerAccount = QStringLiteral("خطا در پيدا کردن کد بستانکاري کارت اعتباري");
inline const QString NoGiftAccount =
    QStringLiteral("حساب هزينه کارتهاي هديه در سيستم ايجاد نشده است\r\nدر ابتدا اين حساب را در "
                   "قسمت تنظيمات حسابداري براي سيستم خود تعيين نماييد");
inline const QString CreditLine = QStringLiteral("برداشت از کارت اعتباري - تراکنش ");
inline const QString GiftLine = QStringLiteral("برداشت از کارت هديه - تراکنش ");
inline const QString KindPurchase = QStringLiteral("کارت خرید");
inline const QString KindCredit = QStringLiteral("اعتباري");
inline const QString KindGift = QStringLiteral("هديه");
inline const QString KindLoyalty = QStringLiteral("باشگاه مشتري");
} // namespace CardTexts

} // namespace tavrik::retail
