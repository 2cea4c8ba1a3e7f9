/*
 * Turns an SQL text with `&macro` and `:parameter` names into a statement for SQLite or
 * PostgreSQL, runs it and reads the answer. exec() drops the earlier result, lets prepareText()
 * fill in macros and match parameters to bound values, then run() chooses between the SQLite C
 * API, a libpq pipeline, a direct libpq call and Qt's driver. What a scan finds in a text is a
 * StatementShape, kept on the connection and shared by queries with the same text. next() must
 * follow exec() before a row can be read. It copies the row into m_current for at() and field(),
 * while in direct mode the typed getters read the engine's own row.
 */
#include "platform/db/Query.h"
#include "platform/db/ConstraintMap.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <charconv>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tavrik::db {

namespace {

// A digit cannot start a name, so the ':' in a slice such as [1:2] is not taken for a parameter.
bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// When a quoted text or a comment starts at i, the index of its last character; else -1.
// dollarQuotes: also PostgreSQL's $$ … $$ texts.
qsizetype literalOrCommentEnd(const QString& s, qsizetype i, bool dollarQuotes)
{
    // An unclosed text or comment is taken to run to the last character, so a caller that
    // continues after the returned index simply reaches the end.
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        // For 'it''s' the pair at 3 and 4 is stepped over and the result is 6, the closing quote.
        // A backslash has no special meaning here.
        qsizetype j = i + 1;
        for (; j < n; ++j) {
            if (s[j] != c)
                continue;
            if (j + 1 < n && s[j + 1] == c) {
                ++j; // a doubled quote
                continue;
            }
            break;
        }
        // Without a closing quote j has run to n, one past the last valid index.
        return std::min(j, n - 1);
    }
    if (dollarQuotes && c == u'$' && i + 1 < n && s[i + 1] == u'$') {
        // The search begins after the opening pair, which would otherwise be found as its own end.
        // The result is the second '$' of the closing pair.
        const qsizetype e = s.indexOf(QStringLiteral("$$"), i + 2);
        return e < 0 ? n - 1 : e + 1;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        // The line break counts as part of the comment.
        const qsizetype e = s.indexOf(u'\n', i);
        return e < 0 ? n - 1 : e;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
        return e < 0 ? n - 1 : e + 1;
    }
    return -1;
}

// Calls f(pos, len, name) for each macro ('&') or parameter (':') outside quotes and
// comments.
template <class F> void scan(const QString& s, QChar marker, F&& f)
{
    // Dollar quotes are not skipped here, so a name inside $$ … $$ is still reported, unlike in
    // hasSecondStatement().
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (const qsizetype e = literalOrCommentEnd(s, i, false); e >= 0) {
            // The loop's own ++i then moves past the last character of the literal.
            i = e;
            continue;
        }
        if (s[i] == marker && i + 1 < n && isNameStart(s[i + 1])) {
            // In "x::date" the first ':' fails the name test because another ':' follows it, and
            // the second is refused here because of the one before it.
            if (marker == u':' && i > 0 && s[i - 1] == u':')
                continue; // PostgreSQL cast
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            // The length includes the marker and the name does not: "a = :id" gives position 4,
            // length 3 and "id".
            f(i, j - i, s.mid(i + 1, j - i - 1));
            // The loop's ++i lands on the first character after the name, so in "&a&b" the second
            // macro is found too.
            i = j - 1;
        }
    }
}

// Whether a statement follows the first one (outside quotes and comments).
bool hasSecondStatement(const QString& s)
{
    // Semicolons, spaces and comments after the end do not count: "SELECT 1;; -- done" is one
    // statement, "SELECT 1; SELECT 2" is two.
    bool ended = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // Dollar quotes are skipped as a whole here, because the semicolons of a function body
        // between $$ do not end the statement.
        if (const qsizetype e = literalOrCommentEnd(s, i, true); e >= 0) {
            // A text after the first statement's end starts a second one; a comment does not.
            if (ended && (c == u'\'' || c == u'"' || c == u'$'))
                return true;
            i = e;
            continue;
        }
        if (c == u';')
            ended = true;
        else if (ended && !c.isSpace())
            return true;
    }
    return false;
}

// Judges by the leading word. A text that begins otherwise, even with a comment or a parenthesis,
// counts as a write, and exec() does not repeat a write after a lost connection. setReadOnly()
// overrides this guess.
bool looksReadOnly(const QString& sql)
{
    const QString t = sql.trimmed().left(8).toUpper();
    if (t.startsWith(u"SELECT") || t.startsWith(u"VALUES"))
        return !sql.contains(QStringLiteral("nextval"), Qt::CaseInsensitive);
    if (t.startsWith(u"WITH")) {
        const QString u = sql.toUpper();
        return !u.contains(u"INSERT ") && !u.contains(u"UPDATE ") && !u.contains(u"DELETE ");
    }
    return false;
}

// The one rule for comparing names, so that the scan, macro(), bind() and prepareText() agree on
// which spellings mean the same name.
bool sameName(QStringView a, QStringView b)
{
    return sameFoldedName(a, b);
}

// How a value travels to PostgreSQL: the type it is cast to, or none.
enum class PgCast : char
{
    // Counting from the character '0' lets a cast fit in one byte of the key of
    // StatementShape::pgTexts: Currency is '1', Date is '3' and Text is '8'.
    None = '0',
    Currency,
    Quantity,
    Date,
    DateTime,
    Double,
    Bigint,
    Bytes,
    Text
};

PgCast pgCast(const Value& v)
{
    // Integers and text go plain, so that the engine takes their type from the context (an
    // int argument of a function, a varchar column); a lone NULL gets its type.
    using T = Value::Type;
    // A NULL is judged by the type it was declared with: a NULL Currency is cast to NUMERIC(19,4),
    // and one declared as Null gets no cast.
    T t = v.isNull() ? v.nullType() : v.type();
    if (!v.isNull() && (t == T::Integer || t == T::Boolean || t == T::Text))
        return PgCast::None;
    // The Integer, Boolean and Text cases below are reached by NULLs alone, since values of these
    // types have already returned.
    switch (t) {
    case T::Currency:
        return PgCast::Currency;
    case T::Quantity:
        return PgCast::Quantity;
    case T::Date:
        return PgCast::Date;
    case T::DateTime:
        return PgCast::DateTime;
    case T::Double:
        return PgCast::Double;
    case T::Integer:
    case T::Boolean:
        return PgCast::Bigint;
    case T::Bytes:
        return PgCast::Bytes;
    case T::Text:
        return PgCast::Text;
    case T::Null:
        return PgCast::None;
    }
    return PgCast::None;
}

