#pragma once

// Server bodies of the shared short-input dialogs that answer rows rather than values: the
// numbers missing from the voucher sequence.

#include "platform/db/Connection.h"

#include <QList>

namespace tavrik::database {

// The voucher numbers (M_Num of HeadS, or of HeadS2 for the second set) missing between 1 and
// the highest number in use, in ascending order, at most `limit` of them.
inline constexpr int kMissingVoucherLimit = 1000;
QList<int> FindMissSanad(db::Connection& c, bool secondSet = false,
                         int limit = kMissingVoucherLimit);

} // namespace tavrik::database
