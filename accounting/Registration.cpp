// The entries this library owns, listed by name (see database/Registration.cpp).
#include "accounting/Registration.h"

#include "platform/db/SchemaSteps.h"
#include "platform/db/StoredProc.h"

extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2600)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2610)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9100)();
extern "C" void TAVRIK_PROCEDURE_FN(New_Acc_Code)();

namespace tavrik::accounting {

void registerAccounting()
{
    static const bool registered = [] {
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2600)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2610)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9100)();
        TAVRIK_PROCEDURE_FN(New_Acc_Code)();
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::accounting
