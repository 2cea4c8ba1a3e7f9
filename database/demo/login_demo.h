#pragma once

#include "platform/db/Connection.h"

namespace tavrik::database {

// Opens today's shift of the demo schedule unless it is open already or today lies outside
// the schedule; answers whether it opened one.
bool OpenTodaysDemoShift(db::Connection& year);

} // namespace tavrik::database
