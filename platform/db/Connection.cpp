#include "platform/db/Connection.h"
#include "platform/db/BusyWait.h"
#include "platform/db/ConstraintMap.h"
#include "platform/db/SqliteSum.h"
#include "platform/db/Value.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace tavrik::db {

namespace {
QAtomicInt g_connectionCounter;

QMutex& installerMutex()
{
    static QMutex m;
    return m;
}
std::vector<std::function<void(sqlite3*)>>& installers()
{
    static std::vector<std::function<void(sqlite3*)>> v;
    return v;
}
} // namespace

SqliteStatement::~SqliteStatement()
{
    finalize();
}

void SqliteStatement::finalize()
{
    if (handle)
        sqlite3_finalize(handle);
    handle = nullptr;
}

namespace {
// Statements of many texts (macros with lists of numbers) are not kept for ever.
constexpr qsizetype kCachedTexts = 256;
// How long one SQLite lock wait lasts while opening, and for a statement.
constexpr int kOpenBusyMs = 250;
constexpr const char* kStatementBusyPragma = "PRAGMA busy_timeout=5000";
} // namespace

void addSqliteFunctionInstaller(std::function<void(sqlite3*)> installer)
{
    QMutexLocker lock(&installerMutex());
    installers().push_back(std::move(installer));
}

Connection::Connection(const ConnectionSettings& settings)
    : m_settings(settings),
      m_name(QStringLiteral("tavrik_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
}

void Connection::setSettings(const ConnectionSettings& s)
{
    close();
    m_settings = s;
}

bool Connection::isOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

void Connection::clearCache()
{
    for (auto& list : m_cache)
        for (auto& c : list)
            if (c.query)
                c.query->finish();
    m_cache.clear();
    for (auto& list : m_sqliteCache)
        for (auto& st : list->statements)
            st->finalize(); // a query still holding one sees a closed statement
    for (auto& list : m_sqliteCache)
        dropStatements(*list);
    m_sqliteCache.clear();
    for (sqlite3_stmt* st : std::as_const(m_commands))
        sqlite3_finalize(st);
    m_commands.clear();
    m_writeLocks.clear();
    m_transactionFacts.clear();
}

void Connection::close()
{
    for (auto& w : m_pendingWrites)
        w->done = true; // gone with the connection, as its transaction is
    m_pendingWrites.clear();
    m_pipelineStatements.clear();
    clearCache();
    m_depth = 0;
    m_innerRollbackFailed = false;
    if (m_db.isValid()) {
        m_db.close();
    }
}

void Connection::open()
{
    close();
    if (m_settings.database.isEmpty())
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("no database named in the settings"));
    if (m_settings.engine == Engine::SQLite) {
        // Another process holding the files' lock (a backup, a long shift close) is waited
        // for up to busyRetrySeconds, a short lock wait at a time with a growing pause.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::seconds(std::max(0, m_settings.busyRetrySeconds));
        auto pause = std::chrono::milliseconds(20);
        BusyWait wait(BusyWaitReason::Opening);
        for (;;) {
            try {
                openSQLite();
                break;
            } catch (const DbError& e) {
                if (e.kind() != DbError::Kind::Busy)
                    throw;
                const auto now = std::chrono::steady_clock::now();
                if (now >= deadline)
                    throw DbError(DbError::Kind::OpenFailed, e.message(), e.nativeCode());
                // Giving up ends the wait as its running out does.
                if (!wait.pause(std::min(
                        pause,
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now))))
                    throw DbError(DbError::Kind::OpenFailed, e.message(), e.nativeCode());
                pause = std::min(pause * 2, std::chrono::milliseconds(1000));
            }
        }
    } else {
        openPostgreSQL();
    }
    for (auto& h : m_afterConnect)
        h(*this);
}

