/*
 * Tests values against a table of field rules before they are stored and keeps the first refusal.
 * The free functions judge one value and return a message, empty when it passes; FieldCheck chains
 * them and skips further checks once it holds a message, so the order of the calls decides which
 * field is reported. A chain has to end in refuse, inside a procedure, or throwIfRefused,
 * elsewhere, since until then a failure is only remembered in the object.
 */
#include "platform/db/FieldCheck.h"

#include "platform/db/Query.h"
#include "platform/db/SqlFragment.h"
#include "platform/db/StoredProc.h"

#include <QVarLengthArray>
#include <cmath>
#include <stdexcept>

namespace tavrik::db {

namespace {

bool forbidden(char32_t u, bool lineBreaks)
{
    // This test has to come before the one for control characters, which would refuse the line
    // breaks and tabs of a memo too.
    if (u == u'\n' || u == u'\r' || u == u'\t')
        return !lineBreaks;
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    // Embeddings and overrides, isolates; the line and paragraph separators break a one-line
    // text as a line break does.
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
        return true;
    if (u == 0x2028 || u == 0x2029)
        return !lineBreaks;
    // Non-characters.
    if (u == 0xFFFE || u == 0xFFFF || (u >= 0xFDD0 && u <= 0xFDEF))
        return true;
    return false;
}

// A bound as a person reads it: whole numbers without a fraction, else up to four decimals.
QString boundText(long double v)
{
    // The limit keeps the cast within qlonglong, whose largest value is about 9.22e18.
    if (v == std::floor(v) && std::fabs(v) < 1e18L)
        return QString::number(qlonglong(v));
    // 0.25 is first written as "0.2500" and then loses its closing zeros.
    QString t = QString::number(double(v), 'f', 4);
    while (t.endsWith(u'0'))
        t.chop(1);
    return t;
}

} // namespace

// The match is exact, including case, and the first of two rules for one column wins. The pointer
// leads into the caller's table and is valid only as long as that is.
const FieldRule* FindFieldRule(std::span<const FieldRule> rules, std::string_view column)
{
    for (const FieldRule& r : rules)
        if (r.column == column)
            return &r;
    return nullptr;
}

int FieldWidth(std::span<const FieldRule> rules, std::string_view column)
{
    const FieldRule* r = FindFieldRule(rules, column);
    return r && r->kind != FieldKind::Number ? r->width : 0;
}

QString FieldCaption(const FieldRule& rule)
{
    // A string_view need not end in a zero byte, so the length is passed along.
    return QString::fromUtf8(rule.caption.data(), qsizetype(rule.caption.size()));
}

// The answer is an index in UTF-16 units. A valid surrogate pair is stepped over as one character
// without further tests, so in a one-line text with an emoji followed by a tab the answer is 2.
// Half a pair is refused at its own place.
qsizetype FirstForbiddenCharacter(QStringView s, bool lineBreaks)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch.isHighSurrogate()) {
            if (i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            return i;
        }
        if (ch.isLowSurrogate())
            return i;
        if (forbidden(ch.unicode(), lineBreaks))
            return i;
    }
    return -1;
}

namespace FieldTexts {
QString TooLong(const QString& caption, int width)
{
    return QStringLiteral("طول «%1» نمی تواند بیش از %2 کاراکتر باشد").arg(caption).arg(width);
}
QString Forbidden(const QString& caption)
{
    return QStringLiteral("«%1» کاراکتر غیر مجاز دارد (کاراکتر کنترلی، تغییر جهت متن یا کاراکتر "
                          "ناقص). لطفا آن را اصلاح نمایید")
        .arg(caption);
}
QString Negative(const QString& caption)
{
    return QStringLiteral("«%1» نمی تواند کوچکتر از صفر باشد").arg(caption);
}
QString Below(const QString& caption, const QString& min)
{
    return QStringLiteral("«%1» نمی تواند کوچکتر از %2 باشد").arg(caption, min);
}
QString Above(const QString& caption, const QString& max)
{
    return QStringLiteral("«%1» نمی تواند بیشتر از %2 باشد").arg(caption, max);
}
QString NotFound(const QString& caption)
{
    return QStringLiteral("«%1» وارد شده وجود ندارد").arg(caption);
}
QString NotNumber(const QString& caption)
{
    return QStringLiteral("«%1» عدد معتبری نیست").arg(caption);
}
} // namespace FieldTexts

