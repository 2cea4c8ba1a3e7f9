#include "platform/db/Query.h"
#include "platform/db/ConstraintMap.h"

#include <QSqlError>
#include <QSqlField>

namespace tavrik::db {

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Calls f(kind, pos, len, name) for each macro ('&') or parameter (':') outside quotes and
// comments.
template <class F> void scan(const QString& s, QChar marker, F&& f)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            const QChar q = c;
            for (++i; i < n; ++i) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            while (i < n && s[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const qsizetype e = s.indexOf(QStringLiteral("*/"), i + 2);
            i = e < 0 ? n : e + 1;
            continue;
        }
        if (c == marker && i + 1 < n && isNameStart(s[i + 1])) {
            if (marker == u':' && i > 0 && s[i - 1] == u':')
                continue; // PostgreSQL cast
            qsizetype j = i + 1;
            while (j < n && isNameChar(s[j]))
                ++j;
            f(i, j - i, s.mid(i + 1, j - i - 1));
            i = j - 1;
        }
    }
}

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

} // namespace

bool Row::has(QStringView name) const
{
    return m_names && m_names->contains(name.toString().toLower());
}

Field Row::operator[](QStringView name) const
{
    auto it = m_names ? m_names->constFind(name.toString().toLower()) : QHash<QString, int>::const_iterator();
    if (!m_names || it == m_names->constEnd())
        throw DbError(DbError::Kind::Syntax, QStringLiteral("no field %1 in the row").arg(name));
    return Field(m_values.value(*it));
}

Query::Query(Connection& c, QString sql) : m_conn(c), m_sql(std::move(sql)) {}

Query::~Query() { close(); }

void Query::close()
{
    if (m_lease.query)
        m_conn.release(m_lease);
    m_active = false;
}

Query& Query::macro(const QString& name, const SqlFragment& fragment)
{
    m_macros.insert(name.toLower(), fragment.text());
    return *this;
}

Query& Query::bind(const QString& name, const Value& v)
{
    QString n = name.toLower();
    if (n.startsWith(u':'))
        n.remove(0, 1);
    m_params.insert(n, v);
    return *this;
}

Query& Query::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly ? 1 : 0;
    return *this;
}

QString Query::expandMacros() const
{
    QString out;
    qsizetype last = 0;
    QString missing;
    scan(m_sql, u'&', [&](qsizetype pos, qsizetype len, const QString& name) {
        auto it = m_macros.constFind(name.toLower());
        if (it == m_macros.constEnd()) {
            if (missing.isEmpty())
                missing = name;
            return;
        }
        out += QStringView(m_sql).mid(last, pos - last);
        out += *it;
        last = pos + len;
    });
    if (!missing.isEmpty())
        throw DbError(DbError::Kind::Syntax, QStringLiteral("macro &%1 has no value").arg(missing));
    out += QStringView(m_sql).mid(last);
    return out;
}

void Query::buildStatement(const QString& text)
{
    m_order.clear();
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    const bool pg = m_conn.isPostgreSQL();
    QString missing;
    scan(text, u':', [&](qsizetype pos, qsizetype len, const QString& name) {
        const QString key = name.toLower();
        auto it = m_params.constFind(key);
        if (it == m_params.constEnd()) {
            if (missing.isEmpty())
                missing = name;
            return;
        }
        out += QStringView(text).mid(last, pos - last);
        last = pos + len;
        m_order.push_back(key);
        if (!pg) {
            out += u'?';
            return;
        }
        // PostgreSQL is told the type of values that travel as text.
        // Integers and text go plain, so that the engine takes their type from the context
        // (an int argument of a function, a varchar column); a lone NULL gets its type.
        Value::Type t = it->isNull() ? it->nullType() : it->type();
        if (!it->isNull() && (t == Value::Type::Integer || t == Value::Type::Boolean || t == Value::Type::Text))
            t = Value::Type::Null;
        switch (t) {
        case Value::Type::Currency: out += QStringLiteral("CAST(? AS NUMERIC(19,4))"); break;
        case Value::Type::Quantity: out += QStringLiteral("CAST(? AS NUMERIC(18,3))"); break;
        case Value::Type::Date: out += QStringLiteral("CAST(? AS DATE)"); break;
        case Value::Type::DateTime: out += QStringLiteral("CAST(? AS TIMESTAMP)"); break;
        case Value::Type::Double: out += QStringLiteral("CAST(? AS DOUBLE PRECISION)"); break;
        case Value::Type::Integer:
        case Value::Type::Boolean: out += QStringLiteral("CAST(? AS BIGINT)"); break;
        case Value::Type::Bytes: out += QStringLiteral("CAST(? AS BYTEA)"); break;
        case Value::Type::Text: out += QStringLiteral("CAST(? AS TEXT)"); break;
        case Value::Type::Null: out += u'?'; break;
        }
    });
    if (!missing.isEmpty())
        throw DbError(DbError::Kind::Syntax, QStringLiteral("parameter :%1 has no value").arg(missing));
    out += QStringView(text).mid(last);
    m_final = out;
}

