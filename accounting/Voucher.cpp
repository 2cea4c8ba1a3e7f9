/*
 * Reads vouchers, their articles and the accounts they post to; nothing here writes to the
 * database. A voucher has two numbers: headers are found and stepped through by M_Num, while the
 * articles in Sanad hang on A_Num. A caller therefore goes from a header's aNum to
 * ReadVoucherLines and ShownTotals, which share filterFragment so that both apply the same article
 * filter. LimitPassed works on the account that ReadPostableAccount returned, and the remaining
 * functions turn article ids and solar months into text or back.
 */
#include "accounting/Voucher.h"

#include "common/SolarCalendar.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace tavrik::accounting {

using db::Query;

namespace {

QString trimmedLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

VoucherHeader readHeaderRow(const Query& q)
{
    VoucherHeader h;
    h.aNum = q[u"A_Num"].toInt();
    h.mNum = q[u"M_Num"].toInt();
    h.date = q[u"User_Date"].toDateTime();
    // A null Fiexd counts as fixed, in step with the COALESCE(Fiexd, 1) of the open lists in
    // ReadVoucherList.
    h.fixed = q[u"Fiexd"].isNull() || q[u"Fiexd"].toInt() == 1;
    h.balanced = q[u"Balance"].toInt() == 1;
    h.debit = q[u"T_BEDEH"].toCurrency();
    h.credit = q[u"T_BESTAN"].toCurrency();
    h.note = q[u"Note"].toString();
    h.accountant = q[u"AccuntManName"].toString();
    return h;
}

// readHeaderRow looks these columns up by name, so their order is free but none may be left out.
// The space at the end separates the WHERE that callers append.
const QString kHeaderColumns = QStringLiteral(
    "SELECT A_Num, M_Num, User_Date, Fiexd, Balance, T_BEDEH, T_BESTAN, Note, AccuntManName "
    "FROM HeadS ");

// The fragment begins with AND and uses the alias S, so it must follow an existing condition on
// Sanad S. An article with a null Auto_Create is neither automatic nor manual and appears under
// All alone.
db::SqlFragment filterFragment(ArticleFilter f)
{
    switch (f) {
    case ArticleFilter::Automatic:
        return db::SqlFragment(" AND S.Auto_Create = 1");
    case ArticleFilter::Manual:
        return db::SqlFragment(" AND S.Auto_Create = 0");
    case ArticleFilter::All:
        break;
    }
    return db::SqlFragment("");
}

} // namespace

std::optional<VoucherHeader> ReadVoucherHeader(db::Connection& c, int mNum)
{
    Query q(c, kHeaderColumns + QStringLiteral("WHERE M_Num = :M"));
    q.bind(QStringLiteral("M"), mNum);
    if (!q.first())
        return std::nullopt;
    return readHeaderRow(q);
}

std::optional<VoucherHeader> LastVoucher(db::Connection& c)
{
    // In an empty table MAX is null, the comparison matches no row and the answer is nullopt.
    // Unlike StepVoucher, this does not leave out rows whose A_Num is -1.
    Query q(c, kHeaderColumns + QStringLiteral("WHERE M_Num = (SELECT MAX(M_Num) FROM HeadS)"));
    if (!q.first())
        return std::nullopt;
    return readHeaderRow(q);
}

