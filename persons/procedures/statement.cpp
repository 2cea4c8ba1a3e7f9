/*
 * Reads a person's account statement, the totals around it, returned cheques and the list of
 * balances, and registers two procedures, one for totals and one that inserts a commitment. For
 * one person, GuyStatementAccounts first turns the person's code and the kind of report into
 * account codes, and the queries then filter on those codes. Days become half-open ranges of
 * timestamps, so a last day that is included ends before the next midnight. Statement rows pass
 * through a BillRowSink and are put in order in memory, while the other lists are ordered by SQL.
 */
#include "persons/procedures/statement.h"

#include "common/SolarCalendar.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/StoredProc.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <sys/mman.h>
#include <tuple>
#include <vector>

namespace tavrik::database {

// Advises the kernel to back a block with large pages, on Linux headers that define the flag. Only
// whole 2 MiB pieces inside the block are named: for a block from 3 MiB to 8 MiB the start rounds
// up to 4 and the end stays at 8, so 4 MiB are advised.
void AdviseLargePages(void* from, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const auto at = reinterpret_cast<std::uintptr_t>(from);
    const std::uintptr_t begin = (at + kLarge - 1) & ~(kLarge - 1);
    const std::uintptr_t end = (at + bytes) & ~(kLarge - 1);
    // A block that holds no whole aligned piece rounds to an end at or below its start, and end -
    // begin would then be zero or wrap around. The result of madvise is dropped because the memory
    // works the same without the advice.
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)from;
    (void)bytes;
#endif
}

using db::DbError;
using db::Query;
using db::SqlFragment;
using db::Value;

// The codes come back in Acc_Code order. Kind "All", in either letter case, gives every account of
// the person; any other kind keeps those that begin with one of the two headings in AutoCode, or
// every account when neither heading is set. An empty list means that the person has no account or
// none under the headings, and callers must handle it before building an IN list.
QStringList GuyStatementAccounts(db::Connection& c, const QString& guyCode, const QString& repKind)
{
    QStringList all;
    {
        Query q(c, QStringLiteral("SELECT Acc_Code FROM Guys_Acc WHERE G_Code = :G ORDER BY "
                                  "Acc_Code"));
        q.bind(QStringLiteral("G"), guyCode).exec();
        while (q.next())
            all << q.at(0).toString();
    }
    if (repKind.compare(QStringLiteral("All"), Qt::CaseInsensitive) == 0 || all.isEmpty())
        return all;
    QStringList headings;
    {
        Query q(c, QStringLiteral("SELECT Acc_Bedeh, Acc_Bestan FROM AutoCode ORDER BY RowId "
                                  "LIMIT 1"));
        if (q.first())
            for (int i = 0; i < 2; ++i) {
                // A blank heading has to be left out: every code starts with an empty text, so it
                // would let all accounts through.
                const QString h = q.at(i).toString().trimmed();
                if (!h.isEmpty())
                    headings << h;
            }
    }
    if (headings.isEmpty())
        return all;
    QStringList under;
    // The first heading that matches ends the search, so an account under both is taken once. With
    // headings "10" and "103", account "10305" matches the first and is not added again.
    for (const QString& a : all)
        for (const QString& h : headings)
            if (a.startsWith(h)) {
                under << a;
                break;
            }
    return under;
}

