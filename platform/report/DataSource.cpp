#include "platform/report/DataSource.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"

#include <QSet>

namespace tavrik::report {

namespace {

// Words that only statements which change something (or steer the session) use.
const QSet<QString>& refusedWords()
{
    static const QSet<QString> s = {
        QStringLiteral("INSERT"),       QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),       QStringLiteral("MERGE"),
        QStringLiteral("UPSERT"),       QStringLiteral("DROP"),
        QStringLiteral("ALTER"),        QStringLiteral("CREATE"),
        QStringLiteral("ATTACH"),       QStringLiteral("DETACH"),
        QStringLiteral("PRAGMA"),       QStringLiteral("TRUNCATE"),
        QStringLiteral("VACUUM"),       QStringLiteral("REINDEX"),
        QStringLiteral("GRANT"),        QStringLiteral("REVOKE"),
        QStringLiteral("COPY"),         QStringLiteral("EXEC"),
        QStringLiteral("EXECUTE"),      QStringLiteral("CALL"),
        QStringLiteral("DO"),           QStringLiteral("INTO"),
        QStringLiteral("LOCK"),         QStringLiteral("SET"),
        QStringLiteral("RESET"),        QStringLiteral("LOAD"),
        QStringLiteral("NOTIFY"),       QStringLiteral("LISTEN"),
        QStringLiteral("BEGIN"),        QStringLiteral("COMMIT"),
        QStringLiteral("ROLLBACK"),     QStringLiteral("SAVEPOINT"),
        QStringLiteral("RELEASE"),      QStringLiteral("ANALYZE"),
        QStringLiteral("NEXTVAL"),      QStringLiteral("SETVAL"),
        QStringLiteral("SET_CONFIG"),   QStringLiteral("DBLINK"),
        QStringLiteral("LO_IMPORT"),    QStringLiteral("LO_EXPORT"),
        QStringLiteral("PG_READ_FILE"), QStringLiteral("LOAD_EXTENSION"),
        QStringLiteral("WRITEFILE"),    QStringLiteral("READFILE"),
    };
    return s;
}

bool nameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
bool nameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

QStringList checkReadOnlySql(const QString& sql)
{
    QStringList params;
    QString firstWord;
    bool afterEnd = false;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c.isSpace())
            continue;
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype e = sql.indexOf(QStringLiteral("*/"), i + 2);
            if (e < 0)
                throw ReportError(QStringLiteral("a comment is not closed"));
            i = e + 1;
            continue;
        }
        if (afterEnd)
            throw ReportError(QStringLiteral("only one statement is allowed"));
        if (c == u'\'' || c == u'"' || c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    throw ReportError(QStringLiteral("a quoted text is not closed"));
                if (sql[j] == close) {
                    if (close != u']' && j + 1 < n && sql[j + 1] == close) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            if (firstWord.isEmpty())
                throw ReportError(QStringLiteral("the query must start with SELECT"));
            i = j;
            continue;
        }
        if (c == u'$' && i + 1 < n && (sql[i + 1] == u'$' || nameStart(sql[i + 1])))
            throw ReportError(QStringLiteral("dollar-quoted text is not allowed"));
        if (c == u';') {
            afterEnd = true;
            continue;
        }
        if (c == u'&')
            throw ReportError(
                QStringLiteral("macros (&Name) are not allowed; use :Name parameters"));
        if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') { // PostgreSQL cast
                ++i;
                continue;
            }
            if (i + 1 < n && nameStart(sql[i + 1])) {
                qsizetype j = i + 1;
                while (j < n && nameChar(sql[j]))
                    ++j;
                const QString p = sql.mid(i + 1, j - i - 1);
                if (!params.contains(p, Qt::CaseInsensitive))
                    params << p;
                i = j - 1;
            }
            continue;
        }
        if (nameStart(c)) {
            qsizetype j = i;
            while (j < n && nameChar(sql[j]))
                ++j;
            const QString word = sql.mid(i, j - i).toUpper();
            if (firstWord.isEmpty()) {
                firstWord = word;
                if (word != u"SELECT" && word != u"WITH")
                    throw ReportError(QStringLiteral("the query must start with SELECT"));
            }
            if (refusedWords().contains(word))
                throw ReportError(
                    QStringLiteral("\"%1\" is not allowed in a report query").arg(word));
            i = j - 1;
            continue;
        }
        if (firstWord.isEmpty())
            throw ReportError(QStringLiteral("the query must start with SELECT"));
    }
    if (firstWord.isEmpty())
        throw ReportError(QStringLiteral("the query is empty"));
    return params;
}

