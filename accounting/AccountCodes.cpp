/*
 * Reads the chart of accounts and works out codes, parents and levels from the lengths of digit
 * texts. The account lists share one path: sqlOf joins a condition to the common columns,
 * visibility test and order, the caller binds :U and its own parameters, and readRows executes the
 * query and builds the rows. Narrowing by parent group or excluded prefix comes afterwards, in
 * memory. Nothing is cached here, so a changed chart or level table shows at the next read.
 */
#include "accounting/AccountCodes.h"

#include "common/TextRoutines.h"
#include "platform/db/Query.h"

namespace tavrik::accounting {

using db::Query;

namespace {

// Text parameters are never NULL: an absent value is the empty text.
QString bound(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The accounts `:U` may see: no Users row, a null list or "ALL" shows every one.
const char* const kVisible =
    "(NOT EXISTS (SELECT 1 FROM Users u WHERE u.User_Code = :U AND UPPER(COALESCE(u.Vi_Acc, "
    "'ALL')) <> 'ALL') OR EXISTS (SELECT 1 FROM Users u WHERE u.User_Code = :U AND (',' || "
    "REPLACE(u.Vi_Acc, ' ', '') || ',') LIKE ('%,' || a.Acc_Code || ',%')))";

// readRows takes these columns by position, so the two must change together. The left join keeps
// accounts without a parent, and the text ends in an open WHERE that sqlOf completes.
const char* const kColumns =
    "SELECT a.Acc_Code, a.Acc_Name, a.Acc_Level, COALESCE(a.Has_Child, 0), COALESCE(a.Can_Child, "
    "1), a.P_Code, p.Acc_Name, a.Desc_In_Sanad FROM Accounting_Code a LEFT JOIN Accounting_Code p "
    "ON p.Acc_Code = a.P_Code WHERE ";

QList<AccountRow> readRows(Query& q)
{
    // The query is executed here, so callers must have bound all their parameters first.
    q.exec();
    QList<AccountRow> rows;
    while (q.next()) {
        AccountRow r;
        r.code = q.at(0).toString().trimmed();
        r.name = q.at(1).toString().trimmed();
        r.level = q.at(2).toInt();
        r.hasChild = q.at(3).toInt() != 0;
        r.canChild = q.at(4).toInt() != 0;
        r.parent = q.at(5).toString().trimmed();
        r.parentName = q.at(6).toString().trimmed();
        r.desc = q.at(7).toString();
        rows << r;
    }
    return rows;
}

// The columns, the page's own conditions, the visibility and the code order.
QString sqlOf(const char* where)
{
    // The condition is joined with AND, so one with an OR at its top level needs its own
    // parentheses, or the visibility test would cover just its last part. Every statement built
    // here needs :U bound.
    return QString::fromLatin1(kColumns) + QString::fromLatin1(where) + QStringLiteral(" AND ") +
           QString::fromLatin1(kVisible) + QStringLiteral(" ORDER BY a.Acc_Code");
}

} // namespace

int AccountLevels::length(int level) const
{
    return level >= 1 && level <= 5 ? len[level - 1] : 0;
}

int AccountLevels::ownWidth(int level) const
{
    // With lengths 1 and 3, level 2 is 2 wide; level 1 keeps its full length because length(0) is
    // 0. A level without a row would come out negative, hence the floor of 0.
    return qMax(0, length(level) - length(level - 1));
}

int AccountLevels::levelOfLength(int n) const
{
    // The test n > 0 keeps an empty code from matching a level that has no row, whose length is
    // also 0. If two levels share a length, the lower one wins.
    for (int level = 1; level <= 5; ++level)
        if (n > 0 && len[level - 1] == n)
            return level;
    return 0;
}

AccountLevels ReadAccountLevels(db::Connection& c)
{
    AccountLevels levels;
    Query q(c, QStringLiteral("SELECT Acc_Lvl, Lvl_Len FROM Accounting_Lvl"));
    q.exec();
    while (q.next()) {
        const int level = q.at(0).toInt();
        // Level numbers outside 1 to 5 are skipped, as they would index outside the array.
        if (level >= 1 && level <= 5)
            levels.len[level - 1] = q.at(1).toInt();
    }
    return levels;
}

QString NextAccountCode(const QString& parent, const QString& lastChild, int ownWidth)
{
    qint64 next = 1;
    if (!lastChild.isEmpty()) {
        bool ok = false;
        // Parent "11", last child "1107" and width 2 give 7 + 1, so "1108". After "1199" the
        // result is "11100", because padding does not cut. An own part that is no number starts
        // again at 1.
        const qint64 own = lastChild.mid(parent.size()).toLongLong(&ok);
        next = ok ? own + 1 : 1;
    }
    return parent + QString::number(next).rightJustified(qMax(0, ownWidth), u'0');
}

QString LastChildCode(db::Connection& c, const QString& parent)
{
    // Text order agrees with number order as long as the children have equal length, which the
    // zero padding of NextAccountCode provides.
    return Query::scalar(
               c, QStringLiteral("SELECT MAX(Acc_Code) FROM Accounting_Code WHERE P_Code = :P"),
               {{QStringLiteral("P"), bound(parent)}})
        .toString()
        .trimmed();
}

QList<AccountRow> ReadVisibleAccounts(db::Connection& c, const QString& userCode)
{
    Query q(c, sqlOf("1 = 1"));
    q.bind(QStringLiteral("U"), bound(userCode));
    return readRows(q);
}

QList<AccountRow> ReadTreeAccounts(db::Connection& c, const QString& userCode,
                                   const QStringList& parentGroups)
{
    Query tree(c, sqlOf("(a.P_Code IS NULL OR NOT EXISTS (SELECT 1 FROM Jary j WHERE j.E_Code "
                        "= '101' AND j.J_Code = a.P_Code))"));
    tree.bind(QStringLiteral("U"), bound(userCode));
    QList<AccountRow> rows = readRows(tree);
    // Without groups the whole tree is returned; with them, accounts that have no parent drop out
    // as well.
    if (parentGroups.isEmpty())
        return rows;
    QList<AccountRow> kept;
    for (const AccountRow& r : rows)
        for (const QString& g : parentGroups)
            if (!g.isEmpty() && r.parent.startsWith(g)) {
                // An empty group is passed over because each text starts with it; a list of
                // nothing but empty groups therefore keeps no row. The break stops a row that fits
                // two groups from being added twice.
                kept << r;
                break;
            }
    return kept;
}

AccountingKind ReadAccountingKind(db::Connection& master, const QString& yearDbName)
{
    Query q(master, QStringLiteral("SELECT o.Accountingkind FROM Years y JOIN Co_Options o ON "
                                   "o.Co_Id = y.Co_Id WHERE y.Year_DbNAme = :D"));
    q.bind(QStringLiteral("D"), bound(yearDbName));
    if (!q.first() || q.at(0).isNull())
        return AccountingKind::Periodic;
    // Just a stored 0 means perpetual; other numbers count as periodic, like a null or a missing
    // row.
    return q.at(0).toInt() == 0 ? AccountingKind::Perpetual : AccountingKind::Periodic;
}

QStringList ExcludedPrefixes(db::Connection& c, AccountingKind kind)
{
    Query q(c, QStringLiteral("SELECT Acc_KH, Acc_FO FROM AutoCode ORDER BY RowId LIMIT 1"));
    QStringList codes;
    if (q.first())
        for (int i = 0; i < 2; ++i)
            codes << q.at(i).toString().trimmed();
    q.close();
    QStringList out;
    for (const QString& code : codes) {
        if (code.isEmpty())
            continue;
        QString prefix;
        if (kind == AccountingKind::Periodic) {
            // For code "61001" periodic accounting gives "6", while perpetual gives the P_Code
            // stored for that account.
            prefix = code.left(1);
        } else {
            prefix = Query::scalar(c,
                                   QStringLiteral("SELECT P_Code FROM Accounting_Code WHERE "
                                                  "Acc_Code = :A"),
                                   {{QStringLiteral("A"), code}})
                         .toString()
                         .trimmed();
            if (prefix.isEmpty()) {
                // An account not in the chart: its parent by the level lengths.
                const AccountLevels levels = ReadAccountLevels(c);
                // With lengths 1, 3 and 5, "61001" is level 3 and yields "610". A code of level 1,
                // or of no level's length, yields an empty prefix, which is dropped below.
                prefix = code.left(levels.length(levels.levelOfLength(int(code.size())) - 1));
            }
        }
        if (!prefix.isEmpty() && !out.contains(prefix))
            out << prefix;
    }
    return out;
}

QList<AccountRow> ReadFinalAccounts(db::Connection& c, const QString& userCode,
                                    const QStringList& excluded)
{
    // This is the SQL form of AccountRow::isFinal, with a null Has_Child read as no children.
    Query list(c, sqlOf("a.Acc_Level >= 3 AND COALESCE(a.Has_Child, 0) = 0"));
    list.bind(QStringLiteral("U"), bound(userCode));
    const QList<AccountRow> rows = readRows(list);
    if (excluded.isEmpty())
        return rows;
    QList<AccountRow> kept;
    for (const AccountRow& r : rows) {
        bool out = false;
        // An empty prefix would exclude all rows; ExcludedPrefixes does not return one.
        for (const QString& p : excluded)
            out = out || r.code.startsWith(p);
        if (!out)
            kept << r;
    }
    return kept;
}

QList<AccountRow> ReadLevelAccounts(db::Connection& c, const QString& userCode, TSearchType type,
                                    const QString& prefix)
{
    const QString p = type == SGoroh || type == AllCode ? QString() : prefix.trimmed().left(20);
    Query q(c, sqlOf("(:L = 0 OR a.Acc_Level = :L) AND (:N = 0 OR SUBSTR(a.Acc_Code, 1, :N) = "
                     ":P)"));
    // The level comes from the enum's order: SGoroh is 0 and reads level 1, STafzil is 3 and reads
    // level 4. Reordering TSearchType would change the search. A 0 in :L or :N switches that test
    // off.
    q.bind(QStringLiteral("L"), type == AllCode ? 0 : int(type) + 1)
        .bind(QStringLiteral("N"), int(p.size()))
        .bind(QStringLiteral("P"), bound(p))
        .bind(QStringLiteral("U"), bound(userCode));
    return readRows(q);
}

LevelSearch LevelSearchForTyped(const QString& typed, const AccountLevels& levels)
{
    const QString code = typed.trimmed();
    const int n = int(code.size());
    // With lengths 1, 3 and 5, typing "1105" has 4 characters, so it searches level 3 under "110".
    // At 5 characters or more the search stays on level 4 under the first 5.
    if (n < levels.length(1))
        return {SGoroh, {}};
    if (n < levels.length(2))
        return {SKoll, code.left(levels.length(1))};
    if (n < levels.length(3))
        return {SMoein, code.left(levels.length(2))};
    return {STafzil, code.left(levels.length(3))};
}

bool ContainsAllWords(const QString& value, const QString& typed)
{
    for (const QString& w : FilterWords(typed))
        if (!value.contains(w, Qt::CaseInsensitive))
            return false;
    return true;
}

bool MatchesWordPattern(const QString& value, const QString& typed)
{
    const QString text = typed.trimmed();
    if (!text.contains(u'+') && !text.contains(u'-'))
        return value.contains(text, Qt::CaseInsensitive);
    // Each word is sought after the end of the one before, so words may not overlap: "ab+ba" fits
    // "abba" but not "aba", which ContainsAllWords would accept.
    qsizetype from = 0;
    for (const QString& w : FilterWords(text)) {
        const qsizetype at = value.indexOf(w, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        from = at + w.size();
    }
    return true;
}

} // namespace tavrik::accounting
