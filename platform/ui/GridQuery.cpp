/*
 * Turns a description of a list (its table, key and columns) plus the current sort, search and
 * filters into SQL text with named parameters, for SQLite or PostgreSQL. The setters only record
 * state; the const builders read it and hand back statements for the caller to run. Pages, counts,
 * sums, locating and distinct values share one WHERE built by filterWhere, so they agree on which
 * rows are in the list. The index and lookup probes are run first, and the caller passes their
 * findings back as narrowings. Order matters there: setSearch drops the indexed flag and
 * setColumnFilter drops that column's narrowing, so both must be set again afterwards.
 */
#include "platform/ui/GridQuery.h"

#include "common/ConversionError.h"
#include "common/Money.h"
#include "common/SolarCalendar.h"
#include "platform/base/Error.h"
#include "platform/db/SearchIndex.h"

#include <QRegularExpression>

namespace tavrik::ui {

namespace text {

// Works by offset within each digit block: U+06F5 minus U+06F0 is 5, which gives '5'. The two
// Arabic separators become '.' and ',', and other characters pass through unchanged.
QString westernDigits(QString s)
{
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u >= 0x06F0 && u <= 0x06F9)
            c = QChar(u'0' + (u - 0x06F0));
        else if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u == 0x066B) // Arabic decimal separator
            c = u'.';
        else if (u == 0x066C) // Arabic thousands separator
            c = u',';
    }
    return s;
}

namespace {

// Code points that stand for the same letter in stored text, depending on the keyboard or program
// that wrote it. Alef maksura is treated as one more way to write yeh.
constexpr char16_t kArabicYeh = 0x064A, kPersianYeh = 0x06CC, kAlefMaksura = 0x0649;
constexpr char16_t kArabicKaf = 0x0643, kPersianKaf = 0x06A9;

// Rewrites every yeh and kaf to one convention, so a word that mixes both comes out uniform.
QString withLetters(QString s, bool persian)
{
    for (QChar& c : s) {
        const char16_t u = c.unicode();
        if (u == kArabicYeh || u == kPersianYeh || u == kAlefMaksura)
            c = QChar(persian ? kPersianYeh : kArabicYeh);
        else if (u == kArabicKaf || u == kPersianKaf)
            c = QChar(persian ? kPersianKaf : kArabicKaf);
    }
    return s;
}

} // namespace

// The word as typed stays first, then come the Persian and Arabic letter forms, then each of these
// with Western digits, at most six in all. A word typed with an Arabic kaf and a Persian digit
// gives four: the Arabic form equals the typed one and is dropped, and the two that remain each
// gain a digit variant.
QStringList spellings(const QString& word)
{
    QStringList out{word};
    const auto add = [&out](const QString& s) {
        if (!out.contains(s))
            out << s;
    };
    add(withLetters(word, true));
    add(withLetters(word, false));
    // The count is taken before the loop because add() appends to the list being walked; only the
    // letter forms need a digit variant.
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i)
        add(westernDigits(out[i]));
    return out;
}

// The escape character has to be escaped too, or a typed '!' would change the meaning of the
// character after it. "5%_a!" becomes "5!%!_a!!". Callers add their own wildcards after this step,
// so those stay active.
QString escapeLike(const QString& s)
{
    QString out;
    out.reserve(s.size() + 4);
    for (const QChar c : s) {
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}

QStringList searchWords(const QString& s)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (const QString& w : s.split(space, Qt::SkipEmptyParts)) {
        // Cut first, then stripped of NUL characters, which PostgreSQL text cannot hold. A word
        // made only of them ends up empty and is skipped below.
        QString word = w.left(kMaxWordLength);
        word.remove(QChar(0));
        if (!word.isEmpty() && !words.contains(word))
            words << word;
        // Repeated words were not added, so they do not use up the limit; words past the eighth
        // distinct one are ignored.
        if (words.size() == kMaxWords)
            break;
    }
    return words;
}

