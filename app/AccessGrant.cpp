#include "app/AccessGrant.h"

#include <span>

namespace tavrik::app {

namespace {

// clang-format off
const char* const kAmaliat[] = {"FA_New", "FA_View", "FA_Edit", "FA_Del"};
const char* const kTaarif[] = {"TI_Create", "TI_Edit", "TI_Delete", "TI_View"};
const char* const kKalaForm[] = {"K_Create", "K_Edit", "K_Delete", "K_Bym", "K_Print", "K_Anbar",
    "K_Model", "K_EditPrice", "K_GroupEdit", "K_SendKala", "K_DelWithOut", "K_DeActive",
    "K_WebOption", "K_ChangeGroup", "K_ChangePrice"};
const char* const kPersonnelForm[] = {"P_Create", "P_Edit", "P_Delete", "P_SabteHoghogh",
    "P_SabteMosaede", "P_PardakhteHoghogh", "P_SoratHesabInForm", "P_SoratHesabInAccMenu",
    "P_PayaneKar", "P_DelLastHoghogh", "P_SabteSanadePorsant", "P_DetailHoghogh", "P_RepPorsant",
    "P_DetailForosh", "P_RepMessanger", "P_AgreeNew", "P_AgreeEdit", "P_AgreeDel", "P_SumWorkNew",
    "P_SumWorkEdit"};
const char* const kAssetsForm[] = {"A_Create", "A_Edit", "A_Delete", "A_View", "A_CalcEstehlakAll",
    "A_CalcEstehlakOne", "A_Forosh", "A_Gift", "A_KenarGozari", "A_RepKarkerd", "A_DelAmalkard",
    "A_DelEstehlak"};
const char* const kAghsatForm[] = {"Gh_Create", "Gh_Edit", "Gh_Delete", "Gh_View",
    "Gh_GetGhestVajh", "Gh_DelGhestVajh", "Gh_StateGhest", "Gh_NotPayGhest", "Gh_PrintBook"};
const char* const kRetail[] = {"FAR_New", "FAR_View", "FAR_Edit", "FAR_Del", "FAR_Vajh"};
const char* const kLoyalty[] = {"LU_Award", "LU_GiftCard", "LU_Bestan", "LU_Ghore"};
const char* const kCreditCard[] = {"FC_New", "FC_ChkMande", "FC_TrancDel", "FC_RefreshExpDate",
    "FC_CreditCharge", "FC_DeActive", "FC_ReActive", "FC_CreditDel", "FC_GiftCharge", "FC_GiftDel"};
const char* const kBooth[] = {"FB_BView", "FB_BNew", "FB_BEdit", "FB_BDel", "FB_BEView", "FB_BENew",
    "FB_BEEdit", "FB_BEDel", "FB_AView", "FB_ANew", "FB_AEdit", "FB_ADel", "FB_ASood", "FB_RepKala",
    "FB_RepFo", "FB_RepBFO", "FB_RepDaramad", "FB_CalcFO"};
// clang-format on

struct Outcome
{
    bool known = false;
    QString error;
};

template <class E>
void grantSet(EnumSet<E>& field, std::span<const char* const> names, const QString& members,
              Outcome& o)
{
    o.known = true;
    EnumSet<E> granted;
    if (members.trimmed().isEmpty()) {
        for (std::size_t i = 0; i < names.size(); ++i)
            granted.insert(E(i));
    } else {
        for (const QString& m : members.split(u',')) {
            const QString t = m.trimmed();
            std::size_t i = 0;
            while (i < names.size() && t != QLatin1String(names[i]))
                ++i;
            if (i == names.size()) {
                o.error = QStringLiteral("\"%1\" is not a member of this right").arg(t);
                return;
            }
            granted.insert(E(i));
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (granted.contains(E(i)))
            field.insert(E(i));
    }
}

void grantBool(bool& field, const QString& members, Outcome& o)
{
    o.known = true;
    if (!members.trimmed().isEmpty() && members.trimmed() != u"1") {
        o.error = QStringLiteral("a switch takes no members");
        return;
    }
    field = true;
}

void grantForm(TAccessForms& field, const QString& members, Outcome& o)
{
    o.known = true;
    const QString t = members.trimmed();
    if (t.isEmpty() || t == u"FullAccess")
        field = FullAccess;
    else if (t == u"ReadOnly")
        field = ReadOnly;
    else
        o.error = QStringLiteral("a form right takes FullAccess or ReadOnly");
}

Outcome apply(TAccess& a, const QString& name, const QString& members)
{
    Outcome o;
#define TAVRIK_GRANT_SET(field, names)                                                             \
    if (!o.known && name == QLatin1String(#field))                                                 \
        grantSet(a.field, std::span<const char* const>(names), members, o);
#define TAVRIK_GRANT_AMALIAT(f) TAVRIK_GRANT_SET(f, kAmaliat)
#define TAVRIK_GRANT_TAARIF(f) TAVRIK_GRANT_SET(f, kTaarif)
#define TAVRIK_GRANT_LOYALTY(f) TAVRIK_GRANT_SET(f, kLoyalty)
#define TAVRIK_GRANT_CREDITCARD(f) TAVRIK_GRANT_SET(f, kCreditCard)
#define TAVRIK_GRANT_BOOTH(f) TAVRIK_GRANT_SET(f, kBooth)
#define TAVRIK_GRANT_KALAFORM(f) TAVRIK_GRANT_SET(f, kKalaForm)
#define TAVRIK_GRANT_PERSONNELFORM(f) TAVRIK_GRANT_SET(f, kPersonnelForm)
#define TAVRIK_GRANT_ASSETSFORM(f) TAVRIK_GRANT_SET(f, kAssetsForm)
#define TAVRIK_GRANT_AGHSATFORM(f) TAVRIK_GRANT_SET(f, kAghsatForm)
#define TAVRIK_GRANT_RETAIL(f) TAVRIK_GRANT_SET(f, kRetail)
#define TAVRIK_GRANT_BOOL(f)                                                                       \
    if (!o.known && name == QLatin1String(#f))                                                     \
        grantBool(a.f, members, o);
#define TAVRIK_GRANT_FORM(f)                                                                       \
    if (!o.known && name == QLatin1String(#f))                                                     \
        grantForm(a.f, members, o);
    TAVRIK_ACCESS_FORM_FIELDS(TAVRIK_GRANT_FORM)
    TAVRIK_ACCESS_AMALIAT_FIELDS(TAVRIK_GRANT_AMALIAT)
    TAVRIK_ACCESS_TAARIF_FIELDS(TAVRIK_GRANT_TAARIF)
    TAVRIK_ACCESS_LOYALTY_FIELDS(TAVRIK_GRANT_LOYALTY)
    TAVRIK_ACCESS_CREDITCARD_FIELDS(TAVRIK_GRANT_CREDITCARD)
    TAVRIK_ACCESS_BOOTH_FIELDS(TAVRIK_GRANT_BOOTH)
    TAVRIK_ACCESS_KALAFORM_FIELDS(TAVRIK_GRANT_KALAFORM)
    TAVRIK_ACCESS_PERSONNELFORM_FIELDS(TAVRIK_GRANT_PERSONNELFORM)
    TAVRIK_ACCESS_ASSETSFORM_FIELDS(TAVRIK_GRANT_ASSETSFORM)
    TAVRIK_ACCESS_AGHSATFORM_FIELDS(TAVRIK_GRANT_AGHSATFORM)
    TAVRIK_ACCESS_BOOLEAN_FIELDS(TAVRIK_GRANT_BOOL)
    TAVRIK_ACCESS_RETAIL_FIELDS(TAVRIK_GRANT_RETAIL)
#undef TAVRIK_GRANT_SET
#undef TAVRIK_GRANT_AMALIAT
#undef TAVRIK_GRANT_TAARIF
#undef TAVRIK_GRANT_LOYALTY
#undef TAVRIK_GRANT_CREDITCARD
#undef TAVRIK_GRANT_BOOTH
#undef TAVRIK_GRANT_KALAFORM
#undef TAVRIK_GRANT_PERSONNELFORM
#undef TAVRIK_GRANT_ASSETSFORM
#undef TAVRIK_GRANT_AGHSATFORM
#undef TAVRIK_GRANT_RETAIL
#undef TAVRIK_GRANT_BOOL
#undef TAVRIK_GRANT_FORM
    return o;
}

} // namespace

// The bits of ExtraUserRights a grant names; an error for a member that is none.
Outcome extraBits(const QString& members, quint8& bits)
{
    Outcome o;
    o.known = true;
    bits = 0;
    if (members.trimmed().isEmpty()) {
        bits = kExtraExportRight | kExtraChangePartyRight;
        return o;
    }
    for (const QString& m : members.split(u',')) {
        const QString t = m.trimmed();
        if (t == u"ER_Export")
            bits |= kExtraExportRight;
        else if (t == u"ER_ChangeParty")
            bits |= kExtraChangePartyRight;
        else {
            o.error = QStringLiteral("\"%1\" is not a member of this right").arg(t);
            return o;
        }
    }
    return o;
}

bool GrantAccessRight(TAccess& access, const QString& name, const QString& members, QString* error,
                      quint8* extra)
{
    TAccess changed = access;
    quint8 bits = 0;
    const bool isExtra = name.trimmed() == u"ExtraUserRights";
    const Outcome o = isExtra ? extraBits(members, bits) : apply(changed, name.trimmed(), members);
    QString why = o.error;
    if (!o.known)
        why = QStringLiteral("\"%1\" is not an access right").arg(name.trimmed());
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    access = changed;
    if (isExtra && extra)
        *extra |= bits;
    return true;
}

QStringList GrantableAccessRights()
{
    QStringList names;
#define TAVRIK_GRANT_NAME(f) names << QStringLiteral(#f);
    TAVRIK_ACCESS_FORM_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_AMALIAT_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_TAARIF_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_LOYALTY_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_CREDITCARD_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_BOOTH_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_KALAFORM_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_PERSONNELFORM_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_ASSETSFORM_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_AGHSATFORM_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_BOOLEAN_FIELDS(TAVRIK_GRANT_NAME)
    TAVRIK_ACCESS_RETAIL_FIELDS(TAVRIK_GRANT_NAME)
#undef TAVRIK_GRANT_NAME
    names << QStringLiteral("ExtraUserRights");
    return names;
}

} // namespace tavrik::app