void DataTable::setColumns(const QStringList& c)
{
    columns = c;
    index.clear();
    for (int i = 0; i < c.size(); ++i)
        index.insert(c[i].toLower(), i);
}

db::Value toDbValue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return db::Value();
    if (v.metaType() == QMetaType::fromType<Currency>()) {
        const Currency c = v.value<Currency>();
        if (c.isWhole())
            return db::Value(static_cast<long long>(c.whole()));
        return db::Value(c);
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
        return db::Value(static_cast<long long>(v.toLongLong()));
    case QMetaType::Double:
        return db::Value(v.toDouble());
    case QMetaType::Bool:
        return db::Value(v.toBool());
    case QMetaType::QDate:
        return db::Value(v.toDate());
    case QMetaType::QDateTime:
        return db::Value(v.toDateTime());
    case QMetaType::QByteArray:
        return db::Value(v.toByteArray());
    default:
        return db::Value(v.toString());
    }
}

DataTable runDataSetQuery(db::Connection& c, const QString& dataSet, const QString& sql,
                          const ParamValues& params)
{
    QStringList used;
    try {
        used = checkReadOnlySql(sql);
    } catch (const ReportError& e) {
        throw ReportError(QStringLiteral("data set \"%1\": %2").arg(dataSet, e.message()));
    }
    DataTable t;
    // The engine itself refuses writes while a template's query runs.
    bool restoreQueryOnly = false;
    bool ownTransaction = false;
    auto finish = [&] {
        try {
            if (restoreQueryOnly)
                c.execute(QStringLiteral("PRAGMA query_only = 0"));
            if (ownTransaction)
                c.rollback();
        } catch (const db::DbError&) {
        }
    };
    try {
        if (c.isSQLite()) {
            db::Query q(c, QStringLiteral("PRAGMA query_only"));
            const bool already = q.first() && q.at(0).toInt() == 1;
            q.close();
            if (!already) {
                c.execute(QStringLiteral("PRAGMA query_only = 1"));
                restoreQueryOnly = true;
            }
        } else if (c.transactionDepth() == 0) {
            c.begin(false);
            ownTransaction = true;
            c.execute(QStringLiteral("SET TRANSACTION READ ONLY"));
        }
        db::Query q(c, sql);
        q.setReadOnly(true);
        for (const QString& p : used) {
            QVariant value;
            bool found = false;
            for (const auto& [name, v] : params) {
                if (name.compare(p, Qt::CaseInsensitive) == 0) {
                    value = v;
                    found = true;
                    break;
                }
            }
            if (!found)
                throw ReportError(QStringLiteral("data set \"%1\": the parameter :%2 has no value")
                                      .arg(dataSet, p));
            q.bind(p, toDbValue(value));
        }
        q.exec();
        bool first = true;
        while (q.next()) {
            if (first) {
                QStringList cols;
                for (int i = 0; i < q.fieldCount(); ++i)
                    cols << q.fieldName(i);
                t.setColumns(cols);
                first = false;
            }
            QVariantList row;
            row.reserve(q.fieldCount());
            for (int i = 0; i < q.fieldCount(); ++i)
                row << normaliseValue(q.at(i).variant());
            t.rows.push_back(std::move(row));
        }
    } catch (const db::DbError& e) {
        finish();
        throw ReportError(QStringLiteral("data set \"%1\": %2").arg(dataSet, e.message()));
    } catch (...) {
        finish();
        throw;
    }
    finish();
    return t;
}

DataTable tableFromRows(const ProvidedRows& rows)
{
    DataTable t;
    t.setColumns(rows.columns);
    t.rows.reserve(rows.rows.size());
    for (const QVariantList& r : rows.rows) {
        QVariantList row;
        row.reserve(r.size());
        for (const QVariant& v : r)
            row << normaliseValue(v);
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace tavrik::report
