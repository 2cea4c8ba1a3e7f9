#pragma once

// What the account-party picker answers: the kind of party taken and its fields, as the
// windows that choose the other party of a document read them. A field a pick does not set
// keeps what an earlier pick in the same window put there.

#include "common/Money.h"

#include <QString>

namespace tavrik::app {

enum TH_SelectedKindValue
{
    SK_NonSelected = 0,
    SK_GuyCode = 1,
    SK_AccCode = 2,
    Sk_Personnel = 3,
    Sk_Sahamdaran = 4 // never produced by the picker; callers take 1 to 4 as a pick
};

struct TTarafHesabValue
{
    int TH_SelectedKind = SK_NonSelected;
    QString TH_Code, TH_Name, TH_Tell, TH_Addr;
    QString TH_Credit; // a person's credit limit as plain number text when above 0, else empty
    Currency TH_Mandeh;
    QString TH_TashKhis;
    QString Th_Desc;
    int TH_Group = 0;
    int TH_Region = 0;
    QString TH_LoyaltyScore; // the score as number text
    QString TH_Dem_AccCode;  // the party's detail account under the demanded heading
    QString TH_Bed_AccCode, TH_Bes_AccCode;
    QString TH_PrintTiltel, TH_Mobile, TH_NationalCode;
    int TH_Tax_GKind = 0;
    int TH_Tax_SKind = 0;
};

} // namespace tavrik::app
