#pragma once

struct sqlite3;

namespace tavrik::db {

// Replaces SQLite's sum() and total() with exact decimal sums (also as window functions):
// integers add exactly, and fractional values add as decimals of six places, so that a sum of
// NUMERIC(19,4) amounts equals the sum in C++ and on PostgreSQL.
void installExactSum(sqlite3* db);

} // namespace tavrik::db