void Connection::openSQLite()
{
    const QString file = m_settings.sqliteFile(m_settings.database);
    if (!QFileInfo::exists(file))
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("database file not found: %1").arg(file));
    for (const QString& a : m_settings.attach) {
        if (!QFileInfo::exists(m_settings.sqliteFile(a)))
            throw DbError(
                DbError::Kind::OpenFailed,
                QStringLiteral("database file not found: %1").arg(m_settings.sqliteFile(a)));
    }
    if (!QSqlDatabase::contains(m_name))
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    else
        m_db = QSqlDatabase::database(m_name, false);
    m_db.setDatabaseName(file);
    // While opening, a lock is waited for a short time at a time (see open()); statements
    // wait up to kStatementBusyMs.
    QString opts = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kOpenBusyMs);
    if (m_settings.readOnly)
        opts += QStringLiteral(";QSQLITE_OPEN_READONLY");
    m_db.setConnectOptions(opts);
    if (!m_db.open()) {
        DbError e(DbError::Kind::OpenFailed,
                  QStringLiteral("cannot open %1: %2").arg(file, m_db.lastError().text()));
        m_db.close();
        throw e;
    }
    sqlite3* h = sqliteHandle();
    auto pragma = [&](const char* sql) {
        char* err = nullptr;
        if (const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err); rc != SQLITE_OK) {
            QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            m_db.close();
            throw DbError((rc & 0xff) == SQLITE_BUSY ? DbError::Kind::Busy
                                                     : DbError::Kind::OpenFailed,
                          QStringLiteral("cannot open %1: %2").arg(file, msg), QString::number(rc));
        }
    };
    // A corrupt or foreign file fails here ("file is not a database").
    pragma("SELECT count(*) FROM sqlite_master");
    pragma("PRAGMA foreign_keys=ON");
    for (const QString& a : m_settings.attach) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql =
            QByteArray("ATTACH DATABASE ? AS ") + ConnectionSettings::schemaName(a).toUtf8();
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        const QByteArray path = m_settings.sqliteFile(a).toUtf8();
        sqlite3_bind_text(st, 1, path.constData(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            QString msg = QString::fromUtf8(sqlite3_errmsg(h));
            m_db.close();
            throw DbError((rc & 0xff) == SQLITE_BUSY ? DbError::Kind::Busy
                                                     : DbError::Kind::OpenFailed,
                          QStringLiteral("cannot attach %1: %2").arg(m_settings.sqliteFile(a), msg),
                          QString::number(rc));
        }
        const QByteArray check = QByteArray("SELECT count(*) FROM ") +
                                 ConnectionSettings::schemaName(a).toUtf8() + ".sqlite_master";
        pragma(check.constData());
    }
    // Write-ahead logging with full syncs on every file: a commit is one append to the log and
    // one sync, readers never wait for a writer nor a writer for readers, and a commit stays
    // durable. A commit across attached files is then atomic only file by file, so one
    // transaction writes one file (checked at commit). A file another process keeps in the
    // rollback journal while it is open stays so (the mode changes only without readers).
    if (!m_settings.readOnly) {
        QStringList schemas{QStringLiteral("main")};
        for (const QString& a : m_settings.attach)
            schemas << ConnectionSettings::schemaName(a);
        for (const QString& schema : schemas) {
            const QByteArray mode = "PRAGMA " + schema.toUtf8() + ".journal_mode=WAL";
            const QByteArray sync = "PRAGMA " + schema.toUtf8() + ".synchronous=FULL";
            pragma(mode.constData());
            pragma(sync.constData());
        }
    }
    pragma(kStatementBusyPragma);
    installExactSum(h);
    {
        QMutexLocker lock(&installerMutex());
        for (auto& f : installers())
            f(h);
    }
    m_constraints = std::make_unique<ConstraintMap>();
    m_constraints->load(h);
}