QList<VoucherLine> ReadVoucherLines(db::Connection& c, int aNum, ArticleFilter filter,
                                    ArticleOrder order)
{
    // The left join keeps articles that have no LinkNumber row, such as those without an Act_Code.
    Query q(c, QStringLiteral(
                   "SELECT S.ID, S.Acc_Code, A.Acc_Name, S.BEDEH, S.BESTAN, S.NOTE, S.Comment, "
                   "S.Edit_FLag, S.ExpenseCenter, S.Auto_Create, S.Type, S.Act_Code, S.tarikh, "
                   "L.NuKH, L.NuFO, L.NuBKH, L.NuBFO, L.NuMoney, L.NuCsc, L.NuKH_S, L.NuFO_S, "
                   "L.NuRetail, L.DS_ID FROM Sanad S INNER JOIN Accounting_Code A ON A.Acc_Code = "
                   "S.Acc_Code LEFT JOIN LinkNumber L ON L.LinkId = S.Act_Code WHERE S.Num = "
                   ":NuSanad &S_Ckind &S_Order"));
    q.macro(QStringLiteral("S_Ckind"), filterFragment(filter));
    // Outside entry order, Type 0 sorts before Type 1, the value read as creditSide below; the ID
    // settles ties, so the order is the same at each read.
    q.macro(QStringLiteral("S_Order"), order == ArticleOrder::ByEntry
                                           ? db::SqlFragment("ORDER BY S.ID")
                                           : db::SqlFragment("ORDER BY S.Type, S.Acc_Code, S.ID"));
    q.bind(QStringLiteral("NuSanad"), aNum);
    q.setDirectRows(true).exec();
    QList<VoucherLine> out;
    // Columns are read by position: 0 to 12 from the article and its account, 13 to 22 from
    // LinkNumber. A column inserted in the SELECT shifts all the reads after it.
    while (q.next()) {
        VoucherLine l;
        l.rowId = q.int64At(0);
        l.accCode = q.textAt(1).trimmed();
        l.accName = trimmedLeft(q.textAt(2)).trimmed();
        l.debit = q.currencyAt(3);
        l.credit = q.currencyAt(4);
        l.note = q.textAt(5);
        l.comment = q.textAt(6);
        l.editFlag = q.int64At(7) == 1;
        l.expenseCenter = q.textAt(8);
        l.autoCreate = q.int64At(9) == 1;
        l.creditSide = q.int64At(10) == 1;
        l.actCode = q.int64At(11);
        // Cutting to 19 characters drops fractions of a second and the T becomes a space:
        // "2024-03-20T10:15:30.123" is parsed as "2024-03-20 10:15:30". A text without a time part
        // gives an invalid QDateTime.
        if (!q.nullAt(12))
            l.entered = QDateTime::fromString(q.textAt(12).left(19).replace(u'T', u' '),
                                              QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        l.nuKH = int(q.int64At(13));
        l.nuFO = int(q.int64At(14));
        l.nuBKH = int(q.int64At(15));
        l.nuBFO = int(q.int64At(16));
        l.nuMoney = int(q.int64At(17));
        l.nuCsc = int(q.int64At(18));
        l.nuKHS = int(q.int64At(19));
        l.nuFOS = int(q.int64At(20));
        l.nuRetail = int(q.int64At(21));
        l.dsId = q.int64At(22);
        out << l;
    }
    return out;
}

std::pair<Currency, Currency> ShownTotals(db::Connection& c, int aNum, ArticleFilter filter)
{
    Query q(c, QStringLiteral("SELECT COALESCE(SUM(S.BEDEH), 0), COALESCE(SUM(S.BESTAN), 0) FROM "
                              "Sanad S WHERE S.Num = :A &S_Ckind"));
    q.macro(QStringLiteral("S_Ckind"), filterFragment(filter));
    q.bind(QStringLiteral("A"), aNum);
    // The result of first() needs no test, since an aggregate without GROUP BY yields one row even
    // for a voucher without articles; COALESCE then makes both sums 0.
    q.first();
    return {q.at(0).toCurrency(), q.at(1).toCurrency()};
}

std::optional<int> StepVoucher(db::Connection& c, std::optional<int> current, bool forward)
{
    // Two index reads instead of the whole list, so that a step costs the same with a hundred
    // thousand vouchers.
    const int count = Query::scalar(c, QStringLiteral("SELECT COUNT(*) FROM (SELECT M_Num FROM "
                                                      "HeadS WHERE A_Num <> -1 LIMIT 2) X"))
                          .toInt();
    // LIMIT 2 caps the count, so it is 0, 1 or 2, which is enough to know whether there is another
    // voucher to step to.
    if (count < 2)
        return std::nullopt;
    const auto last = [&c] {
        return Query::scalar(c, QStringLiteral("SELECT MAX(M_Num) FROM HeadS WHERE A_Num <> -1"))
            .toInt();
    };
    if (!current)
        return last();
    const bool listed =
        Query::scalar(c,
                      QStringLiteral("SELECT COUNT(*) FROM HeadS WHERE M_Num = :M AND A_Num <> -1"),
                      {{QStringLiteral("M"), db::Value(*current)}})
            .toInt() > 0;
    // With vouchers 3, 5 and 9, a current number of 4, or none, leads to 9 in either direction.
    if (!listed)
        return last();
    // The nearest number on the chosen side is taken, so gaps do not matter: from 5, forward gives
    // 9 and back gives 3.
    const db::Field next = Query::scalar(
        c,
        forward ? QStringLiteral("SELECT MIN(M_Num) FROM HeadS WHERE A_Num <> -1 AND M_Num > :M")
                : QStringLiteral("SELECT MAX(M_Num) FROM HeadS WHERE A_Num <> -1 AND M_Num < :M"),
        {{QStringLiteral("M"), db::Value(*current)}});
    // Null means the end of the list, and the step stays where it is: forward from 9 returns 9. A
    // nullopt is kept for fewer than two vouchers.
    return next.isNull() ? *current : next.toInt();
}

std::optional<PostableAccount> ReadPostableAccount(db::Connection& c, const QString& code)
{
    Query q(c, QStringLiteral("SELECT Acc_Code, Acc_Name, Desc_In_Sanad, Bedeh, Bestan, L_Bedeh, "
                              "L_Bestan FROM Accounting_Code WHERE Acc_Code = :C AND Acc_Level >= "
                              "3 AND Has_Child = 0"));
    q.bind(QStringLiteral("C"), code);
    // An unknown code, a level above the third and an account with children all end here, so the
    // caller cannot tell them apart.
    if (!q.first())
        return std::nullopt;
    PostableAccount a;
    a.code = q.at(0).toString().trimmed();
    a.name = q.at(1).toString().trimmed();
    a.defaultNote = q.at(2).toString();
    a.debitTotal = q.at(3).toCurrency();
    a.creditTotal = q.at(4).toCurrency();
    a.debitLimit = q.at(5).toCurrency();
    a.creditLimit = q.at(6).toCurrency();
    return a;
}

QString AccountName(db::Connection& c, const QString& code)
{
    return Query::scalar(c,
                         QStringLiteral("SELECT Acc_Name FROM Accounting_Code WHERE Acc_Code = :C"),
                         {{QStringLiteral("C"), db::Value(code)}})
        .toString()
        .trimmed();
}

// Answers 1 when the debit limit is passed, 2 for the credit limit and 0 for neither. The amount
// is added to the stored totals, so these must not already contain the article being tested.
int LimitPassed(const PostableAccount& a, Currency debit, Currency credit)
{
    const Currency zero;
    // A limit of 0 means no limit, and reaching one exactly is allowed: with a total of 900 and a
    // limit of 1000, a debit of 100 gives 0 and 101 gives 1. A positive debit also rules out the
    // credit test below.
    if (debit > zero && a.debitLimit > zero && a.debitTotal + debit > a.debitLimit)
        return 1;
    if (!(debit > zero) && credit > zero && a.creditLimit > zero &&
        a.creditTotal + credit > a.creditLimit)
        return 2;
    return 0;
}

std::optional<VoucherLine> LastManualLine(db::Connection& c, int aNum)
{
    // Manual here means without an Act_Code, not Auto_Create = 0 as in filterFragment. The highest
    // ID is chosen before the join, so if its account is not in the chart the answer is nullopt,
    // even when earlier manual articles exist.
    Query q(c, QStringLiteral("SELECT S.ID, S.Acc_Code, A.Acc_Name, S.NOTE, S.Comment FROM Sanad S "
                              "INNER JOIN Accounting_Code A ON A.Acc_Code = S.Acc_Code WHERE S.ID "
                              "= (SELECT MAX(ID) FROM Sanad WHERE Num = :A AND Act_Code IS NULL)"));
    q.bind(QStringLiteral("A"), aNum);
    if (!q.first())
        return std::nullopt;
    // Amounts, flags and link numbers are not read, so they keep the defaults of VoucherLine.
    VoucherLine l;
    l.rowId = q.at(0).toInt64();
    l.accCode = q.at(1).toString().trimmed();
    l.accName = q.at(2).toString().trimmed();
    l.note = q.at(3).toString();
    l.comment = q.at(4).toString();
    return l;
}

QString JoinArticleIds(const QList<qint64>& ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(u',');
}

QList<qint64> ParseArticleIds(const QString& text)
{
    QList<qint64> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        // Parts that are no number, too large for 64 bits, zero or negative are dropped silently:
        // "12, 7,x,,-3" gives 12 and 7. Order and duplicates are kept.
        if (ok && id > 0)
            out << id;
    }
    return out;
}

