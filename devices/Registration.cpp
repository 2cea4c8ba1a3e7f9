// The entries this library owns, listed by name (see database/Registration.cpp).
#include "devices/Registration.h"

#include "database/Demo.h"
#include "database/Schema.h"
#include "platform/db/StoredProc.h"

// Calling each entry by name gives the linker a reference to the object file that defines it, so
// linking from a static library cannot leave it out.
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 4100)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 4110)();
extern "C" void TAVRIK_PROCEDURE_FN(New_Scale)();
extern "C" void TAVRIK_PROCEDURE_FN(Del_Scale)();
extern "C" void TAVRIK_DEMO_STEP_FN(4110)();

namespace tavrik::devices {

void registerDevices()
{
    // A local static is initialised once, even with concurrent callers, so further calls register
    // nothing again.
    static const bool registered = [] {
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 4100)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 4110)();
        TAVRIK_PROCEDURE_FN(New_Scale)();
        TAVRIK_PROCEDURE_FN(Del_Scale)();
        TAVRIK_DEMO_STEP_FN(4110)();
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::devices
