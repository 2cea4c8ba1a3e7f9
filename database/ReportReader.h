#pragma once

// The PostgreSQL role report templates' queries run under: it logs in nowhere, owns nothing,
// and can only read the tables of this installation's schemas. The program's login role is
// made a member so that it can SET LOCAL ROLE to it for a report query and fall back at the
// transaction's end. tavrik-admin calls this after init, upgrade and create-year (new tables
// get their grant then). Nothing happens on SQLite.

namespace tavrik::db {
class Connection;
}

namespace tavrik::database {

inline constexpr const char* kReportReaderRole = "tavrik_report_reader";

// Creates the role when missing and grants it read access to every table of the connected
// database's schemas (and only that). `memberRole` is the login that runs the program; empty
// means the connection's own user. Throws DbError (the connection needs CREATEROLE when the
// role is still missing).
void grantReportReader(db::Connection& c, const char* memberRole = nullptr);

} // namespace tavrik::database
