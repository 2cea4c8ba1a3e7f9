#pragma once

// Tracked goods of the demo shop: one kept by production batches with expiry dates, one by
// serial numbers, each with stock in the central warehouse 001 (which the demo shop makes).

#include "platform/db/Connection.h"

namespace tavrik::database {

inline constexpr const char* kDemoBatchGoods = "7201";
inline constexpr const char* kDemoSerialGoods = "7202";

void AddDemoTrackedGoods(db::Connection& year);

} // namespace tavrik::database