namespace {

// Every day limit in the queries below is made here, as midnight at the start of the day in local
// time.
QDateTime dayStart(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

// LIKE's escape character for a typed text: its % and _ are matched as themselves.
QString likeContains(const QString& text)
{
    QString t = text;
    // The escape character must be doubled first; done later, it would also double the marks put
    // before % and _. Thus "5%!" becomes "5%!!", then "5!%!!", and goes out as "%5!%!!%". The
    // query has to name '!' in its ESCAPE clause.
    t.replace(u'!', QStringLiteral("!!"));
    t.replace(u'%', QStringLiteral("!%"));
    t.replace(u'_', QStringLiteral("!_"));
    return u'%' + t + u'%';
}

// A timestamp's text as either engine hands it ("yyyy-MM-dd HH:mm:ss", a fraction of a second
// or none) as one number yyyyMMddHHmmsszzz that orders as the timestamps do; -2 for any other
// form.
qint64 timestampOrderOfText(QByteArrayView t)
{
    // The two dashes are checked by position, so a text with day or month in front is turned away
    // instead of giving a number that orders wrongly.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-')
        return -2;
    qint64 key = 0;
    // Counts all digits taken into the key, those of the fraction included; the difference from
    // fractionDigits tells a date alone from a full timestamp.
    int digits = 0;
    bool fraction = false;
    int fractionDigits = 0;
    for (const char ch : t) {
        if (ch == '.') {
            fraction = true;
            continue;
        }
        if (ch < '0' || ch > '9')
            continue;
        // Digits past the millisecond are dropped, not rounded: a fraction of .1239 counts as 123.
        if (fraction && fractionDigits == 3)
            break;
        key = key * 10 + (ch - '0');
        ++digits;
        if (fraction)
            ++fractionDigits;
    }
    // Eight digits before the fraction are a date and get six zeros for the time; fourteen are a
    // date with its time. Any other count, such as the twelve of a time without seconds, would put
    // the key on another scale and is turned away.
    if (digits - fractionDigits == 8)
        key *= 1'000'000; // a date alone: midnight
    else if (digits - fractionDigits != 14)
        return -2;
    // Pads the fraction to three places so that all keys have the same scale: 14:07:09.5 ends in
    // 140709500, and a time without a fraction ends in 000.
    for (int d = fractionDigits; d < 3; ++d)
        key *= 10;
    return key;
}

// The key of a cell's timestamp; a NULL before every time, as SQLite orders it.
qint64 timestampOrder(const db::Query& q, int column)
{
    if (q.nullAt(column))
        return -1;
    // Reads the cell's bytes directly for the usual form; only a form the parser turns away pays
    // for a QDateTime.
    const qint64 key = timestampOrderOfText(q.utf8At(column));
    if (key >= 0)
        return key;
    // Another form of the engine's: through the field's own reading.
    const QDateTime d = db::Field(QVariant(q.textAt(column))).toDateTime();
    // A text that is no timestamp at all gets the key of NULL, so it sorts first and shows no day.
    if (!d.isValid())
        return -1;
    // Written out in the usual form and parsed again, so that both ways give keys of one scale.
    return timestampOrderOfText(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1());
}

// The time takes the last nine digits of the key (HHmmsszzz), and dividing by 10^9 leaves
// yyyyMMdd. The negative keys of NULL and unreadable times give an invalid date.
QDate dayOfOrder(qint64 key)
{
    if (key < 0)
        return {};
    const qint64 day = key / 1'000'000'000;
    return QDate(int(day / 10000), int(day / 100 % 100), int(day % 100));
}

int intOf(const db::Field& f)
{
    return f.isNull() ? 0 : f.toInt();
}

// Debit and credit of the accounts with the articles' dates in [from, to): either side may be
// open (an invalid date).
DebitCredit sums(db::Connection& c, const QStringList& accounts, const QDateTime& from,
                 const QDateTime& to)
{
    // Without accounts there is nothing to add up, and the IN list would have no members.
    if (accounts.isEmpty())
        return {};
    Query q(c, QStringLiteral("SELECT COALESCE(SUM(s.BEDEH), 0), COALESCE(SUM(s.BESTAN), 0) FROM "
                              "Sanad s JOIN HeadS h ON h.A_Num = s.Num WHERE s.Acc_Code IN "
                              "(&Accs) &From &To"));
    q.macro(QStringLiteral("Accs"), SqlFragment::quotedList(accounts));
    // Each optional condition and its bind below hang on the same test. They must be changed
    // together, or a parameter is named without a value or bound without being named.
    q.macro(QStringLiteral("From"),
            from.isValid() ? SqlFragment("AND h.User_Date >= :F") : SqlFragment(""));
    q.macro(QStringLiteral("To"),
            to.isValid() ? SqlFragment("AND h.User_Date < :T") : SqlFragment(""));
    if (from.isValid())
        q.bind(QStringLiteral("F"), from);
    if (to.isValid())
        q.bind(QStringLiteral("T"), to);
    // The result needs no test: an aggregate without GROUP BY gives one row even when nothing
    // matches, and COALESCE turns its NULL sums into 0.
    q.first();
    return {q.at(0).toCurrency(), q.at(1).toCurrency()};
}

} // namespace

// Fills the sink with one person's statement in three steps: a filtered query without ORDER BY, a
// read that notes whether the rows came in order, and a sort only if they did not. The sink must
// be empty at the start, since rows are addressed from position 0. A person without accounts
// leaves it untouched.
void ReadBillRows(db::Connection& c, const BillArgs& a, BillRowSink& into)
{
    const QStringList accounts = GuyStatementAccounts(c, a.GCode, a.RepKind);
    if (accounts.isEmpty())
        return;
    // The NOT EXISTS stands in the join condition, not in WHERE: an article listed in LinkNewItem
    // for the same voucher keeps its row and only loses the LinkNumber columns. The loop below
    // reads the columns by position, so any change to this list must be made there too.
    Query q(c, QStringLiteral(
                   "SELECT s.ID, h.M_Num, h.User_Date, s.Type, s.BEDEH, s.BESTAN, s.NOTE, "
                   "COALESCE(s.RecVerify, 0) AS RecVerify, l.NuBFO, l.NuBKH, l.NuFO, l.NuKH, "
                   "l.NuCsc, l.NuMoney, l.NuFO_S, l.NuKH_S, l.NuRetail, l.RefNu, l.RefNote, "
                   "l.RefShDate FROM Sanad s JOIN HeadS h ON h.A_Num = s.Num LEFT JOIN "
                   "LinkNumber l ON l.LinkId = s.Act_Code AND NOT EXISTS (SELECT 1 FROM "
                   "LinkNewItem n WHERE n.Row_Id = s.Act_Code AND n.A_Num = s.Num) WHERE "
                   "s.Acc_Code IN (&Accs) &From &To &SKind &Search &Price &Field &Verify"));
    q.macro(QStringLiteral("Accs"), SqlFragment::quotedList(accounts));
    q.macro(QStringLiteral("From"),
            a.AzDate.isValid() ? SqlFragment("AND h.User_Date >= :F") : SqlFragment(""));
    q.macro(QStringLiteral("To"),
            a.TaDate.isValid() ? SqlFragment("AND h.User_Date < :T") : SqlFragment(""));
    // 1 and 2 each narrow the vouchers; any other value sets no condition.
    q.macro(QStringLiteral("SKind"), a.SKind == 1   ? SqlFragment("AND h.Balance = 1")
                                     : a.SKind == 2 ? SqlFragment("AND COALESCE(h.Fiexd, 0) = 1")
                                                    : SqlFragment(""));
    const QString search = a.SearchText.trimmed();
    q.macro(QStringLiteral("Search"),
            search.isEmpty() ? SqlFragment("") : SqlFragment("AND s.NOTE LIKE :S ESCAPE '!'"));
    // A price of zero counts as no price. Otherwise the amount must equal either side of the
    // article exactly, and the one bound value serves both comparisons.
    const bool byPrice = a.SearchPrice && !a.SearchPrice->isZero();
    q.macro(QStringLiteral("Price"),
            byPrice ? SqlFragment("AND (s.BEDEH = :P OR s.BESTAN = :P)") : SqlFragment(""));
    // Kinds 1 to 8 each ask for a number in one link column. Articles without a link have NULL
    // there, which COALESCE makes 0, so they drop out under any of these kinds; 0 and unknown
    // kinds keep them.
    q.macro(QStringLiteral("Field"),
            a.FieldKind == 0   ? SqlFragment("")
            : a.FieldKind == 1 ? SqlFragment("AND COALESCE(l.NuKH, 0) <> 0")
            : a.FieldKind == 2 ? SqlFragment("AND COALESCE(l.NuFO, 0) <> 0")
            : a.FieldKind == 3 ? SqlFragment("AND COALESCE(l.NuBKH, 0) <> 0")
            : a.FieldKind == 4 ? SqlFragment("AND COALESCE(l.NuBFO, 0) <> 0")
            : a.FieldKind == 5 ? SqlFragment("AND COALESCE(l.NuKH_S, 0) <> 0")
            : a.FieldKind == 6 ? SqlFragment("AND COALESCE(l.NuFO_S, 0) <> 0")
            : a.FieldKind == 7 ? SqlFragment("AND COALESCE(l.NuRetail, 0) <> 0")
            : a.FieldKind == 8 ? SqlFragment("AND COALESCE(l.NuMoney, 0) <> 0")
                               : SqlFragment(""));
    // Only the texts "1" and "0" filter; an empty or other text shows verified and unverified
    // articles alike.
    const bool byVerify = a.VerifyKind == u"1" || a.VerifyKind == u"0";
    q.macro(QStringLiteral("Verify"),
            byVerify ? SqlFragment("AND COALESCE(s.RecVerify, 0) = :V") : SqlFragment(""));
    if (a.AzDate.isValid())
        q.bind(QStringLiteral("F"), dayStart(a.AzDate));
    // The last day belongs to the statement, so the limit is the midnight after it with "<", which
    // takes in every time of that day.
    if (a.TaDate.isValid())
        q.bind(QStringLiteral("T"), dayStart(a.TaDate.addDays(1)));
    if (!search.isEmpty())
        q.bind(QStringLiteral("S"), likeContains(search));
    if (byPrice)
        q.bind(QStringLiteral("P"), *a.SearchPrice);
    if (byVerify)
        q.bind(QStringLiteral("V"), a.VerifyKind == u"1" ? 1 : 0);
    // The articles of the accounts, counted on their index alone, bound the rows: the rows'
    // block is taken once, and none of it is copied as it grows. Far more articles than any
    // year holds are left to the list's own growth.
    {
        Query count(c, QStringLiteral("SELECT COUNT(*) FROM Sanad WHERE Acc_Code IN (&Accs)"));
        count.macro(QStringLiteral("Accs"), SqlFragment::quotedList(accounts));
        if (count.first())
            into.reserve(std::min<qint64>(count.at(0).toInt64(), 1'000'000));
    }
    // A statement can hold a year of a busy customer's articles: the cells are read by
    // position as their own types, without a variant each, and the rows are put in order
    // here (by the voucher's time, its number and the article), which spares the server a
    // sort of every column of every row.
    q.setDirectRows(true);
    q.exec();
    // Until the rows are in order each row's rowid holds the key of its voucher's time.
    const auto before = [](const BillRow& x, const BillRow& y) {
        return std::tie(x.rowid, x.M_Num, x.SRecID) < std::tie(y.rowid, y.M_Num, y.SRecID);
    };
    // n is both the count and the position of the next row. Each row is compared only with the one
    // before it, which is enough to prove the whole list ordered.
    qsizetype n = 0;
    bool inOrder = true;
    while (q.next()) {
        BillRow& r = into.add();
        r.SRecID = q.int64At(0);
        r.M_Num = int(q.int64At(1));
        // Must come before the day is taken from it and before the comparison below. A NULL time
        // gives -1, which puts the row ahead of all dated ones with an invalid S_Date.
        r.rowid = timestampOrder(q, 2);
        r.S_Date = dayOfOrder(r.rowid);
        r.Type = q.int64At(3) != 0;
        r.Bedeh = q.currencyAt(4);
        r.Bestan = q.currencyAt(5);
        r.Note = q.textAt(6);
        r.RecVerify = q.int64At(7) != 0;
        r.NuBFO = int(q.int64At(8));
        r.NuBKH = int(q.int64At(9));
        r.NuFO = int(q.int64At(10));
        r.NuKH = int(q.int64At(11));
        r.Nucsc = int(q.int64At(12));
        r.NuMoney = int(q.int64At(13));
        r.NuFoS = int(q.int64At(14));
        r.NuKhS = int(q.int64At(15));
        r.NuRetail = int(q.int64At(16));
        r.RefNu = q.textAt(17);
        r.RefNote = q.textAt(18);
        r.RefShDate = q.textAt(19);
        // The row before, found again: the list may have moved its block on this add.
        if (inOrder && n > 0 && before(r, into.at(n - 1)))
            inOrder = false;
        ++n;
    }
    // The articles of a day mostly come in their order already; then nothing moves.
    if (!inOrder) {
        struct Order
        {
            qint64 time, voucher, article;
            qsizetype at;
        };
        // Small records of the three keys and the old position are sorted in place of the wide
        // rows, so each sort step moves little.
        std::vector<Order> order;
        order.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            const BillRow& r = into.at(i);
            order.push_back({r.rowid, r.M_Num, r.SRecID, i});
        }
        // The same order as in the check above, and the two must stay alike. std::sort does not
        // keep equal elements in place, so the article's id as last key settles the order within a
        // voucher.
        std::sort(order.begin(), order.end(), [](const Order& x, const Order& y) {
            return std::tie(x.time, x.voucher, x.article) < std::tie(y.time, y.voucher, y.article);
        });
        // Lists the old positions in their new order: rows with times 30, 10, 20 give {1, 2, 0}.
        std::vector<qsizetype> from;
        from.reserve(order.size());
        for (const Order& o : order)
            from.push_back(o.at);
        into.reorder(from);
    }
    // Only now may the time keys be overwritten, as the check and the sort both read them from
    // rowid. The rows end up numbered from 1 in statement order.
    for (qsizetype i = 0; i < n; ++i)
        into.at(i).rowid = i + 1;
}