// Each text holds exactly one '?'. pgCall() replaces that mark by a number and runQt() binds by
// position, so a second one would upset both.
QLatin1StringView pgPlaceholder(PgCast c)
{
    switch (c) {
    case PgCast::None:
        return QLatin1StringView("?");
    case PgCast::Currency:
        return QLatin1StringView("CAST(? AS NUMERIC(19,4))");
    case PgCast::Quantity:
        return QLatin1StringView("CAST(? AS NUMERIC(18,3))");
    case PgCast::Date:
        return QLatin1StringView("CAST(? AS DATE)");
    case PgCast::DateTime:
        return QLatin1StringView("CAST(? AS TIMESTAMP)");
    case PgCast::Double:
        return QLatin1StringView("CAST(? AS DOUBLE PRECISION)");
    case PgCast::Bigint:
        return QLatin1StringView("CAST(? AS BIGINT)");
    case PgCast::Bytes:
        return QLatin1StringView("CAST(? AS BYTEA)");
    case PgCast::Text:
        return QLatin1StringView("CAST(? AS TEXT)");
    }
    return QLatin1StringView("?");
}

QString dateTimeText(const QDateTime& d)
{
    // The day takes the first ten characters, which is what isoDay() reads back. No time zone is
    // written.
    return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// SQLite keeps a fraction as a real: an amount no double reads back exactly (past about 5 x
// 10^11 with four decimals) is refused rather than stored rounded.
template <class T> double sqliteReal(const T& amount)
{
    // exactDouble() answers nothing for an amount that a double cannot hold exactly.
    if (auto d = amount.exactDouble())
        return *d;
    // When this is thrown while runSqlite() binds, it passes straight out of exec(), and the
    // leased statement is given back by the next close() or by the destructor.
    throw DbError(DbError::Kind::Other,
                  QStringLiteral("%1 cannot be stored exactly by SQLite").arg(amount.toString()));
}

QVariant engineValue(const Value& v, bool pg)
{
    using T = Value::Type;
    const QVariant& x = v.variant();
    switch (v.type()) {
    case T::Null:
        // A null string stands for NULL; the type it needs is carried by the cast in the
        // statement, not by this variant.
        return QVariant(QMetaType(QMetaType::QString));
    case T::Text:
    case T::Integer:
    case T::Double:
    case T::Bytes:
        return x;
    case T::Boolean:
        // A boolean travels as 1 or 0, in line with the BIGINT cast that a NULL boolean gets.
        return qlonglong(x.toBool() ? 1 : 0);
    case T::Currency: {
        const auto c = x.value<tavrik::Currency>();
        // PostgreSQL receives the amount as text, which spares it the way through a double.
        if (pg)
            return c.toString();
        if (c.isWhole())
            return qlonglong(c.whole());
        return sqliteReal(c);
    }
    case T::Quantity: {
        const auto q = x.value<tavrik::Quantity>();
        if (pg)
            return q.toString();
        if (q.isWhole())
            return qlonglong(q.whole());
        return sqliteReal(q);
    }
    case T::Date:
        return x.toDate().toString(Qt::ISODate);
    case T::DateTime:
        return dateTimeText(x.toDateTime());
    }
    return x;
}

// The value a variant holds when it is of type T (as a Value of that type always is), read
// without a conversion; else converted.
template <class T> T held(const QVariant& x)
{
    // constData() points at a T only when the variant's type is exactly T, so the cast depends on
    // this test.
    if (x.metaType() == QMetaType::fromType<T>())
        return *static_cast<const T*>(x.constData());
    return x.value<T>();
}

int bindText(sqlite3_stmt* st, int i, const QString& s)
{
    // A null text is NULL, as Qt's drivers bind it.
    if (s.isNull())
        return sqlite3_bind_null(st, i);
    // The length is in bytes, two for each UTF-16 unit, so "abc" gives 6. SQLITE_TRANSIENT makes
    // SQLite take its own copy, which is needed because callers pass temporaries.
    return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
}

// Binds as Qt's SQLite driver binds the variant engineValue() gives, without the variant.
int bindSqlite(sqlite3_stmt* st, int i, const Value& v)
{
    using T = Value::Type;
    const QVariant& x = v.variant();
    // Parameter numbers start at 1 in SQLite, and the result code goes back to the loop in
    // runSqlite(), which stops at the first failure.
    switch (v.type()) {
    case T::Null:
        return sqlite3_bind_null(st, i);
    case T::Text:
        return bindText(st, i, held<QString>(x));
    case T::Integer:
        return sqlite3_bind_int64(st, i, held<qlonglong>(x));
    case T::Double:
        return sqlite3_bind_double(st, i, held<double>(x));
    case T::Boolean:
        return sqlite3_bind_int64(st, i, x.toBool() ? 1 : 0);
    case T::Currency: {
        const auto c = x.value<tavrik::Currency>();
        // One column may therefore hold both storage types: 5 is kept as an integer and 5.25 as a
        // real. currencyAt() reads either.
        return c.isWhole() ? sqlite3_bind_int64(st, i, std::int64_t(c.whole()))
                           : sqlite3_bind_double(st, i, sqliteReal(c));
    }
    case T::Quantity: {
        const auto q = x.value<tavrik::Quantity>();
        return q.isWhole() ? sqlite3_bind_int64(st, i, std::int64_t(q.whole()))
                           : sqlite3_bind_double(st, i, sqliteReal(q));
    }
    case T::Date:
        return bindText(st, i, x.toDate().toString(Qt::ISODate));
    case T::DateTime:
        return bindText(st, i, dateTimeText(x.toDateTime()));
    case T::Bytes: {
        const QByteArray b = x.toByteArray();
        // An array that is empty but not null has a non-null data pointer, so it is bound as a
        // blob of length zero rather than as NULL.
        if (b.isNull())
            return sqlite3_bind_null(st, i);
        return sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    }
    return sqlite3_bind_null(st, i);
}

// A column as Qt's SQLite driver gives it: an integer, a double, text, bytes or a null text.
QVariant sqliteColumn(sqlite3_stmt* st, int i)
{
    // The type is asked before a value is read, because reading a cell in another form may convert
    // it and leave its type undefined.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        // The bytes are copied, since SQLite's pointer lasts only until the statement is stepped,
        // reset or finalized.
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, i)));
    }
    default: {
        // The text is fetched before its length, so that the count is that of the UTF-8 form.
        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        // The text is made inside the variant, not copied into it.
        QVariant v(QMetaType::fromType<QString>());
        QString& s = *static_cast<QString*>(v.data());
        // An empty text gets a string that is not null, which keeps it apart from SQL NULL, given
        // above as a null string.
        s = n > 0 ? QString::fromUtf8(p, n) : QString(QStringLiteral(""));
        return v;
    }
    }
}

} // namespace