// Blank text and text over kMaxWordLength give no value for any kind, and a failed parse gives
// none either. setColumnFilter and locate use that as their input check.
std::optional<db::Value> typedValue(ColumnKind kind, const QString& s)
{
    const QString t = westernDigits(s.trimmed());
    if (t.isEmpty() || t.size() > kMaxWordLength)
        return std::nullopt;
    switch (kind) {
    case ColumnKind::Text:
        // Text keeps the digits as typed; likeAny tries the other digit forms itself through
        // spellings().
        return db::Value(s.trimmed());
    case ColumnKind::Integer: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return db::Value(n);
    }
    case ColumnKind::Money:
        if (auto c = Currency::parse(t))
            return db::Value(*c);
        return std::nullopt;
    case ColumnKind::Quantity:
        if (auto q = Quantity::parse(t))
            return db::Value(*q);
        return std::nullopt;
    case ColumnKind::Date: {
        if (!IsValidSolarDateText(t))
            return std::nullopt;
        // The text can pass the format check and still fail to convert, so the exception is turned
        // into "no value" and does not reach the caller.
        try {
            const QDate d = SolarTextToDateTime(t);
            if (!d.isValid())
                return std::nullopt;
            // Dates are bound as midnight of the day; columnCondition counts on this when it forms
            // the span of a day.
            return db::Value(QDateTime(d, QTime(0, 0)));
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    }
    case ColumnKind::Boolean:
        if (t == u"1")
            return db::Value(1);
        if (t == u"0")
            return db::Value(0);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace text

namespace {

using Params = std::vector<std::pair<QString, db::Value>>;

// `column` = the one key or `column` IN (the keys), each key a bound value named from `prefix`;
// no key matches no row.
QString keyInList(const QString& column, const QString& prefix, const std::vector<db::Value>& keys,
                  Params& params)
{
    // PostgreSQL rejects an empty IN list, and leaving the condition out would let through the
    // very rows the probe did not find.
    if (keys.empty())
        return QStringLiteral("1 = 0");
    QStringList names;
    for (size_t k = 0; k < keys.size(); ++k) {
        const QString p = prefix + QString::number(k);
        names << u':' + p;
        params.emplace_back(p, keys[k]);
    }
    return keys.size() == 1
               ? QStringLiteral("%1 = %2").arg(column, names.front())
               : QStringLiteral("%1 IN (%2)").arg(column, names.join(QStringLiteral(", ")));
}

// Stands in for a NULL date in sortExpr. A statement that contains sortExpr has to pass through
// addNullDate once its text is complete, or the parameter has no value.
const QString kNullDateParam = QStringLiteral("gridNullDate");

bool isIdentifier(const QString& s)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(s).hasMatch();
}

// The text a LIKE pattern is matched against, folded to lower case. SQLite's LIKE already
// ignores ASCII case (and its lower() knows no other), so the fold is left to PostgreSQL.
QString caseFolded(const QString& text, bool sqlite)
{
    return sqlite ? text : QStringLiteral("LOWER(%1)").arg(text);
}

// LIKE on PostgreSQL takes text operands only, so numbers and dates are cast first.
QString asText(const GridColumn& c)
{
    const QString e = c.expr.text();
    return c.kind == ColumnKind::Text ? e : QStringLiteral("CAST(%1 AS TEXT)").arg(e);
}

// "(a LIKE :p0 ESCAPE '!' OR a LIKE :p1 …)" over every spelling of `typed`.
QString likeAny(const QStringList& exprs, const QString& typed, const QString& prefix,
                const QString& before, const QString& after, Params& params)
{
    // The typed text is lowered here, while the expressions must arrive already folded where the
    // engine needs it (see caseFolded). `before` and `after` are added outside the escaping: "50%"
    // between two '%' becomes "%50!%%". Each spelling is bound once and its parameter is shared by
    // all the expressions.
    QStringList parts;
    const QStringList forms = text::spellings(typed.toLower());
    for (qsizetype i = 0; i < forms.size(); ++i) {
        const QString p = prefix + QString::number(i);
        params.emplace_back(p, db::Value(before + text::escapeLike(forms[i]) + after));
        for (const QString& e : exprs)
            parts << QStringLiteral("%1 LIKE :%2 ESCAPE '!'").arg(e, p);
    }
    return u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}

// The parentheses keep an OR inside one condition from swallowing its neighbours. Empty parts are
// skipped, and if nothing is left the result is empty, which whereClause turns into no WHERE at
// all.
QString andAll(const QStringList& conds)
{
    QStringList parts;
    for (const QString& c : conds)
        if (!c.isEmpty())
            parts << u'(' + c + u')';
    return parts.join(QStringLiteral(" AND "));
}

} // namespace

GridQuery::GridQuery(GridSource source, db::Engine engine)
    : m_source(std::move(source)), m_sqlite(engine == db::Engine::SQLite)
{
    // These texts are pasted into every statement, so an incomplete description is refused here
    // and the builders need not check again.
    if (m_source.key.text().isEmpty() || m_source.from.text().isEmpty())
        throw Error(QStringLiteral("a list needs a table and a key"));
    for (const GridColumn& c : m_source.columns) {
        if (!isIdentifier(c.name) || c.expr.text().isEmpty())
            throw Error(QStringLiteral("a list column needs a name and an expression"));
        // With a search index the column expressions go to db::searchText as they are, without the
        // cast that asText would add.
        if (c.searchable && c.kind != ColumnKind::Text && !m_source.searchIndex.text().isEmpty())
            throw Error(QStringLiteral("a search index covers text columns only"));
    }
    // The name is used both as a table and as the left side of MATCH, where a qualified or quoted
    // name would not do.
    if (!m_source.searchIndex.text().isEmpty() && !isIdentifier(m_source.searchIndex.text()))
        throw Error(QStringLiteral("a search index is named by a plain name"));
}

// An unknown or unsortable column falls back to key order, but the direction is kept and applies
// to the key as well. Anchors taken under the previous sort no longer fit, because their sort
// value belongs to another expression.
void GridQuery::setSort(int column, bool descending)
{
    if (column >= columnCount() || (column >= 0 && !m_source.columns[size_t(column)].sortable))
        column = -1;
    m_sortColumn = column;
    m_descending = descending;
}

void GridQuery::setSearch(const QString& text)
{
    m_search = text.left(1000);
    // The decision to use the index was made for the old words, so it has to be made again for the
    // new ones.
    m_searchIndexed = false;
}

// Words and spellings are lowered just as likeAny does it, so the index is asked for the same
// forms the LIKEs accept. Both callers read an empty result as "do without the index"; on
// PostgreSQL it is empty every time.
QString GridQuery::searchMatch() const
{
    if (!m_sqlite || m_source.searchIndex.text().isEmpty())
        return QString();
    QList<QStringList> words;
    for (const QString& w : text::searchWords(m_search))
        words << text::spellings(w.toLower());
    return db::trigramMatch(words);
}

std::optional<GridStatement> GridQuery::searchIndexCount(qint64 limit) const
{
    const QString match = searchMatch();
    if (match.isEmpty())
        return std::nullopt;
    const QString index = m_source.searchIndex.text();
    GridStatement st;
    // The inner LIMIT stops the index read early. With a limit of 500 at most 501 rows are
    // counted, so 501 means "more than 500". A negative limit is taken as 0.
    st.sql = QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT rowid FROM %1 WHERE %1 MATCH "
                            ":gridM LIMIT %2) gm")
                 .arg(index)
                 .arg(std::max<qint64>(0, limit) + 1);
    st.params.emplace_back(QStringLiteral("gridM"), db::Value(match));
    return st;
}