void Connection::openPostgreSQL()
{
    if (!QSqlDatabase::contains(m_name))
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    else
        m_db = QSqlDatabase::database(m_name, false);
    m_db.setHostName(m_settings.host);
    m_db.setPort(m_settings.port);
    m_db.setDatabaseName(m_settings.pgDatabase);
    m_db.setUserName(m_settings.user);
    m_db.setPassword(m_settings.password);
    m_db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=tavrik")
                               .arg(m_settings.connectTimeoutSeconds));
    m_db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!m_db.open()) {
        // libpq's text names the host and the reason; it never carries the password.
        QString why = m_db.lastError().databaseText().trimmed();
        if (why.isEmpty())
            why = m_db.lastError().text();
        static const QRegularExpression lines(QStringLiteral("\\s*\\n\\s*"));
        why.replace(lines, QStringLiteral(" "));
        m_db.close();
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("cannot connect to %1: %2").arg(m_settings.describe(), why));
    }
    QStringList path;
    path << ConnectionSettings::schemaName(m_settings.database);
    for (const QString& a : m_settings.attach)
        path << ConnectionSettings::schemaName(a);
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral(
        "SELECT nspname FROM pg_namespace WHERE nspname = ANY(string_to_array(?, ','))"));
    q.addBindValue(path.join(u','));
    if (!q.exec()) {
        QString why = q.lastError().text();
        m_db.close();
        throw DbError(DbError::Kind::OpenFailed,
                      QStringLiteral("cannot read schemas: %1").arg(why));
    }
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    q.finish();
    for (const QString& s : path) {
        if (!found.contains(s)) {
            m_db.close();
            throw DbError(
                DbError::Kind::OpenFailed,
                QStringLiteral("database %1 not found (no schema %2 in %3)")
                    .arg(s == path.first() ? m_settings.database : s, s, m_settings.pgDatabase));
        }
    }
    path << QStringLiteral("public");
    if (!q.exec(QStringLiteral("SET search_path TO ") + path.join(u',')) ||
        !q.exec(QStringLiteral("SET client_min_messages TO warning")) ||
        (m_settings.readOnly &&
         !q.exec(QStringLiteral("SET default_transaction_read_only = on")))) {
        QString why = q.lastError().text();
        m_db.close();
        throw DbError(DbError::Kind::OpenFailed, QStringLiteral("cannot set schema: %1").arg(why));
    }
}

void Connection::refreshSchemaInfo()
{
    clearCache();
    if (sqlite3* h = sqliteHandle()) {
        m_constraints = std::make_unique<ConstraintMap>();
        m_constraints->load(h);
    }
}

bool Connection::reconnect()
{
    try {
        open();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool Connection::ping()
{
    if (!isOpen())
        return false;
    if (hasPendingWrites())
        settlePipeline(); // a failure among them is its statements', not the link's
    QSqlQuery q(m_db);
    const bool ok = q.exec(QStringLiteral("SELECT 1"));
    q.finish();
    return ok;
}

sqlite3* Connection::sqliteHandle()
{
    if (!isSQLite() || !m_db.isValid())
        return nullptr;
    QVariant v = m_db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

namespace {
bool pgConnectionBad(QSqlDatabase& db)
{
    QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "PGconn*") == 0) {
        PGconn* c = *static_cast<PGconn* const*>(v.data());
        return c == nullptr || PQstatus(c) == CONNECTION_BAD;
    }
    return false;
}
} // namespace

pg_conn* Connection::pgHandle()
{
    if (!isPostgreSQL() || !m_db.isValid() || !m_db.driver())
        return nullptr;
    const QVariant v = m_db.driver()->handle();
    // Qt names the handle's type after libpq's struct ("pg_conn*"; "PGconn*" in older builds).
    if (v.isValid() &&
        (qstrcmp(v.typeName(), "pg_conn*") == 0 || qstrcmp(v.typeName(), "PGconn*") == 0))
        return *static_cast<PGconn* const*>(v.constData());
    return nullptr;
}

namespace {
// Sent ahead before their answers are read at the latest: bounds what waits in the buffers of
// the connection on either side.
constexpr std::size_t kMaxPendingWrites = 256;
// The texts prepared for the pipeline, at most (the rest go unprepared).
constexpr qsizetype kMaxPipelineStatements = 256;

QSqlError pgError(PGconn* pg, const PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString message = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(pg));
    const bool lost = PQstatus(pg) == CONNECTION_BAD;
    return QSqlError(QString(), message.trimmed(),
                     lost ? QSqlError::ConnectionError : QSqlError::StatementError,
                     QString::fromLatin1(state ? state : ""));
}
} // namespace

