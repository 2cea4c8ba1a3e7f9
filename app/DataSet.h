#pragma once

// A table or query component of a data module: a statement on a connection read as a cursor.
// Opening reads nothing; the current row is read when asked for, a page at a time by position
// or one row by key, so a module's start costs the same with ten persons or a hundred thousand.

#include "platform/db/Query.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tavrik::app {

class TDataSet
{
public:
    // Rows read at a time when the current row moves by position.
    static constexpr int PageRows = 64;

    TDataSet(QString name, QString sql) : m_name(std::move(name)), m_sql(std::move(sql)) {}

    const QString& name() const { return m_name; }
    const QString& sql() const { return m_sql; }
    void setSql(const QString& sql) { m_sql = sql; }
    // Binds parameters and macros before each read.
    void setPrepare(std::function<void(db::Query&)> prepare) { m_prepare = std::move(prepare); }

    // Points the cursor at its first row without reading it.
    void open(db::Connection& c);
    void close();
    // Forgets what was read, keeping the current row: a row found by key is looked up again by
    // its key, a row at a position stays at that position while it exists.
    void refresh();
    bool active() const { return m_active; }

    // Each reads through the engine; throws DbError.
    int recordCount();
    bool isEmpty();
    // The current row; an empty row when there is none.
    db::Row current();
    // The position of the current row; -1 when there is none or it was found by key.
    int recNo() const { return m_keyed ? -1 : m_current; }
    // Moves to the first row whose field equals the value, read by key; false (and no move)
    // when none does.
    bool locate(QStringView field, const db::Value& value);
    // The same for the first row whose text field starts with the prefix (case-sensitive).
    bool locatePrefix(QStringView field, const QString& prefix);
    // A field of the current row; null when there is no row.
    db::Field field(QStringView name);

private:
    struct Key
    {
        QString field;
        db::Value value;
        bool prefix = false;
    };
    std::optional<db::Row> readByKey(const Key& k);
    void readPage(int from);

    QString m_name;
    QString m_sql;
    std::function<void(db::Query&)> m_prepare;
    db::Connection* m_conn = nullptr;
    bool m_active = false;
    // Position of the current row (when not found by key).
    int m_current = -1;
    // The page read last and where it starts.
    QList<db::Row> m_page;
    int m_pageFrom = -1;
    // The current row when it was found by key.
    std::optional<Key> m_keyed;
    std::optional<db::Row> m_keyedRow;
};

} // namespace tavrik::app
