#pragma once

// The SQL functions PDate and GDate, computed by the solar calendar routines. SQLite gets them
// as registered functions on every connection; PostgreSQL gets functions of the same results
// from a schema step of the master database.
//
//   PDate(date)  the solar date text "yyyy/mm/dd" of a timestamp, a date, or a text that
//                starts with a Gregorian date "yyyy-mm-dd" or "yyyy/mm/dd" (one or two digits
//                for month and day, a time after a blank or 'T' ignored); NULL for NULL, an
//                unreadable or impossible date, or one outside the years 1..9999
//   GDate(text)  the timestamp of midnight of a solar date text "y/m/d" (pieces of digits);
//                NULL for NULL, an invalid solar date or a Gregorian year above 9999

#include <QString>
#include <QStringView>

namespace tavrik::database {

// What the functions answer for a text argument; a null QString stands for NULL.
QString sqlPDate(QStringView text);
// GDate as SQLite stores a timestamp: "yyyy-MM-dd 00:00:00.000".
QString sqlGDate(QStringView solarText);

} // namespace tavrik::database
