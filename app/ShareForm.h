#pragma once

// The rules of the shared short-input dialog, the lookup lists, the label sheets, the phone
// book and the goods baskets: their texts, checks and database work, without a window.

#include "common/Money.h"
#include "platform/db/Connection.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace tavrik::app {

namespace ShareTexts {
inline const QString Caption = QStringLiteral("فرم استفاده مشترک جهت ايجاد صندوق - هزينه - ...");
inline const QString Unsaved1 = QStringLiteral("تغييرات شما اعمال نشده است.");
inline const QString Unsaved2 = QStringLiteral("آيا واقعاً مي خواهيد از اين قسمت خارج شويد");
inline const QString UnsavedQuestion = Unsaved1 + QStringLiteral("\r\n") + Unsaved2;
inline const QString NoSandoghName = QStringLiteral("نام صندوق جديد را وارد کنيد؟");
inline const QString NoHazinehName = QStringLiteral("نام هزينه جديد را وارد کنيد؟");
inline const QString NoDaramadName = QStringLiteral("نام درآمد جديد را وارد کنيد؟");
inline const QString NoUnitName = QStringLiteral("نام واحد جديد را وارد کنيد؟");
inline const QString NoGroupSName = QStringLiteral("نام گروه كالاي خدماتي را وارد کنيد؟");
inline const QString NextYearExists =
    QStringLiteral("سال مالي آتي ايجاد شده است\r\nجهت جلوگيري از بروز هرگونه ايراد در هنگام "
                   "انتقال اطلاعات به سال مالي آتي\r\nايجاد حساب در اين سال غير ممکن مي باشد");
inline const QString OpeningBalanceNote =
    QStringLiteral("موجودی افتتاحیه بصورت خوردکار در سند افتتاحیه ثبت می گردد.");
inline const QString UnitNoDecimals = QStringLiteral("اين واحد کالا اعشار پذير نمي باشد");
inline const QString UnitDecimals = QStringLiteral("اين واحد کالا اعشار پذير است");
inline const QString Confirm = QStringLiteral("تأييد");
inline const QString Cancel = QStringLiteral("انصراف");

// Voucher numbers.
inline const QString SanadEmpty = QStringLiteral("شماره سند مورد نظر را وارد نماييد.");
inline const QString SanadNotNumber = QStringLiteral("شماره سند خود را با دقت وارد نماييد.");
inline const QString SanadRange =
    SanadNotNumber + QStringLiteral("\r\nاين عدد مي توان بين بازه 1 الي 2147483600 باشد.");
inline const QString SanadFinal =
    QStringLiteral("سند مورد نظر شما هماكنون به صورت قطعي در آمده است  .");
inline const QString SanadMissing = QStringLiteral("سندي با اين شماره وجود ندارد.");
inline const QString SanadSure = QStringLiteral("آيا از شماره سند وارد شده اطمينان كامل داريد ؟");
inline const QString NewSanadSure =
    QStringLiteral("آيا واقعاً ميخواهيد سند جديدي با شماره مورد نظرتان ايجاد گردد؟");
inline const QString SpinRange = QStringLiteral("مقدار انتخاب شده صحيح نمي باشد . ");
inline const QString PickSanad = QStringLiteral("لطفا شماره مورد نظر خود را انتخاب كنيد");
inline const QString OperationSure = QStringLiteral("آيا از انجام اين عمليات مطمئن هستيد؟");
inline const QString FindSanadCaption = QStringLiteral("انتخاب سند حسابداري");
inline const QString BtnSelectSanad = QStringLiteral("انتخاب از ليست اسناد غير قطعي  Ctrl+F3");
inline const QString BtnSelectSanadF2 = QStringLiteral("انتخاب از ليست اسناد غير قطعي  F2");
inline const QString RzNewSanad = QStringLiteral("ايجاد سند حسابداري جديد در صورتي كه موجود نباشد");
inline const QString RzGheireGhate = QStringLiteral("انتخاب از اسناد غير قطعي");
inline const QString SanadDescCaption = QStringLiteral(" تعيين توضيحات سند  ");

// Labels.
inline const QString NoTopDesc = QStringLiteral("توضيح بالاي برچسب را وارد كنيد");
inline const QString NoBottomDesc = QStringLiteral("توضيح پائين برچسب را وارد كنيد");
inline const QString NoLabelModel = QStringLiteral("لطفا مدل صفحه چاپ باركد را انتخاب كنيد");
inline const QString NoLabelCount = QStringLiteral("تعداد چاپ را وارد كنيد");
inline const QString NoLabelTemplate = QStringLiteral("فايل گزارش در مسير مورد نظر يافت نشد");
inline const QString LabelCaption = QStringLiteral("چاپ باركد");
inline const QString ModelHint = QStringLiteral("تغيير مشخصات چاپ برچسب");
inline const QString RzName = QStringLiteral("نمايش نام و قيمت كالا");
inline const QString RzTop = QStringLiteral("نمايش توضيج بالاي برچسب");
inline const QString RzDesc = QStringLiteral("نمايش توضيح پائين برچسب");

// Receipt print options and invoice profit.
inline const QString RChapHeader = QStringLiteral("سربرگ رسيد وجه چاپ شود");
inline const QString RChapRaas = QStringLiteral("راس گيري چک ها چاپ شود");
} // namespace ShareTexts