// What one scan of a text found.
struct StatementShape
{
    struct Mark
    {
        // Position of the marker character itself; len counts it too, so replacing pos to pos +
        // len removes the whole ":name".
        qsizetype pos = 0;
        qsizetype len = 0;
        int slot = 0; // index into the names
    };
    std::vector<QString> macroNames; // distinct, first spelling
    std::vector<Mark> macros;
    std::vector<QString> paramNames; // distinct, first spelling
    // A parameter used twice has two marks with the same slot.
    std::vector<Mark> params;        // each placeholder in order
    QString text;                    // as scanned
    bool several = false;            // more than one statement
    bool readOnly = false;
    QString sqliteText;                              // parameters as '?'
    std::shared_ptr<SqliteStatementList> statements; // of sqliteText, on SQLite
    // PostgreSQL texts by the casts of the parameters (one character per distinct name).
    std::vector<std::pair<QByteArray, QString>> pgTexts;

    static std::shared_ptr<StatementShape> of(const QString& source)
    {
        // The text is scanned once for macros and once for parameters. Positions refer to this
        // exact text and are of no use on another one.
        auto s = std::make_shared<StatementShape>();
        s->text = source;
        auto collect = [&](QChar marker, std::vector<QString>& names, std::vector<Mark>& marks) {
            scan(source, marker, [&](qsizetype pos, qsizetype len, const QString& name) {
                // For ":a + :b + :a" the names become a and b, and the marks get slots 0, 1 and 0.
                int slot = -1;
                for (size_t k = 0; k < names.size() && slot < 0; ++k)
                    if (sameName(names[k], name))
                        slot = int(k);
                if (slot < 0) {
                    slot = int(names.size());
                    names.push_back(name);
                }
                marks.push_back({pos, len, slot});
            });
        };
        collect(u'&', s->macroNames, s->macros);
        collect(u':', s->paramNames, s->params);
        s->readOnly = looksReadOnly(source);
        s->several = hasSecondStatement(source);
        // This has to come after the parameters are collected, because withPlaceholders() works
        // from their marks.
        s->sqliteText = s->withPlaceholders(source, {});
        return s;
    }

    // The text with each parameter replaced by a placeholder (cast as `casts` says).
    QString withPlaceholders(const QString& source, const QByteArray& casts) const
    {
        // `source` must be the text the marks were taken from. The marks are in ascending order,
        // so one pass copies the stretches between them: "a = :id AND b = :x" becomes "a = ? AND b
        // = ?".
        QString out;
        out.reserve(source.size() + 16 * casts.size());
        qsizetype last = 0;
        for (const Mark& m : params) {
            out += QStringView(source).mid(last, m.pos - last);
            // An empty key means no casts at all; otherwise it must have a character for every
            // slot.
            out += casts.isEmpty() ? QLatin1StringView("?") : pgPlaceholder(PgCast(casts[m.slot]));
            last = m.pos + m.len;
        }
        out += QStringView(source).mid(last);
        return out;
    }
};

namespace {
std::shared_ptr<StatementShape> shapeOf(Connection& c, const QString& text)
{
    // The returned pointer keeps the shape alive for the query, whatever the connection does with
    // its own. As the shape is shared, PostgreSQL texts added by one query serve others as well.
    auto s = c.shape(text);
    if (!s) {
        s = StatementShape::of(text);
        c.keepShape(text, s);
    }
    return s;
}
} // namespace

bool Row::has(QStringView name) const
{
    // A row without names answers false, whereas operator[] throws for a name it does not find.
    return m_names && m_names->indexOf(name) >= 0;
}

Field Row::operator[](QStringView name) const
{
    const int i = m_names ? m_names->indexOf(name) : -1;
    if (i < 0)
        throw DbError(DbError::Kind::Syntax, QStringLiteral("no field %1 in the row").arg(name));
    return Field(m_values.value(i));
}

// Nothing is sent until exec(). The connection is held by reference and must outlive the query,
// whose destructor may still give a statement back to it.
Query::Query(Connection& c, QString sql) : m_conn(c), m_sql(std::move(sql)) {}

Query::~Query()
{
    close();
}

// A PostgreSQL result read through libpq, and the row the query stands on.
struct Query::PgRows
{
    // Owned by this struct and cleared in its destructor, also when runPgDirect() returns early
    // with an error.
    PGresult* result = nullptr;
    // -1 stands before the first row; next() raises it before it compares.
    int row = -1;
    int rows = 0;
    PgRows() = default;
    // Two copies would clear the same PGresult twice.
    PgRows(const PgRows&) = delete;
    PgRows& operator=(const PgRows&) = delete;
    ~PgRows()
    {
        if (result)
            PQclear(result);
    }
};

void Query::close()
{
    // The names, the values in m_current and the number of rows affected are left alone, so
    // rowsAffected() and hasField() still answer after a result has closed itself.
    if (m_lease)
        m_conn.release(m_lease);
    m_pg.reset();
    m_active = false;
    m_rowPending = false;
    m_done = false;
}

