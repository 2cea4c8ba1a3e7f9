#pragma once

// A person's statement of account without its window: the options of a build, the rows with
// their running balance and its side, the balance carried in and the totals, the fiscal years
// a statement may read and the connection to an earlier one, the reconciliation marks, the
// balance SMS text and the rows handed to the due-date averaging.

#include "common/Money.h"
#include "persons/procedures/statement.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>
#include <memory>

namespace tavrik::persons {

// Which rows a build shows by their reconciliation mark.
enum TViewVerifyKind
{
    Vvk_NOP = 0,
    Vvk_Verified = 1,
    Vvk_NotVerified = 2
};
QString VerifyKindArgument(TViewVerifyKind k); // "2", "1", "0"

struct StatementOptions
{
    QString guyCode;
    QString azText, taText;       // solar date texts of the range
    int sKind = 0;                // RadioGroup1
    QString searchText;           // edit3, as typed
    QString searchAmountText;     // sedit1, as typed (any digits); empty or 0: no amount filter
    int fieldKind = 0;            // SelectedFieldKind
    int repKind = 0;              // Rz_RepKind: 0 "Acc", 1 "All"
    bool withInstalments = false; // Ch_Ghest
    TViewVerifyKind verify = Vvk_NOP;
};

// The side text of a balance: "بد" above zero (the person owes), "بس" below, "-" at zero.
QString SideOfBalance(Currency b);
// The label of the opening balance: "بد", "بس" or empty when the sides are equal.
QString OpeningSideLabel(Currency debit, Currency credit);

struct StatementRow : database::BillRow
{
    StatementRow() = default;
    explicit StatementRow(database::BillRow r) : database::BillRow(std::move(r)) {}
    qint64 RID = 0;
    Currency Mandeh; // |running balance|
    QString Tashkis; // its side
    QString ShDate;  // solar text of S_Date
};

struct Statement
{
    Currency openBedeh, openBestan;
    Currency openMandeh() const;
    QString openSide; // Label11
    QVector<StatementRow> rows;
    Currency totBedeh, totBestan; // up to the end of the range
    Currency totMandeh() const;
    // The totals' colour rule: red when the debit is at least the credit, navy otherwise.
    bool totalsRed() const { return totBedeh >= totBestan; }
    bool totalsRead = false; // false: the totals procedure failed and kept nothing new
};

// The arguments of the statement's function for the options (the amount box's 0 and an empty
// box mean no amount filter; the typed search text goes as a bound value).
database::BillArgs BillArgsOf(const StatementOptions& o);
QString RepKindArgument(int repKind); // "Acc" / "All"

// Computes Mandeh and Tashkis of every row from the opening balance.
void ApplyRunningBalance(Currency openBedeh, Currency openBestan, QVector<StatementRow>& rows);

// The whole build on `year` (the statement's connection): opening balance, rows and running
// balance, totals by CalcGuyMandeForBillGuy. Throws db::DbError for the reads; a failure of
// the totals procedure is logged through `logError` and leaves totalsRead false.
// `storage` is a list the rows are read into after it is emptied: a window building its
// statement again hands the rows of the last build, whose memory is then used again.
Statement BuildStatement(db::Connection& year, const StatementOptions& o,
                         const std::function<void(const std::exception&)>& logError = {},
                         QVector<StatementRow> storage = {});

// ---- fiscal years ----------------------------------------------------------------------------

struct FiscalYear
{
    int id = 0;
    QString name;
    QDate begin, last;
    QString dbName;
};
// The company's years, newest first.
QList<FiscalYear> LoadFiscalYears(db::Connection& master, int coId);

// ---- reconciliation --------------------------------------------------------------------------

// Writes the marks of all rows to their articles in one transaction: every row `forceKind`
// when `forceDone`, else its own mark. Answers the number of articles written.
int SaveVerifyStatus(db::Connection& year, const QVector<StatementRow>& rows, bool forceDone,
                     bool forceKind);

// ---- the balance SMS -------------------------------------------------------------------------

// Line i of the movements: "i- (" amount sign date ")" and a carriage return.
QString SmsMovementLine(int i, const StatementRow& row);
// The three lines from the row `current` backwards (the first row repeats at the top).
QString SmsMovementLines(const QVector<StatementRow>& rows, int current);
QString FillBillSmsTemplate(const QString& tpl, const QString& name, const QString& dateText,
                            const QString& lines, const QString& balanceText,
                            const QString& diagnosis, const QString& coName, const QString& coTel);

// ---- due-date averaging ----------------------------------------------------------------------

struct AveragingItem
{
    QString DATE_CH;
    Currency PRICE_CH;
};
// The selected rows' debits (side 0) or credits (side 1), in the order of the selection,
// leaving out amounts of 0.
QList<AveragingItem> AveragingItems(const QVector<StatementRow>& rows, const QList<int>& selected,
                                    int side);

namespace StatementTexts {
inline const QString Caption = QStringLiteral("نمايش صورتحساب  اشخاص تجاري");
inline const QString Debtor = QStringLiteral("بد");
inline const QString Creditor = QStringLiteral("بس");
inline const QString BadStart = QStringLiteral("تاريخ شروع را درست وارد کنيد");
inline const QString BadEnd = QStringLiteral("تاريخ نهايي را درست وارد کنيد");
inline const QString NoParty = QStringLiteral("شخص مورد نظر را انتخاب کنيد");
inline const QString NoStart = QStringLiteral("تاريخ شروع گزارش راوارد کنيد");
inline const QString NoYearDb =
    QStringLiteral("امکان اتصال به داده هاي مربوط به سال قبل وجود ندارد");
inline const QString NoPersons =
    QStringLiteral("هنوز هيچ شخص يا شرکتي براي مشاهده صورتحسابش ساخته نشده است");
inline const QString NoCard = QStringLiteral("کارت پيدا نشد");
inline const QString BadCard = QStringLiteral("کارت نامعتبر است");
inline const QString SaveMarks =
    QStringLiteral("شما تغییراتی در ستون چک داده اید آیا مایل به ذخیره آن هستید ؟");
inline const QString NoSmsTemplate = QStringLiteral("هيچ الگويي براي ارسال پيامک تعريف نشده است.");
inline const QString NothingToSms = QStringLiteral("موردي براي ارسال پيامک وجود ندارد!!");
inline const QString SmsSent = QStringLiteral("پيامکهاي مورد نظر به درستي ارسال گرديد");
inline const QString NoTemplateFile = QStringLiteral("فايل گزارش در مسير مورد نظر يافت نشد\r\n");
inline const QString ChooseParty = QStringLiteral("لطفا \"طرف حساب  را انتخاب نماييد");
inline const QString Reminder = QStringLiteral("يادآوري :");
inline const QString ExportName = QStringLiteral("صورت حساب ");
inline const QString NotBuilt = QStringLiteral("پنجره اين سند هنوز در برنامه ساخته نشده است");
inline const QString EditorBusy = QStringLiteral(
    "پنجره ويرايش اين نوع سند با تغييرات ذخيره نشده باز است؛ ابتدا آن را ذخيره يا رها کنيد");
inline const QString NoFaxCommand = QStringLiteral("فرمان ارسال فکس تعيين نشده است");
inline const QString FaxHandedOver = QStringLiteral("تصوير فکس به فرمان ارسال فکس سپرده شد");
inline const QString FaxFailed = QStringLiteral("فرمان ارسال فکس اجرا نشد");
inline const QString AveragingStandIn =
    QStringLiteral("رأس گيري: %1 رديف، جمع %2 ريال، تاريخ رأس %3");
} // namespace StatementTexts

} // namespace tavrik::persons

// Texts and plain values only, as BillRow: a growing list of rows moves its block.
Q_DECLARE_TYPEINFO(tavrik::persons::StatementRow, Q_RELOCATABLE_TYPE);
