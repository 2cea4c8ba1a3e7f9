#include "platform/report/SqlGuard.h"

#include "platform/report/ReportError.h"

#include <QSet>
#include <vector>

namespace tavrik::report {

namespace {

// Words that only statements which change something (or steer the session) use.
const QSet<QString>& refusedWords()
{
    static const QSet<QString> s = {
        QStringLiteral("INSERT"),     QStringLiteral("UPDATE"),   QStringLiteral("DELETE"),
        QStringLiteral("MERGE"),      QStringLiteral("UPSERT"),   QStringLiteral("DROP"),
        QStringLiteral("ALTER"),      QStringLiteral("CREATE"),   QStringLiteral("ATTACH"),
        QStringLiteral("DETACH"),     QStringLiteral("PRAGMA"),   QStringLiteral("TRUNCATE"),
        QStringLiteral("VACUUM"),     QStringLiteral("REINDEX"),  QStringLiteral("GRANT"),
        QStringLiteral("REVOKE"),     QStringLiteral("COPY"),     QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),    QStringLiteral("CALL"),     QStringLiteral("DO"),
        QStringLiteral("INTO"),       QStringLiteral("LOCK"),     QStringLiteral("SET"),
        QStringLiteral("RESET"),      QStringLiteral("LOAD"),     QStringLiteral("NOTIFY"),
        QStringLiteral("LISTEN"),     QStringLiteral("UNLISTEN"), QStringLiteral("BEGIN"),
        QStringLiteral("COMMIT"),     QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"),    QStringLiteral("ANALYZE"),  QStringLiteral("PREPARE"),
        QStringLiteral("DEALLOCATE"), QStringLiteral("DECLARE"),  QStringLiteral("DISCARD"),
        QStringLiteral("CHECKPOINT"), QStringLiteral("CLUSTER"),  QStringLiteral("REFRESH"),
        QStringLiteral("SECURITY"),   QStringLiteral("ABORT"),
    };
    return s;
}

// Side-effect-free functions of both engines that reports use, and the program's own.
const QSet<QString>& allowedFunctions()
{
    static const QSet<QString> s = {
        // aggregates and windows
        QStringLiteral("count"),
        QStringLiteral("sum"),
        QStringLiteral("avg"),
        QStringLiteral("min"),
        QStringLiteral("max"),
        QStringLiteral("total"),
        QStringLiteral("string_agg"),
        QStringLiteral("group_concat"),
        QStringLiteral("array_agg"),
        QStringLiteral("bool_and"),
        QStringLiteral("bool_or"),
        QStringLiteral("every"),
        QStringLiteral("row_number"),
        QStringLiteral("rank"),
        QStringLiteral("dense_rank"),
        QStringLiteral("percent_rank"),
        QStringLiteral("cume_dist"),
        QStringLiteral("ntile"),
        QStringLiteral("lag"),
        QStringLiteral("lead"),
        QStringLiteral("first_value"),
        QStringLiteral("last_value"),
        QStringLiteral("nth_value"),
        // conditionals
        QStringLiteral("coalesce"),
        QStringLiteral("nullif"),
        QStringLiteral("ifnull"),
        QStringLiteral("iif"),
        QStringLiteral("greatest"),
        QStringLiteral("least"),
        // texts
        QStringLiteral("lower"),
        QStringLiteral("upper"),
        QStringLiteral("length"),
        QStringLiteral("char_length"),
        QStringLiteral("character_length"),
        QStringLiteral("octet_length"),
        QStringLiteral("substr"),
        QStringLiteral("substring"),
        QStringLiteral("position"),
        QStringLiteral("strpos"),
        QStringLiteral("instr"),
        QStringLiteral("trim"),
        QStringLiteral("btrim"),
        QStringLiteral("ltrim"),
        QStringLiteral("rtrim"),
        QStringLiteral("lpad"),
        QStringLiteral("rpad"),
        QStringLiteral("replace"),
        QStringLiteral("concat"),
        QStringLiteral("concat_ws"),
        QStringLiteral("left"),
        QStringLiteral("right"),
        QStringLiteral("reverse"),
        QStringLiteral("split_part"),
        QStringLiteral("initcap"),
        QStringLiteral("translate"),
        QStringLiteral("to_char"),
        QStringLiteral("to_number"),
        QStringLiteral("to_date"),
        QStringLiteral("to_timestamp"),
        QStringLiteral("unicode"),
        QStringLiteral("char"),
        QStringLiteral("chr"),
        QStringLiteral("ascii"),
        QStringLiteral("typeof"),
        // numbers
        QStringLiteral("abs"),
        QStringLiteral("round"),
        QStringLiteral("trunc"),
        QStringLiteral("floor"),
        QStringLiteral("ceil"),
        QStringLiteral("ceiling"),
        QStringLiteral("mod"),
        QStringLiteral("sign"),
        QStringLiteral("power"),
        QStringLiteral("sqrt"),
        QStringLiteral("div"),
        // dates
        QStringLiteral("date"),
        QStringLiteral("time"),
        QStringLiteral("datetime"),
        QStringLiteral("julianday"),
        QStringLiteral("strftime"),
        QStringLiteral("now"),
        QStringLiteral("date_trunc"),
        QStringLiteral("date_part"),
        QStringLiteral("extract"),
        QStringLiteral("age"),
        QStringLiteral("make_date"),
        QStringLiteral("make_time"),
        QStringLiteral("make_timestamp"),
        QStringLiteral("make_interval"),
        QStringLiteral("justify_days"),
        QStringLiteral("generate_series"),
        // the program's SQL functions
        QStringLiteral("pdate"),
        QStringLiteral("gdate"),
        QStringLiteral("whichkalacode"),
        QStringLiteral("whichkalaname"),
        QStringLiteral("lastpr_fo"),
        QStringLiteral("lastpr_kh"),
        // casts and types with a modifier
        QStringLiteral("cast"),
        QStringLiteral("numeric"),
        QStringLiteral("decimal"),
        QStringLiteral("varchar"),
        QStringLiteral("character"),
        QStringLiteral("varying"),
        QStringLiteral("bit"),
        QStringLiteral("float"),
        QStringLiteral("timestamp"),
        QStringLiteral("interval"),
    };
    return s;
}

// Words of the grammar that may stand before a parenthesis without calling anything.
const QSet<QString>& parenKeywords()
{
    static const QSet<QString> s = {
        QStringLiteral("select"),    QStringLiteral("from"),    QStringLiteral("where"),
        QStringLiteral("and"),       QStringLiteral("or"),      QStringLiteral("not"),
        QStringLiteral("in"),        QStringLiteral("exists"),  QStringLiteral("any"),
        QStringLiteral("some"),      QStringLiteral("all"),     QStringLiteral("values"),
        QStringLiteral("on"),        QStringLiteral("using"),   QStringLiteral("over"),
        QStringLiteral("filter"),    QStringLiteral("within"),  QStringLiteral("by"),
        QStringLiteral("as"),        QStringLiteral("with"),    QStringLiteral("recursive"),
        QStringLiteral("case"),      QStringLiteral("when"),    QStringLiteral("then"),
        QStringLiteral("else"),      QStringLiteral("end"),     QStringLiteral("join"),
        QStringLiteral("lateral"),   QStringLiteral("having"),  QStringLiteral("union"),
        QStringLiteral("intersect"), QStringLiteral("except"),  QStringLiteral("distinct"),
        QStringLiteral("is"),        QStringLiteral("between"), QStringLiteral("like"),
        QStringLiteral("ilike"),     QStringLiteral("glob"),    QStringLiteral("similar"),
        QStringLiteral("escape"),    QStringLiteral("array"),   QStringLiteral("row"),
        QStringLiteral("limit"),     QStringLiteral("offset"),  QStringLiteral("materialized"),
        QStringLiteral("rows"),      QStringLiteral("range"),   QStringLiteral("groups"),
        QStringLiteral("asc"),       QStringLiteral("desc"),
    };
    return s;
}

bool asciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}
bool identStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || u >= 0x80;
}
bool identChar(QChar c, SqlDialect d)
{
    const char16_t u = c.unicode();
    return identStart(c) || (u >= u'0' && u <= u'9') || (u == u'$' && d == SqlDialect::PostgreSQL);
}
bool digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

