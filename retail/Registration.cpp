// The entries this library owns, listed by name (see database/Registration.cpp). The working
// invoice's and money document's procedures (retail_tmp), which the invoice editor and the money
// windows share with the counter, and the shift close and cashier login, which app/ runs, are
// database/'s.
#include "retail/Registration.h"

#include "platform/db/StoredProc.h"

#define TAVRIK_RETAIL_PROCEDURES(X)                                                                \
    X(Sodore_F_Store)                                                                              \
    X(createtmpFromFactor)                                                                         \
    X(Sodore_Bfo_Store)                                                                            \
    X(N_TmpBill_Record_BAB)                                                                        \
    X(CanED_Factor)                                                                                \
    X(Create_View_Retail)                                                                          \
    X(Correction_F_Store)                                                                          \
    X(Del_F_Store)                                                                                 \
    X(CheckConditionSale)                                                                          \
    X(GCardNotCommitRec)                                                                           \
    X(GCard_NewAction)                                                                             \
    X(GCard_CommitAction)                                                                          \
    X(GCard_CancelAction)

#define TAVRIK_DECLARE_RETAIL_PROCEDURE(name) void TAVRIK_PROCEDURE_FN(name)();
extern "C" {
TAVRIK_RETAIL_PROCEDURES(TAVRIK_DECLARE_RETAIL_PROCEDURE)
}

namespace tavrik::retail {

void registerRetail()
{
    static const bool registered = [] {
#define TAVRIK_CALL_RETAIL_PROCEDURE(name) TAVRIK_PROCEDURE_FN(name)();
        TAVRIK_RETAIL_PROCEDURES(TAVRIK_CALL_RETAIL_PROCEDURE)
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::retail