std::shared_ptr<Connection::PendingWrite> Connection::sendPipelined(const char* text, int n,
                                                                    const char* const* values,
                                                                    std::optional<DbError>& failed)
{
    PGconn* pg = pgHandle();
    if (!pg || PQstatus(pg) != CONNECTION_OK)
        return nullptr;
    if (m_pendingWrites.size() >= kMaxPendingWrites) {
        failed = settlePipeline();
        if (failed)
            return nullptr;
    }
    // Qt's driver leaves the connection idle after each statement (whole results); were it
    // not, the statement runs as usual.
    if (PQpipelineStatus(pg) == PQ_PIPELINE_OFF && PQenterPipelineMode(pg) != 1)
        return nullptr;
    // Each text is prepared once on the server (planned once), in the pipeline itself.
    QByteArray name = m_pipelineStatements.value(QByteArray::fromRawData(text, qstrlen(text)));
    if (name.isEmpty() && m_pipelineStatements.size() < kMaxPipelineStatements) {
        name = "tavrik_ahead_" + QByteArray::number(++m_pipelineNames);
        if (PQsendPrepare(pg, name.constData(), text, n, nullptr) != 1) {
            failed = classify(pgError(pg, nullptr));
            if (auto earlier = settlePipeline())
                failed = earlier;
            return nullptr;
        }
        m_pipelineStatements.insert(QByteArray(text), name);
        auto prepare = std::make_shared<PendingWrite>();
        prepare->prepares = QByteArray(text);
        m_pendingWrites.push_back(prepare);
    }
    const int sent =
        name.isEmpty() ? PQsendQueryParams(pg, text, n, nullptr, values, nullptr, nullptr, 0)
                       : PQsendQueryPrepared(pg, name.constData(), n, values, nullptr, nullptr, 0);
    if (sent != 1) {
        failed = classify(pgError(pg, nullptr));
        if (auto earlier = settlePipeline())
            failed = earlier;
        return nullptr;
    }
    auto w = std::make_shared<PendingWrite>();
    m_pendingWrites.push_back(w);
    return w;
}

std::optional<DbError> Connection::settlePipeline()
{
    PGconn* pg = pgHandle();
    if (!pg || PQpipelineStatus(pg) == PQ_PIPELINE_OFF) {
        for (auto& w : m_pendingWrites)
            w->done = true;
        const bool lost = !m_pendingWrites.empty();
        m_pendingWrites.clear();
        if (lost)
            return DbError(DbError::Kind::ConnectionLost,
                           QStringLiteral("the connection went before its statements were read"));
        return std::nullopt;
    }
    std::optional<QSqlError> first;
    bool broken = PQpipelineSync(pg) != 1;
    // Each statement's answer is one result and a null; a statement after a failed one is
    // answered "aborted"; the sync ends them.
    for (auto& w : m_pendingWrites) {
        w->done = true;
        if (broken) {
            m_pipelineStatements.remove(w->prepares);
            continue;
        }
        PGresult* r = PQgetResult(pg);
        if (!r) {
            broken = true;
            m_pipelineStatements.remove(w->prepares);
            continue;
        }
        const ExecStatusType st = PQresultStatus(r);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            w->rows = QByteArray(PQcmdTuples(r)).toLongLong();
        else if (st != PGRES_PIPELINE_ABORTED && !first)
            first = pgError(pg, r);
        if (!w->prepares.isEmpty() && st != PGRES_COMMAND_OK)
            m_pipelineStatements.remove(w->prepares); // not prepared: prepared anew next time
        PQclear(r);
        while ((r = PQgetResult(pg)) != nullptr)
            PQclear(r);
        broken = PQstatus(pg) == CONNECTION_BAD;
    }
    m_pendingWrites.clear();
    while (!broken) {
        PGresult* r = PQgetResult(pg);
        const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (r)
            PQclear(r);
        if (st == PGRES_PIPELINE_SYNC)
            break;
        broken = PQstatus(pg) == CONNECTION_BAD;
    }
    if (!broken)
        broken = PQexitPipelineMode(pg) != 1;
    if (broken && !first)
        first = pgError(pg, nullptr);
    if (!first)
        return std::nullopt;
    DbError e = classify(*first);
    if (e.kind() == DbError::Kind::ConnectionLost)
        reportLost(e, false);
    return e;
}