Query& Query::macro(const QString& name, const SqlFragment& fragment)
{
    // A changed macro changes the text, so prepareText() must build it again. bind() sets no such
    // flag, as a value leaves the text's parameters where they are.
    m_textDirty = true;
    for (auto& [n, text] : m_macros) {
        if (sameName(n, name)) {
            // Setting a name again replaces its text, which keeps one entry per name.
            text = fragment.text();
            return *this;
        }
    }
    m_macros.emplace_back(name, fragment.text());
    return *this;
}

Query& Query::bind(const QString& name, const Value& v)
{
    // ":id" and "id" name the same parameter.
    QStringView n(name);
    if (n.startsWith(u':'))
        n = n.mid(1);
    for (auto& [k, value] : m_params) {
        if (sameName(k, n)) {
            // Bound values stay after exec(), so a repeated run needs only the changed ones. A
            // name that the text does not use is accepted and ignored.
            value = v;
            return *this;
        }
    }
    // The caller's name is kept as it is (shared, not copied) unless it starts with ':'.
    m_params.emplace_back(n.size() == name.size() ? name : n.toString(), v);
    return *this;
}

Query& Query::setReadOnly(bool readOnly)
{
    // A read outside a transaction may be run again after a lost connection, so true is right only
    // for a statement that is harmless to repeat.
    m_readOnly = readOnly ? 1 : 0;
    return *this;
}

void Query::prepareText()
{
    m_finalText = nullptr; // until this text's final form is known (a refusal below leaves none)
    // Running again with other values skips the macro work. m_shape, the shape of the text with
    // its macros still in place, is built once and reused when a macro changes.
    if (m_textDirty || !m_textShape) {
        if (!m_shape)
            m_shape = shapeOf(m_conn, m_sql);
        if (m_shape->macros.empty()) {
            m_textShape = m_shape;
        } else {
            // Macro values by the text's own macro names; the first one missing is named.
            std::vector<const QString*> values(m_shape->macroNames.size(), nullptr);
            for (size_t k = 0; k < values.size(); ++k)
                for (const auto& [n, text] : m_macros)
                    if (!values[k] && sameName(n, m_shape->macroNames[k]))
                        values[k] = &text;
            QString out;
            qsizetype last = 0;
            for (const auto& m : m_shape->macros) {
                if (!values[size_t(m.slot)])
                    throw DbError(DbError::Kind::Syntax,
                                  QStringLiteral("macro &%1 has no value")
                                      .arg(m_shape->macroNames[size_t(m.slot)]));
                // Positions refer to m_sql, the text m_shape was made from.
                out += QStringView(m_sql).mid(last, m.pos - last);
                out += *values[size_t(m.slot)];
                last = m.pos + m.len;
            }
            out += QStringView(m_sql).mid(last);
            // The finished text is scanned afresh, so a fragment may bring parameters of its own.
            // A macro name inside a fragment is not replaced.
            m_textShape = shapeOf(m_conn, out);
        }
        // Cleared only after success: a missing macro throws above and leaves the flag set, so the
        // next exec() builds the text again.
        m_textDirty = false;
    }
    const StatementShape& shape = *m_textShape;
    // Tested on the text with its macros filled in, so a second statement brought by a fragment is
    // refused as well.
    if (shape.several)
        throw DbError(DbError::Kind::Syntax,
                      QStringLiteral("Unable to execute multiple statements at a time"));
    // Maps each slot to an index in m_params. It is made anew at every run, because the text or
    // the bound values may have changed since the last one.
    m_slotValue.resize(qsizetype(shape.paramNames.size()));
    // resize() keeps old entries, which could point to the parameters of an earlier text.
    std::fill(m_slotValue.begin(), m_slotValue.end(), -1);
    for (const auto& m : shape.params) {
        int& k = m_slotValue[m.slot];
        // The same parameter was already resolved at an earlier mark.
        if (k >= 0)
            continue;
        for (qsizetype j = 0; j < m_params.size() && k < 0; ++j)
            if (sameName(m_params[j].first, shape.paramNames[size_t(m.slot)]))
                k = int(j);
        if (k < 0)
            throw DbError(
                DbError::Kind::Syntax,
                QStringLiteral("parameter :%1 has no value").arg(shape.paramNames[size_t(m.slot)]));
    }
    // Without parameters sqliteText equals the scanned text, so it serves PostgreSQL too.
    if (!m_conn.isPostgreSQL() || shape.params.empty()) {
        m_finalText = &shape.sqliteText; // kept alive by m_textShape
        return;
    }
    // One character per distinct name is the key: a Date for the first and an Integer for the
    // second give "30".
    QByteArray casts(qsizetype(shape.paramNames.size()), char(PgCast::None));
    for (qsizetype k = 0; k < m_slotValue.size(); ++k)
        casts[k] = char(pgCast(m_params[m_slotValue[k]].second));
    for (const auto& [key, text] : shape.pgTexts) {
        if (key == casts) {
            // The query takes its own string instead of pointing into pgTexts, which may move its
            // entries when another query adds a text to the shared shape.
            m_final = text;
            m_finalText = &m_final;
            return;
        }
    }
    // Texts of the same statement differ only by the types of its parameters: few of them.
    m_final = shape.withPlaceholders(shape.text, casts);
    m_finalText = &m_final;
    m_textShape->pgTexts.emplace_back(casts, m_final);
}

namespace {
// A statement that changes rows and answers none: INSERT, UPDATE or DELETE without RETURNING.
bool answersNoRows(const QString& text)
{
    // Leading spaces and parentheses are passed over. A statement that opens with WITH or with a
    // comment answers false, which merely sends it the ordinary way.
    qsizetype i = 0;
    while (i < text.size() && (text[i].isSpace() || text[i] == u'('))
        ++i;
    const QStringView head = QStringView(text).mid(i, 6);
    const bool write = head.compare(u"INSERT", Qt::CaseInsensitive) == 0 ||
                       head.compare(u"UPDATE", Qt::CaseInsensitive) == 0 ||
                       head.compare(u"DELETE", Qt::CaseInsensitive) == 0;
    // The word counts wherever it stands, even in a quoted text. A false answer costs only the
    // pipelining, while a wrong true would lose rows.
    return write && !text.contains(QLatin1String("RETURNING"), Qt::CaseInsensitive);
}
} // namespace

