#pragma once

#include "platform/db/Connection.h"
#include "platform/db/SqlFragment.h"
#include "platform/db/Value.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVarLengthArray>
#include <memory>
#include <optional>
#include <vector>

namespace tavrik::db {

// A row kept after the query moved on.
class Row
{
public:
    Row() = default;
    Row(std::shared_ptr<const FieldNames> names, QList<QVariant> values)
        : m_names(std::move(names)), m_values(std::move(values))
    {
    }
    bool has(QStringView name) const;
    Field operator[](QStringView name) const; // throws DbError for an unknown field
    Field at(int i) const { return Field(m_values.value(i)); }
    int size() const { return int(m_values.size()); }
    const QList<QVariant>& values() const { return m_values; }

private:
    std::shared_ptr<const FieldNames> m_names;
    QList<QVariant> m_values;
};

// SQL text with `&Name` macros, replaced by program-built fragments before the statement
// runs, and `:Name` bound parameters (a name may appear several times). Field names are
// found without regard to case, as PostgreSQL folds them to lower case.
//
// The connection keeps what a scan of each text found (macros, parameters, the final text)
// and the prepared statement of each final text, so a statement run again is neither scanned
// nor prepared again. On SQLite the statement runs through the C API directly.
class Query
{
public:
    Query(Connection& c, QString sql);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& macro(const QString& name, const SqlFragment& fragment);
    Query& bind(const QString& name, const Value& v);
    Query& bindNull(const QString& name, Value::Type t = Value::Type::Null)
    {
        return bind(name, Value::null(t));
    }
    // Whether the statement only reads (repeatable after a reconnect). Guessed from the text
    // (SELECT, or WITH without a write) unless set.
    Query& setReadOnly(bool readOnly);

    // Runs the statement; throws DbError. A SELECT is then before its first row.
    Query& exec();
    bool next();
    // exec() and the first row; false when there is none.
    bool first();
    // All remaining rows.
    QList<Row> fetchAll();

    Field operator[](QStringView name) const { return field(name); }
    Field field(QStringView name) const; // throws DbError for an unknown field
    Field at(int i) const;
    bool hasField(QStringView name) const;
    int fieldCount() const { return int(m_current.size()); }
    QString fieldName(int i) const
    {
        return m_names && i >= 0 && i < m_names->size() ? m_names->name(i) : QString();
    }
    Row row() const { return Row(m_names, m_current); }
    qint64 rowsAffected() const; // of a statement sent ahead: read then
    // The text the engine ran (macros replaced, parameters as placeholders).
    QString finalSql() const { return m_finalText ? *m_finalText : QString(); }
    // Releases the statement early (it is released by the destructor too).
    void close();

    // Large reads: with direct rows, next() makes no variant of any cell and the row is read
    // by position through the typed getters below (at(), field() and row() then hold
    // nothing). On PostgreSQL such a statement runs through libpq on the connection's own
    // session (inside its transaction, when one is open); each value arrives as the engine's
    // text and is read without a detour through a variant.
    Query& setDirectRows(bool on)
    {
        m_direct = on;
        return *this;
    }
    bool nullAt(int i) const;
    std::int64_t int64At(int i) const;        // NULL: 0
    tavrik::Currency currencyAt(int i) const; // exact as Field::toCurrency; NULL: 0
    QString textAt(int i) const;              // NULL: a null text
    QDate dayAt(int i) const;                 // the day of a date or timestamp; NULL: invalid
    // A text cell's UTF-8 bytes as the engine holds them, valid until the next row: no text
    // is made. Empty for NULL and, on SQLite, for a cell that is not stored as text.
    QByteArrayView utf8At(int i) const;

    // Shortcuts.
    static Field scalar(Connection& c, const QString& sql,
                        const QList<std::pair<QString, Value>>& params = {});

private:
    void prepareText();
    std::optional<DbError> run();
    std::optional<DbError> runSqlite();
    std::optional<DbError> runQt();
    std::optional<DbError> runPgDirect();
    std::optional<DbError> runPgPipelined(bool& sent);
    Field directField(int i) const;
    int sqliteTypeAt(int i) const;
    void readSqliteRow();
    Connection& m_conn;
    QString m_sql;
    std::vector<std::pair<QString, QString>> m_macros; // name -> text
    // A statement's few parameters live inside the query: a point query allocates nothing for
    // them.
    QVarLengthArray<std::pair<QString, Value>, 4> m_params; // name (without ':') -> value
    std::shared_ptr<StatementShape> m_shape;                // of m_sql
    std::shared_ptr<StatementShape> m_textShape;            // of the text after the macros
    QVarLengthArray<int, 8> m_slotValue; // parameter of the text -> index in m_params
    bool m_textDirty = true;             // a macro changed since the last run
    QString m_final;                     // on PostgreSQL, the text with its casts
    // The text run: m_final, or the shape's own (kept alive by m_textShape).
    const QString* m_finalText = nullptr;
    int m_readOnly = -1;
    Connection::Lease m_lease;
    std::shared_ptr<const FieldNames> m_names;
    QList<QVariant> m_current;
    mutable qint64 m_rowsAffected = -1;
    // A statement sent ahead in a pipeline (Connection::sendPipelined), until it is read.
    mutable std::shared_ptr<Connection::PendingWrite> m_pendingWrite;
    bool m_active = false;
    bool m_rowPending = false; // SQLite: exec() stepped onto the first row already
    bool m_done = false;       // SQLite: the statement ran to its end
    bool m_direct = false;     // rows read through the typed getters
    struct PgRows;
    std::unique_ptr<PgRows> m_pg; // PostgreSQL with direct rows: the result and its row
};
} // namespace tavrik::db
