#pragma once

// What the persons procedures share with their callers in C++.

#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::database {

// The next free person code (digits, at most five); empty when none is left.
QString NextGuyCode(db::Connection& c);

// The person's account code, the lowest of its accounts (under `heading` when one is given);
// empty when it has none. The SQL function Guy_AccCode(code, heading) answers the same, NULL
// for none.
QString GuyAccountCode(db::Connection& c, const QString& guyCode, const QString& heading = {});

} // namespace tavrik::database