std::optional<DbError> Query::run()
{
    // prepareText() must have run before this, since the paths below rely on m_finalText,
    // m_textShape and m_slotValue.
    if (m_conn.isSQLite())
        return runSqlite();
    if (m_conn.pipelining() && answersNoRows(m_textShape->text)) {
        bool sent = false;
        // Neither sent nor failed means the pipeline did not take the statement, and it then goes
        // the ordinary way below.
        std::optional<DbError> failed = runPgPipelined(sent);
        if (sent || failed)
            return failed;
    }
    // Writes sent ahead are settled before another statement uses the connection. A failure among
    // them is returned here, and this statement is then not run.
    if (m_conn.hasPendingWrites())
        if (std::optional<DbError> failed = m_conn.settlePipeline())
            return failed;
    return m_direct ? runPgDirect() : runQt();
}

namespace {

// A bound value as the text libpq sends (untyped, as Qt's driver sends its literals; the
// statement's casts give the type where the context does not).
std::optional<QByteArray> pgParamText(const Value& v)
{
    using T = Value::Type;
    // With true, engineValue() gives amounts and dates as text and booleans as 1 or 0, so the
    // default case below only has to encode them.
    const QVariant x = engineValue(v, true);
    switch (v.type()) {
    case T::Null:
        return std::nullopt;
    case T::Double:
        // Seventeen significant digits are enough to read any double back unchanged.
        return QByteArray::number(x.toDouble(), 'g', 17);
    case T::Bytes:
        // PostgreSQL's hex form of bytea: the bytes 01 and FF become "\x01ff".
        return "\\x" + x.toByteArray().toHex();
    case T::Text:
        // A null text is NULL, as Qt's driver binds it.
        if (x.toString().isNull())
            return std::nullopt;
        return x.toString().toUtf8();
    default:
        return x.toString().toUtf8();
    }
}

// A statement as libpq takes it: the text with numbered placeholders, each with the cast its
// value needs, and the values as texts (null for NULL).
struct PgCall
{
    QByteArray text;
    std::vector<std::optional<QByteArray>> texts;
    // These point into the buffers of `texts`, so the call must stay alive and unchanged while
    // libpq reads it.
    std::vector<const char*> values;
};

PgCall pgCall(const StatementShape& shape,
              const QVarLengthArray<std::pair<QString, Value>, 4>& params,
              const QVarLengthArray<int, 8>& slotValue)
{
    QString text;
    text.reserve(shape.text.size() + 16 * qsizetype(shape.params.size()));
    qsizetype last = 0;
    // Placeholders are numbered by slot, so a repeated parameter is sent once: ":a + :b + :a"
    // becomes "$1 + $2 + $1" with two values when no casts are needed. runQt() binds one value for
    // each occurrence instead.
    for (const auto& m : shape.params) {
        text += QStringView(shape.text).mid(last, m.pos - last);
        QString mark = pgPlaceholder(pgCast(params[slotValue[m.slot]].second));
        // The number goes inside the cast, giving for instance CAST($1 AS DATE). Slots count from
        // 0 and PostgreSQL's parameters from 1.
        mark.replace(u'?', QStringLiteral("$") + QString::number(m.slot + 1));
        text += mark;
        last = m.pos + m.len;
    }
    text += QStringView(shape.text).mid(last);
    const int n = int(slotValue.size());
    PgCall call;
    call.text = text.toUtf8();
    call.texts.resize(size_t(n));
    call.values.assign(size_t(n), nullptr);
    for (int k = 0; k < n; ++k) {
        call.texts[size_t(k)] = pgParamText(params[slotValue[k]].second);
        // A NULL has no text, so its pointer keeps the null set by assign().
        if (call.texts[size_t(k)])
            call.values[size_t(k)] = call.texts[size_t(k)]->constData();
    }
    return call;
}

} // namespace

std::optional<DbError> Query::runPgPipelined(bool& sent)
{
    const PgCall call = pgCall(*m_textShape, m_params, m_slotValue);
    std::optional<DbError> failed;
    // A null answer means nothing was sent; otherwise the object receives the row count later, and
    // rowsAffected() reads it from there.
    m_pendingWrite = m_conn.sendPipelined(call.text.constData(), int(call.values.size()),
                                          call.values.data(), failed);
    sent = m_pendingWrite != nullptr;
    return failed;
}

std::optional<DbError> Query::runPgDirect()
{
    PGconn* pg = m_conn.pgHandle();
    if (!pg)
        return DbError(DbError::Kind::ConnectionLost, QStringLiteral("the connection is not open"));
    const PgCall call = pgCall(*m_textShape, m_params, m_slotValue);
    auto rows = std::make_unique<PgRows>();
    // No parameter types are passed, so the server takes them from the casts or the context. The
    // last 0 asks for results as text, the form that pgUnits(), isoDay() and int64At() parse.
    rows->result = PQexecParams(pg, call.text.constData(), int(call.values.size()), nullptr,
                                call.values.data(), nullptr, nullptr, 0);
    // libpq may return no result at all, for example when the connection fails. That counts as a
    // fatal error, with the message taken from the connection below.
    const ExecStatusType st = rows->result ? PQresultStatus(rows->result) : PGRES_FATAL_ERROR;
    if (st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) {
        rows->rows = PQntuples(rows->result);
        m_pg = std::move(rows);
        return std::nullopt;
    }
    const char* state = rows->result ? PQresultErrorField(rows->result, PG_DIAG_SQLSTATE) : nullptr;
    const QString message =
        QString::fromUtf8(rows->result ? PQresultErrorMessage(rows->result) : PQerrorMessage(pg));
    // A broken link is marked as a connection error, while other failures carry their SQLSTATE for
    // classify().
    const bool lost = PQstatus(pg) == CONNECTION_BAD;
    const QSqlError qe(QString(), message.trimmed(),
                       lost ? QSqlError::ConnectionError : QSqlError::StatementError,
                       QString::fromLatin1(state ? state : ""));
    return m_conn.classify(qe);
}

