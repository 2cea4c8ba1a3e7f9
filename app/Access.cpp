/*
 * Keeps user rights and cashier flags as program-wide variables, and decodes a cashier group's
 * texts of '1' marks into the flags and rights the caller passes in.
 */
#include "app/Access.h"

namespace tavrik::app {

TAccess UserAccess;
quint8 ExtraUserRights = 0;
TCashierCapability CashierCapability{};
TCashierAccessibility CashierAccessibility{};
QString ChrG_Capability;
QString ChrG_Accessibility;

bool HasCapability(int position)
{
    // A negative flag means the position has no capability behind it, and the answer is false.
    const int flag = CapabilityFlag(position);
    return flag >= 0 && CashierCapability[std::size_t(flag)];
}

void ApplyCashierGroupTexts(QStringView capability, QStringView accessibility,
                            TCashierCapability& capabilityFlags,
                            TCashierAccessibility& accessibilityFlags, TAccess& access)
{
    auto isSet = [](QStringView text, int position) {
        // Positions count from 1: position 2 reads index 1, and a position past the end of the
        // text counts as unset.
        return text.size() >= position && text.at(position - 1) == u'1';
    };
    // Flags are only raised here; values already true in the caller's set stay true.
    for (int position = 1; position <= 20; ++position) {
        if (isSet(capability, position))
            capabilityFlags[std::size_t(CapabilityFlag(position))] = true;
    }
    // Sales returns: what the return window may show of prices, stock and notes.
    if (isSet(capability, 2)) {
        access.User_CanSeePriceFo_InBFO = true;
        access.User_CanSeePriceKH_InBFO = false;
        access.User_CanSeeKalaMojodi_InBFO = true;
        access.User_CanSeeTakhfifKolli_InBFO = true;
        access.User_CanSeeAnbarAgent_InBFO = true;
        access.User_CanSeeNote_InBFO = true;
        access.User_CanSeeSource_InBFo = false;
        access.User_CanSeeTax_InBFo = true;
    }
    // Replaces the whole value, so rights held here before give way to FA_New alone.
    if (isSet(capability, 8))
        access.F_ResidVajh_P = {FA_New};

    if (isSet(accessibility, 1))
        accessibilityFlags[AccessibilityChooseWarehouse] = true;
    if (isSet(accessibility, 2))
        accessibilityFlags[AccessibilityChooseCustomer] = true;
}

} // namespace tavrik::app