// All checks come before the first change, so a refused filter leaves the old one and its
// narrowing in place. An accepted filter replaces the column's previous one, which keeps it to one
// filter per column.
bool GridQuery::setColumnFilter(const ColumnFilter& f)
{
    if (f.column < 0 || f.column >= columnCount())
        return false;
    const auto same = [&f](const ColumnFilter& o) { return o.column == f.column; };
    if (f.text.trimmed().isEmpty()) {
        std::erase_if(m_filters, same);
        m_narrowings.erase(f.column);
        return true;
    }
    const GridColumn& c = m_source.columns[size_t(f.column)];
    const bool pattern = f.match == Match::Contains || f.match == Match::StartsWith;
    // Substring and prefix matches are for text; the other kinds are compared as typed values.
    if (pattern && c.kind != ColumnKind::Text)
        return false;
    if (c.kind == ColumnKind::Boolean && f.match != Match::Equals)
        return false;
    if (!text::typedValue(c.kind, f.text))
        return false;
    std::erase_if(m_filters, same);
    // The narrowing was found for the old text; kept, it would hide rows that match the new one.
    m_narrowings.erase(f.column);
    m_filters.push_back(f);
    return true;
}

// Needs a filter set by setColumnFilter, which also guarantees that the column index is in range.
// The source's own conditions, the search and the other filters are not applied here, so the probe
// can find more rows than the list will show.
std::optional<GridStatement> GridQuery::filterIndexProbe(int column, qint64 limit) const
{
    const auto f = std::find_if(m_filters.begin(), m_filters.end(),
                                [column](const ColumnFilter& o) { return o.column == column; });
    if (f == m_filters.end() || f->match != Match::Contains)
        return std::nullopt;
    const GridColumn& c = m_source.columns[size_t(column)];
    if (c.kind != ColumnKind::Text)
        return std::nullopt;
    const QString typed = f->text.trimmed().left(text::kMaxWordLength);
    const QStringList forms = text::spellings(typed.toLower());
    const QString phrases = db::trigramMatch({forms});
    // Checked before the engines part: PostgreSQL does not use the phrases themselves, but their
    // absence still means that the text is too short for a trigram index.
    if (phrases.isEmpty())
        return std::nullopt;
    GridStatement st;
    const qint64 n = std::max<qint64>(0, limit) + 1;
    if (m_sqlite) {
        if (c.filterIndex.text().isEmpty() || c.filterIndexColumn.text().isEmpty())
            return std::nullopt;
        st.sql = QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT rowid FROM %1 WHERE %1 MATCH "
                                ":gridFM LIMIT %2) gm")
                     .arg(c.filterIndex.text())
                     .arg(n);
        // The braces are FTS5's column filter: they confine the match to this column of an index
        // that may cover several.
        st.params.emplace_back(
            QStringLiteral("gridFM"),
            db::Value(u'{' + c.filterIndexColumn.text() + QStringLiteral("} : ") + phrases));
        return st;
    }
    if (c.filterIndexText.text().isEmpty())
        return std::nullopt;
    // Materialised, so that the plan the server keeps for the statement reads the index's
    // bitmap instead of walking the table to meet the first rows early.
    const QString cond = likeAny({c.filterIndexText.text()}, typed, QStringLiteral("gridFP"),
                                 QStringLiteral("%"), QStringLiteral("%"), st.params);
    // The LIMIT stays outside the CTE, since inside it would again favour a plan that hopes to
    // stop early.
    st.sql = QStringLiteral("WITH gm AS MATERIALIZED (SELECT %1 AS gk FROM %2 WHERE %3) SELECT "
                            "gk FROM gm LIMIT %4")
                 .arg(m_source.key.text(), m_source.from.text(), cond)
                 .arg(n);
    return st;
}