std::optional<DbError> Query::runSqlite()
{
    // An exception from acquiring the statement is turned into a returned error, so that exec()
    // handles it like a failure of the statement itself.
    try {
        m_lease = m_conn.acquireSqlite(*m_finalText, m_textShape->statements);
    } catch (const DbError& e) {
        return e;
    }
    sqlite3_stmt* st = m_lease.sqlite->handle;
    const auto& marks = m_textShape->params;
    int rc = SQLITE_OK;
    // sqliteText has one '?' for each mark, so a repeated parameter is bound at each of its
    // places.
    for (size_t i = 0; i < marks.size() && rc == SQLITE_OK; ++i)
        rc = bindSqlite(st, int(i + 1), m_params[m_slotValue[marks[i].slot]].second);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
        m_rowPending = rc == SQLITE_ROW;
        m_done = rc == SQLITE_DONE;
        return std::nullopt;
    }
    sqlite3* h = sqlite3_db_handle(st);
    const QSqlError qe(QString(), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                       QString::number(rc));
    return m_conn.classify(qe);
}

std::optional<DbError> Query::runQt()
{
    const QString& final = *m_finalText;
    m_lease = m_conn.acquire(final);
    QSqlQuery& q = *m_lease.query;
    // A leased query that last held this same text is still prepared and needs only new values.
    if (q.lastQuery() != final && !q.prepare(final))
        return m_conn.classify(q.lastError());
    const auto& marks = m_textShape->params;
    // Qt counts positions from 0 and expects one value per '?', so the loop goes over the marks
    // and not over the names.
    for (size_t i = 0; i < marks.size(); ++i)
        q.bindValue(int(i), engineValue(m_params[m_slotValue[marks[i].slot]].second, true));
    if (!q.exec())
        return m_conn.classify(q.lastError());
    return std::nullopt;
}

qint64 Query::rowsAffected() const
{
    if (m_pendingWrite) {
        // Asking for the number settles the pipeline, so this call may wait for the server and may
        // raise the failure of a write sent earlier.
        if (!m_pendingWrite->done)
            if (std::optional<DbError> failed = m_conn.settlePipeline())
                m_conn.raise(*failed);
        m_rowsAffected = m_pendingWrite->rows;
        // Later calls return the stored number without another look at the pipeline.
        m_pendingWrite.reset();
    }
    return m_rowsAffected;
}

Query& Query::exec()
{
    close();
    // An earlier pipelined write has already been sent; only its row count is given up here.
    m_pendingWrite.reset();
    if (!m_conn.isOpen())
        m_conn.raise(
            DbError(DbError::Kind::ConnectionLost, QStringLiteral("the connection is not open")));
    prepareText();
    const bool isRead = m_readOnly >= 0 ? m_readOnly == 1 : m_textShape->readOnly;
    // Only a read that started outside a transaction is repeated, and only after a lost
    // connection. Attempts 0, 1 and 2 may continue, so the statement runs four times at most.
    for (int attempt = 0;; ++attempt) {
        // Taken before run(), so that it tells how the statement started even if the connection is
        // lost during it.
        const int depthBefore = m_conn.transactionDepth();
        std::optional<DbError> failed = run();
        if (!failed)
            break;
        DbError e = *failed;
        // The lease goes back before the connection deals with the loss.
        close();
        if (e.kind() == DbError::Kind::ForeignKeyViolation && e.constraint().isEmpty() &&
            m_conn.isSQLite()) {
            // SQLite does not name the key; the schema tells which one this statement can hit.
            ConstraintMap* cm = m_conn.constraintMap();
            e = DbError(e.kind(), e.message(), e.nativeCode(),
                        cm ? cm->foreignKeyName(*m_finalText) : QString());
        }
        if (e.kind() == DbError::Kind::ConnectionLost) {
            // A write outside a transaction may have committed before the link broke; one
            // inside a transaction was rolled back with it.
            e.setOutcomeUnknown(!isRead && depthBefore == 0);
            const auto action = m_conn.reportLost(e, isRead);
            if (isRead && depthBefore == 0 && action == Connection::LostAction::Retry &&
                m_conn.isOpen() && attempt < 3)
                continue;
            // Tells the caller that the connection works again although this statement failed.
            e.setReconnected(m_conn.isOpen() && m_conn.ping());
        }
        // raise() has to leave by an exception, because on return the loop would run the statement
        // again.
        m_conn.raise(e);
    }
    m_current.clear();
    if (m_pendingWrite) {
        // Sent ahead: no rows; the rows affected are read when asked for.
        m_names.reset();
        m_rowsAffected = -1;
        m_active = false;
        return *this;
    }
    if (m_pg) {
        PGresult* r = m_pg->result;
        const int columns = PQnfields(r);
        // PQcmdTuples gives an empty text for a command without a count, which becomes 0.
        m_rowsAffected = QByteArray(PQcmdTuples(r)).toLongLong();
        QStringList names;
        names.reserve(columns);
        for (int i = 0; i < columns; ++i)
            names << QString::fromUtf8(PQfname(r, i));
        m_names = std::make_shared<FieldNames>(names);
        m_active = PQresultStatus(r) == PGRES_TUPLES_OK;
    } else if (SqliteStatement* s = m_lease.sqlite.get()) {
        sqlite3_stmt* st = s->handle;
        const int columns = sqlite3_column_count(st);
        // sqlite3_changes() tells of the last INSERT, UPDATE or DELETE on the connection, so after
        // a plain SELECT the number says nothing about this statement.
        m_rowsAffected = sqlite3_changes(sqlite3_db_handle(st));
        // SQLite prepares a statement anew after a schema change, and `SELECT *` may then
        // have other columns.
        const int prepared = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (!s->names || s->namesPrepareCount != prepared || s->names->size() != columns) {
            QStringList names;
            names.reserve(columns);
            for (int i = 0; i < columns; ++i)
                names << QString::fromUtf8(sqlite3_column_name(st, i));
            // A new object is made rather than the old one changed, because rows already handed
            // out share the old names.
            s->names = std::make_shared<FieldNames>(names);
            s->namesPrepareCount = prepared;
        }
        m_names = s->names;
        // A write without RETURNING has no columns, so there is nothing for next() to read.
        m_active = columns > 0;
    } else {
        QSqlQuery& q = *m_lease.query;
        m_rowsAffected = q.numRowsAffected();
        const QSqlRecord record = q.record();
        QStringList names;
        names.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            names << record.fieldName(i);
        m_names = std::make_shared<FieldNames>(names);
        m_active = q.isSelect();
    }
    // With no rows to read, the statement is given back at once instead of when the query is
    // destroyed.
    if (!m_active)
        close();
    return *this;
}

