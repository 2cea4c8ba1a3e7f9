// The entries this library owns, listed by name (see database/Registration.cpp). The documents'
// tables, the posting of warehouse receipts and of tracking rows (the counter's and the goods'
// procedures call them) and the tracking rows' procedures (the goods' opening stock calls them)
// are database/'s.
#include "documents/Registration.h"

#include "platform/db/SchemaSteps.h"
#include "platform/db/StoredProc.h"

// One list drives both the declarations and the calls below, so the two cannot drift apart. X is
// applied to each name. A new entry needs a function of the matching name defined in a source that
// is linked in, or the link fails. The last row has no backslash, because a continuation there
// would pull the next line into the macro.
#define TAVRIK_DOCUMENTS_PROCEDURES(X)                                                             \
    X(MandehKala)                                                                                  \
    X(Create_View_FS)                                                                              \
    X(N_TmpBillS_Record)                                                                           \
    X(New_TmpH_FS)                                                                                 \
    X(Sodore_F_S)                                                                                  \
    X(Correction_F_S)                                                                              \
    X(Del_F_S)                                                                                     \
    X(Last_KalaS_Code)                                                                             \
    X(New_KalaS)                                                                                   \
    X(New_KalaS_Group)                                                                             \
    X(Create_View_Resid_Kala)                                                                      \
    X(Create_View_Havaleh_Kala)                                                                    \
    X(Correction_ResidAnbar)                                                                       \
    X(Correction_HavalehAnbar)                                                                     \
    X(Del_ResidAnbar)                                                                              \
    X(Del_HavalehAnbar)                                                                            \
    X(Create_View_FO)                                                                              \
    X(Create_View_KH)                                                                              \
    X(Create_View_BFO)                                                                             \
    X(Create_View_BKH)                                                                             \
    X(CalcCapillaryDiscount)

// The same pattern with two arguments, the area and the step's number, which TAVRIK_SCHEMA_STEP_FN
// takes to name the function.
#define TAVRIK_DOCUMENTS_SCHEMA_STEPS(X) X(CompanyYear, 7800)

#define TAVRIK_DECLARE_DOCUMENTS_PROCEDURE(name) void TAVRIK_PROCEDURE_FN(name)();
#define TAVRIK_DECLARE_DOCUMENTS_STEP(area, number) void TAVRIK_SCHEMA_STEP_FN(area, number)();
extern "C" {
// The declarations have C linkage, so each definition must be extern "C" too or the names will not
// match at link time.
TAVRIK_DOCUMENTS_PROCEDURES(TAVRIK_DECLARE_DOCUMENTS_PROCEDURE)
TAVRIK_DOCUMENTS_SCHEMA_STEPS(TAVRIK_DECLARE_DOCUMENTS_STEP)
}

namespace tavrik::documents {

void registerDocuments()
{
    // The lambda initialises a function-local static: its body runs on the first call, and
    // concurrent first callers wait for it. If it throws, the static stays uninitialised and the
    // next call runs it again.
    static const bool registered = [] {
// Calling each function by name also makes the linker keep its object file, which it may leave out
// of a static library when nothing refers to it.
#define TAVRIK_CALL_DOCUMENTS_PROCEDURE(name) TAVRIK_PROCEDURE_FN(name)();
        TAVRIK_DOCUMENTS_PROCEDURES(TAVRIK_CALL_DOCUMENTS_PROCEDURE)
#define TAVRIK_CALL_DOCUMENTS_STEP(area, number) TAVRIK_SCHEMA_STEP_FN(area, number)();
        TAVRIK_DOCUMENTS_SCHEMA_STEPS(TAVRIK_CALL_DOCUMENTS_STEP)
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::documents