struct Tok
{
    enum Kind
    {
        Word,
        QuotedIdent,
        String,
        Number,
        Param,
        Symbol
    };
    Kind kind;
    QString text; // Word: as written; QuotedIdent: the name; Param: the name; Symbol: the char
    qsizetype begin;
    qsizetype end;
};

[[noreturn]] void refuse(const QString& why)
{
    throw ReportError(why);
}

std::vector<Tok> scan(const QString& sql, SqlDialect d)
{
    std::vector<Tok> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (asciiSpace(c)) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (e < 0)
                refuse(QStringLiteral("a comment is not closed"));
            // The engines disagree on nested comments: refuse them.
            if (sql.indexOf(QStringLiteral("/*"), i + 2) >= 0 &&
                sql.indexOf(QStringLiteral("/*"), i + 2) < e)
                refuse(QStringLiteral("nested comments are not allowed"));
            i = e + 2;
            continue;
        }
        if (c == u'\'') {
            if (!out.empty() && out.back().end == i && out.back().kind == Tok::Word)
                refuse(QStringLiteral("prefixed texts (E'...', U&'...') are not allowed"));
            qsizetype j = i + 1;
            QString text;
            for (;; ++j) {
                if (j >= n)
                    refuse(QStringLiteral("a quoted text is not closed"));
                if (sql[j] == u'\\')
                    refuse(QStringLiteral("a backslash in a quoted text is not allowed"));
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        text += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out.push_back({Tok::String, text, i, j + 1});
            i = j + 1;
            continue;
        }
        const bool bracketIdent = d == SqlDialect::SQLite && (c == u'[' || c == u'`');
        if (c == u'"' || bracketIdent) {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            QString text;
            for (;; ++j) {
                if (j >= n)
                    refuse(QStringLiteral("a quoted name is not closed"));
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        text += close;
                        ++j;
                        continue;
                    }
                    break;
                }
                text += sql[j];
            }
            out.push_back({Tok::QuotedIdent, text, i, j + 1});
            i = j + 1;
            continue;
        }
        if (c == u'$')
            refuse(QStringLiteral("$ (dollar quoting, positional parameters) is not allowed"));
        if (c == u'?' || c == u'@')
            refuse(QStringLiteral("parameters are written :Name"));
        if (c == u'&')
            refuse(QStringLiteral("macros (&Name) are not allowed; use :Name parameters"));
        if (c == u'`')
            refuse(QStringLiteral("unexpected character \"`\""));
        if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') { // PostgreSQL cast
                out.push_back({Tok::Symbol, QStringLiteral("::"), i, i + 2});
                i += 2;
                continue;
            }
            if (i + 1 < n && identStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && identChar(sql[j], SqlDialect::SQLite))
                    ++j;
                out.push_back({Tok::Param, sql.mid(i + 1, j - i - 1), i, j});
                i = j;
                continue;
            }
            out.push_back({Tok::Symbol, QStringLiteral(":"), i, i + 1});
            ++i;
            continue;
        }
        if (identStart(c)) {
            qsizetype j = i;
            while (j < n && identChar(sql[j], d))
                ++j;
            out.push_back({Tok::Word, sql.mid(i, j - i), i, j});
            i = j;
            continue;
        }
        if (digit(c) || (c == u'.' && i + 1 < n && digit(sql[i + 1]))) {
            qsizetype j = i;
            while (j < n && (digit(sql[j]) || sql[j] == u'.'))
                ++j;
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
                if (k < n && digit(sql[k])) {
                    j = k;
                    while (j < n && digit(sql[j]))
                        ++j;
                }
            }
            out.push_back({Tok::Number, sql.mid(i, j - i), i, j});
            i = j;
            continue;
        }
        out.push_back({Tok::Symbol, QString(c), i, i + 1});
        ++i;
    }
    return out;
}

