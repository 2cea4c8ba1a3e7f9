// The entries this library owns, listed by name (see database/Registration.cpp).
#include "devices/Registration.h"

#include "database/Schema.h"

extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 4100)();

namespace tavrik::devices {

void registerDevices()
{
    static const bool registered = [] {
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 4100)();
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::devices
