/*
 * Puts the values of the login and the main window back to their starting state, leaving alone Opt
 * and the shift values of app/AppGlobals.h.
 */
#include "app/LoginValues.h"

#include "app/Access.h"

namespace tavrik::app {

void ResetLoginValues()
{
    // The list holds pointers because a braced list of the strings themselves would hold copies,
    // and the globals would not be cleared.
    for (QString* s : {&ActiveCashName, &CashDefaultGuyCode, &CashDefaultAnbarCode, &P1_Name,
                       &P1_FileName, &P2_Name, &P2_FileName, &Balance_Port, &MoneyBox_Port,
                       &Display_port, &LastRetailNu, &ChrG_Capability, &ChrG_Accessibility})
        s->clear();
    P1_IsActive = P2_IsActive = Balance_IsActive = MoneyBox_IsActive = Display_IsActive = false;
    P1_Qty = P2_Qty = 0;
    ActiveScheduleRowId = 0;
    LastRetailPrice = Currency();
    TaxSystemActive = false;
    MdiAreaWidth = MdiAreaHeight = 0;
    BfoPropertyFactor = TPropertyFactor();
    ResidVajhProperty = PropertyResidVajh();
    UserAccess = TAccess();
    ExtraUserRights = 0;
    CashierCapability = {};
    CashierAccessibility = {};
}

} // namespace tavrik::app