std::optional<GridStatement> GridQuery::filterLookupProbe(int column, qint64 limit) const
{
    const auto f = std::find_if(m_filters.begin(), m_filters.end(),
                                [column](const ColumnFilter& o) { return o.column == column; });
    if (f == m_filters.end() || (f->match != Match::Contains && f->match != Match::Equals))
        return std::nullopt;
    const GridColumn& c = m_source.columns[size_t(column)];
    if (c.kind != ColumnKind::Text || c.filterLookup.text().isEmpty() ||
        c.filterLookupText.text().isEmpty() || c.filterLookupKey.text().isEmpty())
        return std::nullopt;
    GridStatement st;
    const QString wild = f->match == Match::Contains ? QStringLiteral("%") : QString();
    const QString cond = likeAny({caseFolded(c.filterLookupText.text(), m_sqlite)},
                                 f->text.trimmed().left(text::kMaxWordLength),
                                 QStringLiteral("gridFL"), wild, wild, st.params);
    // The lookup text is the start of a statement that the condition completes, so it has to end
    // where a condition can follow, such as after WHERE or AND.
    st.sql = QStringLiteral("%1 %2 LIMIT %3")
                 .arg(c.filterLookup.text(), cond)
                 .arg(std::max<qint64>(0, limit) + 1);
    return st;
}

// Call it after setColumnFilter, which erases the column's narrowing. filterWhere reads it only
// while the column has a filter.
void GridQuery::setFilterNarrowing(int column, FilterNarrowing n)
{
    m_narrowings[column] = std::move(n);
}

// Replaces the previous condition. Its parameter names share one statement with the "grid…" names
// made here, so they must differ from them. With an empty condition text the parameters are not
// bound.
void GridQuery::setCondition(const db::SqlFragment& condition, Params params)
{
    m_condition = condition.text();
    m_conditionParams = std::move(params);
}

