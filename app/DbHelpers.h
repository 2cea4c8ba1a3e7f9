#pragma once

// The server's clock, which the two engines answer differently.

#include "platform/db/Connection.h"

#include <QDateTime>
#include <functional>

namespace tavrik::app {

// The server's date and time. The embedded engine runs in this process, so its clock is the
// program's (common/Clock.h); PostgreSQL is asked.
QDateTime ServerNow(db::Connection& c);
// Replaces the server's clock (tests); an empty function restores it.
void setServerClock(std::function<QDateTime()> clock);

} // namespace tavrik::app
