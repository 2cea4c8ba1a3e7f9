// The entries this library owns, listed by name (see database/Registration.cpp): none yet.
#include "treasury/Registration.h"

namespace tavrik::treasury {

void registerTreasury() {}

} // namespace tavrik::treasury
