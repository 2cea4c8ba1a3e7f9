#pragma once

// A template's query on the engine itself: one prepared statement, read-only, bounded by the
// run's control. SQLite: the raw handle with an authorizer (reads and the allowed functions
// only, no ATTACH, no PRAGMA), query_only, a progress handler for time and Cancel, a length
// limit. PostgreSQL: libpq's extended protocol (a prepared statement refuses a second
// command) in a read-only transaction under the report-reader role when it exists, with a
// statement timeout, rows streamed one by one and PQcancel on Cancel or a bound.

#include "platform/report/DataSource.h"

namespace tavrik::report {

class RunControl;

DataTable runSqliteReportQuery(db::Connection& c, const QString& sql, const ParamValues& params,
                               RunControl& rc);
DataTable runPostgresReportQuery(db::Connection& c, const QString& sql, const ParamValues& params,
                                 RunControl& rc);

// The role the report queries of PostgreSQL run under (made by tavrik-admin).
inline constexpr const char* kReportReaderRole = "tavrik_report_reader";

} // namespace tavrik::report