bool isSym(const Tok& t, char16_t c)
{
    return t.kind == Tok::Symbol && t.text.size() == 1 && t.text[0] == c;
}

} // namespace

bool isAllowedSqlFunction(const QString& lowerName)
{
    return allowedFunctions().contains(lowerName);
}

CheckedSql checkReportSql(const QString& sql, SqlDialect d)
{
    const std::vector<Tok> toks = scan(sql, d);
    if (toks.empty())
        refuse(QStringLiteral("the query is empty"));
    const Tok& first = toks.front();
    const QString firstWord = first.kind == Tok::Word ? first.text.toUpper() : QString();
    if (firstWord != u"SELECT" && firstWord != u"WITH")
        refuse(QStringLiteral("the query must start with SELECT"));
    CheckedSql out;
    for (size_t k = 0; k < toks.size(); ++k) {
        const Tok& t = toks[k];
        if (isSym(t, u';')) {
            if (k + 1 != toks.size())
                refuse(QStringLiteral("only one statement is allowed"));
            continue;
        }
        if (t.kind == Tok::Word && refusedWords().contains(t.text.toUpper()))
            refuse(QStringLiteral("\"%1\" is not allowed in a report query").arg(t.text.toUpper()));
        if (t.kind == Tok::Param) {
            if (!out.params.contains(t.text, Qt::CaseInsensitive))
                out.params << t.text;
            continue;
        }
        const bool named = t.kind == Tok::Word || t.kind == Tok::QuotedIdent;
        if (named && k + 1 < toks.size() && isSym(toks[k + 1], u'(')) {
            // A quoted name is taken as written: a function is found by its exact name then.
            const QString name = t.kind == Tok::Word ? t.text.toLower() : t.text;
            if (allowedFunctions().contains(name))
                continue;
            if (t.kind == Tok::Word && parenKeywords().contains(name))
                continue;
            // A column list of an alias or a common table expression, a type after AS.
            if (k > 0) {
                const Tok& prev = toks[k - 1];
                const QString p = prev.kind == Tok::Word ? prev.text.toLower() : QString();
                if (p == u"as" || p == u"with" || p == u"recursive" || isSym(prev, u')'))
                    continue;
            }
            refuse(
                QStringLiteral("the function \"%1\" is not allowed in a report query").arg(t.text));
        }
    }
    // The positional text for PostgreSQL.
    QString pos;
    qsizetype at = 0;
    for (const Tok& t : toks) {
        if (t.kind != Tok::Param)
            continue;
        pos += QStringView(sql).mid(at, t.begin - at);
        int index = 0;
        for (int p = 0; p < out.params.size(); ++p)
            if (out.params[p].compare(t.text, Qt::CaseInsensitive) == 0)
                index = p + 1;
        pos += u'$' + QString::number(index);
        at = t.end;
    }
    pos += QStringView(sql).mid(at);
    out.positional = pos;
    return out;
}

QStringList checkReadOnlySql(const QString& sql)
{
    checkReportSql(sql, SqlDialect::PostgreSQL);
    return checkReportSql(sql, SqlDialect::SQLite).params;
}

} // namespace tavrik::report