// ---- Voucher numbers ----

inline constexpr qint64 kSanadUpperBound = 2147483600;

// The checks of a typed voucher number, in their order; the message of the first that fails.
// `lowerBound` is 1, or -1 on the existing-voucher page for a user who may pick voucher -1;
// `absoluteText` tests the digits of the number without its sign (that page does).
std::optional<QString> CheckSanadNumberText(const QString& text, qint64 lowerBound,
                                            bool absoluteText = false);
// The number of a text that passed CheckSanadNumberText.
qint64 SanadNumberOf(const QString& text);
// The highest M_Num of the main set (HeadS) or of the second set (HeadS2), 0 when none.
int HighestSanadNumber(db::Connection& c, bool secondSet);
// The final flag of the main set's voucher with this number (Null counts as final); none when
// no voucher has it.
std::optional<bool> SanadIsFinal(db::Connection& c, qint64 mNum);

// ---- Label sheets ----

struct TLabelModel
{
    qint64 Row_Id = 0;
    QString L_Name;
    double L_WPage = 0, L_HPage = 0, L_ColumnNo = 0, L_RowGap = 0, L_ColumnGap = 0, L_Height = 0,
           L_Witdh = 0, L_FTop = 0, L_FLeft = 0;
    QString L_KNFont, L_DecTFont, L_DecBFont;
    int L_KNSize = 0, L_DecTSize = 0, L_DecBSize = 0;
};

namespace LabelTexts {
inline const QString Caption = QStringLiteral("مشخصات چاپ برچسب");
inline const QString Millimetres = QStringLiteral("تمامي فاصله ها به ميلي متر مي باشد.");
inline const QString RollNote =
    QStringLiteral("(  ارتفاع 1- به مفهوم رول برچسب يا ارتفاع ناحدود مي باشد  )");
inline const QString OutOfRange = QStringLiteral("مقدار وارد شده خارج از رنچ تعيين شده مي باشد");
inline const QString NoName = QStringLiteral("لطفاً نام مدل را وارد کنيد.");
inline const QString NoPageWidth = QStringLiteral("لطفاً طول صفحه را وارد کنيد.");
inline const QString NoPageHeight = QStringLiteral("لطفاً عرض صفحه را وارد کنيد.");
inline const QString NoColumnNo = QStringLiteral("لطفا تعداد برچسب در هر سطر را وارد كنيد");
inline const QString BadRowGap = QStringLiteral("لطفا فاصله بين برچسب ها در سطر را وارد کنيد");
inline const QString BadColumnGap = QStringLiteral("لطفا فاصله بين برچسب ها در ستون وارد کنيد");
inline const QString NoWidth = QStringLiteral("لطفا طول بر چسپ را وارد کنيد.");
inline const QString NoHeight = QStringLiteral("لطفا عرض بر چسب را وارد کنيد.");
inline const QString BadTop = QStringLiteral("لطفا فاصله اولين بر چسب از بالا را وارد کنيد");
inline const QString BadLeft = QStringLiteral("لطفا فاصله اولين  بر چسب از چپ را وارد کنيد");
inline const QString WidthOverPage = QStringLiteral("طول برچسب از طول صفحه نبايد بزرگتر باشد");
inline const QString HeightOverPage = QStringLiteral("عرض برچسب از عرض صفحه نبايد بزرگتر باشد");
inline const QString RowTooWide =
    QStringLiteral("در وارد كردن اعداد دقت كنيد . تعداد و طول برچسب ها با پهناي صفحه هماهنگي "
                   "ندارد ");
inline const QString DuplicateName = QStringLiteral("نام وارد شده تکراري مي باشد");
inline const QString Saved = QStringLiteral("اصلاح با موفقيت انجام شد");
inline const QString ConfirmButton = QStringLiteral("تاييد   Ctrl+S");
inline const QString BackButton = QStringLiteral("بازگشت   Esc");
} // namespace LabelTexts

