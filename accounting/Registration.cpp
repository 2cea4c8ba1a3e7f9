// The entries this library owns, listed by name (see database/Registration.cpp).
#include "accounting/Registration.h"

#include "platform/db/SchemaSteps.h"

extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2600)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2610)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9150)();

namespace tavrik::accounting {

void registerAccounting()
{
    static const bool registered = [] {
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2600)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2610)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9150)();
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::accounting
