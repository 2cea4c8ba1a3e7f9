/*
 * Turns text into rights: a right's name and a comma-separated list of members become a change to
 * a TAccess record or to the extra byte. GrantAccessRight works on a copy, lets apply find the
 * field by its name and pass it to the helper for that kind of field, and stores the copy only
 * when no error came back. The catalogue and the ready-made set describe what can be granted,
 * using the same names. These come from the macro lists in app/Access.h, so a name added to a
 * rights list there becomes grantable without a change here.
 */
#include "app/AccessGrant.h"

#include <QHash>
#include <span>

namespace tavrik::app {

namespace {

// clang-format off
const char* const kAmaliat[] = {"FA_New", "FA_View", "FA_Edit", "FA_Del"};
// The tables kAmaliat to kBooth run parallel to the enumerations: index i names the enumerator
// with value i. TI_View stands at 3 here as in TypeItem, while kAmaliat has FA_View at 1. A
// missing or swapped entry would still compile but set other bits than the name says, so a table
// and its enumeration are edited together.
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
    // Two answers in one: known says that the name matched a right, error that the members did not
    // suit it. A false known needs no error text, since GrantAccessRight words that case itself.
    bool known = false;
    QString error;
};

// Adds members to a set and takes none away. The names are first gathered in granted and merged at
// the end, so a bad name halfway leaves field as it was. With field holding FA_View (2), the text
// "FA_New, FA_Edit" gathers 1 | 4 = 5 and field ends as 7.
template <class E>
void grantSet(EnumSet<E>& field, std::span<const char* const> names, const QString& members,
              Outcome& o)
{
    o.known = true;
    EnumSet<E> granted;
    if (members.trimmed().isEmpty()) {
        // No members means all of them, as many as the name table has; for kAmaliat the loop sets
        // bits 0 to 3, which is 0xF.
        for (std::size_t i = 0; i < names.size(); ++i)
            granted.insert(E(i));
    } else {
        // split keeps empty pieces, so "FA_New," yields a second piece "" that matches no name and
        // fails the whole text. Blanks around a name are trimmed, case counts, and a repeated name
        // has no further effect.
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

// A switch can be turned on here but not off: an empty or blank text and "1" set it, while other
// text, "0" included, is an error and leaves it as it was.
void grantBool(bool& field, const QString& members, Outcome& o)
{
    o.known = true;
    if (!members.trimmed().isEmpty() && members.trimmed() != u"1") {
        o.error = QStringLiteral("a switch takes no members");
        return;
    }
    field = true;
}

// Unlike the sets, this one replaces the value: granting ReadOnly after FullAccess leaves
// ReadOnly, so for a form right the last grant decides. "NoAccess" is refused like an unknown
// word, so the right cannot be withdrawn this way.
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

// Compares the name with each field's own identifier, spelled out by the # operator, so F_Users
// answers to "F_Users", case included. The first match sets known, which closes the remaining if
// statements; no match leaves known false and the record untouched.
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
    // UserName and UserTimeStart are not expanded here, so they count as unknown names and a grant
    // cannot write them. Each list has to go with the macro of its own table; a wrong pairing
    // would compile and check members against the wrong names.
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
            // bits may already hold members read before the bad one; GrantAccessRight returns on
            // the error before it uses them.
            o.error = QStringLiteral("\"%1\" is not a member of this right").arg(t);
            return o;
        }
    }
    return o;
}

// A false result leaves access and extra unchanged. error may be null when the caller wants just
// the result; on success it is not written, so an older text in it remains.
bool GrantAccessRight(TAccess& access, const QString& name, const QString& members, QString* error,
                      quint8* extra)
{
    TAccess changed = access;
    quint8 bits = 0;
    const bool isExtra = name.trimmed() == u"ExtraUserRights";
    // ExtraUserRights is no field of TAccess, so apply would not find it; it is sorted out first
    // and its bits go to their own variable. For such a grant changed stays equal to access.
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
    // The new bits join those held so far: 0x04 with a grant of ER_ChangeParty becomes 0x44. With
    // a null extra the bits are dropped and the result is still true.
    if (isExtra && extra)
        *extra |= bits;
    return true;
}