DbError Connection::classify(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    using K = DbError::Kind;
    if (isPostgreSQL()) {
        QString constraint;
        static const QRegularExpression rx(QStringLiteral("constraint \"([^\"]+)\""));
        auto m = rx.match(text);
        if (m.hasMatch())
            constraint = ConstraintMap::canonical(m.captured(1));
        static const QRegularExpression lostText(
            QStringLiteral(
                "server closed the connection|terminating connection|no connection to the server|"
                "could not send data to server|could not receive data from server|connection not "
                "open"),
            QRegularExpression::CaseInsensitiveOption);
        if (code.startsWith(u"08") || code.startsWith(u"57P0") ||
            e.type() == QSqlError::ConnectionError || pgConnectionBad(m_db) ||
            lostText.match(text).hasMatch())
            return DbError(K::ConnectionLost, text, code);
        if (code == u"23505")
            return DbError(K::UniqueViolation, text, code, constraint);
        if (code == u"23503")
            return DbError(K::ForeignKeyViolation, text, code, constraint);
        if (code == u"23502")
            return DbError(K::NotNullViolation, text, code);
        if (code == u"23514")
            return DbError(K::CheckViolation, text, code, constraint);
        if (code.startsWith(u"42"))
            return DbError(K::Syntax, text, code);
        if (code == u"55P03" || code == u"40P01")
            return DbError(K::Busy, text, code);
        return DbError(K::Other, text, code);
    }
    // SQLite names the failure in its message.
    if (text.contains(u"UNIQUE constraint failed") || text.contains(u"PRIMARY KEY")) {
        QString name = m_constraints ? m_constraints->uniqueName(text) : QString();
        return DbError(K::UniqueViolation, text, code, name);
    }
    if (text.contains(u"FOREIGN KEY constraint failed"))
        return DbError(K::ForeignKeyViolation, text, code);
    if (text.contains(u"NOT NULL constraint failed"))
        return DbError(K::NotNullViolation, text, code);
    if (text.contains(u"CHECK constraint failed"))
        return DbError(K::CheckViolation, text, code);
    if (text.contains(u"syntax error") || text.contains(u"no such table") ||
        text.contains(u"no such column") || text.contains(u"no such function"))
        return DbError(K::Syntax, text, code);
    if (text.contains(u"database is locked") || text.contains(u"database is busy"))
        return DbError(K::Busy, text, code);
    if (text.contains(u"disk I/O error") || text.contains(u"unable to open database"))
        return DbError(K::ConnectionLost, text, code);
    return DbError(K::Other, text, code);
}

void Connection::raise(DbError e)
{
    if (m_errorHook)
        m_errorHook(*this, e);
    throw e;
}

Connection::LostAction Connection::reportLost(const DbError& e, bool isRead)
{
    if (!m_lostHook)
        return LostAction::Fail;
    return m_lostHook(*this, e, isRead);
}

void Connection::refuseInsideEngineCallback() const
{
    if (m_insideEngineCallback)
        throw DbError(DbError::Kind::Busy,
                      QStringLiteral("the database is busy with a report; try again when it ends"));
}

void Connection::execute(const QString& sql)
{
    refuseInsideEngineCallback();
    m_transactionFacts.clear(); // DDL may drop what was noted
    if (!isOpen())
        raise(DbError(DbError::Kind::ConnectionLost, QStringLiteral("the connection is not open")));
    if (isSQLite()) {
        char* err = nullptr;
        if (sqlite3_exec(sqliteHandle(), sql.toUtf8().constData(), nullptr, nullptr, &err) !=
            SQLITE_OK) {
            QString msg = QString::fromUtf8(err ? err : "unknown error");
            sqlite3_free(err);
            QSqlError qe(QString(), msg, QSqlError::StatementError);
            DbError e = classify(qe);
            if (e.kind() == DbError::Kind::ConnectionLost)
                reportLost(e, false);
            raise(e);
        }
        return;
    }
    if (auto failed = settlePipeline())
        raise(*failed);
    QSqlQuery q(m_db);
    if (!q.exec(sql)) {
        DbError e = classify(q.lastError());
        if (e.kind() == DbError::Kind::ConnectionLost)
            reportLost(e, false);
        raise(e);
    }
    // A statement PostgreSQL prepared before a change of the schema refuses to run after it
    // ("cached plan must not change result type"): prepare the texts anew. A query still open
    // keeps its statement until it lets it go.
    m_cache.clear();
}