void Query::readSqliteRow()
{
    // Must be called while the statement stands on a row, that is, right after a step that
    // answered SQLITE_ROW.
    sqlite3_stmt* st = m_lease.sqlite->handle;
    const int n = sqlite3_column_count(st);
    m_current.resize(n);
    QVariant* out = m_current.data();
    for (int i = 0; i < n; ++i)
        out[i] = sqliteColumn(st, i);
}

bool Query::next()
{
    if (m_active && m_pg) {
        // The whole result is already in memory, so only the index moves: with two rows, 0 and 1
        // answer true and the third call closes. m_current is not filled on this path.
        if (++m_pg->row < m_pg->rows)
            return true;
        close();
        return false;
    }
    if (!m_active || !m_lease)
        return false;
    if (SqliteStatement* s = m_lease.sqlite.get()) {
        // The statement can be closed with its connection while this query still holds the lease.
        if (!s->handle) {
            close();
            m_current.clear();
            m_conn.raise(DbError(DbError::Kind::ConnectionLost,
                                 QStringLiteral("the connection was closed")));
        }
        // runSqlite() has already stepped to the first row; stepping again here would skip it.
        if (m_rowPending) {
            m_rowPending = false;
            // In direct mode the cells stay in SQLite until a getter asks for one.
            if (!m_direct)
                readSqliteRow();
            return true;
        }
        // After SQLITE_DONE another step could start the statement over, so one that finished in
        // runSqlite() is not stepped again.
        if (!m_done) {
            m_conn.refuseInsideEngineCallback();
            const int rc = sqlite3_step(s->handle);
            if (rc == SQLITE_ROW) {
                if (!m_direct)
                    readSqliteRow();
                return true;
            }
            if (rc != SQLITE_DONE) {
                const QSqlError qe(QString(),
                                   QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(s->handle))),
                                   QSqlError::StatementError, QString::number(rc));
                // The error is read and classified before close() gives the statement back.
                DbError e = m_conn.classify(qe);
                close();
                m_current.clear();
                m_conn.raise(e);
            }
        }
        close();
        m_current.clear();
        return false;
    }
    QSqlQuery& q = *m_lease.query;
    if (!q.next()) {
        // Qt's next() answers false both at the end and on a failure; the last error tells them
        // apart.
        if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
            DbError e = m_conn.classify(q.lastError());
            close();
            m_conn.raise(e);
        }
        close();
        m_current.clear();
        return false;
    }
    const int n = m_names ? m_names->size() : 0;
    m_current.resize(n);
    QVariant* out = m_current.data();
    for (int i = 0; i < n; ++i)
        out[i] = q.value(i);
    return true;
}

bool Query::first()
{
    // Every call runs the statement again. On true the result stays open, and next() goes on to
    // the second row.
    exec();
    return next();
}

QList<Row> Query::fetchAll()
{
    QList<Row> rows;
    // Starts after the current row, so a row already taken by first() is not included. It collects
    // m_current, which direct mode leaves unfilled, and the rows share one set of names.
    while (next())
        rows << Row(m_names, m_current);
    return rows;
}

bool Query::hasField(QStringView name) const
{
    return m_names && m_names->indexOf(name) >= 0;
}

Field Query::field(QStringView name) const
{
    if (!m_names)
        throw DbError(DbError::Kind::Syntax, QStringLiteral("the query has not run"));
    const int i = m_names->indexOf(name);
    if (i < 0)
        throw DbError(DbError::Kind::Syntax, QStringLiteral("no field %1 in the result").arg(name));
    return Field(m_current.value(i));
}

Field Query::at(int i) const
{
    // Counts from 0; an index outside the row gives a Field of an empty variant instead of an
    // error.
    return Field(m_current.value(i));
}

// ---- direct rows ------------------------------------------------------------------------

namespace {

// "-1234.5678" of a PostgreSQL numeric as ten-thousandths, or none for any other form.
std::optional<std::int64_t> pgUnits(const char* p, int n)
{
    // Worked in integers so that no digit is rounded: "-12.5" gathers 125 with one decimal, is
    // multiplied by ten three times to 125000 and comes back as -125000.
    int i = 0;
    const bool negative = n > 0 && p[0] == '-';
    if (negative)
        ++i;
    std::int64_t units = 0;
    int whole = 0, decimals = -1;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // A fifth decimal is refused rather than rounded, and so are forms such as NaN. The caller
        // then falls back on the Field conversion.
        if (c < '0' || c > '9' || decimals == 4 || whole > 14)
            return std::nullopt;
        units = units * 10 + (c - '0');
        if (decimals >= 0)
            ++decimals;
        else
            ++whole;
    }
    // Refuses an empty text, a lone '-' and a lone '.', while "5." and ".5" pass.
    if (whole == 0 && decimals <= 0)
        return std::nullopt;
    for (int d = std::max(decimals, 0); d < 4; ++d)
        units *= 10;
    return negative ? -units : units;
}

QDate isoDay(const char* p, int n)
{
    // The length comes first, as the separators at 4 and 7 are read next. What follows the tenth
    // character is ignored, so "2024-05-06 10:00:00" gives 6 May 2024.
    if (n < 10 || p[4] != '-' || p[7] != '-')
        return {};
    int y = 0, m = 0, d = 0;
    if (std::from_chars(p, p + 4, y).ec != std::errc() ||
        std::from_chars(p + 5, p + 7, m).ec != std::errc() ||
        std::from_chars(p + 8, p + 10, d).ec != std::errc())
        return {};
    // A day that does not exist, such as 30 February, gives an invalid QDate, which dayAt() checks
    // for.
    return QDate(y, m, d);
}

} // namespace

Field Query::directField(int i) const
{
    // The general way to a cell, used by the typed getters for forms they do not read themselves.
    // PostgreSQL cells come as text, SQLite cells in their stored type.
    if (m_pg) {
        PGresult* r = m_pg->result;
        if (m_pg->row < 0 || m_pg->row >= m_pg->rows || i < 0 || i >= PQnfields(r) ||
            PQgetisnull(r, m_pg->row, i))
            return Field();
        return Field(
            QVariant(QString::fromUtf8(PQgetvalue(r, m_pg->row, i), PQgetlength(r, m_pg->row, i))));
    }
    if (m_lease.sqlite && m_lease.sqlite->handle && i >= 0 &&
        i < sqlite3_column_count(m_lease.sqlite->handle))
        return Field(sqliteColumn(m_lease.sqlite->handle, i));
    return Field();
}

