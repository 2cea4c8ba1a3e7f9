#pragma once

// A numbering lock of the company-year database: a table of counters (Id 1 .. rows, LastNum
// 0) whose row a numbering call updates first, so that two stations numbering at once take
// turns.

#include "database/Schema.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QByteArray>
#include <QString>

namespace tavrik::database {

inline void createNumberingLockIfMissing(db::Connection& c, const char* table, int rows)
{
    const QByteArray name(table);
    QByteArray sql = "\nCREATE TABLE " + name +
                     " (\n    Id INTEGER NOT NULL,\n    LastNum INTEGER NOT NULL DEFAULT 0,\n    "
                     "CONSTRAINT PK_" +
                     name + " PRIMARY KEY (Id)\n);\n";
    for (int id = 1; id <= rows; ++id)
        sql +=
            "INSERT INTO " + name + " (Id, LastNum) VALUES (" + QByteArray::number(id) + ", 0);\n";
    createTableIfMissing(c, table, sql.constData());
}

} // namespace tavrik::database

namespace tavrik::database {

// A series of document numbers: its counter row (the numbering lock's LastNum, the last number
// given out) and the documents that carry the numbers. The counter is the one source of the
// next number, taken inside the writing transaction, so a deleted document's number is never
// given out again; the documents' own highest number only guards against one written past the
// counter (an older version's, a number chosen by hand).
struct NumberSeries
{
    const char* lock;   // the numbering lock table
    int row;            // its row
    const char* table;  // the documents
    const char* column; // their number
    const char* filter; // which of them belong to the series (may use :Key), or null
    QString key;        // bound to :Key
};

namespace Series {
inline NumberSeries WarehouseDocuments()
{
    return {"Ghabz_NumLock", 1, "H_Ghabz", "NuGhabz", "NuGhabz > 0", {}};
}
inline NumberSeries CounterInvoices()
{
    return {"Retail_NumLock", 1, "H_Retail", "R_Nu", nullptr, {}};
}
// Service sales (kind "1") and service purchases (every other kind) each number their own.
inline NumberSeries ServiceInvoices(const QString& kind)
{
    return {"FS_NumLock", kind == u"1" ? 1 : 2, "H_FS", "H_FS_Nu", "H_FS_Kind = :Key", kind};
}
} // namespace Series

namespace detail {
inline QString seriesTop(const NumberSeries& s)
{
    return QStringLiteral("(SELECT COALESCE(MAX(%1), 0) FROM %2%3)")
        .arg(QLatin1String(s.column), QLatin1String(s.table),
             s.filter ? QStringLiteral(" WHERE ") + QLatin1String(s.filter) : QString());
}
inline void bindKey(db::Query& q, const NumberSeries& s)
{
    if (s.filter && QByteArray(s.filter).contains(":Key"))
        q.bind(QStringLiteral("Key"), s.key);
}
} // namespace detail

// Takes the counter row (two writers take turns until the transaction ends) without giving out
// a number.
inline void LockNumberSeries(db::Connection& c, const NumberSeries& s)
{
    db::Query(c, QStringLiteral("UPDATE %1 SET LastNum = LastNum WHERE Id = %2")
                     .arg(QLatin1String(s.lock))
                     .arg(s.row))
        .exec();
}

// The series' next number, counted on its row inside the caller's transaction.
inline int TakeSeriesNumber(db::Connection& c, const NumberSeries& s)
{
    const QString top = detail::seriesTop(s);
    db::Query q(c, QStringLiteral("UPDATE %1 SET LastNum = (CASE WHEN LastNum >= %3 THEN LastNum "
                                  "ELSE %3 END) + 1 WHERE Id = %2 RETURNING LastNum")
                       .arg(QLatin1String(s.lock))
                       .arg(s.row)
                       .arg(top));
    detail::bindKey(q, s);
    if (!q.first())
        throw db::DbError(db::DbError::Kind::Other,
                          QStringLiteral("the numbering row %1 of %2 is missing")
                              .arg(s.row)
                              .arg(QLatin1String(s.lock)));
    return q.at(0).toInt();
}

// Sets the counter to the highest number the documents carry (an upgrade's step, when the
// counter counted something else).
inline void SettleNumberSeries(db::Connection& c, const NumberSeries& s)
{
    db::Query q(c, QStringLiteral("UPDATE %1 SET LastNum = %3 WHERE Id = %2")
                       .arg(QLatin1String(s.lock))
                       .arg(s.row)
                       .arg(detail::seriesTop(s)));
    detail::bindKey(q, s);
    q.exec();
}

} // namespace tavrik::database