void Connection::command(const QByteArray& sql)
{
    refuseInsideEngineCallback();
    sqlite3* h = isSQLite() && isOpen() ? sqliteHandle() : nullptr;
    if (isPostgreSQL() && hasPendingWrites()) {
        // The statements sent ahead are read before the command: a failure among them ends
        // the transaction (a COMMIT becomes its rollback) and is reported; a rollback goes on.
        if (auto failed = settlePipeline(); failed && !sql.startsWith("ROLLBACK")) {
            if (sql == "COMMIT")
                QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
            raise(*failed);
        }
    }
    if (!h && isPostgreSQL() && isOpen() && !sql.startsWith("ROLLBACK")) {
        // BEGIN, COMMIT and the savepoints change no table: the statements the server prepared
        // stay valid across them and are kept (a rollback, which may undo a change of the
        // schema, still lets them go). Letting them go here made every statement of a
        // transaction a PREPARE, an EXECUTE and a DEALLOCATE.
        QSqlQuery q(m_db);
        if (!q.exec(QString::fromLatin1(sql))) {
            DbError e = classify(q.lastError());
            if (e.kind() == DbError::Kind::ConnectionLost)
                reportLost(e, false);
            raise(e);
        }
        return;
    }
    if (!h) {
        execute(QString::fromLatin1(sql));
        return;
    }
    sqlite3_stmt*& st = m_commands[sql];
    if (!st && sqlite3_prepare_v3(h, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                  &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        m_commands.remove(sql);
        execute(QString::fromLatin1(sql)); // reports the engine's reason
        return;
    }
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW)
        return;
    QSqlError qe(QString(), QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                 QString::number(rc));
    DbError e = classify(qe);
    if (e.kind() == DbError::Kind::ConnectionLost)
        reportLost(e, false);
    raise(e);
}

