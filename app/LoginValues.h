#pragma once

// Process-wide values of the cashier login and the main window. The login writes the
// station, cashier, shift and device values once; the sale counter replaces the last
// invoice's number and amount after each sale. (The four shift values the point-of-sale
// module reads, ActiveShiftId, ActiveShiftEndTime, ActiveCashierCode and ActiveCashCode, are
// in app/AppGlobals.h.)

#include "common/Money.h"

#include <QString>
#include <cstdint>

namespace tavrik::app {

// The cash station of this computer.
inline QString ActiveCashName;
inline QString CashDefaultGuyCode;   // the station's default customer, for anonymous buyers
inline QString CashDefaultAnbarCode; // the station's default warehouse
// Its devices; a device's values are read only when it is in use, and never cleared.
inline bool P1_IsActive = false;
inline QString P1_Name;
inline std::uint8_t P1_Qty = 0;
inline QString P1_FileName;
inline bool P2_IsActive = false;
inline QString P2_Name;
inline std::uint8_t P2_Qty = 0;
inline QString P2_FileName;
inline bool Balance_IsActive = false;
inline QString Balance_Port;
inline bool MoneyBox_IsActive = false;
inline QString MoneyBox_Port;
inline bool Display_IsActive = false;
inline QString Display_port;

// The schedule row the login found for now.
inline int ActiveScheduleRowId = 0;

// The cashier's last invoice in this shift at this station.
inline QString LastRetailNu;
inline Currency LastRetailPrice;

// Set by the main window when it is created.
inline bool TaxSystemActive = false;
inline int MdiAreaWidth = 0;
inline int MdiAreaHeight = 0;

// What the main window hands to the windows it opens. Adapter: the sale counter and the
// treasury will own these types; they start here with the members the main window sets.
enum TAnswerKind
{
    A_No,
    A_Yes
};
enum TFactorCallKind
{
    CF_None
};
struct TPropertyFactor
{
    TAnswerKind Factor_CFAF = A_No;
    TFactorCallKind Factor_CFK = CF_None;
    bool CanChangeGuy = false;
    QString G_Code, G_AccCode, G_Name, G_Tel, G_Add, G_Credit, G_Desc, G_TashKhis;
    Currency G_Mandeh;
};
// The customer the sales-return window starts with.
inline TPropertyFactor BfoPropertyFactor;
struct PropertyResidVajh
{
    int Nu_CalledForm = 0;
    int TmpSerry_CallForm = 0;
    TAnswerKind RV_CFAF = A_No;
};
inline PropertyResidVajh ResidVajhProperty;

// Clears every value above and the access rights and capabilities (tests).
void ResetLoginValues();

} // namespace tavrik::app