QString CheckTextField(const FieldRule& rule, const QString& value)
{
    // The length is counted in UTF-16 units, so a character outside the basic plane takes two of
    // the width. A width of 0 sets no limit, and a text that is both too long and holds a
    // forbidden character is reported as too long.
    if (rule.width > 0 && value.size() > rule.width)
        return FieldTexts::TooLong(FieldCaption(rule), rule.width);
    if (FirstForbiddenCharacter(value, rule.kind == FieldKind::Memo) >= 0)
        return FieldTexts::Forbidden(FieldCaption(rule));
    return {};
}

QString CheckNumberField(const FieldRule& rule, long double value)
{
    // NaN has to be caught first: each comparison with it is false, so it would pass both range
    // tests below. The bounds themselves are allowed values.
    if (!std::isfinite(value))
        return FieldTexts::NotNumber(FieldCaption(rule));
    if (value < rule.min)
        return rule.min == 0 ? FieldTexts::Negative(FieldCaption(rule))
                             : FieldTexts::Below(FieldCaption(rule), boundText(rule.min));
    if (value > rule.max)
        return FieldTexts::Above(FieldCaption(rule), boundText(rule.max));
    return {};
}

QString CheckNumberField(const FieldRule& rule, const Currency& value)
{
    // The cast comes before the division so that it is carried out in long double.
    return CheckNumberField(rule, (long double)(value.scaled()) / Currency::scale);
}

QString CheckNumberField(const FieldRule& rule, const Quantity& value)
{
    return CheckNumberField(rule, (long double)(value.scaled()) / Quantity::scale);
}

// The reference leads into the table given to the constructor. FieldCheck holds only a span of
// that table, which must therefore outlive it.
const FieldRule& FieldCheck::rule(std::string_view column) const
{
    const FieldRule* r = FindFieldRule(m_rules, column);
    if (!r)
        throw std::logic_error("no field rule for " + std::string(column));
    return *r;
}

void FieldCheck::fail(std::string_view column, QString message)
{
    // An empty message means the check passed, so callers can hand over a check's result without
    // looking at it. A refusal already held is kept.
    if (message.isEmpty() || !m_message.isEmpty())
        return;
    m_message = std::move(message);
    m_column = QString::fromLatin1(column.data(), qsizetype(column.size()));
}

// The rule is looked up only while nothing has been refused, so a column missing from the table
// throws here only if the earlier checks passed.
FieldCheck& FieldCheck::text(std::string_view column, const QString& value)
{
    if (ok())
        fail(column, CheckTextField(rule(column), value));
    return *this;
}

FieldCheck& FieldCheck::number(std::string_view column, long double value)
{
    if (ok())
        fail(column, CheckNumberField(rule(column), value));
    return *this;
}

FieldCheck& FieldCheck::number(std::string_view column, const Currency& value)
{
    if (ok())
        fail(column, CheckNumberField(rule(column), value));
    return *this;
}

FieldCheck& FieldCheck::number(std::string_view column, const Quantity& value)
{
    if (ok())
        fail(column, CheckNumberField(rule(column), value));
    return *this;
}

