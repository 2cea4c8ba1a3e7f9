/*
 * Runs a template's SQL statement read-only on SQLite or PostgreSQL and reads its rows into a
 * DataTable, while RunControl decides when to stop. Both runners check the text, look up each
 * parameter by name, then fetch row by row and normalise the values. On SQLite the limits are
 * hooks and settings on the shared handle, put on before the statement is prepared and taken off
 * afterwards. On PostgreSQL they live in a transaction that is never committed, and a stopped
 * query is still read to its end.
 */
#include "platform/report/EngineQuery.h"

#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/report/Expression.h"
#include "platform/report/ReportError.h"
#include "platform/report/RunControl.h"
#include "platform/report/SqlGuard.h"

#include <QDate>
#include <QSqlDriver>
#include <libpq-fe.h>
#include <optional>
#include <poll.h>
#include <sqlite3.h>

namespace tavrik::report {

namespace {

// Names compare without regard to case, and the first match wins. The pointer refers into params
// and lives as long as that list; nullptr means no such name, which differs from a parameter whose
// value is null.
const QVariant* findParam(const ParamValues& params, QStringView name)
{
    for (const auto& [n, v] : params)
        if (QStringView(n).compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// ---- SQLite -------------------------------------------------------------------------------

// What a template's statement may do on SQLite: read tables and call the allowed functions.
// ATTACH, DETACH, PRAGMA and every kind of write are denied while it is prepared.
int authorizeRead(void*, int action, const char*, const char* arg2, const char*, const char*)
{
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
        return SQLITE_OK;
    case SQLITE_FUNCTION:
        return arg2 && isAllowedSqlFunction(QString::fromUtf8(arg2).toLower()) ? SQLITE_OK
                                                                               : SQLITE_DENY;
    default:
        return SQLITE_DENY;
    }
}

// What the progress handler of a report statement sees.
struct StatementWatch
{
    db::Connection& conn;
    RunControl& rc;
};

// Stops the statement on time or Cancel; now and then the run's progress window takes the
// user's input, with the connection refusing the program's own statements meanwhile.
int interruptWhenStopped(void* p)
{
    auto* w = static_cast<StatementWatch*>(p);
    // A result other than 0 makes SQLite end the step with SQLITE_INTERRUPT. This test runs at
    // every call; the window is served only when a poll is due.
    if (w->rc.shouldStopQuietly())
        return 1;
    if (!w->rc.pollDue())
        return 0;
    // A progress handler must not prepare or step statements on its own connection, so the flag
    // has to be up for as long as the window may run other code of the program.
    w->conn.setInsideEngineCallback(true);
    const bool stop = w->rc.shouldStopInStatement();
    w->conn.setInsideEngineCallback(false);
    return stop ? 1 : 0;
}

// Sets the guards on the handle for the life of one report statement.
class SqliteGuards
{
public:
    SqliteGuards(sqlite3* h, db::Connection& c, RunControl& rc) : m_h(h), m_watch{c, rc}
    {
        m_queryOnly = pragmaValue("PRAGMA query_only") == 1;
        if (!m_queryOnly)
            sqlite3_exec(h, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        // A text or blob a template builds stays small (zeroblob, printf widths, ...).
        m_length = sqlite3_limit(h, SQLITE_LIMIT_LENGTH, 16 * 1024 * 1024);
        sqlite3_progress_handler(h, 2000, interruptWhenStopped, &m_watch);
        authorize(true);
    }
    ~SqliteGuards()
    {
        authorize(false);
        sqlite3_progress_handler(m_h, 0, nullptr, nullptr);
        sqlite3_limit(m_h, SQLITE_LIMIT_LENGTH, m_length);
        if (!m_queryOnly)
            sqlite3_exec(m_h, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
    }
    // The authorizer is off while the program's own statements may run (the progress window's
    // events), so that they are not judged by a template's rules.
    void authorize(bool on) { sqlite3_set_authorizer(m_h, on ? authorizeRead : nullptr, nullptr); }

private:
    int pragmaValue(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        int v = 0;
        if (sqlite3_prepare_v2(m_h, sql, -1, &st, nullptr) == SQLITE_OK && st &&
            sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return v;
    }
    sqlite3* m_h;
    StatementWatch m_watch;
    bool m_queryOnly = false;
    int m_length = 0;
};

// Finalizes on every way out, exceptions included. Declared after the guards, a statement is
// destroyed before them, so it is gone when they are lifted.
struct Statement
{
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

void bindSqlite(sqlite3_stmt* st, int i, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        sqlite3_bind_null(st, i);
        return;
    }
    const db::Value dv = toDbValue(v);
    const QVariant x = dv.variant();
    switch (x.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_bind_int64(st, i, x.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, x.toDouble());
        return;
    case QMetaType::Bool:
        sqlite3_bind_int(st, i, x.toBool() ? 1 : 0);
        return;
    case QMetaType::QByteArray: {
        const QByteArray b = x.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take its own copy at once; b and the temporaries below end
        // before the statement is stepped.
        sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
        return;
    }
    case QMetaType::QDate:
        sqlite3_bind_text(st, i, x.toDate().toString(Qt::ISODate).toUtf8().constData(), -1,
                          SQLITE_TRANSIENT);
        return;
    case QMetaType::QDateTime:
        sqlite3_bind_text(
            st, i,
            x.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8().constData(),
            -1, SQLITE_TRANSIENT);
        return;
    default:
        break;
    }
    if (x.metaType() == QMetaType::fromType<Currency>()) {
        const Currency c = x.value<Currency>();
        if (c.isWhole())
            sqlite3_bind_int64(st, i, c.whole());
        else
            sqlite3_bind_double(st, i, c.toString().toDouble());
        return;
    }
    sqlite3_bind_text(st, i, x.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
}

QVariant sqliteValue(sqlite3_stmt* st, int i)
{
    // The type is that of this one value, since SQLite lets the rows of one column differ. The
    // bytes are copied because SQLite's pointers do not outlast the next step.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant();
    }
}

// ---- PostgreSQL ---------------------------------------------------------------------------

PGconn* pgConnection(db::Connection& c)
{
    // The handle still belongs to Qt's driver, so it must not be closed here. The type name is
    // checked before the cast, which reads the variant's storage as a PGconn pointer.
    const QVariant v = c.qt().driver() ? c.qt().driver()->handle() : QVariant();
    // Qt names the handle's type after libpq's struct ("pg_conn*"; "PGconn*" in older builds).
    if (v.isValid() &&
        (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(v.constData());
    return nullptr;
}

QByteArray pgText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Currency>())
        return v.value<Currency>().toString().toUtf8();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "true" : "false";
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QByteArray:
        return "\\x" + v.toByteArray().toHex();
    default:
        return v.toString().toUtf8();
    }
}

QVariant pgValue(const PGresult* r, int row, int col)
{
    if (PQgetisnull(r, row, col))
        return QVariant();
    const char* raw = PQgetvalue(r, row, col);
    const int len = PQgetlength(r, row, col);
    const QString text = QString::fromUtf8(raw, len);
    switch (PQftype(r, col)) {
    case 16: // bool
        return QVariant(text == u"t");
    case 20: // int8
    case 21: // int2
    case 23: // int4
    case 26: // oid
        return QVariant(text.toLongLong());
    case 700: // float4
    case 701: // float8
        return QVariant(text.toDouble());
    case 1082: // date
        return QVariant(QDate::fromString(text, Qt::ISODate));
    case 1083: // time
        return QVariant(QTime::fromString(text.left(12), Qt::ISODateWithMs));
    case 1114: { // timestamp
        QString t = text;
        t.replace(u' ', u'T');
        return QVariant(QDateTime::fromString(t, Qt::ISODateWithMs));
    }
    case 1184: { // timestamptz
        QString t = text;
        t.replace(u' ', u'T');
        // PostgreSQL writes a whole-hour offset as +03, which is completed to +03:00: in a value
        // of 22 characters with the sign at 19, 22 - 19 = 3. Signs up to position 10 are passed
        // over because the hyphens there belong to the date.
        const qsizetype sign = std::max(t.lastIndexOf(u'+'), t.lastIndexOf(u'-'));
        if (sign > 10 && t.size() - sign == 3)
            t += QStringLiteral(":00");
        return QVariant(QDateTime::fromString(t, Qt::ISODateWithMs).toLocalTime());
    }
    case 17: { // bytea
        size_t n = 0;
        unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &n);
        QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
        PQfreemem(b);
        return QVariant(out);
    }
    default: // numeric arrives as text, as from Qt's driver
        return QVariant(text);
    }
}

// PQcancel only asks the server to stop and does not wait for the query to end, so the caller must
// go on reading results until there are none.
void cancelOnServer(PGconn* conn)
{
    if (PGcancel* k = PQgetCancel(conn)) {
        char err[256];
        PQcancel(k, err, int(sizeof err));
        PQfreeCancel(k);
    }
}

// Without such a role the query gives no row and the answer is false; the report then runs under
// the current role, still inside the read-only transaction.
bool readerRoleUsable(db::Connection& c)
{
    // Usable when this login may take it and it may see every schema the session reads.
    db::Query q(c, QStringLiteral("SELECT pg_has_role(current_user, r.oid, 'MEMBER') AND NOT "
                                  "EXISTS (SELECT 1 FROM unnest(current_schemas(false)) s WHERE "
                                  "NOT has_schema_privilege(r.oid, s, 'USAGE')) FROM pg_roles r "
                                  "WHERE r.rolname = :Role"));
    q.bind(QStringLiteral("Role"), QString::fromLatin1(kReportReaderRole));
    return q.first() && q.at(0).toBool();
}

QString pgMessage(const PGresult* r, PGconn* conn)
{
    const char* m = r ? PQresultErrorMessage(r) : PQerrorMessage(conn);
    return QString::fromUtf8(m ? m : "").trimmed();
}

} // namespace

DataTable runSqliteReportQuery(db::Connection& c, const QString& sql, const ParamValues& params,
                               RunControl& rc)
{
    sqlite3* h = c.sqliteHandle();
    if (!h)
        throw ReportError(QStringLiteral("the database is not open"));
    checkReportSql(sql, SqlDialect::SQLite);
    // The guards must be on before the prepare below, as the authorizer is asked while SQLite
    // compiles the statement.
    SqliteGuards guards(h, c, rc);
    Statement stmt;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &stmt.st, &tail) != SQLITE_OK)
        throw ReportError(QString::fromUtf8(sqlite3_errmsg(h)));
    if (!stmt.st)
        throw ReportError(QStringLiteral("the query is empty"));
    // Anything after the first statement but space and comments is a second statement.
    if (tail && *tail) {
        // A tail of space or comments compiles to no statement and no error. "SELECT 1; SELECT 2"
        // yields a second statement and is refused, as is a tail that fails to compile.
        Statement rest;
        sqlite3_prepare_v2(h, tail, -1, &rest.st, nullptr);
        if (rest.st || sqlite3_errcode(h) != SQLITE_OK)
            throw ReportError(QStringLiteral("only one statement is allowed"));
    }
    if (!sqlite3_stmt_readonly(stmt.st))
        throw ReportError(QStringLiteral("the query would write"));
    // Parameters are numbered from 1, and a name used twice has one number, so it is bound once.
    // The forms ?, @x and $x are refused.
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt.st); ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt.st, i);
        if (!name || name[0] != ':')
            throw ReportError(QStringLiteral("parameters are written :Name"));
        const QString n = QString::fromUtf8(name + 1);
        const QVariant* v = findParam(params, n);
        if (!v)
            throw ReportError(QStringLiteral("the parameter :%1 has no value").arg(n));
        bindSqlite(stmt.st, i, *v);
    }
    DataTable t;
    const int cols = sqlite3_column_count(stmt.st);
    QStringList names;
    for (int i = 0; i < cols; ++i)
        names << QString::fromUtf8(sqlite3_column_name(stmt.st, i));
    // Set before the first step, so a result without rows still has its columns.
    t.setColumns(names);
    for (;;) {
        const int r = sqlite3_step(stmt.st);
        if (r == SQLITE_DONE)
            break;
        // A stop is tested before the plain error, so a run that ended on time or Cancel is not
        // reported as a database failure.
        if (r == SQLITE_INTERRUPT || (r != SQLITE_ROW && rc.shouldStopQuietly()))
            rc.throwStop();
        if (r != SQLITE_ROW)
            throw ReportError(QString::fromUtf8(sqlite3_errmsg(h)));
        QVariantList row;
        row.reserve(cols);
        for (int i = 0; i < cols; ++i)
            row << normaliseValue(sqliteValue(stmt.st, i));
        t.rows.push_back(std::move(row));
        rc.addRow();
        if (rc.pollDue()) {
            // Between two steps the window may run the program's own statements. The authorizer
            // must be back before the next step, because SQLite may compile the statement again
            // there after a schema change.
            guards.authorize(false);
            const bool stop = rc.shouldStop();
            guards.authorize(true);
            if (stop)
                rc.throwStop();
        }
    }
    return t;
}