bool Query::nullAt(int i) const
{
    // Standing on no row or naming no column counts as NULL, so on PostgreSQL a getter that checks
    // this first may call PQgetvalue.
    if (m_pg)
        return m_pg->row < 0 || m_pg->row >= m_pg->rows || i < 0 || i >= PQnfields(m_pg->result) ||
               PQgetisnull(m_pg->result, m_pg->row, i);
    if (!m_lease.sqlite || !m_lease.sqlite->handle)
        return true;
    return sqlite3_column_type(m_lease.sqlite->handle, i) == SQLITE_NULL;
}

// The SQLite type of a cell of the current row, NULL when there is no statement; each call of
// the C API takes the connection's lock, so the getters ask once.
int Query::sqliteTypeAt(int i) const
{
    if (!m_lease.sqlite || !m_lease.sqlite->handle)
        return SQLITE_NULL;
    return sqlite3_column_type(m_lease.sqlite->handle, i);
}

std::int64_t Query::int64At(int i) const
{
    if (!m_pg) {
        const int type = sqliteTypeAt(i);
        if (type == SQLITE_INTEGER)
            return sqlite3_column_int64(m_lease.sqlite->handle, i);
        return type == SQLITE_NULL ? 0 : directField(i).toInt64();
    }
    if (nullAt(i))
        return 0;
    const char* p = PQgetvalue(m_pg->result, m_pg->row, i);
    const int n = PQgetlength(m_pg->result, m_pg->row, i);
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(p, p + n, v);
    // The whole text has to be used up: for "12.50" parsing stops at the '.', and the value goes
    // to the Field conversion instead of being cut to 12.
    if (ec == std::errc() && end == p + n)
        return v;
    return directField(i).toInt64();
}

tavrik::Currency Query::currencyAt(int i) const
{
    if (m_pg) {
        if (nullAt(i))
            return {};
        // The usual numeric text becomes scaled units without passing through a double.
        if (const auto u = pgUnits(PQgetvalue(m_pg->result, m_pg->row, i),
                                   PQgetlength(m_pg->result, m_pg->row, i)))
            return tavrik::Currency::fromScaled(*u);
        return directField(i).toCurrency();
    }
    // A null st is not used below, because sqliteTypeAt() answers SQLITE_NULL in that case.
    sqlite3_stmt* st = m_lease.sqlite ? m_lease.sqlite->handle : nullptr;
    switch (sqliteTypeAt(i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        // A whole amount is stored as a plain integer by bindSqlite(), so the cell holds units and
        // not ten-thousandths.
        return tavrik::Currency::fromWhole(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        // SQLite keeps an amount with a fraction as a double: the variant's own conversion.
        return tavrik::Currency::fromDouble(sqlite3_column_double(st, i),
                                            tavrik::Rounding::HalfAwayFromZero);
    default:
        return directField(i).toCurrency();
    }
}

QString Query::textAt(int i) const
{
    if (m_pg) {
        if (nullAt(i))
            return {};
        return QString::fromUtf8(PQgetvalue(m_pg->result, m_pg->row, i),
                                 PQgetlength(m_pg->result, m_pg->row, i));
    }
    const int type = sqliteTypeAt(i);
    if (type == SQLITE_NULL)
        return {};
    sqlite3_stmt* st = m_lease.sqlite->handle;
    // Numbers and blobs go through the variant, which gives them the same text as a row copied by
    // next().
    if (type != SQLITE_TEXT)
        return directField(i).toString();
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    const int n = sqlite3_column_bytes(st, i);
    // An empty text stays distinct from NULL, which was returned above as a null string.
    return n > 0 ? QString::fromUtf8(p, n) : QString(QStringLiteral(""));
}

QByteArrayView Query::utf8At(int i) const
{
    // The view points into the engine's memory and holds no copy. It must be used before the next
    // call of next(), exec() or close(), and before the query is destroyed.
    if (m_pg) {
        if (nullAt(i))
            return {};
        return QByteArrayView(PQgetvalue(m_pg->result, m_pg->row, i),
                              PQgetlength(m_pg->result, m_pg->row, i));
    }
    // On SQLite a number or a blob gives an empty view, just as NULL does, whereas PostgreSQL
    // gives the text of any cell that is not NULL.
    if (sqliteTypeAt(i) != SQLITE_TEXT)
        return {};
    sqlite3_stmt* st = m_lease.sqlite->handle;
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return QByteArrayView(p, sqlite3_column_bytes(st, i));
}

QDate Query::dayAt(int i) const
{
    // This also proves that a SQLite statement exists when there is no PostgreSQL result, which
    // the code below relies on.
    if (nullAt(i))
        return {};
    if (m_pg) {
        const QDate d =
            isoDay(PQgetvalue(m_pg->result, m_pg->row, i), PQgetlength(m_pg->result, m_pg->row, i));
        // A form that isoDay() does not take, such as a year of five digits, goes through the
        // general conversion.
        return d.isValid() ? d : directField(i).toDateTime().date();
    }
    sqlite3_stmt* st = m_lease.sqlite->handle;
    if (sqlite3_column_type(st, i) == SQLITE_TEXT) {
        // SQLite's text "yyyy-MM-dd HH:mm:ss.zzz", read without a time-zone lookup.
        const QDate d = isoDay(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                               sqlite3_column_bytes(st, i));
        if (d.isValid())
            return d;
    }
    // Reached by cells that are not text and by texts in another form.
    return directField(i).toDateTime().date();
}

// Gives the first column of the first row, or an empty Field when there is no row. Further rows
// are not read, and the statement is given back when q goes out of scope.
Field Query::scalar(Connection& c, const QString& sql,
                    const QList<std::pair<QString, Value>>& params)
{
    Query q(c, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    if (!q.first())
        return Field();
    return q.at(0);
}

} // namespace tavrik::db
