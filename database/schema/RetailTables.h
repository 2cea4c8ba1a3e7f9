#pragma once

// Tables of the sale counter that live both in the company-year database and in the local
// scratch database TmpDB: the temporary payment header and lines with the triggers that keep
// the header's sums.

#include "platform/db/Connection.h"

namespace tavrik::database {

// Creates TmpHVajh and TmpDVajh with their triggers when TmpHVajh is missing.
void createTmpPaymentTables(db::Connection& c);

} // namespace tavrik::database