// Lists 494 fields, the 496 without UserName and UserTimeStart, and then ExtraUserRights, 495
// names in all. The order is that of the macro lists, and AccessRightCatalogue keeps it.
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

namespace {

// What each right the program reads opens; the rest open nothing here yet.
struct RightOpens
{
    // Has to be spelled as the field is, since the catalogue looks it up and AccessRightSet hands
    // it out. A row does two things: it gives the right its text and puts it in the ready-made
    // set, so adding one also widens what that set grants.
    const char* name;
    const char* text;
};
// clang-format off
const RightOpens kRightOpens[] = {
    {"FSanad", "باز کردن سند حسابداری از صورت حساب اشخاص"},
    {"F_KH_Access", "فاکتور خرید: دیدن، اصلاح و حذف، و باز کردن آن از صورت حساب"},
    {"F_FO_Access", "فاکتور فروش: دیدن، اصلاح و حذف، و باز کردن آن از صورت حساب"},
    {"F_BKH_Access", "برگشت از خرید: دیدن، اصلاح و حذف"},
    {"F_BFO_Access", "برگشت از فروش: صدور در صندوق، دیدن، اصلاح و حذف"},
    {"F_KH_Services", "فاکتور خرید خدمات: صدور، اصلاح، حذف و دیدن"},
    {"F_FO_Services", "فاکتور فروش خدمات: صدور، اصلاح، حذف و دیدن"},
    {"F_ResidVajh_D", "رسید دریافت وجه از صورت حساب"},
    {"F_ResidVajh_P", "رسید پرداخت وجه از صورت حساب"},
    {"F_ResidAnbar", "رسید انبار: ثبت، اصلاح، حذف و دیدن"},
    {"F_HavalehAnbar", "حواله انبار: ثبت، اصلاح، حذف و دیدن"},
    {"F_ViewCheqe", "دیدن چک از صورت حساب"},
    {"F_ConvertKala", "تبدیل کالا: ثبت، اصلاح، حذف و دیدن"},
    {"F_SectorKala", "کالای جزء (کالاهای بخش شده از یک کالا): ثبت، اصلاح، حذف و دیدن"},
    {"F_Guys", "اشخاص: تعریف، اصلاح، حذف و دیدن"},
    {"F_Account", "حساب های تفصیلی اشخاص: ساختن و حذف"},
    {"F_Sazandeh", "سازنده کالا: تعریف، اصلاح، حذف و دیدن"},
    {"F_Anbar", "انبارها: تعریف، اصلاح، حذف و دیدن"},
    {"F_GroupItem", "گروه و بخش کالا: تعریف، اصلاح، حذف و دیدن"},
    {"F_Unit", "واحدهای کالا: تعریف، اصلاح، حذف و دیدن"},
    {"F_Model", "طرح ها: تعریف، اصلاح، حذف و دیدن"},
    {"F_Color", "رنگ ها: تعریف، اصلاح، حذف و دیدن"},
    {"F_GroupS", "گروه خدمات: تعریف، اصلاح، حذف و دیدن"},
    {"F_KalaS", "خدمات: تعریف، اصلاح، حذف و دیدن"},
    {"F_Kala", "کالاها: فهرست و تعریف کالا، اصلاح، حذف، قیمت ها، ارتباط با انبار، غیرفعال کردن"},
    {"F_Personnel", "پرسنل: تعریف و اصلاح"},
    {"DeSodereSanad", "دیدن مبالغ در گزارش موجودی و کاردکس، و سند انبار بدون شماره"},
    {"F_KalaModel", "طرح های هر کالا"},
    {"F_ModelColor", "رنگ های هر طرح"},
    {"F_KalaAnbar", "ارتباط کالا و انبار"},
    {"FR_Bill_G", "صورت حساب اشخاص"},
    {"FR_BedehkaranList", "فهرست بدهکاران و بستانکاران"},
    {"FR_Anbar", "موجودی انبار در برگشت از فروش"},
    {"FR_KardexKala", "کاردکس کالا"},
    {"F_SectionAnbar", "قفسه های انبار"},
    {"F_MinMaxKala", "حداقل و حداکثر موجودی کالا"},
    {"F_VerifyHesab", "تطبیق حساب در صورت حساب اشخاص"},
    {"FR_BillGuyDetail", "چاپ ریز صورت حساب اشخاص"},
    {"FSendSms", "ارسال پیامک"},
    {"FR_EditInPriceList", "اصلاح قیمت در فهرست قیمت کالا"},
    {"FGM_FOS_ChangeDate", "تغییر تاریخ فاکتور فروش خدمات"},
    {"FGM_KHS_ChangeDate", "تغییر تاریخ فاکتور خرید خدمات"},
    {"Kala_ImportFromExcel", "ورود کالا از فایل اکسل"},
    {"B_ChapBarcode", "چاپ برچسب بارکد کالا"},
    {"User_CanSeePriceFo_InKH", "دیدن قیمت فروش در جستجوی کالای خرید"},
    {"User_CanSeeKalaMojodi_InKH", "دیدن موجودی در جستجوی کالای خرید"},
    {"User_CanSeePriceFo_InBKH", "دیدن قیمت فروش در جستجوی کالای برگشت از خرید"},
    {"User_CanSeeKalaMojodi_InBKH", "دیدن موجودی در جستجوی کالای برگشت از خرید"},
    {"User_CanSeePriceFo_InBFO", "دیدن قیمت فروش در جستجوی کالای برگشت از فروش"},
    {"User_CanSeeKalaMojodi_InBFO", "دیدن موجودی در جستجوی کالای برگشت از فروش"},
    {"User_CanSeeTakhfifKolli_InFoS", "دیدن تخفیف کل فاکتور فروش خدمات"},
    {"User_CanSeeSource_InFoS", "دیدن منبع فاکتور فروش خدمات"},
    {"User_CanSeeTax_InFoS", "دیدن مالیات فاکتور فروش خدمات"},
    {"User_CanSeeTakhfifKolli_InKhS", "دیدن تخفیف کل فاکتور خرید خدمات"},
    {"User_CanSeeSource_InKhS", "دیدن منبع فاکتور خرید خدمات"},
    {"User_CanSeeTax_InKhS", "دیدن مالیات فاکتور خرید خدمات"},
    {"F_RetailAccess", "فاکتورهای خرده فروشی: دیدن، اصلاح و حذف، و رسید وجه (FAR_Vajh)"},
    {"ExtraUserRights", "خروجی فایل از فهرست ها (ER_Export) و تغییر طرف حساب فاکتور (ER_ChangeParty)"},
};
// clang-format on

const QString kRightOpensNothing = QStringLiteral("در این برنامه هنوز چیزی با این حق باز نمی شود");

QStringList memberNamesOf(std::span<const char* const> names)
{
    QStringList l;
    for (const char* n : names)
        l << QString::fromLatin1(n);
    return l;
}

// The members of every right that takes any.
QHash<QString, QStringList> rightMembers()
{
    // The switches get no entry, so a lookup for one yields an empty list. What is entered has to
    // agree with what the grant helpers accept: the sets share their tables with grantSet, but the
    // words for the form rights and for ExtraUserRights are written out a second time and must be
    // changed in both places.
    QHash<QString, QStringList> m;
#define TAVRIK_MEMBERS(f, names) m.insert(QStringLiteral(#f), memberNamesOf(names));
#define TAVRIK_MEMBERS_AMALIAT(f) TAVRIK_MEMBERS(f, kAmaliat)
#define TAVRIK_MEMBERS_TAARIF(f) TAVRIK_MEMBERS(f, kTaarif)
#define TAVRIK_MEMBERS_LOYALTY(f) TAVRIK_MEMBERS(f, kLoyalty)
#define TAVRIK_MEMBERS_CREDITCARD(f) TAVRIK_MEMBERS(f, kCreditCard)
#define TAVRIK_MEMBERS_BOOTH(f) TAVRIK_MEMBERS(f, kBooth)
#define TAVRIK_MEMBERS_KALAFORM(f) TAVRIK_MEMBERS(f, kKalaForm)
#define TAVRIK_MEMBERS_PERSONNELFORM(f) TAVRIK_MEMBERS(f, kPersonnelForm)
#define TAVRIK_MEMBERS_ASSETSFORM(f) TAVRIK_MEMBERS(f, kAssetsForm)
#define TAVRIK_MEMBERS_AGHSATFORM(f) TAVRIK_MEMBERS(f, kAghsatForm)
#define TAVRIK_MEMBERS_RETAIL(f) TAVRIK_MEMBERS(f, kRetail)
#define TAVRIK_MEMBERS_FORM(f)                                                                     \
    m.insert(QStringLiteral(#f), {QStringLiteral("FullAccess"), QStringLiteral("ReadOnly")});
    TAVRIK_ACCESS_FORM_FIELDS(TAVRIK_MEMBERS_FORM)
    TAVRIK_ACCESS_AMALIAT_FIELDS(TAVRIK_MEMBERS_AMALIAT)
    TAVRIK_ACCESS_TAARIF_FIELDS(TAVRIK_MEMBERS_TAARIF)
    TAVRIK_ACCESS_LOYALTY_FIELDS(TAVRIK_MEMBERS_LOYALTY)
    TAVRIK_ACCESS_CREDITCARD_FIELDS(TAVRIK_MEMBERS_CREDITCARD)
    TAVRIK_ACCESS_BOOTH_FIELDS(TAVRIK_MEMBERS_BOOTH)
    TAVRIK_ACCESS_KALAFORM_FIELDS(TAVRIK_MEMBERS_KALAFORM)
    TAVRIK_ACCESS_PERSONNELFORM_FIELDS(TAVRIK_MEMBERS_PERSONNELFORM)
    TAVRIK_ACCESS_ASSETSFORM_FIELDS(TAVRIK_MEMBERS_ASSETSFORM)
    TAVRIK_ACCESS_AGHSATFORM_FIELDS(TAVRIK_MEMBERS_AGHSATFORM)
    TAVRIK_ACCESS_RETAIL_FIELDS(TAVRIK_MEMBERS_RETAIL)
#undef TAVRIK_MEMBERS
#undef TAVRIK_MEMBERS_AMALIAT
#undef TAVRIK_MEMBERS_TAARIF
#undef TAVRIK_MEMBERS_LOYALTY
#undef TAVRIK_MEMBERS_CREDITCARD
#undef TAVRIK_MEMBERS_BOOTH
#undef TAVRIK_MEMBERS_KALAFORM
#undef TAVRIK_MEMBERS_PERSONNELFORM
#undef TAVRIK_MEMBERS_ASSETSFORM
#undef TAVRIK_MEMBERS_AGHSATFORM
#undef TAVRIK_MEMBERS_RETAIL
#undef TAVRIK_MEMBERS_FORM
    m.insert(QStringLiteral("ExtraUserRights"),
             {QStringLiteral("ER_Export"), QStringLiteral("ER_ChangeParty")});
    return m;
}

const QString kManagerRightSet = QStringLiteral("back-office-manager");

} // namespace

// Joins three sources by name; the order comes from GrantableAccessRights, because QHash keeps
// none. F_Users, which has no row in kRightOpens, gets its four FA_ members and the text
// kRightOpensNothing, while DeSodereSanad gets an empty member list and its own text.
QList<AccessRightEntry> AccessRightCatalogue()
{
    QHash<QString, QString> opens;
    for (const RightOpens& o : kRightOpens)
        opens.insert(QString::fromLatin1(o.name), QString::fromUtf8(o.text));
    const QHash<QString, QStringList> members = rightMembers();
    QList<AccessRightEntry> list;
    for (const QString& name : GrantableAccessRights())
        list << AccessRightEntry{name, members.value(name), opens.value(name, kRightOpensNothing)};
    return list;
}

QStringList AccessRightSetNames()
{
    // A name added here needs its own case in AccessRightSet, which otherwise answers nullopt for
    // it.
    return {kManagerRightSet};
}

// Lists grants and performs none. An unknown name gives nullopt, which a caller can tell apart
// from a set without rights.
std::optional<QList<std::pair<QString, QString>>> AccessRightSet(const QString& name)
{
    if (name.trimmed() != kManagerRightSet)
        return std::nullopt;
    QList<std::pair<QString, QString>> rights;
    // The empty member text asks GrantAccessRight for the whole right: FullAccess for FSanad, all
    // four members for F_KH_Access, 0x44 for ExtraUserRights.
    for (const RightOpens& o : kRightOpens)
        rights.push_back({QString::fromLatin1(o.name), QString()});
    return rights;
}

} // namespace tavrik::app