QByteArray Connection::writeLockStatement(const QString& schema)
{
    const QString name = schema.isEmpty() ? QStringLiteral("main") : schema.toLower();
    if (auto it = m_writeLocks.constFind(name); it != m_writeLocks.cend())
        return *it;
    bool known = name == u"main";
    for (const QString& a : m_settings.attach)
        known = known || ConnectionSettings::schemaName(a) == name;
    if (!known)
        raise(DbError(DbError::Kind::Other,
                      QStringLiteral("no database %1 on this connection").arg(name)));
    // A write statement that matches no row takes the file's write lock (waiting for another
    // writer as BEGIN IMMEDIATE does) and writes nothing. Any ordinary table serves; the
    // steps table every file of ours has is taken first.
    auto quoted = [](QString id) -> QString {
        return u'"' + id.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    const QByteArray find = QByteArray("SELECT name FROM ") + quoted(name).toUtf8() +
                            ".sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' AND "
                            "sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY lower(name) <> "
                            "'schemasteps', rowid LIMIT 1";
    sqlite3* h = sqliteHandle();
    sqlite3_stmt* st = nullptr;
    QByteArray lock;
    if (h && sqlite3_prepare_v2(h, find.constData(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        const QString table =
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        lock = QByteArray("DELETE FROM ") + quoted(name).toUtf8() + '.' + quoted(table).toUtf8() +
               " WHERE 0";
    }
    sqlite3_finalize(st);
    // A file without tables yet is written only by the steps that make them: locked whole.
    if (!lock.isEmpty())
        m_writeLocks.insert(name, lock);
    return lock;
}

void Connection::refuseSeveralFilesInWal()
{
    sqlite3* h = sqliteHandle();
    if (!h)
        return;
    QStringList written;
    for (int i = 0; const char* name = sqlite3_db_name(h, i); ++i)
        if (i != 1 && sqlite3_txn_state(h, name) == SQLITE_TXN_WRITE) // 1: the temporary tables
            written << QString::fromUtf8(name);
    if (written.size() < 2)
        return;
    // Atomic across files only when none of them is in write-ahead logging.
    for (const QString& schema : std::as_const(written)) {
        QByteArray sql = "PRAGMA " + schema.toUtf8() + ".journal_mode";
        sqlite3_stmt* st = nullptr;
        bool wal = false;
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            wal = qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal") == 0;
        sqlite3_finalize(st);
        if (wal)
            raise(DbError(DbError::Kind::Other,
                          QStringLiteral("one transaction writes the databases %1, which would "
                                         "not be written as one; nothing of it was written")
                              .arg(written.join(QStringLiteral(", ")))));
    }
}

void Connection::begin(Lock lock, const QString& schema)
{
    if (m_depth > 0) {
        command("SAVEPOINT tavrik_sp" + QByteArray::number(m_depth));
        ++m_depth;
        return;
    }
    if (!isSQLite() || lock == Lock::Deferred) {
        command(QByteArrayLiteral("BEGIN"));
    } else if (sqlite3* h = sqliteHandle();
               h && !sqlite3_db_name(h, 2) &&
               (schema.isEmpty() || schema.compare(u"main", Qt::CaseInsensitive) == 0)) {
        command(QByteArrayLiteral("BEGIN IMMEDIATE")); // nothing attached: the same lock
    } else if (const QByteArray take = writeLockStatement(schema); take.isEmpty()) {
        command(QByteArrayLiteral("BEGIN IMMEDIATE"));
    } else {
        // BEGIN IMMEDIATE would lock every attached file, and the commit of a transaction
        // holding several files' locks goes through a super-journal even when one changed.
        command(QByteArrayLiteral("BEGIN"));
        try {
            command(take);
        } catch (const DbError&) {
            if (sqlite3* open = sqliteHandle(); open && !sqlite3_get_autocommit(open))
                sqlite3_exec(open, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
    m_innerRollbackFailed = false;
    ++m_depth;
}

void Connection::noteForTransaction(const QString& key)
{
    if (m_depth > 0 && !m_transactionFacts.contains(key))
        m_transactionFacts.insert(key, m_depth);
}

void Connection::commit()
{
    refuseInsideEngineCallback(); // before the depth changes or anything is undone
    if (m_depth <= 0)
        return;
    --m_depth;
    // A released savepoint hands what it noted to the level around it.
    for (auto it = m_transactionFacts.begin(); it != m_transactionFacts.end();)
        if (m_depth == 0)
            it = m_transactionFacts.erase(it);
        else {
            it.value() = std::min(it.value(), m_depth);
            ++it;
        }
    if (m_depth == 0) {
        try {
            if (m_innerRollbackFailed)
                raise(DbError(DbError::Kind::Other,
                              QStringLiteral("part of the transaction could not be undone; "
                                             "nothing of it was written")));
            refuseSeveralFilesInWal();
            command(QByteArrayLiteral("COMMIT"));
        } catch (DbError& e) {
            // A commit that failed (SQLite busy, a deferred constraint) leaves nothing half
            // done: end the transaction so the connection is usable again.
            if (isSQLite() && sqliteHandle() && !sqlite3_get_autocommit(sqliteHandle()))
                sqlite3_exec(sqliteHandle(), "ROLLBACK", nullptr, nullptr, nullptr);
            else if (m_innerRollbackFailed && isPostgreSQL())
                QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
            m_innerRollbackFailed = false;
            // The server may have committed before the connection went: nobody knows.
            if (e.kind() == DbError::Kind::ConnectionLost)
                e.setOutcomeUnknown(true);
            throw;
        }
    } else
        command("RELEASE SAVEPOINT tavrik_sp" + QByteArray::number(m_depth));
}

void Connection::rollback()
{
    refuseInsideEngineCallback();
    if (m_depth <= 0)
        return;
    --m_depth;
    m_transactionFacts.removeIf([this](const auto& e) { return e.value() > m_depth; });
    try {
        if (m_depth == 0) {
            m_innerRollbackFailed = false;
            command(QByteArrayLiteral("ROLLBACK"));
        } else
            command("ROLLBACK TO SAVEPOINT tavrik_sp" + QByteArray::number(m_depth));
    } catch (const DbError&) {
        // A lost connection has rolled back already; nothing else to undo.
        if (m_depth == 0)
            return;
        m_innerRollbackFailed = true;
        throw;
    }
}

void Connection::dropStatements(SqliteStatementList& list)
{
    // A statement a query still holds is finalised when the query lets it go.
    list.dropped = true;
    list.statements.clear();
}

Connection::Lease Connection::acquireSqlite(const QString& sql,
                                            std::shared_ptr<SqliteStatementList>& known)
{
    refuseInsideEngineCallback();
    if (!known || known->dropped) {
        auto& entry = m_sqliteCache[sql];
        if (!entry)
            entry = std::make_shared<SqliteStatementList>();
        known = entry;
    }
    for (auto& st : known->statements) {
        if (!st->inUse && st->handle) {
            st->inUse = true;
            return {nullptr, nullptr, st};
        }
    }
    sqlite3* h = sqliteHandle();
    if (!h)
        throw DbError(DbError::Kind::ConnectionLost, QStringLiteral("the connection is not open"));
    auto st = std::make_shared<SqliteStatement>();
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(h, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st->handle, &tail);
    if (rc != SQLITE_OK)
        throw classify(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(h)),
                                 QSqlError::StatementError, QString::number(rc)));
    if (!st->handle)
        throw DbError(DbError::Kind::Syntax, QStringLiteral("the statement is empty"));
    if (tail && *tail) {
        // Only spaces and comments may follow the statement.
        sqlite3_stmt* rest = nullptr;
        const int restRc = sqlite3_prepare_v2(h, tail, -1, &rest, nullptr);
        const bool more = restRc != SQLITE_OK || rest;
        sqlite3_finalize(rest);
        if (more)
            throw DbError(DbError::Kind::Syntax,
                          QStringLiteral("Unable to execute multiple statements at a time"));
    }
    st->inUse = true;
    if (known->statements.size() < 4) {
        if (known->statements.empty() && m_sqliteCache.size() > kCachedTexts) {
            // Let go of the other texts no query holds now.
            for (auto it = m_sqliteCache.begin(); it != m_sqliteCache.end();) {
                bool held = it->get() == known.get();
                for (auto& s : (*it)->statements)
                    held = held || s->inUse;
                if (held) {
                    ++it;
                } else {
                    dropStatements(**it);
                    it = m_sqliteCache.erase(it);
                }
            }
        }
        known->statements.push_back(st);
    }
    return {nullptr, nullptr, st};
}

Connection::Lease Connection::acquire(const QString& sql)
{
    if (isSQLite()) {
        std::shared_ptr<SqliteStatementList> known;
        return acquireSqlite(sql, known);
    }
    if (auto failed = settlePipeline())
        raise(*failed);
    auto found = m_cache.find(sql);
    if (found == m_cache.end()) {
        // Each kept text is a statement the server holds: past the bound, the texts no query
        // is using go.
        if (m_cache.size() >= kCachedTexts) {
            for (auto i = m_cache.begin(); i != m_cache.end();) {
                const bool held = std::any_of(i.value().begin(), i.value().end(),
                                              [](const Cached& c) { return *c.inUse; });
                i = held ? std::next(i) : m_cache.erase(i);
            }
        }
        found = m_cache.insert(sql, {});
    }
    auto& list = found.value();
    for (auto& c : list) {
        if (!*c.inUse) {
            *c.inUse = true;
            return {c.query, c.inUse, nullptr};
        }
    }
    Cached c;
    c.query = std::make_shared<QSqlQuery>(m_db);
    // Not forward-only: Qt's PostgreSQL driver then reads the rows a row at a time, and the
    // next statement on the connection throws the rest away. Whole results keep cursors open
    // side by side apart.
    c.query->setForwardOnly(false);
    c.inUse = std::make_shared<bool>(true);
    Lease l{c.query, c.inUse, nullptr};
    if (list.size() < 4)
        list.push_back(std::move(c));
    else
        l.inUse = nullptr; // too many at once: an uncached statement
    return l;
}

void Connection::release(Lease& l)
{
    if (l.query)
        l.query->finish();
    if (l.inUse)
        *l.inUse = false;
    if (l.sqlite) {
        if (l.sqlite->handle) {
            sqlite3_reset(l.sqlite->handle);
            sqlite3_clear_bindings(l.sqlite->handle);
        }
        l.sqlite->inUse = false;
    }
    l = {};
}

std::shared_ptr<StatementShape> Connection::shape(const QString& text)
{
    return m_shapes.value(text);
}

void Connection::keepShape(const QString& text, std::shared_ptr<StatementShape> s)
{
    if (m_shapes.size() > 4 * kCachedTexts)
        m_shapes.clear();
    m_shapes.insert(text, std::move(s));
}

} // namespace tavrik::db
