#pragma once

// The spreadsheet imports: goods, persons, sale prices of existing goods, rows of a retail
// discount list, articles of one voucher and the lines of a bank statement, each from the first
// sheet of a workbook (.xlsx, .xls or CSV) read by the workbook reader. The sheet has no header
// row: row 1 is data like any other.
//
// How the imports read a sheet (the same for every import):
// - The used range is rows 1 to N, N the last row holding a value in one of the import's
//   columns; a cell with a format and no value holds nothing, and a row whose columns are all
//   empty is passed over without a refusal.
// - A cell read as text: a text cell as it is, a number cell as its plain decimal (no exponent,
//   no trailing zeros: 6260001234567, 12.5), a boolean as "1" or "0", an empty cell as "".
// - A cell read as an amount or an integer: a number cell exactly; a text cell by the typed
//   number rules (Persian digits, a leading sign, one '.'; no grouping); an empty cell is 0.
//
// Writes: each row is whole or absent (the procedure's own savepoint; a bank line's voucher and
// its two articles in one), and rows are committed in batches, so a cancelled or stopped run keeps
// every row before the point it stopped at and a crash loses at most the batch under way, never
// part of a row.

#include "common/Money.h"
#include "platform/db/Connection.h"
#include "platform/workbook/Workbook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavrik::exchange::import {

enum class ImportKind
{
    Goods,
    Persons,
    Prices,
    Discounts,
    VoucherArticles, // one article a row, into the voucher of ImportOptions::voucherKey
    BankStatement,   // two balancing articles a line, in the open voucher of the line's date
};

struct ImportOptions
{
    // The article key (HeadS.A_Num) of the voucher that takes imported articles.
    int voucherKey = 0;
};

namespace cells {
QString Text(const workbook::Cell& c);
// Nothing when the cell holds no amount.
std::optional<Currency> Amount(const workbook::Cell& c);
std::optional<qint64> Integer(const workbook::Cell& c);
// A non-empty text of the digits 0 to 9, '-' and '.', with at most one '.'.
bool IsNumberText(QStringView s);
// A goods code, barcode or user code: the letters A to Z and a to z, the digits and
// ! @ $ % ^ & * ( ) _.
bool IsCodeText(QStringView s);
} // namespace cells

// The name of the temporary table the price management window prepares a retail discount list
// in; the discount import only adds rows to it.
inline const QString DiscountTable = QStringLiteral("TmpKalaRetail_Discount");
// Creates it on the connection when it is missing (a session's temporary table).
void CreateDiscountTable(db::Connection& c);

struct RowRefusal
{
    int row = 0; // from 1, as the sheet numbers it
    QStringList messages;
};

struct ImportResult
{
    enum class End
    {
        Done,      // every row gone through
        Empty,     // no row holds a value: nothing to do
        Refused,   // a precondition failed before any row (message)
        Cancelled, // the user stopped it; the rows before stay
        Stopped,   // an error stopped it (message); the rows before stay
    };
    End end = End::Done;
    int rows = 0;    // rows of the used range
    int created = 0; // rows written and committed
    QList<RowRefusal> refused;
    QString message;
    bool success() const { return end == End::Done; }
    // The rows not written: what the voucher window reports after an article import.
    int errorCount() const { return int(refused.size()); }
};

// What a run tells while it goes and asks between rows.
class ImportObserver
{
public:
    virtual ~ImportObserver() = default;
    // Before a row: its number (from 1) and its first cell as text.
    virtual void rowStarted(int row, const QString& firstCell);
    // After a row: the share of the rows done, 0 to 100.
    virtual void progressed(int percent);
    // Asked before each row; true ends the run as Cancelled.
    virtual bool cancelRequested();
};

// Rows committed together (see the header's note on writes).
inline constexpr int ImportBatchRows = 250;

ImportResult ImportSheet(ImportKind kind, db::Connection& c, const workbook::Sheet& sheet,
                         ImportObserver* observer = nullptr, const ImportOptions& options = {});
// Reads the first sheet of the file (a WorkbookError ends the run as Stopped with the
// reader's reason) and imports it.
ImportResult ImportFile(ImportKind kind, db::Connection& c, const QString& path,
                        ImportObserver* observer = nullptr, const ImportOptions& options = {});

// The lines of the summary shown at the end of a run.
QString SummaryText(ImportKind kind, const ImportResult& r);

