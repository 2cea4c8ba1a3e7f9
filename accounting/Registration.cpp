// The entries this library owns, listed by name (see database/Registration.cpp).
#include "accounting/Registration.h"

#include "platform/db/SchemaSteps.h"
#include "platform/db/StoredProc.h"

// The number is part of the function's name, so it must equal the one given where the step is
// registered, as 9100 is in ChartSchema.cpp. A new step needs a line here and a call in
// registerAccounting.
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2600)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2610)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9100)();
extern "C" void TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9200)();

// The voucher window's procedures.
#define TAVRIK_ACCOUNTING_PROCEDURES(X)                                                            \
    X(New_Heads)                                                                                   \
    X(N_Sanad_Record)                                                                              \
    X(Edit_Sanad_Record)                                                                           \
    X(D_Sanad_Record)                                                                              \
    X(Sodore_Sanad)                                                                                \
    X(De_Sodore_Sanad)                                                                             \
    X(TransferSanad)                                                                               \
    X(CopySanad)                                                                                   \
    X(Del_Empty_Sanad)                                                                             \
    X(New_Acc_Code)

#define TAVRIK_DECLARE_ACCOUNTING_PROCEDURE(name) void TAVRIK_PROCEDURE_FN(name)();
extern "C" {
// The list is expanded twice, here into declarations and in registerAccounting into calls, so a
// procedure added to the list gets both.
TAVRIK_ACCOUNTING_PROCEDURES(TAVRIK_DECLARE_ACCOUNTING_PROCEDURE)
}

namespace tavrik::accounting {

void registerAccounting()
{
    // The static's initializer runs on the first call and later calls pass over it; threads
    // arriving meanwhile wait for it to finish. Should it throw, the static stays uninitialized
    // and the next call starts again from the first step.
    static const bool registered = [] {
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2600)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 2610)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9100)();
        TAVRIK_SCHEMA_STEP_FN(CompanyYear, 9200)();
#define TAVRIK_CALL_ACCOUNTING_PROCEDURE(name) TAVRIK_PROCEDURE_FN(name)();
        TAVRIK_ACCOUNTING_PROCEDURES(TAVRIK_CALL_ACCOUNTING_PROCEDURE)
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::accounting
