/*
 * Models what the logged-in user may do as one flat record of 496 fields, built from lists of
 * field names written as macros. Each list takes a macro and applies it to its names, so one list
 * can yield the struct members, the build-time count and, in the granting code, the lookup by
 * name. A right is a switch, a three-way form right or an EnumSet of the actions it allows, read
 * through the process-wide UserAccess. The cashier's flags and the extra byte live outside that
 * record, so copying or replacing a TAccess leaves them alone.
 */
#pragma once

// The access rights of the logged-in user and the cashier's point-of-sale capabilities.
// Windows of every subsystem read them; only the cashier login and the main window's
// sales-return action write them.

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <initializer_list>

namespace tavrik::app {

// clang-format off
// Enumerations; ordinals from 0 in the order given.
enum TAccessForms : std::uint8_t {
    // The values are no scale: FullAccess is 0, NoAccess 1 and ReadOnly 2, so a test such as right
    // >= ReadOnly or a plain truth test misleads. Compare with the named member; a check for
    // reading has to accept both FullAccess and ReadOnly, which is the same as != NoAccess.
    FullAccess, NoAccess, ReadOnly
};
// The order of the members is tied to the name table kAmaliat in app/AccessGrant.cpp, where the
// index of a name is cast straight to the enumerator. Inserting a member in the middle without the
// same change there would make a granted name set a neighbour's bit. The other set enumerations
// below have the same tie to their own tables.
enum TypeAmaliat : std::uint8_t {
    FA_New, FA_View, FA_Edit, FA_Del
};
// FA_View is 1 but TI_View is 3, so the two four-member enumerations differ in their bit
// positions: a set holding just the view member has bits() 2 for TypeAmaliat and 8 for TypeItem.
// Raw bits must not be carried from one kind of set to the other.
enum TypeItem : std::uint8_t {
    TI_Create, TI_Edit, TI_Delete, TI_View
};
// Fifteen members, 0 to 14, so a full set has bits() 0x7FFF. The enumerators are unscoped and land
// directly in namespace tavrik::app, so the name of a new member must be free among all
// enumerations of the namespace, not just in this one.
enum TypeKalaForm : std::uint8_t {
    K_Create, K_Edit, K_Delete, K_Bym, K_Print, K_Anbar, K_Model, K_EditPrice, K_GroupEdit,
    K_SendKala, K_DelWithOut, K_DeActive, K_WebOption, K_ChangeGroup, K_ChangePrice
};
// The longest of the enumerations with twenty members; P_SumWorkEdit is 19 and takes bit 0x80000.
// EnumSet has room for values up to 31, so twelve more fit before its storage type has to grow.
enum TypePersonnelForm : std::uint8_t {
    P_Create, P_Edit, P_Delete, P_SabteHoghogh, P_SabteMosaede, P_PardakhteHoghogh,
    P_SoratHesabInForm, P_SoratHesabInAccMenu, P_PayaneKar, P_DelLastHoghogh,
    P_SabteSanadePorsant, P_DetailHoghogh, P_RepPorsant, P_DetailForosh, P_RepMessanger,
    P_AgreeNew, P_AgreeEdit, P_AgreeDel, P_SumWorkNew, P_SumWorkEdit
};
enum TypeAssetsForm : std::uint8_t {
    A_Create, A_Edit, A_Delete, A_View, A_CalcEstehlakAll, A_CalcEstehlakOne, A_Forosh, A_Gift,
    A_KenarGozari, A_RepKarkerd, A_DelAmalkard, A_DelEstehlak
};
// Two fields, F_Aghsat and F_Loan, use this one vocabulary of nine members, so a member added here
// becomes grantable in both once kAghsatForm names it.
enum TypeAghsatForm : std::uint8_t {
    Gh_Create, Gh_Edit, Gh_Delete, Gh_View, Gh_GetGhestVajh, Gh_DelGhestVajh, Gh_StateGhest,
    Gh_NotPayGhest, Gh_PrintBook
};
// The first four members match TypeAmaliat in position, and FAR_Vajh adds a fifth with value 4. A
// full set is thus 0x1F here and 0xF there, and a grant of F_RetailAccess without a member list
// includes FAR_Vajh.
enum TypeRetailAccess : std::uint8_t {
    FAR_New, FAR_View, FAR_Edit, FAR_Del, FAR_Vajh
};
enum TypeloyaltyAccess : std::uint8_t {
    LU_Award, LU_GiftCard, LU_Bestan, LU_Ghore
};
enum TypeCreditCard : std::uint8_t {
    FC_New, FC_ChkMande, FC_TrancDel, FC_RefreshExpDate, FC_CreditCharge, FC_DeActive,
    FC_ReActive, FC_CreditDel, FC_GiftCharge, FC_GiftDel
};
enum TypeBooth : std::uint8_t {
    FB_BView, FB_BNew, FB_BEdit, FB_BDel, FB_BEView, FB_BENew, FB_BEEdit, FB_BEDel, FB_AView,
    FB_ANew, FB_AEdit, FB_ADel, FB_ASood, FB_RepKala, FB_RepFo, FB_RepBFO, FB_RepDaramad,
    FB_CalcFO
};

// clang-format on

// A set of enumeration members, member n is bit n.
template <class E> class EnumSet
{
public:
    // The default set is empty because m_bits starts at 0, so the set fields of a new TAccess need
    // no initializer of their own.
    constexpr EnumSet() = default;
    // Lets a set be written as its members, {FA_New, FA_Edit} giving 1 | 4 = 5. The constructor is
    // not explicit, so a braced list also converts where an EnumSet argument is expected; a member
    // named twice counts once.
    constexpr EnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            m_bits |= bit(m);
    }
    // Tests one member; there is no test for several at once, so a caller that needs two rights
    // asks twice. With bits 5, contains(FA_Edit) is 5 & 4 = 4, true, and contains(FA_View) is 5 &
    // 2 = 0, false.
    constexpr bool contains(E m) const { return (m_bits & bit(m)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    // Adding a member that is already there changes nothing, and the returned reference lets calls
    // be chained. The class has no union operation: merging two sets goes member by member, as
    // grantSet does it.
    constexpr EnumSet& insert(E m)
    {
        m_bits |= bit(m);
        return *this;
    }
    constexpr EnumSet& remove(E m)
    {
        // The complement keeps the other 31 bits: taking FA_View out of 7 gives 7 & ~2 = 5.
        // Removing an absent member changes nothing.
        m_bits &= ~bit(m);
        return *this;
    }
    constexpr std::uint32_t bits() const { return m_bits; }
    constexpr bool operator==(const EnumSet&) const = default;

private:
    // The shifted 1 is an unsigned 32-bit value and m must stay below 32, since a shift by the
    // full width or more is undefined in C++. Widening the set means changing this type, m_bits
    // and bits() together.
    static constexpr std::uint32_t bit(E m) { return std::uint32_t(1) << unsigned(m); }
    std::uint32_t m_bits = 0;
};

using AccessToAmaliat = EnumSet<TypeAmaliat>;
using AccessToTaarif = EnumSet<TypeItem>;
using AccessToKalaForm = EnumSet<TypeKalaForm>;
using AccessToPersonnelForm = EnumSet<TypePersonnelForm>;
using AccessToAssetsForm = EnumSet<TypeAssetsForm>;
using AccessToAghsatForm = EnumSet<TypeAghsatForm>;
using AccessToRetail = EnumSet<TypeRetailAccess>;
using AccessToLoyalty = EnumSet<TypeloyaltyAccess>;
using AccessToCreditCard = EnumSet<TypeCreditCard>;
using AccessToBooth = EnumSet<TypeBooth>;

// clang-format off
// The fields of TAccess in declaration order, one list per type.
// Fields 1-1: string.
#define TAVRIK_ACCESS_STRING_FIELDS(X) \
    X(UserName)

// Fields 2-2: TDateTime.
#define TAVRIK_ACCESS_DATETIME_FIELDS(X) \
    X(UserTimeStart)

// Fields 3-5: TAccessForms.
#define TAVRIK_ACCESS_FORM_FIELDS(X) \
    X(FSanad) X(FSEftetahieh) X(FSanad2)

// Fields 6-70: AccessToAmaliat.
#define TAVRIK_ACCESS_AMALIAT_FIELDS(X) \
    X(F_Group_User) X(F_Users) X(F_KH_Access) X(F_FO_Access) X(F_BKH_Access) X(F_BFO_Access) \
    X(F_KH_Services) X(F_FO_Services) X(F_ResidVajh_D) X(F_ResidVajh_P) X(F_ResidAnbar) \
    X(F_HavalehAnbar) X(F_Fz_Masraf) X(F_Fz_Zayeat) X(F_Fz_Mafghod) X(F_OU) X(F_ViewCheqe) \
    X(F_Kh_PishFactor) X(F_Fo_PishFactor) X(F_Del_Trans_Anbar) X(F_Del_TmpFactor) X(F_FoOrder) \
    X(F_Estelam) X(F_ConvertKala) X(F_BankVerification) X(F_SectorKala) X(FR_Direct_Hazineh) \
    X(FR_Direct_Daramad) X(F_SabtS2B) X(F_SabtB2S) X(F_SabtB2B) X(F_SabtS2S) X(F_SabtH2H) \
    X(F_SabteOrdervisit) X(F_SchTask) X(F_DeterminPorsant) X(F_ViewGrant) X(F_Basketkala) \
    X(F_RetailTakhfif) X(F_TransPorsant) X(F_GetOrderVisit) X(F_CVajhFactor) X(F_PosTakhfif) \
    X(F_ViewDelFactor) X(F_IVajhFactor) X(F_SendHavaleh) X(F_ViewProduction) X(FTGuyGroup) \
    X(FRetailGroup) X(FRetailUser) X(F_KH_DarKhast) X(FP_Cash) X(FP_Cashier) X(FP_Group) \
    X(FP_Schadule) X(FP_Nobat) X(FP_Shift) X(Fp_Basket) X(FP_PayCashier) X(FBr_BYMFactor) \
    X(FBr_FOFactor) X(FBr_BFoFactor) X(FBr_DisCount) X(FBR_RequestKala) X(FBR_RequestBKala)

// Fields 71-113: AccessToTaarif.
#define TAVRIK_ACCESS_TAARIF_FIELDS(X) \
    X(F_Guys) X(F_Bank) X(F_Sandogh) X(F_Daramad) X(F_Hazineh) X(F_ExpenseCenter) X(F_Account) \
    X(F_Sazandeh) X(F_Anbar) X(F_GroupItem) X(F_Unit) X(F_Model) X(F_Color) X(F_Sahamdar) \
    X(F_GroupS) X(F_KalaS) X(F_Guy_Group) X(F_Agent) X(F_Visitor) X(F_Region) X(F_Task) \
    X(F_porsant) X(F_FreeTafzil) X(F_AssignFreeTafzil) X(F_DasteCheqe) X(F_GuyRegion) \
    X(F_ProductFurmula) X(F_FutureCommiment) X(F_KalaAward) X(FLu_Point) X(FLu_NPoint) \
    X(FH_SalaryAgent) X(F_ApkUsers) X(F_ApkBanner) X(F_ApkVisitor) X(F_Branch) X(F_BrScadule) \
    X(F_ApkDraftGuy) X(F_BRDraftGuy) X(F_CapillaryDiscount) X(F_CapBalance) X(F_KalaCapDiscount) \
    X(F_SaleCondition)

// Fields 114-114: AccessToLoyalty.
#define TAVRIK_ACCESS_LOYALTY_FIELDS(X) \
    X(FLu_NPointAction)

// Fields 115-115: AccessToCreditCard.
#define TAVRIK_ACCESS_CREDITCARD_FIELDS(X) \
    X(FCreditCard)

// Fields 116-116: AccessToBooth.
#define TAVRIK_ACCESS_BOOTH_FIELDS(X) \
    X(F_Booth)

// Fields 117-117: AccessToKalaForm.
#define TAVRIK_ACCESS_KALAFORM_FIELDS(X) \
    X(F_Kala)

// Fields 118-118: AccessToPersonnelForm.
#define TAVRIK_ACCESS_PERSONNELFORM_FIELDS(X) \
    X(F_Personnel)

// Fields 119-119: AccessToAssetsForm.
#define TAVRIK_ACCESS_ASSETSFORM_FIELDS(X) \
    X(F_Assets)

// Fields 120-121: AccessToAghsatForm.
#define TAVRIK_ACCESS_AGHSATFORM_FIELDS(X) \
    X(F_Aghsat) X(F_Loan)

// Fields 122-495: Boolean.
#define TAVRIK_ACCESS_BOOLEAN_FIELDS(X) \
    X(FFinal_Sanad) X(DeSodereSanad) X(DarjSanad) X(DelEmptySanad) X(F_KalaModel) X(F_ModelColor) \
    X(F_KalaAnbar) X(FR_AccountGuide) X(FR_Asnad_GH) X(FR_Asnad_NO_GH) X(FR_Grouh) X(FR_Koll) \
    X(FR_Moein) X(FR_Tafzil) X(FR_Roozname_Es) X(FR_Roozname_Koll) X(FR_TarazF) \
    X(FR_TarazJari_GK) X(FR_TarazJari_KM) X(FR_TarazJari_MT) X(FR_TarazDovree_GK) \
    X(FR_TarazDovree_KM) X(FR_TarazDovree_MT) X(FR_Roozname_Moein) X(FR_Roozname_Tafzil) \
    X(FR_TarazS) X(FR_CompareMonthlyAccount) X(FR_TarazName) X(FR_TarazName2) X(FR_Lap_Services) \
    X(FR_Lap_Beusiness) X(FR_Bill_G) X(FR_Bill_P) X(FR_Bill_S) X(FR_KH) X(FR_FO) X(FR_BKH) \
    X(FR_BFO) X(FR_DaftarKh_FO) X(FR_PassingFactor) X(FR_BedehkaranList) X(FR_BestankaranList) \
    X(FR_D_Cheqe) X(FR_P_Cheqe) X(FR_Kala) X(FR_Anbar) X(FR_Moj_Date) X(FR_ARZESH_Date) \
    X(FR_Compare_Arzesh_Kala) X(FR_KardexKala) X(FR_BackUp) X(F_VBank) X(F_TransKala) \
    X(F_TransModelColor) X(FR_Create_Sanad) X(FR_ES_Sanad) X(F_D_Cheqe) X(F_P_Cheqe) \
    X(F_InFlowCsc) X(F_SetInFlowCheqe) X(F_Del_Draft) X(F_TransSerial) X(F_Del_Resid_Havaleh) \
    X(FR_KardexModel) X(FR_KardexExp) X(FRep_KalaVaroius) X(FR_Roozname_All) X(FR_FOS) X(FR_KHs) \
    X(FR_SaleKala) X(FR_KalaMinMax) X(FR_ModelMinMax) X(User_CanSeePriceKH_InFo) \
    X(User_CanSeeKalaMojodi_InFo) X(User_CanSeeProfit_InFo) X(User_CanSeeTakhfifKolli_InFo) \
    X(User_CanSeeAnbarAgent_InFo) X(User_CanSeeFactorHazineh_InFo) X(User_CanSeeOU_InFo) \
    X(User_CanSeeNote_InFo) X(User_CanSeeSource_InFo) X(User_CanSeeTax_InFo) \
    X(User_CanSeeMojodiInAllAnbar_InFo) X(User_CanSeePriceFo_InKH) X(User_CanSeeKalaMojodi_InKH) \
    X(User_CanSeeTakhfifKolli_InKH) X(User_CanSeeAnbarAgent_InKH) X(User_CanEditSalePriceOnKH) \
    X(User_CanSeeFactorHazineh_InKH) X(User_CanSeeOU_InKH) X(User_CanSeeNote_InKH) \
    X(User_CanSeeSource_InKh) X(User_CanSeeTax_InKh) X(User_CanSeeMojodiInAllAnbar_InKh) \
    X(User_CanSeePriceFo_InBKH) X(User_CanSeePriceKH_InBKH) X(User_CanSeeKalaMojodi_InBKH) \
    X(User_CanSeeTakhfifKolli_InBKH) X(User_CanSeeAnbarAgent_InBKH) X(User_CanSeeNote_InBKH) \
    X(User_CanSeeSource_InBKh) X(User_CanSeeTax_InBKh) X(User_CanSeeMojodiInAllAnbar_InBKh) \
    X(User_CanSeePriceFo_InBFO) X(User_CanSeePriceKH_InBFO) X(User_CanSeeKalaMojodi_InBFO) \
    X(User_CanSeeTakhfifKolli_InBFO) X(User_CanSeeAnbarAgent_InBFO) X(User_CanSeeNote_InBFO) \
    X(User_CanSeeSource_InBFo) X(User_CanSeeTax_InBFo) X(User_CanSeeMojodiInAllAnbar_InBFo) \
    X(User_CanSeeTakhfifKolli_InFoS) X(User_CanSeeOU_InFoS) X(User_CanSeeSource_InFoS) \
    X(User_CanSeeTax_InFoS) X(User_CanSeeTakhfifKolli_InKhS) X(User_CanSeeOU_InKhS) \
    X(User_CanSeeSource_InKhS) X(User_CanSeeTax_InKhS) X(F_SectionAnbar) X(F_MinMaxKala) \
    X(FR_AllInventory) X(FR_BalanceSanad) X(FR_VKh) X(FR_VFo) X(FR_VBFo) X(FR_VBKh) X(FR_Havale) \
    X(FR_Resid) X(FR_VHavale) X(FR_VResid) X(F_BlackList) X(F_ReportDesign) X(F_UserActivity) \
    X(F_VerifyHesab) X(FAcc_TaskReminder) X(F_Purchasep) X(ShortCutCostomize) \
    X(OpenReportInDesign) X(F_Feuilleton) X(F_Grant) X(F_RepForosh_Visitor) \
    X(FRepBForosh_Visitor) X(F_Driver) X(F_RepKala_Visitor) X(F_RepTask) X(F_RepRegion) \
    X(F_RepGrant) X(F_RepBillPorsant) X(F_RepBillVisitor) X(FRep_DailyWork) X(F_EditRetailPrice) \
    X(F_RetailShortCut) X(F_EditPosPrice) X(F_CloseShift) X(F_RepDraft) X(F_LastBill) \
    X(F_GuyCredit) X(F_RelationRep) X(F_FreeTafzilRep) X(F_AllTafzil) X(F_MultiTafzil) X(F_FZRep) \
    X(F_SerialKardex) X(F_MojodiSerial) X(F_DailyWork) X(F_detailWork) X(FR_PriceList) \
    X(FR_PartKala) X(FR_BillGuyDetail) X(FR_Amalkard) X(FR_CanGetTakhfif) \
    X(FR_CanChangeKalaPrice) X(FR_CanSeeKalaMojodi) X(FR_CanSeeKHPrice) \
    X(FR_CanExitwithOutTasvie) X(FR_CanGetCheqeInVajh) X(FR_CanSelectGuy) X(FR_CanSelectAnbar) \
    X(Rep_DasteCheqe) X(Rep_MojodiInSelectedAnbar) X(Rep_BillPersonel) X(Rep_SummeryFactor) \
    X(Rep_BillAghsat) X(Rep_ReginBedehkaran) X(Rep_ReginBestankaran) X(Rep_GuyRegin) \
    X(Rep_AmalkardTafzil) X(Rep_sumAmalKardTafzil) X(Rep_TafzilGroup) X(FR_KH_AKAG) X(FR_KH_AK1G) \
    X(FR_KH_1KAG) X(FR_KH_1K1G) X(FR_Fo_AKAG) X(FR_Fo_AK1G) X(FR_Fo_1KAG) X(FR_Fo_1K1G) \
    X(FR_BKH_AKAG) X(FR_BKH_AK1G) X(FR_BKH_1KAG) X(FR_BKH_1K1G) X(FR_BFO_AKAG) X(FR_BFO_AK1G) \
    X(FR_BFo_1KAG) X(FR_BFo_1K1G) X(F_StockTacking) X(FVerify_Bank) X(FVerify_Sandogh) \
    X(FVerify_Daramad) X(FVerify_Hazine) X(FDelBargeCheqe) X(Rep_DaftarHesab) X(Rep_RialKardex) \
    X(FR_Grouh2) X(FR_Kol2) X(FR_Moein2) X(FR_Tafzil2) X(FR_Roozname_Es2) X(FR_Roozname_All2) \
    X(FR_Roozname_Koll2) X(FR_Roozname_Moein2) X(FR_Roozname_Tafzil2) X(FR_DaftarHesab2) \
    X(FR_TarazJari_GK2) X(FR_TarazJari_KM2) X(FR_TarazJari_MT2) X(FR_TarazDoree_GK2) \
    X(FR_TarazDoree_KM2) X(FR_TarazDoree_MT2) X(FR_Azmayeshi2) X(FR_Doree2) X(F_SortSanad) \
    X(FOptionSms) X(FSendSms) X(Rep_Tolid) X(Rep_RCashier) X(FOptionRetail) X(FProductionTo) \
    X(FProductionTJ) X(Rep_TavanTolid) X(ShortCutKey) X(FR_BillDetail) X(F_R_Cheqe) X(FR_RCheqe) \
    X(FCopySanad) X(FR_NotAccInGuy) X(FR_Monthly_buySell) X(FR_Monthly_Acc) X(FR_ProfitFactor) \
    X(F_PayInsurance) X(FR_BillInsurace) X(F_Declaration) X(F_TelPhone) X(FR_MandeKoll) \
    X(Fr_MojodiInSelectAnbar) X(Fr_KardexInAllAnbat) X(FR_GMandehAllCode) X(FLu_Report) \
    X(FR_EditInPriceList) X(FC_RadeDarkhst) X(FC_DelVisitAction) X(FC_SabteKhoroji) \
    X(FC_SabteForosh) X(FC_SabteVajh) X(FC_SabteDarkhst) X(FC_EditDarkhast) X(FC_DelDarkhast) \
    X(FC_BKalaWithVisitor) X(FC_AmalkardForosh) X(FC_CompareSale) X(FC_ViewKhoroji) \
    X(FC_RepDifference) X(FN_CreateShift) X(FN_BillCashier) X(FN_RepCash) X(FN_RepCashier) \
    X(FN_RepKarkerd) X(FN_RepMaker) X(FH_DelTaradod) X(FGM_ChangeDateOfEftetahie) \
    X(FGM_ViewSpecialSanad) X(FGM_FO_ChangeDate) X(FGM_FO_ChangeSanad) X(FGM_KH_ChangeDate) \
    X(FGM_KH_ChangeSanad) X(FGM_BFO_ChangeDate) X(FGM_BFO_ChangeSanad) X(FGM_BKH_ChangeDate) \
    X(FGM_BKH_ChangeSanad) X(FGM_DV_ChangeDate) X(FGM_DV_ChangeSanad) X(FGM_PV_ChangeDate) \
    X(FGM_PV_ChangeSanad) X(FGM_ChangeDateSanad) X(FGM_ChangeArticleType) X(FGM_SelectSanad) \
    X(Fo_ViewRavandKharid) X(Fo_ViewLastKharid) X(FGM_FKasr_ChangeDate) X(FGM_FMasraf_ChangeDate) \
    X(FGM_Zayeat_ChangeDate) X(FGM_FOS_ChangeDate) X(FGM_KHS_ChangeDate) X(Rep_Vajh) \
    X(Rep_ProfitInRegion) X(Guy_ImportFromExcel) X(Kala_ImportFromExcel) X(FV_WebFactor) \
    X(FV_SendWebFactor) X(FP_Options) X(Rep_MinMaxMojodi) X(Rep_ViewMinMaxMojodi) \
    X(Rep_ViewPrInMinMax) X(RepRequest) X(RepCompareFo) X(RepCompareKh) X(RepCompareBFO) \
    X(RepCompareBKH) X(RepEstandardSanads) X(F_ApkKalaPic) X(F_ConvertOrderToFactor) X(Rep_Draft) \
    X(BR_MinMaxKala) X(Br_ViewMDraft) X(Br_ViewODraft) X(BR_RepKalaInBranch) X(BR_RepKardex) \
    X(BR_MojodiInAllBranch) X(BR_RepViewMande) X(BR_RepBranchForosh) X(Br_RepAutoAtion) \
    X(Br_ListPrice) X(Rep_AnalizPCheqe) X(FR_ChangeListPrice) X(BR_RepForoshKala) \
    X(BR_RepSodZian) X(Br_RepSendKala) X(Br_RepReturnKala) X(Br_NewApprovePrice) \
    X(Br_ViewApprovePrice) X(Br_ViewStockTaking) X(Br_GetVajh) X(Br_ViewNewGuys) X(BR_PayVajh) \
    X(Br_VajhState) X(BR_CntBill) X(BR_BranchMojodi) X(Br_OtherBrMojodi) X(Br_CntMojodi) \
    X(Br_RepApproveList) X(Br_ResidList) X(Br_HavaleList) X(Br_ShiftList) X(B_TouchKey) \
    X(B_ChapBarcode) X(Rep_Bahakala) X(br_CompareFoBranch) X(FC_GuyGroup) X(Fc_SetCreditUsers) \
    X(Fc_ManageOrders) X(FC_VajhWithBalance) X(FRepPivot) X(FrepGuyPivot) X(FRepKalaPivot) \
    X(FRepBillGuyWithErsal) X(FrepForoshDaily) X(FRefreshReport) X(Bank_ImportFromExcel) \
    X(F_RepVisitorCheqe) X(F_RepVisitorGmande) X(ViewBahaInProduction) X(FRepDaftarRozname)

// Fields 496-496: AccessToRetail.
#define TAVRIK_ACCESS_RETAIL_FIELDS(X) \
    X(F_RetailAccess)

// clang-format on

// The access-rights record. It starts with no right at all: every set empty, every switch
// false, and the three window rights at NoAccess (the enumeration's zero value, FullAccess,
// would otherwise open the voucher windows to anyone).
struct TAccess
{
// Each macro below turns one name from a list into one member declaration;
// TAVRIK_ACCESS_FORM_FIELDS(TAVRIK_ACCESS_FORM), for instance, becomes TAccessForms FSanad =
// NoAccess; and two more of the kind. They are undefined again before the struct closes, so they
// do not reach the files that include this header.
#define TAVRIK_ACCESS_STRING(name) QString name;
#define TAVRIK_ACCESS_DATETIME(name) QDateTime name;
#define TAVRIK_ACCESS_FORM(name) TAccessForms name = NoAccess;
// Without the initializer a plain TAccess a; would leave the bool with an indeterminate value, as
// default initialization does not zero a built-in type, and a right could read as granted by
// chance.
#define TAVRIK_ACCESS_BOOL(name) bool name = false;
#define TAVRIK_ACCESS_AMALIAT(name) AccessToAmaliat name;
#define TAVRIK_ACCESS_TAARIF(name) AccessToTaarif name;
#define TAVRIK_ACCESS_LOYALTY(name) AccessToLoyalty name;
#define TAVRIK_ACCESS_CREDITCARD(name) AccessToCreditCard name;
#define TAVRIK_ACCESS_BOOTH(name) AccessToBooth name;
#define TAVRIK_ACCESS_KALAFORM(name) AccessToKalaForm name;
#define TAVRIK_ACCESS_PERSONNELFORM(name) AccessToPersonnelForm name;
#define TAVRIK_ACCESS_ASSETSFORM(name) AccessToAssetsForm name;
#define TAVRIK_ACCESS_AGHSATFORM(name) AccessToAghsatForm name;
#define TAVRIK_ACCESS_RETAIL(name) AccessToRetail name;
    // The order of these expansions is the order of declaration and yields the numbers quoted at
    // the lists: after the string, the time and 3 form rights come 65 and 43 sets, 8 more up to
    // field 121, 374 switches, and the retail set as 496. Exchanging two lines would shift those
    // numbers and the layout, while access by name would still work.
    TAVRIK_ACCESS_STRING_FIELDS(TAVRIK_ACCESS_STRING)
    TAVRIK_ACCESS_DATETIME_FIELDS(TAVRIK_ACCESS_DATETIME)
    TAVRIK_ACCESS_FORM_FIELDS(TAVRIK_ACCESS_FORM)
    TAVRIK_ACCESS_AMALIAT_FIELDS(TAVRIK_ACCESS_AMALIAT)
    TAVRIK_ACCESS_TAARIF_FIELDS(TAVRIK_ACCESS_TAARIF)
    TAVRIK_ACCESS_LOYALTY_FIELDS(TAVRIK_ACCESS_LOYALTY)
    TAVRIK_ACCESS_CREDITCARD_FIELDS(TAVRIK_ACCESS_CREDITCARD)
    TAVRIK_ACCESS_BOOTH_FIELDS(TAVRIK_ACCESS_BOOTH)
    TAVRIK_ACCESS_KALAFORM_FIELDS(TAVRIK_ACCESS_KALAFORM)
    TAVRIK_ACCESS_PERSONNELFORM_FIELDS(TAVRIK_ACCESS_PERSONNELFORM)
    TAVRIK_ACCESS_ASSETSFORM_FIELDS(TAVRIK_ACCESS_ASSETSFORM)
    TAVRIK_ACCESS_AGHSATFORM_FIELDS(TAVRIK_ACCESS_AGHSATFORM)
    TAVRIK_ACCESS_BOOLEAN_FIELDS(TAVRIK_ACCESS_BOOL)
    TAVRIK_ACCESS_RETAIL_FIELDS(TAVRIK_ACCESS_RETAIL)
#undef TAVRIK_ACCESS_STRING
#undef TAVRIK_ACCESS_DATETIME
#undef TAVRIK_ACCESS_FORM
#undef TAVRIK_ACCESS_BOOL
#undef TAVRIK_ACCESS_AMALIAT
#undef TAVRIK_ACCESS_TAARIF
#undef TAVRIK_ACCESS_LOYALTY
#undef TAVRIK_ACCESS_CREDITCARD
#undef TAVRIK_ACCESS_BOOTH
#undef TAVRIK_ACCESS_KALAFORM
#undef TAVRIK_ACCESS_PERSONNELFORM
#undef TAVRIK_ACCESS_ASSETSFORM
#undef TAVRIK_ACCESS_AGHSATFORM
#undef TAVRIK_ACCESS_RETAIL
};

// clang-format off
// The number of fields each list declares, so that a lost or doubled name breaks the build.
namespace access_detail {
// Every name contributes +1 and is itself dropped, so the three form rights expand to +1 +1 +1.
// The count sees how many fields there are, not how they are spelled.
#define TAVRIK_ACCESS_COUNT(name) +1
inline constexpr int kFieldCount = 0 TAVRIK_ACCESS_STRING_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_DATETIME_FIELDS(TAVRIK_ACCESS_COUNT) TAVRIK_ACCESS_FORM_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_AMALIAT_FIELDS(TAVRIK_ACCESS_COUNT) TAVRIK_ACCESS_TAARIF_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_LOYALTY_FIELDS(TAVRIK_ACCESS_COUNT) TAVRIK_ACCESS_CREDITCARD_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_BOOTH_FIELDS(TAVRIK_ACCESS_COUNT) TAVRIK_ACCESS_KALAFORM_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_PERSONNELFORM_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_ASSETSFORM_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_AGHSATFORM_FIELDS(TAVRIK_ACCESS_COUNT)
    TAVRIK_ACCESS_BOOLEAN_FIELDS(TAVRIK_ACCESS_COUNT) TAVRIK_ACCESS_RETAIL_FIELDS(TAVRIK_ACCESS_COUNT);
// The three large lists are counted on their own as well, so a name moved from one of them to
// another is caught although the total of 496 stays the same.
inline constexpr int kBooleanCount = 0 TAVRIK_ACCESS_BOOLEAN_FIELDS(TAVRIK_ACCESS_COUNT);
inline constexpr int kAmaliatCount = 0 TAVRIK_ACCESS_AMALIAT_FIELDS(TAVRIK_ACCESS_COUNT);
inline constexpr int kTaarifCount = 0 TAVRIK_ACCESS_TAARIF_FIELDS(TAVRIK_ACCESS_COUNT);
#undef TAVRIK_ACCESS_COUNT
// A new switch takes 374 to 375 and 496 to 497, and the ranges quoted above the lists move with
// it. The assertion compares with literals, so a deliberate change to a list has to be entered
// here too.
static_assert(kFieldCount == 496 && kBooleanCount == 374 && kAmaliatCount == 65 &&
              kTaarifCount == 43);
} // namespace access_detail
// clang-format on

// The access-rights record of the logged-in user, one for the process.
extern TAccess UserAccess;

// One byte of further rights beside the record: bit 2 exports lists to files, bit 6 changes
// the party of an invoice. Cleared with the record at login; only a cashier group's granted
// rights set it ("ExtraUserRights" with the members ER_Export and ER_ChangeParty).
inline constexpr quint8 kExtraExportRight = 0x04;
inline constexpr quint8 kExtraChangePartyRight = 0x40;
extern quint8 ExtraUserRights;
inline bool HasExportRight()
{
    // Keeps just the export bit and compares it with 0: 0x44 & 0x04 is 0x04, true, while 0x40 &
    // 0x04 is 0, false. The other bits of the byte have no influence.
    return (ExtraUserRights & kExtraExportRight) != 0;
}

// The cashier's twenty point-of-sale flags (indexed 0..19) and two selection flags; set at
// login from the cashier group's texts, never cleared.
using TCashierCapability = std::array<bool, 20>;
using TCashierAccessibility = std::array<bool, 2>;
// The index is a flag number as CapabilityFlag returns it, not a position in the text. The
// operator[] of std::array need not check its index, so the -1 of CapabilityFlag has to be caught
// before it is used here; converted to an unsigned index it would lie far outside the twenty
// elements.
extern TCashierCapability CashierCapability;
extern TCashierAccessibility CashierAccessibility;
// The cashier group's texts as read at login.
extern QString ChrG_Capability;
extern QString ChrG_Accessibility;

// The flag index that a position (1..20) of the capability text sets; -1 outside 1..20.
constexpr int CapabilityFlag(int position)
{
    // Positions 1 to 7, 17 and 20 map to the number just below them; the others are shuffled, for
    // example position 8 to flag 18, 9 to 11 and 10 to 7. The table holds each number from 0 to 19
    // once, so no two positions share a flag; an edit has to keep it that way.
    constexpr int flags[20] = {0,  1,  2, 3, 4,  5,  6,  18, 11, 7,
                               12, 13, 8, 9, 10, 17, 16, 15, 14, 19};
    return position >= 1 && position <= 20 ? flags[position - 1] : -1;
}
// Whether the logged-in cashier holds the capability at a position (1..20) of the text.
bool HasCapability(int position);

// Flag 1 of the accessibility: the cashier may choose the warehouse (position 1); flag 0: the
// customer (position 2).
constexpr int AccessibilityChooseCustomer = 0;
// Both constants index TCashierAccessibility, whose two elements they exhaust. Index and text
// position run crosswise: in the text "10" the 1 stands at position 1 and belongs to flag 1, the
// warehouse.
constexpr int AccessibilityChooseWarehouse = 1;

// Derives the flags from the group's texts: a "1" at a position sets its flag (positions
// above 20, and characters other than "1", change nothing; flags already set stay set).
// Position 2 also grants the sales-return visibility switches and position 8 the new-receipt
// right of `access`.
void ApplyCashierGroupTexts(QStringView capability, QStringView accessibility,
                            TCashierCapability& capabilityFlags,
                            TCashierAccessibility& accessibilityFlags, TAccess& access);

} // namespace tavrik::app