namespace ImportTexts {
inline const QString Caption = QStringLiteral("ورود اطلاعات از فايل اکسل");
inline const QString NoFile = QStringLiteral("فايل اکسل مورد نظر را انتخاب نمائيد.");
inline const QString FileMissing = QStringLiteral("فايل مورد نظر وجود ندارد");
inline const QString ReadError = QStringLiteral("خطا در ورود داده از فایل Excel");
inline const QString NoWarehouse = QStringLiteral("هيچ انباري در سيستم تعريف نشده است");
inline const QString NoSection = QStringLiteral("هيچ گروه و بخشي در سيستم معرفي نشده است");
inline const QString NoUnit = QStringLiteral("کد واحد کالا اشتباه مي باشد.");
inline const QString NameTooLong = QStringLiteral("طول نام کالا نمي تواند بيش از 120 باشد");
inline const QString NameEmpty = QStringLiteral("نام کالا نمی توان تهی باشد");
inline const QString BarcodeTooLong = QStringLiteral("طول بارکد نمي تواند بيش از 30 باشد");
inline const QString BarcodeBad = QStringLiteral("بارکد وارد شده صحيح نمي باشد");
inline const QString UserCodeTooLong = QStringLiteral("طول کد کاربر نمي تواند بيش از 30 باشد");
inline const QString UserCodeBad = QStringLiteral("کد کاربر وارد شده صحيح نمي باشد");
inline const QString SectionBad = QStringLiteral("کد بخش وارد شده صحیح نمی باشد");
inline const QString PriceNotAmount = QStringLiteral("مبلغ وارد شده در ستون قیمت عدد نیست");
inline const QString GoodsCreateError = QStringLiteral("خطا در ايجاد");
inline const QString PersonNameTooLong = QStringLiteral("طول نام شخص نمي تواند بيش از 60 باشد");
inline const QString TelTooLong = QStringLiteral("طول تلفن نمي تواند بيش از 15 باشد");
inline const QString TelBad = QStringLiteral("تلفن وارد شده صحيح نمي باشد");
inline const QString MobileTooLong = QStringLiteral("طول موبايل نمي تواند بيش از 15 باشد");
inline const QString MobileBad = QStringLiteral("موبايل وارد شده صحيح نمي باشد");
inline const QString FaxTooLong = QStringLiteral("طول فکس نمي تواند بيش از 15 باشد");
inline const QString FaxBad = QStringLiteral("فکس وارد شده صحيح نمي باشد");
inline const QString AddrTooLong = QStringLiteral("طول آدرس نمي تواند بيش از 250 باشد");
inline const QString PostalTooLong = QStringLiteral("طول کد پستی نمي تواند بيش از 20 باشد");
inline const QString NationalTooLong = QStringLiteral("طول کد ملی نمي تواند بيش از 20 باشد");
inline const QString TaxCodeTooLong = QStringLiteral("طول کد اقتصادی نمي تواند بيش از 15 باشد");
inline const QString PersonNotMade = QStringLiteral("شخص ايجاد نشد: نام يا کد شخص پذيرفته نيست");
inline const QString KindNotInteger = QStringLiteral("نوع شخص در ستون نهم عدد صحیح نیست");
inline const QString GoodsCodeBad = QStringLiteral("کد کالاي وارد شده صحيح نمي باشد.");
inline const QString AmountBad = QStringLiteral("مبلغ وارد شده صحيح نمي باشد");
inline const QString DiscountKindBad = QStringLiteral("نوع تخفيف بايد صفر و يا يک باشد.");
inline const QString DiscountKindNotInteger = QStringLiteral("نوع تخفيف در ستون سوم عدد صحیح نیست");
inline const QString NoDiscountList = QStringLiteral("ليست تخفيف در حال آماده سازي نيست");
inline const QString ArticleOneCode =
    QStringLiteral("در هر سطر باید فقط یکی از کدهای بدهکار یا بستانکار درج شود");
inline const QString ArticleAccountBad = QStringLiteral("کد حساب در حساب های معین و تفصیلی نیست");
inline const QString ArticleAmountBad = QStringLiteral("مبلغ خالی، صفر یا منفی است");
inline const QString ArticleNoteEmpty = QStringLiteral("شرح آرتیکل خالی است");
inline const QString ArticleLimitPassed = QStringLiteral("سقف گردش حساب رعایت نشده است");
inline const QString ArticleAmountNotNumber = QStringLiteral("مبلغ در ستون سوم عدد نیست");
inline const QString ArticleInsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString BankCodeBad = QStringLiteral("کد حسابداری بانک صحیح نمی باشد");
inline const QString CounterCodeBad = QStringLiteral("کد حسابداری طرف حساب صحیح نمی باشد");
inline const QString CounterTakesDetail =
    QStringLiteral("کد انتخاب شده تفضیل پذیر است . امکان ورود ندارد.");
inline const QString BankDateBad = QStringLiteral("تاریخ وارد شده صحیح نمی باشد");
inline const QString VoucherNumberOutOfRange =
    QStringLiteral("شماره مورد نظر شما خارج از رنج اعداد معتبر مي باشد");
inline const QString VoucherNumberTaken =
    QStringLiteral("شماره مورد نظر تکراري است و سندي با اين شماره قبلاً در اين سيستم به وجود آمده.");
inline const QString VoucherNotMade = QStringLiteral("خطا در ايجاد سند مورد نظر");
inline const QString BankDefaultNote = QStringLiteral("ثبت از طریق ورود اطلاعات صورت حساب بانک");
inline const QString ActivityArticleFromSheet = QStringLiteral("ایجاد رکورد از طریق اکسل");
inline const QString ActivityArticle = QStringLiteral("ایجاد رکورد");
inline const QString ActivityVoucher = QStringLiteral("ايجاد سند حسابداري");
// The summary.
inline const QString SummaryCreated = QStringLiteral("تعداد سطرهای ثبت شده : ");
inline const QString SummaryUpdated = QStringLiteral("تعداد کالاهای به روز شده : ");
inline const QString SummaryRefused = QStringLiteral("تعداد سطرهای رد شده : ");
inline const QString SummaryRow = QStringLiteral("سطر ");
inline const QString SummaryCancelled = QStringLiteral("ورود اطلاعات به درخواست شما متوقف شد.");
inline const QString SummaryEmpty = QStringLiteral("فايل اکسل هيچ سطري ندارد.");
inline const QString SummaryMore = QStringLiteral("و سطرهای رد شده دیگر : ");
} // namespace ImportTexts

} // namespace tavrik::exchange::import
