#pragma once

#include "platform/db/Connection.h"
#include "platform/db/SqlFragment.h"
#include "platform/db/Value.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <memory>
#include <vector>

namespace tavrik::db {

// A row kept after the query moved on.
class Row
{
public:
    Row() = default;
    Row(std::shared_ptr<const QHash<QString, int>> names, QList<QVariant> values)
        : m_names(std::move(names)), m_values(std::move(values)) {}
    bool has(QStringView name) const;
    Field operator[](QStringView name) const; // throws DbError for an unknown field
    Field at(int i) const { return Field(m_values.value(i)); }
    int size() const { return int(m_values.size()); }
    const QList<QVariant>& values() const { return m_values; }

private:
    std::shared_ptr<const QHash<QString, int>> m_names;
    QList<QVariant> m_values;
};

// SQL text with `&Name` macros, replaced by program-built fragments before the statement
// runs, and `:Name` bound parameters (a name may appear several times). Field names are
// found without regard to case, as PostgreSQL folds them to lower case.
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
    Field field(QStringView name) const;  // throws DbError for an unknown field
    Field at(int i) const;
    bool hasField(QStringView name) const;
    int fieldCount() const { return int(m_current.size()); }
    QString fieldName(int i) const { return m_record.fieldName(i); }
    Row row() const { return Row(m_names, m_current); }
    qint64 rowsAffected() const { return m_rowsAffected; }
    // The text the engine ran (macros replaced, parameters as placeholders).
    QString finalSql() const { return m_final; }
    // Releases the statement early (it is released by the destructor too).
    void close();

    // Shortcuts.
    static Field scalar(Connection& c, const QString& sql, const QList<std::pair<QString, Value>>& params = {});

private:
    QString expandMacros() const;
    void buildStatement(const QString& text);
    bool run();
    Connection& m_conn;
    QString m_sql;
    QHash<QString, QString> m_macros;      // lower-case name -> text
    QHash<QString, Value> m_params;        // lower-case name -> value
    std::vector<QString> m_order;          // lower-case names in placeholder order
    QString m_final;
    int m_readOnly = -1;
    Connection::Lease m_lease;
    QSqlRecord m_record;
    std::shared_ptr<QHash<QString, int>> m_names;
    QList<QVariant> m_current;
    qint64 m_rowsAffected = -1;
    bool m_active = false;
};

} // namespace tavrik::db