// The statement as a plain list, for callers without a sink of their own; the list is new, as
// ReadBillRows requires.
QList<BillRow> rep_bill_Guy(db::Connection& c, const BillArgs& a)
{
    QList<BillRow> rows;
    BillRowsInto<BillRow> into(rows);
    ReadBillRows(c, a, into);
    return rows;
}

// Totals of everything before the day, the day itself left out. A statement whose AzDate is that
// day begins exactly where these totals end, so no article counts twice. Without a valid day the
// result is empty, not the total of all articles.
DebitCredit GuyTotalsBefore(db::Connection& c, const QString& GCode, const QString& RepKind,
                            const QDate& TaDate)
{
    if (!TaDate.isValid())
        return {};
    return sums(c, GuyStatementAccounts(c, GCode, RepKind), {}, dayStart(TaDate));
}

// Works out both sides and hands back the debit alone, so a caller that needs both saves a round
// of queries with GuyTotalsBefore. The two flags have no effect.
Currency GuysBedeh(db::Connection& c, const QString& GCode, const QString& RepKind,
                   const QDate& TaDate, bool, bool)
{
    return GuyTotalsBefore(c, GCode, RepKind, TaDate).bedeh;
}

// The credit side, obtained the same way and at the same cost.
Currency GuysBestan(db::Connection& c, const QString& GCode, const QString& RepKind,
                    const QDate& TaDate, bool, bool)
{
    return GuyTotalsBefore(c, GCode, RepKind, TaDate).bestan;
}

