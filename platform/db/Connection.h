#pragma once

#include "platform/db/ConnectionSettings.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

namespace tavrik::db {

class ConstraintMap;
class FieldNames;
struct StatementShape;

// A statement prepared once on a SQLite connection and kept for the same text. `handle` is
// null once the connection closed under it.
struct SqliteStatement
{
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    void finalize();
    sqlite3_stmt* handle = nullptr;
    bool inUse = false;
    // The result's field names, read again when SQLite prepared the statement anew after a
    // schema change.
    std::shared_ptr<const FieldNames> names;
    int namesPrepareCount = -1;
};

// The statements of one text (more than one when a query of the text is still open while the
// same text runs again). `dropped` once the connection let the text go.
struct SqliteStatementList
{
    std::vector<std::shared_ptr<SqliteStatement>> statements;
    bool dropped = false;
};

// One connection to the engine, owned by a data module and used on one thread.
class Connection
{
public:
    explicit Connection(const ConnectionSettings& settings = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setSettings(const ConnectionSettings& s);
    const ConnectionSettings& settings() const { return m_settings; }
    Engine engine() const { return m_settings.engine; }
    bool isSQLite() const { return m_settings.engine == Engine::SQLite; }
    bool isPostgreSQL() const { return m_settings.engine == Engine::PostgreSQL; }

    // Opens the connection; throws DbError (OpenFailed) naming what is wrong, without secrets.
    // Runs the after-connect hooks.
    void open();
    void close();
    bool isOpen() const;
    // Closes and opens again. False (and nothing thrown) when that fails.
    bool reconnect();
    // Whether the engine still answers (a cheap round trip).
    bool ping();

    // Hooks for the data modules.
    using AfterConnectHook = std::function<void(Connection&)>;
    void addAfterConnect(AfterConnectHook h) { m_afterConnect.push_back(std::move(h)); }
    // Called with every error before it is thrown to the caller (logging).
    using ErrorHook = std::function<void(Connection&, const DbError&)>;
    void setErrorHook(ErrorHook h) { m_errorHook = std::move(h); }
    // Called when the connection was lost under a statement. `isRead` says whether the
    // statement only read. Answer Retry to have a read repeated after a successful
    // reconnect() made by the handler; a write is never repeated whatever the answer.
    enum class LostAction
    {
        Fail,
        Retry
    };
    using LostHook = std::function<LostAction(Connection&, const DbError&, bool isRead)>;
    void setConnectionLostHook(LostHook h) { m_lostHook = std::move(h); }

    // How an outer transaction takes its locks on SQLite; PostgreSQL locks rows as it writes
    // them whatever the choice.
    enum class Lock
    {
        // The write lock of the one file the transaction writes (`schema` of begin(), the main
        // file when empty) at once, and only of that file: a read followed by a write can then
        // never meet another writer half way, and the other attached files are only read.
        Write,
        // Locks as statements need them: for reads, and for callers that run the whole
        // transaction again when its upgrade to a write lock meets another writer (Busy).
        Deferred,
    };
    // Transactions nest: the outer level is BEGIN, inner ones savepoints (the lock is the outer
    // level's). Prefer the scoped db::Transaction to calling these directly.
    void begin(Lock lock = Lock::Write, const QString& schema = {});
    void begin(bool immediate) { begin(immediate ? Lock::Write : Lock::Deferred); }
    // A failed outer COMMIT has ended the transaction: rolled back on SQLite, and on a lost
    // connection marked outcomeUnknown (the server may have committed).
    void commit();
    void rollback();
    int transactionDepth() const { return m_depth; }
    // Facts that hold until the open transaction ends (a lock the server holds for it, see
    // LockForTransaction; a table that exists, see tableExists): whether `key` was noted in
    // it, and noting it. What a savepoint noted is forgotten when that savepoint is rolled
    // back, as its locks and tables went with it; everything when the transaction ends or
    // execute() runs (DDL).
    bool knowsForTransaction(const QString& key) const
    {
        return m_depth > 0 && m_transactionFacts.contains(key);
    }
    void noteForTransaction(const QString& key);

    // Runs plain SQL without parameters (DDL, pragmas); throws DbError.
    void execute(const QString& sql);

    // Set while a statement stepping on SQLite hands control to the program from its progress
    // handler (a report's progress window taking the user's Cancel): SQLite forbids any other
    // use of the connection there, so the program's own statements throw DbError Busy.
    void setInsideEngineCallback(bool on) { m_insideEngineCallback = on; }
    bool insideEngineCallback() const { return m_insideEngineCallback; }
    void refuseInsideEngineCallback() const;

    QSqlDatabase& qt() { return m_db; }
    sqlite3* sqliteHandle();
    const QString& connectionName() const { return m_name; }
    ConstraintMap* constraintMap() { return m_constraints.get(); }
    // Re-reads the constraint names after the schema changed (SQLite).
    void refreshSchemaInfo();

    // Classifies the last error of a Qt query or of the database into a DbError.
    DbError classify(const QSqlError& e);
    // Routes an error through the hooks and throws it.
    [[noreturn]] void raise(DbError e);
    LostAction reportLost(const DbError& e, bool isRead);

    // Prepared statements cached by final SQL text: on SQLite a statement of the C API, on
    // PostgreSQL a Qt query. On SQLite acquire() prepares a new text and throws DbError
    // when that fails.
    struct Lease
    {
        std::shared_ptr<QSqlQuery> query;
        std::shared_ptr<bool> inUse;
        std::shared_ptr<SqliteStatement> sqlite;
        explicit operator bool() const { return query || sqlite; }
    };
    Lease acquire(const QString& sql);
    // The same on SQLite, where `known` remembers the statements of the text between calls
    // and saves looking the text up.
    Lease acquireSqlite(const QString& sql, std::shared_ptr<SqliteStatementList>& known);
    void release(Lease& l);

    // PostgreSQL: inside a PipelinedWrites scope, a statement that answers no rows is sent
    // without waiting for its answer; the answers are read together (one round trip) before
    // the next statement that answers rows, any other command, or when the scope finishes.
    // A statement's failure is reported there. Its rows affected are known once it is read.
    struct PendingWrite
    {
        qint64 rows = -1;
        bool done = false;
        QByteArray prepares; // the statement this entry prepares on the server, if it does
    };
    bool pipelining() const { return m_pipelineScopes > 0; }
    bool hasPendingWrites() const { return !m_pendingWrites.empty(); }
    void beginPipeline() { ++m_pipelineScopes; }
    void endPipeline() { --m_pipelineScopes; }
    // Sends a statement in the pipeline; null when the connection cannot pipeline now (the
    // caller runs it as usual) or when sending failed (`failed` says why).
    std::shared_ptr<PendingWrite> sendPipelined(const char* text, int n, const char* const* values,
                                                std::optional<DbError>& failed);
    // Reads the answers of the statements sent; the first failure among them, if any.
    std::optional<DbError> settlePipeline();
    pg_conn* pgHandle();

    // What Query learnt from scanning a text (its macros and parameters), kept per text.
    std::shared_ptr<StatementShape> shape(const QString& text);
    void keepShape(const QString& text, std::shared_ptr<StatementShape> s);

private:
    void openSQLite();
    void openPostgreSQL();
    void clearCache();
    // BEGIN, COMMIT and the savepoint commands, prepared once on SQLite.
    void command(const QByteArray& sql);
    // The statement that takes the write lock of one attached file without writing anything.
    QByteArray writeLockStatement(const QString& schema);
    // SQLite: throws before a COMMIT that would write several files of which one is in
    // write-ahead logging (not atomic across them).
    void refuseSeveralFilesInWal();
    ConnectionSettings m_settings;
    QString m_name;
    QSqlDatabase m_db;
    std::vector<AfterConnectHook> m_afterConnect;
    ErrorHook m_errorHook;
    LostHook m_lostHook;
    int m_depth = 0;
    // An inner level that could not be undone: the outer transaction may only roll back.
    bool m_innerRollbackFailed = false;
    QHash<QString, QByteArray> m_writeLocks;
    QHash<QString, int> m_transactionFacts; // key -> the depth it was noted at
    bool m_insideEngineCallback = false;
    struct Cached
    {
        std::shared_ptr<QSqlQuery> query;
        std::shared_ptr<bool> inUse;
    };
    QHash<QString, std::vector<Cached>> m_cache;
    QHash<QString, std::shared_ptr<SqliteStatementList>> m_sqliteCache;
    void dropStatements(SqliteStatementList& list);
    QHash<QByteArray, sqlite3_stmt*> m_commands;
    QHash<QString, std::shared_ptr<StatementShape>> m_shapes;
    std::unique_ptr<ConstraintMap> m_constraints;
    int m_pipelineScopes = 0;
    std::vector<std::shared_ptr<PendingWrite>> m_pendingWrites;
    QHash<QByteArray, QByteArray> m_pipelineStatements; // text -> the name it is prepared as
    int m_pipelineNames = 0;
};

// Callbacks that add SQL functions to every new SQLite connection (PDate, GDate, ...). A file
// that adds some does so in a function named TAVRIK_SQLITE_FUNCTIONS_FN(name), which its
// library's register call runs before any connection opens.
void addSqliteFunctionInstaller(std::function<void(sqlite3*)> installer);
#define TAVRIK_SQLITE_FUNCTIONS_FN(name) tavrik_sqlite_functions_##name

} // namespace tavrik::db