FieldCheck& FieldCheck::param(ProcContext& c, std::string_view column, const char* param)
{
    if (!ok())
        return *this;
    // The rule is fetched before the NULL test, so a column without a rule throws even when its
    // parameter is NULL.
    const FieldRule& r = rule(column);
    const Field f = param ? c.in(param) : c.in(QString::fromLatin1(column.data(), column.size()));
    if (f.isNull())
        return *this;
    if (r.kind != FieldKind::Number)
        return text(column, f.toString());
    const QVariant& v = f.variant();
    // A Quantity is checked in its own type; other values are read as Currency.
    if (v.typeId() == qMetaTypeId<Quantity>())
        return number(column, f.toQuantity());
    // An Error thrown while the value is read as Currency becomes a refusal naming the field,
    // instead of leaving the procedure as an exception.
    try {
        return number(column, f.toCurrency());
    } catch (const Error&) {
        fail(column, FieldTexts::NotNumber(FieldCaption(r)));
        return *this;
    }
}

FieldCheck& FieldCheck::params(ProcContext& c, std::initializer_list<std::string_view> columns)
{
    for (std::string_view col : columns)
        param(c, col);
    return *this;
}

FieldCheck& FieldCheck::exists(Connection& db, std::string_view column, const Value& value,
                               const QString& table, const QString& key)
{
    if (!ok() || value.isNull() || value.variant().toString().trimmed().isEmpty())
        return *this;
    Query q(db, QStringLiteral("SELECT 1 FROM &T WHERE &K = :V"));
    // Table and key go in as identifiers through macros, because SQL cannot bind a name as a
    // parameter; the value itself is bound.
    q.macro(QStringLiteral("T"), SqlFragment::identifier(table))
        .macro(QStringLiteral("K"), SqlFragment::identifier(key))
        .bind(QStringLiteral("V"), value);
    if (!q.first())
        fail(column, FieldTexts::NotFound(FieldCaption(rule(column))));
    return *this;
}

// Builds one SELECT with a CASE column for each code that is not blank. Given three codes with the
// second blank, asked holds the first and third, numbered 0 and 1, and the statement returns two
// columns in that order.
FieldCheck& FieldCheck::exist(Connection& db, std::initializer_list<Existing> codes)
{
    if (!ok())
        return *this;
    QString sql;
    QVarLengthArray<const Existing*, 8> asked;
    for (const Existing& e : codes) {
        if (e.value.isNull() || e.value.variant().toString().trimmed().isEmpty())
            continue;
        // The number is the place in asked, not in codes, so that macro, bind name and result
        // column i all belong to asked[i].
        const QString n = QString::number(asked.size());
        sql += (sql.isEmpty() ? QStringLiteral("SELECT ") : QStringLiteral(", ")) +
               QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM &T%1 WHERE &K%1 = :V%1) THEN 1 "
                              "ELSE 0 END")
                   .arg(n);
        // The pointers lead into the caller's initializer list, which lives until this call
        // returns.
        asked.push_back(&e);
    }
    if (asked.isEmpty())
        return *this;
    Query q(db, sql);
    for (qsizetype i = 0; i < asked.size(); ++i) {
        const QString n = QString::number(i);
        q.macro(u'T' + n, SqlFragment::identifier(asked[i]->table))
            .macro(u'K' + n, SqlFragment::identifier(asked[i]->key))
            .bind(u'V' + n, asked[i]->value);
    }
    const bool read = q.first();
    // Going in list order and stopping at the first 0 reports the same field as separate checks
    // would. If no row came back, the first code asked is refused.
    for (qsizetype i = 0; i < asked.size(); ++i)
        if (!read || q.at(int(i)).toInt() == 0) {
            fail(asked[i]->column, FieldTexts::NotFound(FieldCaption(rule(asked[i]->column))));
            break;
        }
    return *this;
}

// When no check failed, neither the output parameter nor the return value is touched, so a passing
// save keeps its own answer.
bool FieldCheck::refuse(ProcContext& c) const
{
    if (ok())
        return false;
    c.out(QString::fromLatin1(FieldRefusalParam), Value(m_message));
    c.refuse(FieldRefusedAnswer);
    return true;
}

void FieldCheck::throwIfRefused() const
{
    // The column travels with the message, so the code that catches this can tell which field was
    // refused.
    if (!ok())
        throw FieldRefused(m_message, m_column);
}

} // namespace tavrik::db