// Unlike GuyTotalsBefore it includes the day, by ending at the next midnight, and an invalid day
// leaves the end open, so that every article counts.
DebitCredit GuyTotalsTo(db::Connection& c, const QString& GCode, const QString& RepKind,
                        const QDate& TaDate)
{
    return sums(c, GuyStatementAccounts(c, GCode, RepKind), {},
                TaDate.isValid() ? dayStart(TaDate.addDays(1)) : QDateTime());
}

// Looks through all accounts of the person, whatever heading they stand under. Either day may be
// invalid, which leaves that side open; both given days are included. The last parameter is not
// used.
QList<ReturnedCheque> Rep_ReturnCheqe(db::Connection& c, const QString& G_Code, const QDate& AzDate,
                                      const QDate& TaDate, int)
{
    QList<ReturnedCheque> rows;
    const QStringList accounts = GuyStatementAccounts(c, G_Code, QStringLiteral("All"));
    if (accounts.isEmpty())
        return rows;
    Query q(c, QStringLiteral("SELECT Ch_AutoId, Ch_UserCode, Ch_No, Ch_ShDate, Ch_Desc, "
                              "Ch_SeAcc, Ch_Price, Nu_Vajh FROM Cheqe WHERE Ch_Status = :St AND "
                              "Ch_AccCode IN (&Accs) &From &To ORDER BY Ch_Date, Ch_AutoId"));
    q.macro(QStringLiteral("Accs"), SqlFragment::quotedList(accounts));
    q.macro(QStringLiteral("From"),
            AzDate.isValid() ? SqlFragment("AND Ch_Date >= :F") : SqlFragment(""));
    q.macro(QStringLiteral("To"),
            TaDate.isValid() ? SqlFragment("AND Ch_Date < :T") : SqlFragment(""));
    q.bind(QStringLiteral("St"), kChequeReturned);
    if (AzDate.isValid())
        q.bind(QStringLiteral("F"), dayStart(AzDate));
    if (TaDate.isValid())
        q.bind(QStringLiteral("T"), dayStart(TaDate.addDays(1)));
    q.exec();
    while (q.next()) {
        ReturnedCheque r;
        r.Ch_AutoId = q.at(0).toInt64();
        r.Ch_UserCode = q.at(1).toString();
        r.Ch_No = q.at(2).toString();
        r.Ch_ShDate = q.at(3).toString();
        r.Ch_Desc = q.at(4).toString();
        r.Ch_SeAcc = q.at(5).toString();
        r.Ch_Price = q.at(6).toCurrency();
        // A NULL here is read as 0, so the caller cannot tell the two apart.
        r.Nu_Vajh = intOf(q.at(7));
        rows << r;
    }
    return rows;
}

