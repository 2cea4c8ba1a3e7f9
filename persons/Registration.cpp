// The entries this library owns, listed by name (see database/Registration.cpp). The persons'
// tables and the procedures that lower libraries call (the person and personnel saves, the
// account codes, the goods makers) are database/'s.
#include "persons/Registration.h"

#include "platform/db/StoredProc.h"

extern "C" void TAVRIK_PROCEDURE_FN(CalcGuyMandeForBillGuy)();
extern "C" void TAVRIK_PROCEDURE_FN(new_FutureCommiment)();
extern "C" void TAVRIK_PROCEDURE_FN(new_BulkSms)();
extern "C" void TAVRIK_PROCEDURE_FN(New_SendSms)();
extern "C" void TAVRIK_PROCEDURE_FN(New_GuyGroup)();
extern "C" void TAVRIK_PROCEDURE_FN(Del_GuyGroup)();
extern "C" void TAVRIK_PROCEDURE_FN(New_GuyRegion)();
extern "C" void TAVRIK_PROCEDURE_FN(Del_GuyRegion)();

namespace tavrik::persons {

void registerPersons()
{
    static const bool registered = [] {
        TAVRIK_PROCEDURE_FN(CalcGuyMandeForBillGuy)();
        TAVRIK_PROCEDURE_FN(new_FutureCommiment)();
        TAVRIK_PROCEDURE_FN(new_BulkSms)();
        TAVRIK_PROCEDURE_FN(New_SendSms)();
        TAVRIK_PROCEDURE_FN(New_GuyGroup)();
        TAVRIK_PROCEDURE_FN(Del_GuyGroup)();
        TAVRIK_PROCEDURE_FN(New_GuyRegion)();
        TAVRIK_PROCEDURE_FN(Del_GuyRegion)();
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::persons