// NULL is replaced because a row comparison against NULL is neither true nor false: such rows
// would drop out of every page after the first. A notNull column is left bare, so that a plain
// index on it can serve the order.
QString GridQuery::sortExpr() const
{
    if (m_sortColumn < 0)
        return m_source.key.text();
    const GridColumn& c = m_source.columns[size_t(m_sortColumn)];
    const QString e = c.expr.text();
    if (c.notNull)
        return e;
    switch (c.kind) {
    case ColumnKind::Text:
        return QStringLiteral("COALESCE(%1, '')").arg(e);
    case ColumnKind::Date:
        return QStringLiteral("COALESCE(%1, :%2)").arg(e, kNullDateParam);
    default:
        return QStringLiteral("COALESCE(%1, 0)").arg(e);
    }
}

// The order of the fields is what kKeyField, kSortField and kFirstColumnField count on. A nullable
// text column `name` sorted on gives "id AS gk, COALESCE(name, '') AS gs, name AS g0": the column
// itself still shows its NULL.
QString GridQuery::selectList() const
{
    QString s =
        m_source.key.text() + QStringLiteral(" AS gk, ") + sortExpr() + QStringLiteral(" AS gs");
    for (size_t i = 0; i < m_source.columns.size(); ++i)
        s += QStringLiteral(", %1 AS g%2").arg(m_source.columns[i].expr.text()).arg(i);
    return s;
}

// `param` is a prefix here: LIKE matches add a spelling number to it, and dates add "n" for the
// next midnight. Text under LIKE is taken from the filter itself, not from `v`.
QString GridQuery::columnCondition(const ColumnFilter& f, const QString& param, const db::Value& v,
                                   Params& params) const
{
    const GridColumn& c = m_source.columns[size_t(f.column)];
    const QString e = c.expr.text();
    if (c.kind == ColumnKind::Text) {
        switch (f.match) {
        case Match::Contains:
            // On PostgreSQL the text exactly as the column's trigram index has it.
            if (!m_sqlite && !c.filterIndexText.text().isEmpty())
                return likeAny({c.filterIndexText.text()}, f.text, param, QStringLiteral("%"),
                               QStringLiteral("%"), params);
            return likeAny({caseFolded(asText(c), m_sqlite)}, f.text, param, QStringLiteral("%"),
                           QStringLiteral("%"), params);
        case Match::StartsWith:
            return likeAny({caseFolded(asText(c), m_sqlite)}, f.text, param, QString(),
                           QStringLiteral("%"), params);
        case Match::Equals:
            // A LIKE without wildcards is an equality that also ignores case and accepts the other
            // spellings.
            return likeAny({caseFolded(asText(c), m_sqlite)}, f.text, param, QString(), QString(),
                           params);
        default:
            break;
        }
    }
    // A NULL flag counts as 0, so filtering for 0 also finds rows where it was never set.
    if (c.kind == ColumnKind::Boolean) {
        params.emplace_back(param, v);
        return QStringLiteral("COALESCE(%1, 0) = :%2").arg(e, param);
    }
    if (c.kind == ColumnKind::Date) {
        // A day is the span from its midnight to the next one.
        const QDateTime day = v.variant().toDateTime();
        const QString next = param + QStringLiteral("n");
        params.emplace_back(param, db::Value(day));
        params.emplace_back(next, db::Value(day.addDays(1)));
        // Stored dates may carry a time, so the bounds are midnights. For the 15th, 14:30 that day
        // is before the 16th at 00:00 and so counts as "less or equal", while "greater" starts
        // only at the 16th.
        switch (f.match) {
        case Match::Equals:
            return QStringLiteral("%1 >= :%2 AND %1 < :%3").arg(e, param, next);
        case Match::Less:
            return QStringLiteral("%1 < :%2").arg(e, param);
        case Match::LessOrEqual:
            return QStringLiteral("%1 < :%2").arg(e, next);
        case Match::Greater:
            return QStringLiteral("%1 >= :%2").arg(e, next);
        default:
            return QStringLiteral("%1 >= :%2").arg(e, param);
        }
    }
    // Numbers arrive here, and text with an ordering match, which compares the column as stored
    // with no folding or spellings.
    params.emplace_back(param, v);
    const char* op = "=";
    switch (f.match) {
    case Match::Less:
        op = "<";
        break;
    case Match::LessOrEqual:
        op = "<=";
        break;
    case Match::Greater:
        op = ">";
        break;
    case Match::GreaterOrEqual:
        op = ">=";
        break;
    default:
        break;
    }
    return QStringLiteral("%1 %2 :%3").arg(e, QLatin1String(op), param);
}