DataTable runPostgresReportQuery(db::Connection& c, const QString& sql, const ParamValues& params,
                                 RunControl& rc)
{
    const CheckedSql checked = checkReportSql(sql, SqlDialect::PostgreSQL);
    PGconn* conn = pgConnection(c);
    if (!conn)
        throw ReportError(QStringLiteral("the database is not open"));
    // values owns the text that ptrs points to, so it must stay unchanged until the query is sent.
    // A null pointer means SQL NULL, which keeps it apart from an empty text.
    std::vector<QByteArray> values;
    std::vector<const char*> ptrs;
    for (const QString& p : checked.params) {
        const QVariant* v = findParam(params, p);
        if (!v)
            throw ReportError(QStringLiteral("the parameter :%1 has no value").arg(p));
        values.push_back(v->isNull() || !v->isValid() ? QByteArray() : pgText(*v));
        ptrs.push_back(nullptr);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const QVariant* v = findParam(params, checked.params[int(i)]);
        ptrs[i] = v->isNull() || !v->isValid() ? nullptr : values[i].constData();
    }

    // A read-only transaction (a savepoint inside the caller's), the reader role, a timeout;
    // rolling back undoes all three.
    db::Transaction undo(c, db::Connection::Lock::Deferred); // never committed
    try {
        c.execute(QStringLiteral("SET TRANSACTION READ ONLY"));
        // PostgreSQL reads a bare number here as milliseconds and applies it to each command that
        // follows. The role is switched last, since readerRoleUsable asks about the rights of
        // current_user.
        c.execute(QStringLiteral("SET LOCAL statement_timeout = %1").arg(rc.remainingMs()));
        if (readerRoleUsable(c))
            c.execute(QStringLiteral("SET LOCAL ROLE %1").arg(QLatin1String(kReportReaderRole)));
    } catch (const db::DbError& e) {
        throw ReportError(e.message());
    }

    const QByteArray text = checked.positional.toUtf8();
    // The extended protocol: the server refuses a prepared statement of several commands.
    PGresult* prep = PQprepare(conn, "", text.constData(), int(ptrs.size()), nullptr);
    if (PQresultStatus(prep) != PGRES_COMMAND_OK) {
        const QString m = pgMessage(prep, conn);
        PQclear(prep);
        throw ReportError(m);
    }
    PQclear(prep);
    if (!PQsendQueryPrepared(conn, "", int(ptrs.size()), ptrs.data(), nullptr, nullptr, 0))
        throw ReportError(pgMessage(nullptr, conn));
    // Each row now arrives as its own result, so the row limit can act before the whole answer is
    // in memory. libpq accepts this only right after the send, before the first PQgetResult.
    PQsetSingleRowMode(conn);

    DataTable t;
    bool haveColumns = false;
    bool stopped = false;
    std::optional<ReportLimitError> bound;
    QString error;
    QByteArray state;
    auto setColumns = [&](const PGresult* r) {
        if (haveColumns)
            return;
        QStringList names;
        for (int i = 0; i < PQnfields(r); ++i)
            names << QString::fromUtf8(PQfname(r, i));
        t.setColumns(names);
        haveColumns = true;
    };
    // A limit or server error is noted here and thrown after the loop, because PQgetResult must
    // return null before the connection takes another command, and the rollback is one. Once
    // stopped is set, further rows are dropped.
    for (;;) {
        while (PQisBusy(conn)) {
            // Waits at most 50 ms for data, so Cancel is noticed while the server is still
            // computing.
            pollfd p{PQsocket(conn), POLLIN, 0};
            ::poll(&p, 1, 50);
            if (!PQconsumeInput(conn))
                break;
            if (!stopped && rc.shouldStop()) {
                cancelOnServer(conn);
                stopped = true;
            }
        }
        PGresult* r = PQgetResult(conn);
        if (!r)
            break;
        switch (PQresultStatus(r)) {
        case PGRES_SINGLE_TUPLE:
            if (!stopped) {
                setColumns(r);
                QVariantList row;
                row.reserve(PQnfields(r));
                for (int i = 0; i < PQnfields(r); ++i)
                    row << normaliseValue(pgValue(r, 0, i));
                t.rows.push_back(std::move(row));
                try {
                    rc.addRow();
                } catch (const ReportLimitError& e) {
                    bound = e;
                    cancelOnServer(conn);
                    stopped = true;
                }
            }
            break;
        case PGRES_TUPLES_OK:
            // A query without rows sends only this result, which still names the columns.
            setColumns(r);
            break;
        default:
            // Only the first error is kept. Its message and code are copied out before PQclear
            // frees them.
            if (error.isEmpty()) {
                error = pgMessage(r, conn);
                const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
                state = s ? QByteArray(s) : QByteArray();
            }
            break;
        }
        PQclear(r);
    }
    // A limit is tested first because it also cancelled the query and would otherwise be reported
    // as a stop.
    if (bound)
        throw *bound;
    if (stopped || state == "57014") // cancelled by us or by the statement timeout
        rc.throwStop();
    if (!error.isEmpty())
        throw ReportError(error);
    return t;
}

} // namespace tavrik::report
