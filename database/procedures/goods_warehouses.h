#pragma once

// What the warehouse procedures share with their tests.

#include "platform/db/Connection.h"

#include <QString>

namespace tavrik::database {

// The next free warehouse code, three digits ("001"), above every code of digits below the
// system's "900"; empty when none is left. Read inside the transaction that writes it.
QString NextWarehouseCode(db::Connection& c);

// The next personnel code: the greatest code of digits plus one, "100001" for the first.
QString NextPersonnelCode(db::Connection& c);

} // namespace tavrik::database