// Appends the values to `params` while building the text, so both must end up in the same
// statement. Conditions are joined with AND, so a narrowing can only remove rows, never add any.
QString GridQuery::filterWhere(Params& params, int except) const
{
    QStringList conds;
    conds << m_source.where.text();
    for (const auto& p : m_source.params)
        params.push_back(p);
    if (!m_condition.isEmpty()) {
        conds << m_condition;
        for (const auto& p : m_conditionParams)
            params.push_back(p);
    }
    // The searchable columns as one text, so that each word costs one LIKE per row whatever
    // the number of columns. Words hold no space, so none matches across two columns.
    QStringList searchable;
    // Without the COALESCE one NULL column would make the whole concatenation NULL, and the row
    // could not be found by its other columns.
    for (const GridColumn& c : m_source.columns)
        if (c.searchable)
            searchable << (c.notNull ? asText(c)
                                     : QStringLiteral("COALESCE(%1, '')").arg(asText(c)));
    // With no searchable column the search text has no effect.
    if (!searchable.isEmpty()) {
        QString all;
        if (!m_source.searchIndex.text().isEmpty()) {
            // The text exactly as the index has it, so that PostgreSQL's index serves it.
            QStringList exprs;
            for (const GridColumn& c : m_source.columns)
                if (c.searchable)
                    exprs << c.expr.text();
            all = db::searchText(exprs, !m_sqlite);
        } else {
            all =
                caseFolded(searchable.size() == 1 ? searchable.front()
                                                  : searchable.join(QStringLiteral(" || ' ' || ")),
                           m_sqlite);
        }
        if (m_searchIndexed) {
            // Only the rows the index finds; the LIKEs below still decide.
            if (const QString match = searchMatch(); !match.isEmpty()) {
                // This relies on the index's rowid being the list's key.
                conds << QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH :gridM)")
                             .arg(m_source.key.text(), m_source.searchIndex.text());
                params.emplace_back(QStringLiteral("gridM"), db::Value(match));
            }
        }
        const QStringList words = text::searchWords(m_search);
        // Each word is a condition of its own, so all must occur, in any order. The names carry
        // word and spelling: the second form of the first word is gridQ0_1.
        for (qsizetype w = 0; w < words.size(); ++w)
            conds << likeAny({all}, words[w], QStringLiteral("gridQ%1_").arg(w),
                             QStringLiteral("%"), QStringLiteral("%"), params);
    }
    for (size_t i = 0; i < m_filters.size(); ++i) {
        const ColumnFilter& f = m_filters[i];
        // Leaves out the column's narrowing along with its filter.
        if (f.column == except)
            continue;
        const auto v =
            text::typedValue(m_source.columns[size_t(f.column)].kind, f.text); // checked when set
        if (!v)
            continue;
        // The underscore keeps the numbers apart: filter 1 with form 10 is gridF1_10, and filter
        // 11 with form 0 is gridF11_0. Without it both would be gridF110.
        const QString param = QStringLiteral("gridF%1_").arg(i);
        conds << columnCondition(f, param, *v, params);
        const auto n = m_narrowings.find(f.column);
        if (n == m_narrowings.end())
            continue;
        const GridColumn& c = m_source.columns[size_t(f.column)];
        // Tested by presence, not by size: a lookup that found nothing gives an empty list, and
        // keyInList then matches no row. Lookup keys apply on either engine and take precedence
        // over the index findings.
        if (n->second.lookupKeys) {
            conds << keyInList(c.filterLookupKey.text(), param + u'l', *n->second.lookupKeys,
                               params);
            continue;
        }
        if (m_sqlite && !n->second.match.isEmpty()) {
            conds << QStringLiteral("%1 IN (SELECT rowid FROM %2 WHERE %2 MATCH :%3m)")
                         .arg(m_source.key.text(), c.filterIndex.text(), param);
            params.emplace_back(param + u'm', db::Value(n->second.match));
        } else if (!m_sqlite && n->second.keys) {
            std::vector<db::Value> keys;
            keys.reserve(size_t(n->second.keys->size()));
            for (qint64 k : *n->second.keys)
                keys.emplace_back(k);
            // One parameter per key, so the limit given to the probe also bounds the size of this
            // statement.
            conds << keyInList(m_source.key.text(), param + u'k', keys, params);
        }
    }
    return andAll(conds);
}