QList<VoucherListRow> ReadVoucherList(db::Connection& c, VoucherList which,
                                      const QString& fromSolar, const QString& toSolar,
                                      bool special)
{
    QString where;
    const char* order = "ORDER BY M_Num DESC";
    const char* table = "HeadS";
    switch (which) {
    case VoucherList::All:
        where = QStringLiteral("M_Num NOT IN (-1, -2)");
        // The range applies just when both dates are valid; one bad date drops both ends and lists
        // all the vouchers.
        if (IsValidSolarDateText(fromSolar) && IsValidSolarDateText(toSolar))
            where += QStringLiteral(" AND User_Date >= :From AND User_Date < :To");
        break;
    // Vouchers with both totals 0 count as empty, but the one with the highest M_Num is left out
    // even if it is empty.
    case VoucherList::Empty:
        where = QStringLiteral("M_Num > 0 AND T_BESTAN = 0 AND T_BEDEH = 0 AND M_Num < (SELECT "
                               "MAX(M_Num) FROM HeadS)");
        order = "ORDER BY M_Num";
        break;
    case VoucherList::Open:
        where = QStringLiteral("COALESCE(Fiexd, 1) = 0");
        // Unless special is set, vouchers listed in Special_Voucher are held back.
        if (!special)
            where += QStringLiteral(" AND M_Num NOT IN (SELECT M_Num FROM Special_Voucher)");
        break;
    case VoucherList::NotBalanced:
        where = QStringLiteral("Balance = 0");
        break;
    case VoucherList::OpenSecond:
        where = QStringLiteral("COALESCE(Fiexd, 1) = 0");
        table = "HeadS2";
        break;
    }
    const bool second = which == VoucherList::OpenSecond;
    // The list for HeadS2 puts NULL in place of Note, AccuntManName and Locked_User, so the
    // positions read below are the same for both tables. The pieces inserted as text are fixed in
    // this function; the dates are bound as parameters.
    Query q(c, QStringLiteral("SELECT A_Num, M_Num, %1, Fiexd, Balance, T_BEDEH, T_BESTAN, "
                              "User_Date, %2 FROM %3 WHERE %4 %5")
                   .arg(second ? QStringLiteral("NULL AS Note") : QStringLiteral("Note"),
                        second ? QStringLiteral("NULL AS AccuntManName, NULL AS Locked_User")
                               : QStringLiteral("AccuntManName, Locked_User"),
                        QLatin1String(table), where, QLatin1String(order)));
    // The parameters exist only if the range was added above, so the condition text itself decides
    // whether they are bound.
    if (which == VoucherList::All && where.contains(u":From")) {
        q.bind(QStringLiteral("From"), QDateTime(SolarTextToDateTime(fromSolar), QTime(0, 0)));
        // The upper end is midnight of the day after toSolar and is compared with <, so vouchers
        // at any hour of the last day are included.
        q.bind(QStringLiteral("To"),
               QDateTime(SolarTextToDateTime(toSolar).addDays(1), QTime(0, 0)));
    }
    q.setDirectRows(true).exec();
    QList<VoucherListRow> out;
    while (q.next()) {
        VoucherListRow r;
        r.aNum = int(q.int64At(0));
        r.mNum = int(q.int64At(1));
        r.note = q.textAt(2);
        r.fixed = q.nullAt(3) || q.int64At(3) == 1;
        r.balanced = q.int64At(4) == 1;
        r.debit = q.currencyAt(5);
        r.credit = q.currencyAt(6);
        if (!q.nullAt(7))
            r.solarDate = DateTimeToSolarText(q.dayAt(7));
        r.accountant = q.textAt(8);
        r.lockedBy = q.textAt(9);
        out << r;
    }
    return out;
}

std::pair<QString, QString> SolarMonthRange(int year, int month)
{
    // Months 1 to 6 have 31 days, 7 to 11 have 30, and month 12 has 30 in a leap year, otherwise
    // 29. The month is expected to be 1 to 12 and is not checked.
    const int last = month <= 6                                                    ? 31
                     : month <= 11                                                 ? 30
                     : IsCalendarLeapYear(CalendarKind::Solar, CalendarWord(year)) ? 30
                                                                                   : 29;
    // Padding to four and two digits gives year 1402, month 7 the range "1402/07/01" to
    // "1402/07/30".
    const QString prefix = QStringLiteral("%1/%2/")
                               .arg(year, 4, 10, QLatin1Char('0'))
                               .arg(month, 2, 10, QLatin1Char('0'));
    return {prefix + QStringLiteral("01"), prefix + QString::number(last)};
}

} // namespace tavrik::accounting
