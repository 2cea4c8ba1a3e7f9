/*
 * Answers small questions for the business layer, most of them with one short query on the
 * connection the caller passes in. The account heading checks and the goods flag checks each go
 * through one helper that puts fixed column names into the SQL, reads one row and can show a
 * message on a no. The search pattern, identity code and terminal routines work on text alone. The
 * only changeable state is the table behind GridText, which LocalizeGridFilterTexts has to fill
 * before Persian texts come out.
 */
#include "app/SharedChecks.h"

#include "app/AppGlobals.h"
#include "common/Dialogs.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/station/ErrorLog.h"

#include <QHash>

namespace tavrik::app {

using db::Query;

void VarDefault(const QVariant& value, const QVariant& def, QVariant& result)
{
    result = (value.isNull() || !value.isValid()) ? def : value;
}

std::optional<QString> FindKalaCode(db::Connection& c, const QString& A_Code,
                                    const QString& searchText)
{
    db::StoredProc sp(c, QStringLiteral("uspLockUpKala"));
    sp.param(QStringLiteral("A_Code")) = A_Code;
    sp.param(QStringLiteral("EdSearch")) = searchText;
    sp.param(QStringLiteral("K_Code")).setOutput();
    sp.execProc();
    if (sp.returnValue() != 1)
        return std::nullopt;
    return sp.param(QStringLiteral("K_Code")).asString();
}

bool LookUpKalaCode(db::Connection& c, const QString& A_Code, const QString& searchText,
                    QString& K_Code)
{
    // Cleared first, so neither the no-match return nor the caught error leaves a code from an
    // earlier scan behind. Only DbError is caught here.
    K_Code.clear();
    try {
        const std::optional<QString> found = FindKalaCode(c, A_Code, searchText);
        if (!found)
            return false;
        K_Code = *found;
        return true;
    } catch (const db::DbError& e) {
        LogFormError(QStringLiteral("FDM1"), e);
        return false;
    }
}

void GetAccNameByCode(db::Connection& c, const QString& Acc_Code, QString& name)
{
    name =
        Query::scalar(c, QStringLiteral("SELECT Acc_Name FROM Accounting_Code WHERE Acc_Code = :C"),
                      {{QStringLiteral("C"), Acc_Code}})
            .toString()
            .trimmed();
}

QString TaxRefOf(const QString& stored)
{
    // Only the first ';' counts: "12;345;6" gives "345;6", and "12;" gives an empty text.
    const qsizetype i = stored.indexOf(u';');
    return i < 0 ? stored : stored.mid(i + 1);
}

void GetLinkNumberRef(db::Connection& c, std::int64_t LinkId, QString& RefNu, QString& RefShDate,
                      QString& RefNote, QString& TaxRef)
{
    Query q(c, QStringLiteral("SELECT RefNu, RefShDate, RefNote, TaxRef FROM LinkNumber WHERE "
                              "LinkId = :L"));
    q.bind(QStringLiteral("L"), LinkId);
    if (!q.first()) {
        // Emptied so that texts left from a link read earlier can't pass for this one's.
        RefNu.clear();
        RefShDate.clear();
        RefNote.clear();
        TaxRef.clear();
        return;
    }
    RefNu = q.at(0).toString();
    RefShDate = q.at(1).toString();
    RefNote = q.at(2).toString();
    TaxRef = TaxRefOf(q.at(3).toString());
}

bool IsSanadFixed(db::Connection& c, int voucherNumber)
{
    Query q(c, QStringLiteral("SELECT Fiexd FROM HeadS WHERE M_Num = :N"));
    q.bind(QStringLiteral("N"), voucherNumber);
    if (!q.first())
        return false;
    // The null test has to stand apart, since toInt() turns a null into 0 and the voucher would
    // then count as not fixed.
    return q.at(0).isNull() || q.at(0).toInt() == 1;
}

namespace {

// Whether every listed AutoCode column is set in the first row; the message otherwise.
bool headingsSet(db::Connection& c, std::initializer_list<const char*> columns,
                 const QString& message)
{
    // The condition is built from the column names above, never from input.
    db::SqlFragment f;
    // The first piece goes in without AND, so two columns give "a IS NOT NULL AND b IS NOT NULL".
    // An empty list would leave the condition empty; callers must name at least one column.
    bool first = true;
    for (const char* col : columns) {
        const db::SqlFragment piece =
            db::SqlFragment::identifier(QString::fromLatin1(col)) + db::SqlFragment(" IS NOT NULL");
        f = first ? piece : f + db::SqlFragment(" AND ") + piece;
        first = false;
    }
    // Only the row with the lowest RowId is tested. A null heading makes the CASE answer 0, and a
    // table without rows fails q.first(); both end in the message.
    Query q(c, QStringLiteral("SELECT CASE WHEN &C THEN 1 ELSE 0 END FROM AutoCode ORDER BY RowId "
                              "LIMIT 1"));
    q.macro(QStringLiteral("C"), f);
    if (q.first() && q.at(0).toInt() == 1)
        return true;
    ShowInfoMessage(message);
    return false;
}

} // namespace

bool CheckTradeAccounts(db::Connection& c)
{
    return headingsSet(c,
                       {"Acc_KH", "Acc_FO", "Acc_BKH", "Acc_BFO", "Acc_Mojodi_begin_year",
                        "Acc_FO_Takhfif", "Acc_KH_Tkhafif", "Acc_KH_Hazine"},
                       CheckTexts::TradeAccounts);
}

bool CheckServiceAccounts(db::Connection& c)
{
    return headingsSet(c, {"Acc_FO_S_Kala", "Acc_KH_S_Kala"}, CheckTexts::ServiceAccounts);
}

bool CheckReceiptAccounts(db::Connection& c)
{
    return headingsSet(c,
                       {"Acc_Sandogh", "Acc_Bank_Jary", "Acc_AsnadDaryafty", "Acc_AsnadPardakhty",
                        "Acc_Bedeh", "Acc_Bestan"},
                       CheckTexts::ReceiptAccounts);
}

// Each kind asks for two of the six headings CheckReceiptAccounts wants, so cash documents can
// pass while the term headings are still null. Other kinds are accepted without a query.
bool CheckVajhAccountsOfKind(db::Connection& c, int kind)
{
    if (kind == 0)
        return headingsSet(c, {"Acc_Sandogh", "Acc_Bank_Jary"}, CheckTexts::CashAccounts);
    if (kind == 1)
        return headingsSet(c, {"Acc_AsnadDaryafty", "Acc_AsnadPardakhty"},
                           CheckTexts::TermAccounts);
    return true;
}

namespace {

bool flagOf(db::Connection& c, const char* column, const QString& K_Code, bool show,
            const QString& message)
{
    // A column name can't be a bound value, so it goes in through the macro as an identifier,
    // while the goods code is bound.
    Query q(c, QStringLiteral("SELECT &F FROM KalaId WHERE K_Code = :K"));
    q.macro(QStringLiteral("F"), db::SqlFragment::identifier(QString::fromLatin1(column)))
        .bind(QStringLiteral("K"), K_Code);
    const bool flag = q.first() && q.at(0).toInt() == 1;
    if (!flag && show)
        ShowInfoMessage(message);
    return flag;
}

} // namespace

bool CheckModelFlag(db::Connection& c, const QString& K_Code, bool show)
{
    return flagOf(c, "Model_Flag", K_Code, show, CheckTexts::NoModels);
}

bool CheckExpiryFlag(db::Connection& c, const QString& K_Code, bool show)
{
    return flagOf(c, "Exp_Flag", K_Code, show, CheckTexts::NoExpiry);
}

bool CheckSerialFlag(db::Connection& c, const QString& K_Code, bool show)
{
    return flagOf(c, "Serial_Flag", K_Code, show, CheckTexts::NoSerial);
}

void BuildLikePattern(const QString& searchText, QString& pattern)
{
    const QString t = searchText.trimmed();
    // Spaces alone don't split: "red pen" gives "*red pen*". One '+' or '-' anywhere switches to
    // splitting, and then spaces separate words too.
    if (!t.contains(u'+') && !t.contains(u'-')) {
        pattern += QStringLiteral("*") + searchText + QStringLiteral("*");
        return;
    }
    QString word;
    auto flush = [&] {
        // Empty words are skipped, so neighbouring separators add no extra '*': "red + pen" gives
        // "red*pen*".
        if (!word.isEmpty())
            pattern += word + QStringLiteral("*");
        word.clear();
    };
    for (QChar ch : searchText) {
        if (ch == u' ' || ch == u'+' || ch == u'-')
            flush();
        else
            word += ch;
    }
    // The last word has no separator after it; without this call "red+pen" would give just "red*".
    flush();
}

bool CheckNationalCode(const QString& code)
{
    if (code.size() != 10)
        return false;
    int d[10];
    for (int i = 0; i < 10; ++i) {
        const QChar ch = code.at(i);
        // Compared with the ASCII digits only, so Persian digits fail here and the subtraction
        // below stays within 0 to 9.
        if (ch < u'0' || ch > u'9')
            return false;
        d[i] = ch.unicode() - u'0';
    }
    // Ten equal digits would pass the check digit test: for 1111111111 the sum is 54, 54 % 11 is
    // 10 and 11 - 10 is 1. They have to be refused separately.
    bool allSame = true;
    for (int i = 1; i < 10; ++i)
        allSame = allSame && d[i] == d[0];
    if (allSame)
        return false;
    // The first nine digits are weighted 10 down to 2. For 0123456789 the sum is 156, the
    // remainder 2 and the check digit 11 - 2 = 9, so it passes. Remainders 0 and 1 are compared as
    // they are, because 11 - r would then be 11 or 10, not a single digit.
    int s = 0;
    for (int i = 0; i < 9; ++i)
        s += (10 - i) * d[i];
    const int r = s % 11;
    return r < 2 ? d[9] == r : d[9] == 11 - r;
}

// Built on the first call and shared afterwards. AND and OR stand in the list twice with the same
// Persian text, so their second insert into the hash changes nothing.
const QList<std::pair<QString, QString>>& GridFilterTexts()
{
    static const QList<std::pair<QString, QString>> texts = {
        {QStringLiteral("<No data to display>"), QStringLiteral(".داده اي براي نمايش وجود ندارد")},
        {QStringLiteral("AND"), QStringLiteral("و")},
        {QStringLiteral("OR"), QStringLiteral("يا")},
        {QStringLiteral("NOT AND"), QStringLiteral("غير از و")},
        {QStringLiteral("NOT OR"), QStringLiteral("غير از يا")},
        {QStringLiteral("Filter"), QStringLiteral("فيلتر گذاري")},
        {QStringLiteral("press the button to add a new condition"),
         QStringLiteral("اين محل را براي اضافه کردن شرط جديد فشار دهيد")},
        {QStringLiteral("<empty>"), QStringLiteral("<خالي>")},
        {QStringLiteral("<root>"), QStringLiteral("<بدنه اصلي>")},
        {QStringLiteral("Custom Filter"), QStringLiteral("فيلتر اختياري")},
        {QStringLiteral("Can't build filter from source"),
         QStringLiteral("نمي توانم از روي مبداء مورد نظر فيلتر ايجاد کنم")},
        {QStringLiteral("Invalid value"), QStringLiteral("مقدار نادرست")},
        {QStringLiteral("Use"), QStringLiteral("استفاده از ")},
        {QStringLiteral("to represent any single character"),
         QStringLiteral(" براي نمايش يک کاراکتر بعد از عبارت")},
        {QStringLiteral("to represent any series of characters"),
         QStringLiteral(" براي نمايش هر تعداد کاراکتر بعد از عبارت")},
        {QStringLiteral("AND"), QStringLiteral("و")},
        {QStringLiteral("OR"), QStringLiteral("يا")},
        {QStringLiteral("Show rows where:"), QStringLiteral(":مشاهده داده هايي با شرط")},
        {QStringLiteral("Filter builder"), QStringLiteral("فيلتر ساز")},
        {QStringLiteral("Open an existing filter"),
         QStringLiteral("باز کردن يک فايل حاوي شرايط فيلتر جديد")},
        {QStringLiteral("OK"), QStringLiteral("تاييد")},
        {QStringLiteral("Cancel"), QStringLiteral("انصراف")},
        {QStringLiteral("Can't create the registry key: \\%s"),
         QStringLiteral("ناتواني در ايجاد کليد مورد نظر شما در رجيستري: \\\\%s")},
        {QStringLiteral("Can't create the Style Repository"),
         QStringLiteral("ناتواني در ايجاد منابع شکل ها")},
        {QStringLiteral("<Filter is Empty>"), QStringLiteral("<فيلتر شما خالي است>")},
    };
    return texts;
}

namespace {
QHash<QString, QString>& gridTexts()
{
    static QHash<QString, QString> h;
    return h;
}
} // namespace

void LocalizeGridFilterTexts()
{
    for (const auto& [from, to] : GridFilterTexts())
        gridTexts().insert(from, to);
}

QString GridText(const QString& text)
{
    // The lookup is exact, case included: "Filter" is translated, while "filter" comes back as
    // passed.
    return gridTexts().value(text, text);
}

QString PadLeftText(const QString& text, QChar fill, int width)
{
    // A text already at or above `width` comes back uncut, which also keeps the fill count from
    // going negative.
    return text.size() >= width ? text : QString(width - text.size(), fill) + text;
}

QString AddTerminalField(const QString& tag, const QString& value, QString& request)
{
    // Tag "T1" with value "1500" appends "T10041500"; the length covers the value alone. `request`
    // grows in place and is also returned whole.
    request += tag + PadLeftText(QString::number(value.size()), u'0', 3) + value;
    return request;
}

} // namespace tavrik::app
