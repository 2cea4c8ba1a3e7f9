/*
 * Holds the window-free rules behind several small dialogs: it checks typed voucher numbers and
 * label sheet measures, and reads and writes label models, the label queue and the lists of
 * default texts. The checks return the message to show, or nothing when the input passes, and
 * leave the showing to the caller. The writing functions check nothing themselves, so a label
 * model should go through CheckLabelModel and LabelNameTaken before UpdateLabelModel stores it. No
 * state is kept between calls: data lives in the database behind the connection passed in, and
 * only the queue key looks at the globals of the running session.
 */
#include "app/ShareForm.h"

#include "app/AppGlobals.h"
#include "common/NumberText.h"
#include "common/TextRoutines.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <QSysInfo>
#include <cmath>

namespace tavrik::app {

using db::Query;

// ---- Voucher numbers ----

std::optional<QString> CheckSanadNumberText(const QString& text, qint64 lowerBound,
                                            bool absoluteText)
{
    // SanadNumberOf repeats this same normalizing and trimming; the two must stay alike, or a text
    // could pass here and be read there as another number.
    const QString t = NormalizeNumberText(text).trimmed();
    if (t.isEmpty())
        return ShareTexts::SanadEmpty;
    // The number is parsed with its sign, while the digit test below may work on a copy without
    // it. With absoluteText, "-1" is tested as "1" but still meets the range check as -1, so it
    // passes only when lowerBound is -1 or less.
    const std::optional<qint64> n = ParseIntegerText(t);
    QString digits = t;
    if (absoluteText && digits.startsWith(u'-'))
        digits.remove(0, 1);
    if (!n || !IsNumericText(digits))
        return ShareTexts::SanadNotNumber;
    // Both ends are allowed: 2147483600 passes and 2147483601 gets the range message. The upper
    // bound lies below the largest 32-bit integer, 2147483647, so an accepted number still fits an
    // int.
    if (*n < lowerBound || *n > kSanadUpperBound)
        return ShareTexts::SanadRange;
    return std::nullopt;
}

// Meant for text that has already passed the check. Text that does not parse gives 0 instead of an
// error, so the result alone does not show that the input was good.
qint64 SanadNumberOf(const QString& text)
{
    return ParseIntegerText(NormalizeNumberText(text).trimmed()).value_or(0);
}

// COALESCE turns the Null that MAX gives for an empty table into 0, so a caller can add one to the
// answer and get 1 for the first voucher.
int HighestSanadNumber(db::Connection& c, bool secondSet)
{
    return Query::scalar(c, secondSet ? QStringLiteral("SELECT COALESCE(MAX(M_Num), 0) FROM HeadS2")
                                      : QStringLiteral("SELECT COALESCE(MAX(M_Num), 0) FROM HeadS"))
        .toInt();
}

// Has three outcomes: no value for a missing voucher, true for a final one, false for an open one.
// Test for a value before reading it, because an optional holding false is itself true in a
// condition.
std::optional<bool> SanadIsFinal(db::Connection& c, qint64 mNum)
{
    Query q(c, QStringLiteral("SELECT Fiexd FROM HeadS WHERE M_Num = :N"));
    q.bind(QStringLiteral("N"), mNum);
    if (!q.first())
        return std::nullopt;
    // Null is tested on its own so that it counts as final; any other value than 1 means the
    // voucher is still open.
    return q[u"Fiexd"].isNull() || q[u"Fiexd"].toInt() == 1;
}

// ---- Label sheets ----

qint64 WholeValue(double v)
{
    // A box value such as 2.0000000001 that only looks fractional is whole.
    const double r = std::round(v);
    // The tolerance stops floating-point noise from adding a whole unit: 2.0000000001 is
    // 0.0000000001 away from 2 and gives 2, where ceil alone would give 3.
    if (std::fabs(v - r) < 1e-9)
        return qint64(r);
    // A real fraction goes up, so 50.2 becomes 51. Whole negatives never get here, which keeps the
    // page height mark -1 as -1.
    return qint64(std::ceil(v));
}

// Adds one step of label plus gap for every column but the last, then the last label without a gap
// and the left margin. Width 30, gap 2, three columns and margin 5 give a step of 32, then 64,
// then 64 + 35 = 99.
qint64 LabelRowWidth(const TLabelModel& m)
{
    // Each stage is made whole before the next uses it, so fractions grow with the columns. With
    // width 30.5 in the same example the step is 33, the others take 66 and the row 102, though
    // the plain sum is 100.5.
    const qint64 step = WholeValue(m.L_Witdh + m.L_ColumnGap);
    const qint64 others = WholeValue(double(step) * (m.L_ColumnNo - 1));
    return WholeValue(double(others) + (m.L_Witdh + m.L_FLeft));
}

// The first failing rule decides the answer, so the order sets which box the user is sent to.
// Single values are tested before the comparisons between them, so the page and row comparisons
// work on sizes already known to be positive.
std::optional<LabelRefusal> CheckLabelModel(const TLabelModel& m)
{
    using F = LabelField;
    namespace T = LabelTexts;
    if (m.L_Name.trimmed().isEmpty())
        return LabelRefusal{F::Name, T::NoName};
    // Written as not greater than zero so that a NaN, which fails every comparison, is refused
    // along with zero and negatives.
    if (!(m.L_WPage > 0))
        return LabelRefusal{F::PageWidth, T::NoPageWidth};
    // A height of -1 stands for a label roll without a fixed page length; any other height must be
    // positive.
    if (!(m.L_HPage > 0) && m.L_HPage != -1)
        return LabelRefusal{F::PageHeight, T::NoPageHeight};
    if (!(m.L_ColumnNo > 0))
        return LabelRefusal{F::ColumnNo, T::NoColumnNo};
    // Labels may touch between rows, so a row gap of 0 passes, while the column gap below must be
    // above 0.
    if (m.L_RowGap < 0)
        return LabelRefusal{F::RowGap, T::BadRowGap};
    if (!(m.L_ColumnGap > 0))
        return LabelRefusal{F::ColumnGap, T::BadColumnGap};
    if (!(m.L_Witdh > 0))
        return LabelRefusal{F::Width, T::NoWidth};
    if (!(m.L_Height > 0))
        return LabelRefusal{F::Height, T::NoHeight};
    if (m.L_FTop < 0)
        return LabelRefusal{F::Top, T::BadTop};
    if (m.L_FLeft < 0)
        return LabelRefusal{F::Left, T::BadLeft};
    if (m.L_Witdh > m.L_WPage)
        return LabelRefusal{F::Width, T::WidthOverPage};
    // A roll has to skip this comparison, since every positive label height is greater than -1.
    if (m.L_HPage != -1 && m.L_Height > m.L_HPage)
        return LabelRefusal{F::Height, T::HeightOverPage};
    // Compares the rounded-up row width, not the plain sum, with the page. On a page 100 wide the
    // row of 99 passes and the row of 102 is refused, even though single labels fit; the refusal
    // points at the column count.
    if (double(LabelRowWidth(m)) > m.L_WPage)
        return LabelRefusal{F::ColumnNo, T::RowTooWide};
    return std::nullopt;
}

namespace {

// Shared by both readers so that each selects everything modelOf looks up by name. A column added
// to the model has to be added here, in modelOf and in UpdateLabelModel.
const QString kModelColumns = QStringLiteral(
    "Row_Id, L_Name, L_WPage, L_HPage, L_ColumnNo, L_RowGap, L_ColumnGap, L_Height, L_Witdh, "
    "L_FTop, L_FLeft, L_KNFont, L_KNSize, L_DecTFont, L_DecTSize, L_DecBFont, L_DecBSize");

// Copies the current row, so the query must already stand on one. Measures are read as integers
// into double fields; fractions can exist only in a model edited in memory, not in one just read.
TLabelModel modelOf(const Query& q)
{
    TLabelModel m;
    m.Row_Id = q[u"Row_Id"].toInt64();
    m.L_Name = q[u"L_Name"].toString();
    m.L_WPage = q[u"L_WPage"].toInt();
    m.L_HPage = q[u"L_HPage"].toInt();
    m.L_ColumnNo = q[u"L_ColumnNo"].toInt();
    m.L_RowGap = q[u"L_RowGap"].toInt();
    m.L_ColumnGap = q[u"L_ColumnGap"].toInt();
    m.L_Height = q[u"L_Height"].toInt();
    m.L_Witdh = q[u"L_Witdh"].toInt();
    m.L_FTop = q[u"L_FTop"].toInt();
    m.L_FLeft = q[u"L_FLeft"].toInt();
    m.L_KNFont = q[u"L_KNFont"].toString();
    m.L_KNSize = q[u"L_KNSize"].toInt();
    m.L_DecTFont = q[u"L_DecTFont"].toString();
    m.L_DecTSize = q[u"L_DecTSize"].toInt();
    m.L_DecBFont = q[u"L_DecBFont"].toString();
    m.L_DecBSize = q[u"L_DecBSize"].toInt();
    return m;
}

} // namespace

// The fixed order by Row_Id keeps the list in the same sequence at every reading; an empty table
// gives an empty list.
QList<TLabelModel> ReadLabelModels(db::Connection& c)
{
    Query q(c, QStringLiteral("SELECT ") + kModelColumns +
                   QStringLiteral(" FROM labelprint ORDER BY Row_Id"));
    q.exec();
    QList<TLabelModel> out;
    while (q.next())
        out.append(modelOf(q));
    return out;
}

std::optional<TLabelModel> ReadLabelModel(db::Connection& c, qint64 rowId)
{
    Query q(c, QStringLiteral("SELECT ") + kModelColumns +
                   QStringLiteral(" FROM labelprint WHERE Row_Id = :R"));
    q.bind(QStringLiteral("R"), rowId);
    if (!q.first())
        return std::nullopt;
    return modelOf(q);
}

// The model's own row is left out, so saving a model under its unchanged name is not reported as a
// duplicate.
bool LabelNameTaken(db::Connection& c, const TLabelModel& m)
{
    Query q(c, QStringLiteral("SELECT Row_Id FROM labelprint WHERE L_Name = :N AND Row_Id <> :R"));
    q.bind(QStringLiteral("N"), m.L_Name).bind(QStringLiteral("R"), m.Row_Id);
    return q.first();
}

// Measures are stored through WholeValue, so a column gap of 1.5 is kept as 2 and a model read
// back can differ from the one passed in. A roll height of -1 survives this unchanged. If no row
// has the Row_Id, the update changes nothing and the caller is not told.
void UpdateLabelModel(db::Connection& c, const TLabelModel& m)
{
    Query q(c, QStringLiteral(
                   "UPDATE labelprint SET L_Name = :Name, L_WPage = :WPage, L_HPage = :HPage, "
                   "L_ColumnNo = :ColumnNo, L_RowGap = :RowGap, L_ColumnGap = :ColumnGap, "
                   "L_Height = :Height, L_Witdh = :Witdh, L_FTop = :FTop, L_FLeft = :FLeft, "
                   "L_KNFont = :KNFont, L_KNSize = :KNSize, L_DecTFont = :DecTFont, L_DecTSize = "
                   ":DecTSize, L_DecBFont = :DecBFont, L_DecBSize = :DecBSize WHERE Row_Id = :R"));
    q.bind(QStringLiteral("Name"), m.L_Name)
        .bind(QStringLiteral("WPage"), WholeValue(m.L_WPage))
        .bind(QStringLiteral("HPage"), WholeValue(m.L_HPage))
        .bind(QStringLiteral("ColumnNo"), WholeValue(m.L_ColumnNo))
        .bind(QStringLiteral("RowGap"), WholeValue(m.L_RowGap))
        .bind(QStringLiteral("ColumnGap"), WholeValue(m.L_ColumnGap))
        .bind(QStringLiteral("Height"), WholeValue(m.L_Height))
        .bind(QStringLiteral("Witdh"), WholeValue(m.L_Witdh))
        .bind(QStringLiteral("FTop"), WholeValue(m.L_FTop))
        .bind(QStringLiteral("FLeft"), WholeValue(m.L_FLeft))
        .bind(QStringLiteral("KNFont"), m.L_KNFont)
        .bind(QStringLiteral("KNSize"), m.L_KNSize)
        .bind(QStringLiteral("DecTFont"), m.L_DecTFont)
        .bind(QStringLiteral("DecTSize"), m.L_DecTSize)
        .bind(QStringLiteral("DecBFont"), m.L_DecBFont)
        .bind(QStringLiteral("DecBSize"), m.L_DecBSize)
        .bind(QStringLiteral("R"), m.Row_Id)
        .exec();
}

// ---- Label printing ----

TLabelDescriptions ReadLabelDescriptions(db::Connection& master, int coId)
{
    // The table is named with its database, as these choices belong to the company and not to one
    // company-year.
    Query q(master, QStringLiteral("SELECT PLabelUpDesc_Visible, PLabelUpDesc_Text, "
                                   "PLabelDownDesc_Visible, PLabelDownDesc_Text FROM "
                                   "qv_mdb.Co_Options WHERE Co_Id = :C"));
    q.bind(QStringLiteral("C"), coId);
    TLabelDescriptions d;
    // A company without an options row keeps the defaults of the struct: both descriptions hidden
    // and empty.
    if (q.first()) {
        d.topVisible = q[u"PLabelUpDesc_Visible"].toInt() == 1;
        d.topText = q[u"PLabelUpDesc_Text"].toString();
        d.bottomVisible = q[u"PLabelDownDesc_Visible"].toInt() == 1;
        d.bottomText = q[u"PLabelDownDesc_Text"].toString();
    }
    return d;
}

// Only updates, so the choices of a company without a row in Co_Options are not kept. Texts longer
// than 100 characters are cut without notice and read back shorter.
void SaveLabelDescriptions(db::Connection& master, int coId, const TLabelDescriptions& d)
{
    Query q(master, QStringLiteral("UPDATE qv_mdb.Co_Options SET PLabelUpDesc_Visible = :UV, "
                                   "PLabelUpDesc_Text = :UT, PLabelDownDesc_Visible = :DV, "
                                   "PLabelDownDesc_Text = :DT WHERE Co_Id = :C"));
    q.bind(QStringLiteral("UV"), d.topVisible ? 1 : 0)
        .bind(QStringLiteral("UT"), d.topText.left(100))
        .bind(QStringLiteral("DV"), d.bottomVisible ? 1 : 0)
        .bind(QStringLiteral("DT"), d.bottomText.left(100))
        .bind(QStringLiteral("C"), coId)
        .exec();
}

// Case and surrounding blanks do not matter, so " bc " selects the bar code. An unknown or empty
// answer gives an empty code, which PrintKalaLabels queues and returns like any other.
QString PrintedLabelCode(const QString& whichKalaCode, const TLabelGoods& goods)
{
    const QString k = whichKalaCode.trimmed().toUpper();
    if (k == u"AC" || k == u"BC")
        return goods.Barcode;
    if (k == u"UC")
        return goods.K_CodeUser;
    if (k == u"FC")
        return goods.K_CodeFani;
    return QString();
}

// The prefix keeps the three kinds of key apart: cash station 5 gives "C:5" and login 5 gives
// "U:5", so neither empties the other's rows. The order matters too, because a login working at a
// cash station must use the station's key.
QString LabelQueueKey()
{
    if (!ActiveCashCode.trimmed().isEmpty())
        return QStringLiteral("C:") + ActiveCashCode.trimmed();
    if (!ActiveCashierCode.trimmed().isEmpty())
        return QStringLiteral("U:") + ActiveCashierCode.trimmed();
    return QStringLiteral("H:") + QSysInfo::machineHostName().left(40);
}

QString PrintKalaLabels(db::Connection& c, const QString& queueKey, const TLabelGoods& goods,
                        int count)
{
    // The server's setting is asked before the transaction opens, so the transaction covers just
    // the delete and the insert.
    const QString code = PrintedLabelCode(
        Query::scalar(c, QStringLiteral("SELECT WhichKalaCode()")).toString(), goods);
    {
        // Deleting and inserting belong together: the station must not end up with its old labels
        // gone and no new ones queued. Commit therefore comes last, and the block ends the
        // transaction before the function returns.
        db::Transaction t(c);
        Query del(c, QStringLiteral("DELETE FROM TmpPrintLabel WHERE L_Station = :S"));
        del.bind(QStringLiteral("S"), queueKey).exec();
        Query ins(c, QStringLiteral("INSERT INTO TmpPrintLabel (L_Station, L_KCode, L_Barcode, "
                                    "L_Num) VALUES (:S, :K, :B, :N)"));
        // One row is written whatever the count; L_Num carries the number of copies. The count is
        // stored as given, so the caller has to refuse zero or negative numbers.
        ins.bind(QStringLiteral("S"), queueKey)
            .bind(QStringLiteral("K"), goods.K_Code)
            .bind(QStringLiteral("B"), code)
            .bind(QStringLiteral("N"), count)
            .exec();
        t.commit();
    }
    return code;
}

// ---- Lookup lists ----

TDefinedValueList DefinedValueList(TDefined_Value_Type t)
{
    // Kind and typ together identify a list in Defined_Value. Several lists share a kind and
    // differ by typ, as the four invoice lists do with kind 6 and typ 1 to 4.
    struct Entry
    {
        int kind, typ;
        const char* title;
        const char* add;
    };
    // Kind, Typ, the window title and the caption of the entry panel when adding.
    static const Entry table[kDefinedValueTypeCount] = {
        {0, 0, "معرفي يا جستجوي بانک", "ايجاد بانک جديد"},
        {1, 0, "معرفي يا جستجوي شهر ها", "ايجاد شهرستان جديد"},
        {2, 0, "نمايش شرح هاي پيش فرض براي ثبت مستقيم هزينه ها در سند",
         "ايجاد شرح پيش فرض براي ثبت مستقيم هزينه ها در سند"},
        {3, 0, "نمايش شرح هاي پيش فرض براي ثبت مستقيم درآمدها در سند",
         "ايجاد شرح پيش فرض براي ثبت مستقيم درآمدها در سند"},
        {4, 1, "نمايش شرح هاي پيش فرض براي ثبت مستقيم دريافت وجه به صندوق",
         "ايجاد شرح پيش فرض براي ثبت مستقيم دريافت وجه به صندوق"},
        {4, 2, "نمايش شرح هاي پيش فرض براي ثبت مستقيم پرداخت وجه از صندوق",
         "ايجاد شرح پيش فرض براي ثبت مستقيم پرداخت وجه از صندوق"},
        {5, 1, "نمايش شرح هاي پيش فرض كالاهاي خدماتي در فاكتور خريد خدمات",
         "ايجاد شرح پيش فرض كالاهاي خدماتي در فاكتور خريد خدمات"},
        {5, 2, "نمايش شرح هاي پيش فرض كالاهاي خدماتي در فاكتور فروش خدمات",
         "ايجاد شرح پيش فرض كالاهاي خدماتي در فاكتور فروش خدمات"},
        {6, 1, "نمايش شرح هاي پيش فرض براي فاكتور خريد", "ايجاد شرح پيش فرض براي فاكتور خريد"},
        {6, 2, "نمايش شرح هاي پيش فرض براي فاكتور فروش", "ايجاد شرح پيش فرض براي فاكتور فروش"},
        {6, 3, "نمايش شرح هاي پيش فرض براي فاكتور برگشت از فروش",
         "ايجاد شرح پيش فرض براي فاكتور برگشت از فروش"},
        {6, 4, "نمايش شرح هاي پيش فرض براي فاكتور برگشت از خريد",
         "ايجاد شرح پيش فرض براي فاكتور برگشت از خريد"},
        {7, 0, "نمايش شرح هاي پيش فرض براي يادآوري ها", "ايجاد شرح پيش فرض براي يادآوري ها"},
        {8, 1, "نمايش شرح هاي پيش فرض براي ثبت دريافت وجه رسيد",
         "ايجاد شرح پيش فرض براي ثبت دريافت وجه رسيد"},
        {8, 2, "نمايش شرح هاي پيش فرض براي ثبت پرداخت وجه رسيد",
         "ايجاد شرح پيش فرض براي ثبت پرداخت وجه رسيد"},
        {9, 1, "نمايش شرح هاي پيش فرض براي رسيد كالا در اسناد انبار",
         "ايجاد شرح پيش فرض براي رسيد كالا در اسناد انبار"},
        {9, 2, "نمايش شرح هاي پيش فرض براي حواله كالا در اسناد انبار",
         "ايجاد شرح پيش فرض براي حواله كالا در اسناد انبار"},
        {9, 3, "نمايش شرح هاي پيش فرض براي انتقال كالا در اسناد انبار",
         "ايجاد شرح پيش فرض براي انتقال كالا در اسناد انبار"},
        {10, 0, "نمايش شرح هاي پيش فرض براي سند بانك در رفع مغايرت گيري بانك ",
         "ايجاد شرح پيش فرض براي ثبت درآمد"},
        {11, 1, "نمايش شرح هاي پيش فرض براي ثبت فاكتورهاي مصرف كالا",
         "ايجاد شرح پيش فرض براي ثبت فاكتورهاي مصرف كالا"},
        {11, 2, "نمايش شرح هاي پيش فرض براي ثبت فاكتورهاي كسورات كالا",
         "ايجاد شرح پيش فرض براي ثبت فاكتورهاي كسورات كالا"},
        {11, 3, "نمايش شرح هاي پيش فرض براي ثبت فاكتورهاي ضايعات كالا",
         "ايجاد شرح پيش فرض براي ثبت فاكتورهاي ضايعات كالا"},
        {12, 0, "نمايش شرح هاي پيش فرض  آرتيكل هاي حسابداري ",
         "ايجاد شرح پيش فرض  آرتيكل هاي حسابداري "},
        {13, 1, "نمايش شرح هاي پيش فرض براي فاكتور خريد خدمات  ",
         "ايجاد شرح پيش فرض براي فاكتور خريد خدمات"},
        {13, 2, "نمايش شرح هاي پيش فرض براي فاكتور فروش خدمات  ",
         "ايجاد شرح پيش فرض براي فاكتور فروش خدمات"},
        {14, 0, "معرفي و يا جستجوي گروه بندي اشخاص", "ايجاد گروه بندي جديد براي اشخاص"},
        {15, 0, "نمايش انواع تعهدات آتي", "ايجاد نوع تعهدات"},
        {16, 0, "نمايش دلايل برگشت", "ايجاد دلايل برگشت"},
    };
    // The enum value is the row index, so the table must follow the order of TDefined_Value_Type:
    // DFT_PVajhAzSandogh is 5 and picks the sixth row, kind 4 and typ 2. A value out of range
    // falls back to the bank list. Raising the count without adding a row would leave null titles
    // at the end.
    const int i = (int(t) >= 0 && int(t) < kDefinedValueTypeCount) ? int(t) : 0;
    TDefinedValueList l;
    l.Kind = table[i].kind;
    l.Typ = table[i].typ;
    l.title = QString::fromUtf8(table[i].title);
    l.addCaption = QString::fromUtf8(table[i].add);
    // This list needs its own caption because its add caption lacks the last word of the title, so
    // swapping the verb would not produce this text.
    if (t == DFT_FutureCommiment) {
        l.changeCaption = QStringLiteral("اصلاح نوع تعهدات آتي");
    } else {
        // Derives the caption for changing from the one for adding by swapping the leading verb.
        // The prefix is compared letter by letter, so a new add caption must spell it with the
        // same Arabic characters; otherwise the add caption is shown unchanged.
        l.changeCaption = l.addCaption;
        const QString create = QStringLiteral("ايجاد");
        if (l.changeCaption.startsWith(create))
            l.changeCaption.replace(0, create.size(), QStringLiteral("اصلاح"));
    }
    return l;
}

// Takes the kind and typ that DefinedValueList gives for the list. The parameters these lists do
// not use are sent as 0, and errors are left to the caller, which can then tell a duplicate from
// other failures.
void AddDefinedValue(db::Connection& c, int kind, int typ, const QString& note)
{
    db::StoredProc sp(c, QStringLiteral("New_Defined_Value;1"));
    sp.param(QStringLiteral("Kind")) = kind;
    sp.param(QStringLiteral("Typ")) = typ;
    sp.param(QStringLiteral("Note")) = note;
    sp.param(QStringLiteral("GreaterThan")) = 0;
    sp.param(QStringLiteral("LessThan")) = 0;
    sp.param(QStringLiteral("Def")) = 0;
    sp.param(QStringLiteral("ReadOnly")) = 0;
    sp.execProc();
}

// Touches the text alone, so the entry stays in its list. The text is cut to 250 characters
// without notice.
void ChangeDefinedValue(db::Connection& c, qint64 id, const QString& note)
{
    Query q(c, QStringLiteral("UPDATE Defined_Value SET Note = :N WHERE ID = :I"));
    q.bind(QStringLiteral("N"), note.left(250)).bind(QStringLiteral("I"), id).exec();
}

// Deletes at once; any question to the user has to come first. An id that is already gone removes
// nothing and raises no error here.
void DeleteDefinedValue(db::Connection& c, qint64 id)
{
    Query q(c, QStringLiteral("DELETE FROM Defined_Value WHERE ID = :I"));
    q.bind(QStringLiteral("I"), id).exec();
}

// ---- Goods baskets ----

Currency BasketLineTotal(const Quantity& qty, const Currency& price)
{
    // Gives one line's amount, so a basket total must add up these rounded results and not round
    // the sum. Quantity 1.5 at 10.0001 is 15.00015 and becomes 15.0002; two such lines make
    // 30.0004, while rounding their exact sum would give 30.0003.
    return price.times(qty, Rounding::Upward);
}

} // namespace tavrik::app