namespace {

// Looks for the parameter in the finished text, so it must run after the SQL is assembled. The
// early date puts rows without one first in ascending order, and it is what their anchors carry
// when bound again.
void addNullDate(const QString& sql, Params& params)
{
    if (sql.contains(u':' + kNullDateParam))
        params.emplace_back(kNullDateParam, db::Value(QDateTime(QDate(1000, 1, 1), QTime(0, 0))));
}

QString whereClause(const QString& where)
{
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

} // namespace

// Pages by position, not by row number, so rows added or removed elsewhere do not shift it.
// Reading backward flips the SQL order: a descending list read backward runs ASC from the anchor,
// nearest row first, and the caller has to reverse the rows for display.
GridStatement GridQuery::page(const std::optional<GridAnchor>& anchor, bool forward, bool inclusive,
                              int limit) const
{
    GridStatement st;
    QString where = filterWhere(st.params);
    const bool ascending = forward != m_descending;
    const QString dir = ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
    const QString key = m_source.key.text();
    if (anchor) {
        QString op = ascending ? QStringLiteral(">") : QStringLiteral("<");
        if (inclusive)
            op += u'=';
        QString cond;
        if (m_sortColumn < 0) {
            cond = QStringLiteral("%1 %2 :gridAk").arg(key, op);
        } else {
            // The key breaks ties: after ('A', 7) come ('A', 8) and then ('B', 1), so rows with
            // equal sort values are neither skipped nor repeated. The extra comparison below keeps
            // its '=' even on an exclusive page, because ('A', 8) shares the anchor's sort value
            // and a strict one would lose it.
            cond = QStringLiteral("(%1, %2) %3 (:gridAs, :gridAk)").arg(sortExpr(), key, op);
            // SQLite narrows an index on an expression by a plain comparison only, not by the
            // pair: the comparison the pair implies lets such an index give the page.
            if (m_sqlite)
                cond += QStringLiteral(" AND %1 %2= :gridAs")
                            .arg(sortExpr(), ascending ? QStringLiteral(">") : QStringLiteral("<"));
            st.params.emplace_back(QStringLiteral("gridAs"), anchorValue(anchor->sortValue));
        }
        st.params.emplace_back(QStringLiteral("gridAk"), db::Value(anchor->key));
        where = andAll({where, cond});
    }
    // Both parts run in the same direction, as the pair comparison above requires; mixed
    // directions would not match its order.
    QString order = m_sortColumn < 0 ? QStringLiteral("%1 %2").arg(key, dir)
                                     : QStringLiteral("%1 %3, %2 %3").arg(sortExpr(), key, dir);
    st.sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5")
                 .arg(selectList(), m_source.from.text(), whereClause(where), order)
                 .arg(std::max(1, limit));
    addNullDate(st.sql, st.params);
    return st;
}

GridStatement GridQuery::boundedCount(qint64 limit) const
{
    GridStatement st;
    const QString where = filterWhere(st.params);
    st.sql = QStringLiteral("SELECT COUNT(*) AS n FROM (SELECT 1 AS one FROM %1%2 LIMIT %3) gc")
                 .arg(m_source.from.text(), whereClause(where))
                 .arg(std::max<qint64>(0, limit) + 1);
    return st;
}

bool GridQuery::hasSums() const
{
    for (const GridColumn& c : m_source.columns)
        if (c.summed)
            return true;
    return false;
}

// Only summed columns get a field, numbered by column: with columns 1 and 3 summed the row holds
// g1 and g3, so read the fields by name and not by position. Over no rows SUM gives NULL, not 0.
GridStatement GridQuery::sums() const
{
    GridStatement st;
    const QString where = filterWhere(st.params);
    QStringList list;
    for (size_t i = 0; i < m_source.columns.size(); ++i) {
        const GridColumn& c = m_source.columns[i];
        if (c.summed)
            list << QStringLiteral("SUM(%1) AS g%2").arg(c.expr.text()).arg(i);
    }
    // Keeps the statement valid when no column is summed.
    if (list.isEmpty())
        list << QStringLiteral("COUNT(*) AS n");
    st.sql = QStringLiteral("SELECT %1 FROM %2%3")
                 .arg(list.join(QStringLiteral(", ")), m_source.from.text(), whereClause(where));
    return st;
}

// The row found gives gk and gs, the two parts of a GridAnchor, so page() can start at it with
// `inclusive` set. The current filters apply, so a value on a hidden row is not found.
std::optional<GridStatement> GridQuery::locate(int column, const QString& value, Match m) const
{
    if (column < 0 || column >= columnCount())
        return std::nullopt;
    const GridColumn& c = m_source.columns[size_t(column)];
    if ((m == Match::Contains || m == Match::StartsWith) && c.kind != ColumnKind::Text)
        return std::nullopt;
    const auto v = text::typedValue(c.kind, value);
    if (!v)
        return std::nullopt;
    GridStatement st;
    const QString where = filterWhere(st.params);
    QString cond;
    // Compares the bare expression, so unlike an Equals filter it does not fold case or try other
    // spellings. Dates go through columnCondition, because a day is a span and not one value.
    if (m == Match::Equals && c.kind != ColumnKind::Date) {
        cond = c.expr.text() + QStringLiteral(" = :gridL");
        st.params.emplace_back(QStringLiteral("gridL"), *v);
    } else {
        cond =
            columnCondition(ColumnFilter{column, m, value}, QStringLiteral("gridL"), *v, st.params);
    }
    const QString dir = m_descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
    const QString key = m_source.key.text();
    const QString order = m_sortColumn < 0
                              ? QStringLiteral("%1 %2").arg(key, dir)
                              : QStringLiteral("%1 %3, %2 %3").arg(sortExpr(), key, dir);
    st.sql =
        QStringLiteral("SELECT %1 AS gk, %2 AS gs FROM %3%4 ORDER BY %5 LIMIT 1")
            .arg(key, sortExpr(), m_source.from.text(), whereClause(andAll({where, cond})), order);
    addNullDate(st.sql, st.params);
    return st;
}

// Fetches the sort value for a known key, which completes an anchor. No row comes back when the
// filters hide it.
GridStatement GridQuery::locateKey(qint64 keyValue) const
{
    GridStatement st;
    const QString where = filterWhere(st.params);
    const QString key = m_source.key.text();
    st.sql = QStringLiteral("SELECT %1 AS gk, %2 AS gs FROM %3%4")
                 .arg(key, sortExpr(), m_source.from.text(),
                      whereClause(andAll({where, key + QStringLiteral(" = :gridK")})));
    st.params.emplace_back(QStringLiteral("gridK"), db::Value(keyValue));
    addNullDate(st.sql, st.params);
    return st;
}

std::optional<GridStatement> GridQuery::distinctValues(int column, int limit) const
{
    if (column < 0 || column >= columnCount())
        return std::nullopt;
    const GridColumn& c = m_source.columns[size_t(column)];
    GridStatement st;
    const QString e = c.expr.text();
    QString cond = e + QStringLiteral(" IS NOT NULL");
    if (c.kind == ColumnKind::Text)
        cond += QStringLiteral(" AND %1 <> ''").arg(e);
    // The column's own filter is left out, or the list would shrink to the values already chosen.
    // The condition on `column` below drops NULL, and for text the empty string too.
    const QString where = andAll({filterWhere(st.params, column), cond});
    // Ordering by the alias also satisfies PostgreSQL, which wants the sort expression of a SELECT
    // DISTINCT in its select list.
    st.sql = QStringLiteral("SELECT DISTINCT %1 AS gv FROM %2%3 ORDER BY gv LIMIT %4")
                 .arg(e, m_source.from.text(), whereClause(where))
                 .arg(std::max(1, limit) + 1);
    return st;
}

// Rebuilds the type from the column's kind, so that the value compares with sortExpr as the column
// itself does. In key order the sort value is the key, hence the integer.
db::Value GridQuery::anchorValue(const QVariant& v) const
{
    if (m_sortColumn < 0)
        return db::Value(db::Field(v).toInt64());
    const db::Field f(v);
    switch (m_source.columns[size_t(m_sortColumn)].kind) {
    case ColumnKind::Text:
        return db::Value(f.toString());
    case ColumnKind::Integer:
    case ColumnKind::Boolean:
        return db::Value(qlonglong(f.toInt64()));
    case ColumnKind::Money:
        return db::Value(f.toCurrency());
    case ColumnKind::Quantity:
        return db::Value(f.toQuantity());
    case ColumnKind::Date:
        return db::Value(f.toDateTime());
    }
    return db::Value(f.toString());
}

} // namespace tavrik::ui
