#pragma once

// A table or query component of a data module: a statement on a connection whose rows are
// read when it opens and kept until it closes or refreshes, with a current row that windows
// position by a field value.

#include "platform/db/Query.h"

#include <QList>
#include <QString>
#include <functional>

namespace tavrik::app {

class TDataSet
{
public:
    TDataSet(QString name, QString sql) : m_name(std::move(name)), m_sql(std::move(sql)) {}

    const QString& name() const { return m_name; }
    const QString& sql() const { return m_sql; }
    void setSql(const QString& sql) { m_sql = sql; }
    // Binds parameters and macros before each open.
    void setPrepare(std::function<void(db::Query&)> prepare) { m_prepare = std::move(prepare); }

    // Reads the rows; throws DbError.
    void open(db::Connection& c);
    void close();
    // Reads the rows again on the connection it was opened on, keeping the current row's
    // position when it still exists.
    void refresh();
    bool active() const { return m_active; }

    const QList<db::Row>& rows() const { return m_rows; }
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The current row; an empty row when there is none.
    db::Row current() const;
    int recNo() const { return m_current; }
    // Moves to the first row whose field equals the text; false (and no move) when none does.
    bool locate(QStringView field, const QString& value);
    // A field of the current row; null when there is no row.
    db::Field field(QStringView name) const
    {
        return m_current < 0 ? db::Field() : current()[name];
    }

private:
    QString m_name;
    QString m_sql;
    std::function<void(db::Query&)> m_prepare;
    db::Connection* m_conn = nullptr;
    QList<db::Row> m_rows;
    int m_current = -1;
    bool m_active = false;
};

} // namespace tavrik::app