// Balances of all persons in one grouped query instead of one reading per person. The last flag
// has no effect.
QList<ListHesabRow> usp_List_Hesab(db::Connection& c, int List_Kind, const QString& RepKind, bool)
{
    // The accounts of each person as a statement of that kind reads them: every account, or
    // those under the debtors' and creditors' headings when either is set.
    QStringList headings;
    {
        Query h(c, QStringLiteral("SELECT Acc_Bedeh, Acc_Bestan FROM AutoCode ORDER BY RowId "
                                  "LIMIT 1"));
        if (h.first())
            for (int i = 0; i < 2; ++i) {
                const QString t = h.at(i).toString().trimmed();
                if (!t.isEmpty())
                    headings << t;
            }
    }
    // The same choice GuyStatementAccounts makes for one person; a change to one needs the other,
    // or a balance in this list would cover other accounts than the person's statement.
    const bool all =
        RepKind.compare(QStringLiteral("All"), Qt::CaseInsensitive) == 0 || headings.isEmpty();
    // A person's accounts are summed together, debit less credit: 300 against 120 gives 180. The
    // inner joins leave out persons whose accounts have no articles, and inactive persons are
    // dropped as well.
    Query q(c, QStringLiteral(
                   "WITH b AS (SELECT a.G_Code, SUM(s.BEDEH) - SUM(s.BESTAN) AS M FROM Guys_Acc a "
                   "JOIN Sanad s ON s.Acc_Code = a.Acc_Code &Under GROUP BY a.G_Code) SELECT "
                   "g.Guy_Code, g.G_Name, g.Tel, g.Mobile, g.Addr, g.Note, b.M FROM b JOIN Guys g "
                   "ON g.Guy_Code = b.G_Code WHERE g.G_Active = 1 AND &Kind ORDER BY g.G_Name, "
                   "g.Guy_Code"));
    if (all) {
        q.macro(QStringLiteral("Under"), SqlFragment(""));
    } else {
        // At least one heading is set on this path. Both are tested in one condition, so the
        // articles of an account under both are summed once.
        q.macro(QStringLiteral("Under"),
                headings.size() == 2
                    ? SqlFragment("WHERE (a.Acc_Code LIKE :H1 OR a.Acc_Code LIKE :H2)")
                    : SqlFragment("WHERE a.Acc_Code LIKE :H1"));
        // Wildcards inside the heading are taken out, which leaves the % added at the end as the
        // only one: "103" becomes "103%".
        const auto prefix = [](QString h) {
            h.replace(u'%', QString()).replace(u'_', QString());
            return QString(h + u'%');
        };
        q.bind(QStringLiteral("H1"), prefix(headings.value(0)));
        if (headings.size() == 2)
            q.bind(QStringLiteral("H2"), prefix(headings.value(1)));
    }
    // Kind 0 lists only persons whose debit exceeds their credit. Every other kind lists balances
    // of either sign; a balance of zero is never listed.
    q.macro(QStringLiteral("Kind"),
            List_Kind == 0 ? SqlFragment("b.M > 0") : SqlFragment("b.M <> 0"));
    // Every person of a shop: the cells are read by position, without a variant each.
    q.setDirectRows(true);
    q.exec();
    QList<ListHesabRow> rows;
    while (q.next()) {
        ListHesabRow& r = rows.emplace_back();
        r.G_Code = q.textAt(0);
        r.G_Name = q.textAt(1);
        r.Tel = q.textAt(2);
        r.mobile = q.textAt(3);
        r.Addr = q.textAt(4);
        if (!q.nullAt(5))
            r.NOTE = q.textAt(5);
        r.mandeh = q.currencyAt(6);
    }
    return rows;
}

} // namespace tavrik::database