// Which box a refused model points at.
enum class LabelField
{
    Name,
    PageWidth,
    PageHeight,
    ColumnNo,
    RowGap,
    ColumnGap,
    Width,
    Height,
    Top,
    Left
};

struct LabelRefusal
{
    LabelField field;
    QString message;
};

// A fractional box value made whole by the process rounding (upward).
qint64 WholeValue(double v);
// The width a row of labels takes from the page's left edge.
qint64 LabelRowWidth(const TLabelModel& m);
std::optional<LabelRefusal> CheckLabelModel(const TLabelModel& m);

QList<TLabelModel> ReadLabelModels(db::Connection& c);
std::optional<TLabelModel> ReadLabelModel(db::Connection& c, qint64 rowId);
// Another model (not `m`) already has the name.
bool LabelNameTaken(db::Connection& c, const TLabelModel& m);
// Stores every column of the model in its row.
void UpdateLabelModel(db::Connection& c, const TLabelModel& m);

// ---- Label printing ----

// The last choices of the label descriptions of a company (Co_Options of QV_MDB).
struct TLabelDescriptions
{
    bool topVisible = false;
    QString topText;
    bool bottomVisible = false;
    QString bottomText;
};
TLabelDescriptions ReadLabelDescriptions(db::Connection& master, int coId);
void SaveLabelDescriptions(db::Connection& master, int coId, const TLabelDescriptions& d);

struct TLabelGoods
{
    QString K_Code, Barcode, K_CodeUser, K_CodeFani, K_Name1;
};
// The code printed as bar code, by the answer of WhichKalaCode().
QString PrintedLabelCode(const QString& whichKalaCode, const TLabelGoods& goods);
// The key of this station's rows in the label queue: the cash station, else the login,
// else the computer's name.
QString LabelQueueKey();
// Empties this station's rows of TmpPrintLabel and queues `count` labels of the goods, in one
// transaction; answers the printed code.
QString PrintKalaLabels(db::Connection& c, const QString& queueKey, const TLabelGoods& goods,
                        int count);

// ---- Lookup lists ----

enum TDefined_Value_Type : int
{
    DFT_Bank = 0,
    DFT_City,
    DFT_Hazineh,
    DFT_Daramad,
    DFT_GVajhBeSandogh,
    DFT_PVajhAzSandogh,
    DFT_Kh_Khadamat,
    DFT_Fo_Khadamat,
    DFT_Kh_Factor,
    DFT_Fo_Factor,
    DFT_BFo_Factor,
    DFT_BKh_Factor,
    DFT_Reminder,
    DFT_GVajhResid,
    DFT_PVajhResid,
    DFT_R_Anbar,
    DFT_H_Anbar,
    DFT_E_Anbar,
    DFT_BankSanad,
    DFT_M_Kala,
    DFT_K_Kala,
    DFT_Z_Kala,
    DFT_Article,
    DFT_FKH_Khadamat,
    DFT_FFo_Khadamat,
    DFT_Guys_Asnaf,
    DFT_FutureCommiment,
    DFT_ReasonOfReturn,
};
inline constexpr int kDefinedValueTypeCount = 28;

struct TDefinedValueList
{
    int Kind = 0;
    int Typ = 0;
    QString title;
    QString addCaption;
    QString changeCaption;
};
TDefinedValueList DefinedValueList(TDefined_Value_Type t);

namespace DefinedValueTexts {
inline const QString NoName = QStringLiteral("نام را وارد نماييد");
inline const QString Duplicate = QStringLiteral("نام نمي توان تکراري باشد");
inline const QString InsertError = QStringLiteral("خطا در درج مقدار جديد در بانک اطلاعاتي");
inline const QString NothingPicked = QStringLiteral("هيچ داده اي انتخاب نشده است");
inline const QString DeleteSure = QStringLiteral("آيا مطمئن هستيد؟");
} // namespace DefinedValueTexts

// Adds a text to a list through New_Defined_Value; throws db::DbError (a duplicate names
// IX_Defined_Value).
void AddDefinedValue(db::Connection& c, int kind, int typ, const QString& note);
void ChangeDefinedValue(db::Connection& c, qint64 id, const QString& note);
void DeleteDefinedValue(db::Connection& c, qint64 id);

// ---- Goods baskets ----

struct TBasketLine
{
    QString K_Code, K_Name1, K_CodeUser;
    Quantity K_Qty;
    Currency K_Price;
    Currency KPrice; // K_Qty x K_Price
};
// A basket's total: the sum of its lines' quantity x price, each rounded upward to the
// money's four places as every goods line is.
Currency BasketLineTotal(const Quantity& qty, const Currency& price);

} // namespace tavrik::app
