// The entries this library owns, listed by name (see database/Registration.cpp): the schema
// step of the money documents, the demo's fund and bank, and the procedures of the documents being
// prepared, the sale counter's payment header and lines among them.
#include "treasury/Registration.h"

#include "database/Demo.h"
#include "platform/db/SchemaSteps.h"
#include "platform/db/StoredProc.h"

#define TAVRIK_TREASURY_PROCEDURES(X)                                                              \
    X(New_TmpH_Daryaft_Vajh)                                                                       \
    X(New_TmpH_Pardakhte_Vajh)                                                                     \
    X(New_TmpH_Daryaft_VajhPOS)                                                                    \
    X(N_TmpVajh_Record)                                                                            \
    X(New_Bank)                                                                                    \
    X(New_Sandogh)

#define TAVRIK_DECLARE_TREASURY_PROCEDURE(name) void TAVRIK_PROCEDURE_FN(name)();
extern "C" {
void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 8100)();
void TAVRIK_DEMO_STEP_FN(8100)();
TAVRIK_TREASURY_PROCEDURES(TAVRIK_DECLARE_TREASURY_PROCEDURE)
}

namespace tavrik::treasury {

void registerTreasury()
{
    static const bool registered = [] {
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 8100)();
        TAVRIK_DEMO_STEP_FN(8100)();
#define TAVRIK_CALL_TREASURY_PROCEDURE(name) TAVRIK_PROCEDURE_FN(name)();
        TAVRIK_TREASURY_PROCEDURES(TAVRIK_CALL_TREASURY_PROCEDURE)
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::treasury