namespace {
// SQLite keeps a fraction as a real: an amount no double reads back exactly (past about 5 x
// 10^11 with four decimals) is refused rather than stored rounded.
template <class T> double sqliteReal(const T& amount)
{
    if (auto d = amount.exactDouble())
        return *d;
    throw DbError(DbError::Kind::Other,
                  QStringLiteral("%1 cannot be stored exactly by SQLite").arg(amount.toString()));
}

QVariant engineValue(const Value& v, bool pg)
{
    using T = Value::Type;
    const QVariant& x = v.variant();
    switch (v.type()) {
    case T::Null:
        return QVariant(QMetaType(QMetaType::QString));
    case T::Text:
        return x;
    case T::Integer:
        return x;
    case T::Double:
        return x;
    case T::Boolean:
        return qlonglong(x.toBool() ? 1 : 0);
    case T::Currency: {
        const auto c = x.value<tavrik::Currency>();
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
        return x.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case T::Bytes:
        return x;
    }
    return x;
}
} // namespace

bool Query::run()
{
    m_lease = m_conn.acquire(m_final);
    QSqlQuery& q = *m_lease.query;
    if (q.lastQuery() != m_final || !q.isValid()) {
        if (q.lastQuery() != m_final && !q.prepare(m_final))
            return false;
    }
    const bool pg = m_conn.isPostgreSQL();
    for (int i = 0; i < int(m_order.size()); ++i)
        q.bindValue(i, engineValue(m_params.value(m_order[size_t(i)]), pg));
    return q.exec();
}

Query& Query::exec()
{
    close();
    if (!m_conn.isOpen())
        m_conn.raise(DbError(DbError::Kind::ConnectionLost, QStringLiteral("the connection is not open")));
    buildStatement(expandMacros());
    const bool isRead = m_readOnly >= 0 ? m_readOnly == 1 : looksReadOnly(m_final);
    for (int attempt = 0;; ++attempt) {
        const int depthBefore = m_conn.transactionDepth();
        if (run())
            break;
        DbError e = m_conn.classify(m_lease.query->lastError());
        m_conn.release(m_lease);
        if (e.kind() == DbError::Kind::ForeignKeyViolation && e.constraint().isEmpty() && m_conn.isSQLite()) {
            // SQLite does not name the key; the schema tells which one this statement can hit.
            ConstraintMap* cm = m_conn.constraintMap();
            e = DbError(e.kind(), e.message(), e.nativeCode(), cm ? cm->foreignKeyName(m_final) : QString());
        }
        if (e.kind() == DbError::Kind::ConnectionLost) {
            // A write outside a transaction may have committed before the link broke; one
            // inside a transaction was rolled back with it.
            e.setOutcomeUnknown(!isRead && depthBefore == 0);
            const auto action = m_conn.reportLost(e, isRead);
            if (isRead && depthBefore == 0 && action == Connection::LostAction::Retry &&
                m_conn.isOpen() && attempt < 3)
                continue;
            e.setReconnected(m_conn.isOpen() && m_conn.ping());
        }
        m_conn.raise(e);
    }
    QSqlQuery& q = *m_lease.query;
    m_rowsAffected = q.numRowsAffected();
    m_record = q.record();
    m_names = std::make_shared<QHash<QString, int>>();
    for (int i = 0; i < m_record.count(); ++i)
        m_names->insert(m_record.fieldName(i).toLower(), i);
    m_current.clear();
    m_active = q.isSelect();
    if (!m_active)
        m_conn.release(m_lease);
    return *this;
}

bool Query::next()
{
    if (!m_active || !m_lease.query)
        return false;
    QSqlQuery& q = *m_lease.query;
    if (!q.next()) {
        if (q.lastError().isValid() && q.lastError().type() != QSqlError::NoError) {
            DbError e = m_conn.classify(q.lastError());
            close();
            m_conn.raise(e);
        }
        close();
        m_current.clear();
        return false;
    }
    const int n = m_record.count();
    m_current.resize(n);
    for (int i = 0; i < n; ++i)
        m_current[i] = q.value(i);
    return true;
}

bool Query::first()
{
    exec();
    return next();
}

QList<Row> Query::fetchAll()
{
    QList<Row> rows;
    while (next())
        rows << Row(m_names, m_current);
    return rows;
}

bool Query::hasField(QStringView name) const
{
    return m_names && m_names->contains(name.toString().toLower());
}

Field Query::field(QStringView name) const
{
    if (!m_names)
        throw DbError(DbError::Kind::Syntax, QStringLiteral("the query has not run"));
    auto it = m_names->constFind(name.toString().toLower());
    if (it == m_names->constEnd())
        throw DbError(DbError::Kind::Syntax, QStringLiteral("no field %1 in the result").arg(name));
    return Field(m_current.value(*it));
}

Field Query::at(int i) const { return Field(m_current.value(i)); }

Field Query::scalar(Connection& c, const QString& sql, const QList<std::pair<QString, Value>>& params)
{
    Query q(c, sql);
    for (const auto& [n, v] : params)
        q.bind(n, v);
    if (!q.first())
        return Field();
    return q.at(0);
}

} // namespace tavrik::db