using tavrik::db::ProcContext;

// Totals of a person's accounts up to and including a day: S_Bedeh and S_Bestan. No return
// value is read by the callers; 0.
REGISTER_PROCEDURE(CalcGuyMandeForBillGuy,
                   {{"GCode", In, Text},
                    {"RepKind", In, Text},
                    {"TaDAte", In, Date},
                    {"WithCloseVoucher", In, Int},
                    {"BillWithAghsat", In, Int},
                    {"S_Bedeh", Out, Money},
                    {"S_Bestan", Out, Money}},
                   [](ProcContext& c) {
                       // A NULL day becomes an invalid QDate, which GuyTotalsTo takes as no limit.
                       // WithCloseVoucher and BillWithAghsat are accepted but not read.
                       const tavrik::db::Field ta = c.in("TaDAte");
                       const auto t = tavrik::database::GuyTotalsTo(
                           c.connection(), c.in("GCode").toString(), c.in("RepKind").toString(),
                           ta.isNull() ? QDate() : ta.toDate());
                       c.out(QStringLiteral("S_Bedeh"), t.bedeh);
                       c.out(QStringLiteral("S_Bestan"), t.bestan);
                       c.setReturn(0);
                   });

// One commitment of a person (FutureCommiment): dates as solar text, the kind 'TU' or 'TO', the
// amount exact. -1 for a registration or run date that is not a solar date, an empty name or a
// kind other than 'TU' and 'TO'; -2 for a negative amount. The new row's id otherwise. PreID is
// carried for the callers that copy a commitment; 0 here.
REGISTER_PROCEDURE(
    new_FutureCommiment,
    {{"FC_RagDate", In, Text},
     {"FC_GCode", In, Text},
     {"FC_GName", In, Text},
     {"CommimentKind", In, Text},
     {"CommimentType_DefValue", In, Int64},
     {"CommimentDesc", In, Text},
     {"CommimentDate", In, Text},
     {"CommimentPrice", In, Money},
     {"PreID", In, Int64}},
    [](ProcContext& c) {
        using tavrik::db::Query;
        using tavrik::db::Value;
        // The trimmed texts are the ones checked and also the ones stored, so blanks around a date
        // or the kind neither cause a refusal nor reach the table.
        const QString reg = c.in("FC_RagDate").toString().trimmed();
        const QString run = c.in("CommimentDate").toString().trimmed();
        const QString name = c.in("FC_GName").toString().trimmed();
        const QString kind = c.in("CommimentKind").toString().trimmed();
        if (!tavrik::IsValidSolarDateText(reg) || !tavrik::IsValidSolarDateText(run) ||
            name.isEmpty() || (kind != u"TU" && kind != u"TO"))
            return c.refuse(-1);
        const tavrik::Currency price = c.in("CommimentPrice").toCurrency();
        // Reached only when the texts have passed, so a request with both a bad date and a
        // negative amount answers -1. An amount of zero is accepted.
        if (price < tavrik::Currency())
            return c.refuse(-2);
        const tavrik::db::Field code = c.in("FC_GCode");
        const tavrik::db::Field defValue = c.in("CommimentType_DefValue");
        const tavrik::db::Field desc = c.in("CommimentDesc");
        // RETURNING hands back the id from the insert itself, without a second query that another
        // insert could come between. DoState is fixed to 'N' for each new row.
        Query q(c.connection(),
                QStringLiteral("INSERT INTO FutureCommiment (FC_RagDate, FC_GCode, FC_GName, "
                               "CommimentKind, CommimentType_DefValue, CommimentDesc, "
                               "CommimentDate, CommimentPrice, DoState, PreID) VALUES (:R, "
                               ":G, :N, :K, :T, :D, :C, :P, 'N', :Pre) RETURNING RowId"));
        // A name over 150 characters is cut, not refused. Person code, type and description keep
        // NULL as NULL, apart from an empty text or a 0.
        q.bind(QStringLiteral("R"), reg)
            .bind(QStringLiteral("G"),
                  code.isNull() ? Value::null(Value::Type::Text) : Value(code.toString()))
            .bind(QStringLiteral("N"), name.left(150))
            .bind(QStringLiteral("K"), kind)
            .bind(QStringLiteral("T"), defValue.isNull() ? Value::null(Value::Type::Integer)
                                                         : Value(qlonglong(defValue.toInt64())))
            .bind(QStringLiteral("D"),
                  desc.isNull() ? Value::null(Value::Type::Text) : Value(desc.toString()))
            .bind(QStringLiteral("C"), run)
            .bind(QStringLiteral("P"), price)
            .bind(QStringLiteral("Pre"),
                  qlonglong(c.in("PreID").isNull() ? 0 : c.in("PreID").toInt64()));
        // Runs the insert and steps to its one returned row; the id can be read only after this.
        q.first();
        c.setReturn(q.at(0).toInt());
    });
