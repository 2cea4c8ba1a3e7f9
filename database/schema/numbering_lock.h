#pragma once

// A numbering lock of the company-year database: a table of counters (Id 1 .. rows, LastNum
// 0) whose row a numbering call updates first, so that two stations numbering at once take
// turns.

#include "database/Schema.h"

#include <QByteArray>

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
