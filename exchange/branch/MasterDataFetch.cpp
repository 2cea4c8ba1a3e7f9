// Fetching the centre's changed master data: the change list recorded, each kind's change ids
// announced, the kind's current data staged (whole, or not at all when the centre answers
// another count than is pending), and the goods sub-codes refilled.
#include "exchange/branch/MasterData.h"

#include "exchange/centre/CentreFormats.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

#include <stdexcept>

namespace tavrik::exchange::branch {

namespace {

using centre::Member;
using db::Query;
using db::Value;

// Every fetch request in this file starts here and carries the credentials alone. No change id,
// object kind or row limit is set, so a fetch relies on what was announced to the centre
// beforehand, see SendEdtObjectIDs.
template <class Op> Op fetchRequest(const TBranchSyncData& e)
{
    Op r;
    centre::setCredentials(r, e.credentials());
    return r;
}

// Replaces the Arabic letters yeh (U+064A) and kaf (U+0643) with their Persian forms (U+06CC and
// U+06A9). The two pairs look alike but compare as different characters, so a name typed with one
// form would not match a search typed with the other.
QString normalisedName(QString s)
{
    s.replace(QChar(1610), QChar(1740));
    s.replace(QChar(1603), QChar(1705));
    return s;
}

// Keeps absent apart from empty: a member the centre left out becomes a null of text type, while a
// present but empty string is staged as it came.
Value text(const Member<QString>& m)
{
    return m.present() ? Value(m.value()) : Value::null(Value::Type::Text);
}
// Same null rule as text(), with the letters normalised on the way. Just the goods names and the
// person's name go through it; the information texts show the name as the centre sent it.
Value name(const Member<QString>& m)
{
    return m.present() ? Value(normalisedName(m.value())) : Value::null(Value::Type::Text);
}
// Widens whichever integer type the member has to 64 bits, so one helper serves small ids and
// large ones. Absent gives an integer null, not 0, which leaves 0 usable as a real value.
template <class T> Value whole(const Member<T>& m)
{
    return m.present() ? Value(qlonglong(m.value())) : Value::null(Value::Type::Integer);
}
// Has no null outcome: absent and false both stage 0, and 1 needs a member that is present and
// true.
Value flag(const Member<bool>& m)
{
    return m.present() && m.value() ? 1 : 0;
}
// A decimal the centre sent; 0 when absent. A value beyond the money type refuses the answer.
Value amount(const Member<centre::Decimal>& m)
{
    if (!m.present())
        return Currency();
    // The conversion can come back empty, which is the out-of-range case. The throw happens while
    // the answer is still being turned into rows, so FetchList catches it before any staging table
    // is created, and a single bad decimal refuses the whole kind.
    const auto c = m.value().toCurrency();
    if (!c)
        throw std::runtime_error("the centre's answer is not valid: " +
                                 m.value().text().toStdString());
    return *c;
}
// Writes the date as fixed-width text, for instance 5 March 2024 as "2024/03/05", so that
// comparing the texts also compares the dates. An absent member and an invalid date take the same
// branch and are not told apart afterwards.
Value calendarDate(const Member<centre::DateTime>& m)
{
    return m.present() && m.value().date().isValid()
               ? Value(m.value().date().toString(QStringLiteral("yyyy/MM/dd")))
               : Value(QString());
}

using Columns = QList<std::pair<const char*, Value>>;
// One answer row made ready for staging, in a form that no longer depends on the centre's row
// type. This is what lets FetchList handle every kind with one loop.
struct Staged
{
    QString text; // the row's line in the information texts
    // The names serve both as column names and as bind parameter names, and they are pasted into
    // the SQL text unquoted. Keep them literals that match the staging table's columns; they must
    // never come from data.
    Columns columns;
};

// What FetchList does with the centre before it asks for the rows.
enum class Before
{
    // Used for goods and discounts: the fetch goes straight to the service already held.
    Nothing,
    Clock,
    // Used for persons. It is the one step whose result is checked, and a failed connection ends
    // the fetch with false.
    Connect
};

// How one kind's fetch is prepared and reported. textsOf fills it by position, and mismatch and
// header are neighbours of the same type, so swapping them compiles and merely logs the wrong
// text.
struct FetchTexts
{
    Before before;
    QString mismatch, header;
    // True logs the header before the centre is called, so it appears even when the fetch then
    // fails. False logs it after the count has matched and the staging table exists, so there it
    // also says that the answer was accepted.
    bool headerBefore;
    // logName labels the error line when the fetch throws. failure is a further line after it and
    // may be empty, as it is for the five goods properties, in which case nothing more is logged.
    QString logName, failure;
};

// Regions are answered after the switch instead of inside it, so every path returns a value while
// each enumerator still has its own case. A new kind without a case would silently get the region
// texts.
FetchTexts textsOf(ObjKind k)
{
    switch (k) {
    case ObjKind::Kprp1:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات مشخصه اول کالا."),
                QStringLiteral("لیست مشخصات فراخوانی شده جدول مشخصه اول کالا :"),
                false,
                QStringLiteral("ws_GetKProp1"),
                {}};
    case ObjKind::Kprp2:
        return {Before::Clock,
                QStringLiteral("اطلاعات جدید برای مشخصه دوم کالا وجود ندارد."),
                QStringLiteral("لیست مشخصات فراخوانی شده جدول مشخصه دوم کالا :"),
                true,
                QStringLiteral("ws_GetKProp2"),
                {}};
    case ObjKind::Kprp3:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات مشخصه سوم کالا."),
                QStringLiteral("لیست مشخصات فراخوانی شده جدول مشخصه سوم کالا :"),
                true,
                QStringLiteral("ws_GetKProp3"),
                {}};
    case ObjKind::Kprp4:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات مشخصه چهارم کالا."),
                QStringLiteral("لیست مشخصات فراخوانی شده جدول مشخصه چهارم کالا:"),
                false,
                QStringLiteral("ws_GetKProp4"),
                {}};
    case ObjKind::Kprp5:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات مشخصه پنجم کالا ."),
                QStringLiteral("لیست مشخصات فراخوانی شده جدول مشخصه پنجم کالا:"),
                true,
                QStringLiteral("ws_GetKProp5"),
                {}};
    case ObjKind::KUnit:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات واحد های کالا ."),
                QStringLiteral("شروع فرایند دریافت لیست واحدهای کالا :"),
                false,
                QStringLiteral("GetListOfUnit"),
                QStringLiteral("بروز خطا در دریافت لیست واحدهای کالا")};
    case ObjKind::Kala:
        return {Before::Nothing,
                QStringLiteral("خطا در دریافت اطلاعات مشخصه های کالا."),
                QStringLiteral("شروع فرایند دریافت لیست کالا ها :"),
                false,
                QStringLiteral("Get Kala List "),
                QStringLiteral("بروز خطا در دریافت داده های لیست کالاها")};
    case ObjKind::Saz:
        return {Before::Clock,
                QStringLiteral("اطلاعات جدید برای سازندگان کالا وجود ندارد."),
                QStringLiteral("خطا در دریافت اطلاعات سازندگان کالا "),
                true,
                QStringLiteral("GetListOfMaker"),
                QStringLiteral("بروز خطا در دریافت لیست سازندگان کالا")};
    case ObjKind::GIKala:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات گروه و بخش کالا."),
                QStringLiteral("شروع فرایند دریافت اطلاعات گروه و بخش کالا:"),
                false,
                QStringLiteral("GetListOfGiKala"),
                QStringLiteral("بروز خطا در دریافت لیست گروه و بخش کالا")};
    case ObjKind::Discount:
        return {Before::Nothing,
                QStringLiteral("خطا در دریافت اطلاعات مربوط به تخفیفات کالا از مرکز ."),
                QStringLiteral("شروع فرایند دریافت لیست تخفیفات اعمال شده از مرکز :"),
                false,
                QStringLiteral("GetListOfDiscount"),
                QStringLiteral("بروز خطا در دریافت داده های لیست تخفیف کالاها")};
    case ObjKind::Guys:
        return {Before::Connect,
                QStringLiteral("خطا در دریافت اطلاعات مربوط به اشخاص."),
                QStringLiteral("شروع فرایند دریافت لیست مشتریان / قسمت %1").arg(1),
                false,
                QStringLiteral("New_Guys"),
                QStringLiteral("بروز خطا در دریافت اطلاعات اشخاص")};
    case ObjKind::GGroup:
        return {Before::Clock,
                QStringLiteral("خطا در دریافت اطلاعات مربوط به گروه بندی مشتریان ."),
                QStringLiteral("شروع عملیات دریافت لیست گروه بندی اشخاص"),
                false,
                QStringLiteral("GetListOfGGroup"),
                QStringLiteral("بروز خطا در دریافت داده های لیست گروه بندی اشخاص")};
    case ObjKind::GRegion:
        break;
    }
    return {Before::Clock,
            QStringLiteral("خطا در دریافت اطلاعات مربوط به ناحیه بندی اشخاص ."),
            QStringLiteral("دریافت اطلاعات مربوط به ناحیه بندی اشخاص"),
            false,
            QStringLiteral("GetListOfRegion"),
            QStringLiteral("بروز خطا در دریافت لیست ناحیه بندی اشخاص")};
}

// The five goods properties differ only in the number inside their member names, so each overload
// below passes its own id, name and description, and all five end up with the same column names.
// The information line reads like "7 Red" for id 7 and name Red.
template <class Row>
Staged stagedProperty(const Row& r, const Member<qint16>& id, const Member<QString>& nm,
                      const Member<QString>& desc)
{
    return {QString::number(id.value()) + u' ' + nm.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"KPr_ID", whole(id)},
             {"KPr_Name", text(nm)},
             {"KPr_Desc", text(desc)}}};
}

// The staged overloads are picked by the row type of the answer. Supporting another kind means
// adding an overload here as well as a case in callKind. Every overload must stage CntID, because
// the staging index is built on it.
Staged staged(const centre::rows::KProp1& r)
{
    return stagedProperty(r, r.KPr1_ID, r.KPr1_Name, r.KPr1_Desc);
}
Staged staged(const centre::rows::KProp2& r)
{
    return stagedProperty(r, r.KPr2_ID, r.KPr2_Name, r.KPr2_Desc);
}
Staged staged(const centre::rows::KProp3& r)
{
    return stagedProperty(r, r.KPr3_ID, r.KPr3_Name, r.KPr3_Desc);
}
Staged staged(const centre::rows::KProp4& r)
{
    return stagedProperty(r, r.KPr4_ID, r.KPr4_Name, r.KPr4_Desc);
}
Staged staged(const centre::rows::KProp5& r)
{
    return stagedProperty(r, r.KPr5_ID, r.KPr5_Name, r.KPr5_Desc);
}
Staged staged(const centre::rows::Units& r)
{
    return {QString::number(r.Unit_ID.value()) + u' ' + r.Unit_Name.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"Unit_ID", whole(r.Unit_ID)},
             {"Unit_Name", text(r.Unit_Name)},
             {"Unit_PointFlag", flag(r.Unit_PointFlag)}}};
}
// The maker's code is text and leads the information line as it is; the numeric Sz_ID is staged
// beside it as a separate column.
Staged staged(const centre::rows::KSazandeh& r)
{
    return {r.M_Code.value() + u' ' + r.SZ_Name.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"M_Code", text(r.M_Code)},
             {"SZ_Name", text(r.SZ_Name)},
             {"SZ_B_Name", text(r.SZ_B_Name)},
             {"Sz_ID", whole(r.Sz_ID)}}};
}
Staged staged(const centre::rows::GIKala& r)
{
    return {r.GI_Code.value() + u' ' + r.GI_Name.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"GI_Code", text(r.GI_Code)},
             {"GI_Lvl", whole(r.GI_Lvl)},
             {"GI_Name", text(r.GI_Name)},
             {"GI_PCode", text(r.GI_PCode)}}};
}
// Most columns keep null for absent, but flags and amounts fall back to 0. The last columns, from
// HasTax on, are not read from the row at all: they are fixed starting values, the same for every
// goods item.
Staged staged(const centre::rows::KalaId2& r)
{
    // The group is staged as the centre sent it and resolved when the goods item is applied,
    // after the pass's groups.
    return {r.K_Code.value() + u' ' + r.K_Name1.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"K_Code", text(r.K_Code)},
             {"Barcode", text(r.Barcode)},
             {"M_Code", text(r.M_Code)},
             {"K_Desc", text(r.K_Desc)},
             {"K_CodeFani", text(r.K_CodeFani)},
             {"K_CodeUser", text(r.K_CodeUser)},
             {"K_Type", text(r.K_Type)},
             {"K_PropID1", whole(r.K_PropID1)},
             {"K_PropID2", whole(r.K_PropID2)},
             {"K_PropID3", whole(r.K_PropID3)},
             {"K_PropID4", whole(r.K_PropID4)},
             {"K_PropID5", whole(r.K_PropID5)},
             {"U_Code1", whole(r.U_Code1)},
             {"U_Code2", whole(r.U_Code2)},
             {"K_Name1", name(r.K_Name1)},
             {"K_Name2", name(r.K_Name2)},
             {"K_GI", text(r.K_GI)},
             {"Point_Flag", flag(r.Point_Flag)},
             {"Serial_flag", flag(r.Serial_flag)},
             {"Exp_Flag", flag(r.Exp_Flag)},
             {"Make_Flag", flag(r.Make_Flag)},
             {"CtrMojodi", flag(r.CtrMojodi)},
             {"Color_Flag", flag(r.Color_Flag)},
             {"Model_Flag", flag(r.Model_Flag)},
             {"Active", flag(r.Active)},
             {"VisibilityOnFactorSearch", flag(r.VisibilityOnFactorSearch)},
             {"P_Fo2", amount(r.P_Fo2)},
             {"R_Unit1_2", amount(r.R_Unit1_2)},
             {"K_NuInBox", amount(r.K_NuInBox)},
             {"TaxRate", amount(r.TaxRate)},
             {"DutyRate", amount(r.DutyRate)},
             {"HasTax", 0},
             {"K_PrKH", Currency()},
             {"K_PrFo", Currency()},
             {"K_PrRe", Currency()},
             {"All_Inventory", Currency()},
             {"K_CodeKala_Moshabeh", QString()}}};
}
// The centre's BrD_ members are staged under Dis_ names, and the row kind is spelled Rkind here.
// The free quantity is the exception among amounts: amount() would turn absent into 0, so the
// presence test keeps a null that later steps can tell from a real zero.
Staged staged(const centre::rows::Br_DiscountList& r)
{
    return {QString::number(r.BrD_ID.value()) + u' ' + r.BrD_Note.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.Rkind)},
             {"Dis_Id", whole(r.BrD_ID)},
             {"Dis_Note", text(r.BrD_Note)},
             {"Dis_AzDate", calendarDate(r.BrD_AzDate)},
             {"Dis_TaDate", calendarDate(r.BrD_TaDate)},
             {"Dis_AzTime", text(r.BrD_AzTime)},
             {"Dis_TaTime", text(r.BrD_TaTime)},
             {"Dis_KindOfKala", text(r.BrD_KindOfKala)},
             {"Dis_FreeKind", whole(r.BrD_FreeKind)},
             {"Dis_FreeQty",
              r.BrD_FreeQty.present() ? amount(r.BrD_FreeQty) : Value::null(Value::Type::Currency)},
             {"Dis_Priority", whole(r.BrD_Priority)}}};
}
// The row kind is spelled RKind on this type but staged as RowKind like the others. An absent
// credit becomes 0 while absent group, region and tax codes stay null. Tax_OstanCode is a constant
// 0, not a value from the centre.
Staged staged(const centre::rows::Guys& r)
{
    return {r.Guy_Code.value() + u' ' + r.G_Name.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RKind)},
             {"Addr", text(r.Addr)},
             {"Fax", text(r.Fax)},
             {"G_Group", whole(r.G_Group)},
             {"G_Kind", whole(r.G_Kind)},
             {"G_RFIDCode", text(r.G_RFIDCode)},
             {"G_RFIDPass", text(r.G_RFIDPass)},
             {"G_Region", whole(r.G_Region)},
             {"G_SMSNumber", text(r.G_SMSNumber)},
             {"GurantAddr", text(r.GurantAddr)},
             {"GurantDesc", text(r.GurantDesc)},
             {"GurantName", text(r.GurantName)},
             {"GurantTel", text(r.GurantTel)},
             {"GurantMobile", text(r.GurantMobile)},
             {"Guy_Code", text(r.Guy_Code)},
             {"LoyaltyScore", whole(r.LoyaltyScore)},
             {"LoyaltySitePass", text(r.LoyaltySitePass)},
             {"Mail", text(r.Mail)},
             {"National_Code", text(r.National_Code)},
             {"Note", text(r.Note)},
             {"Office_Adr", text(r.Office_Adr)},
             {"Office_Tel1", text(r.Office_Tel1)},
             {"Office_Tel2", text(r.Office_Tel2)},
             {"Office_name", text(r.Office_name)},
             {"Postal_Code", text(r.Postal_Code)},
             {"Print_Title", text(r.Print_Title)},
             {"RecommenderID", text(r.RecommenderID)},
             {"Tax_CityCode", whole(r.Tax_CityCode)},
             {"Tax_Code", text(r.Tax_Code)},
             {"Tax_GKind", whole(r.Tax_GKind)},
             {"Tax_PreTelCode", text(r.Tax_PreTelCode)},
             {"Tax_Skind", whole(r.Tax_Skind)},
             {"Tel", text(r.Tel)},
             {"Web", text(r.Web)},
             {"mobile", text(r.mobile)},
             {"G_Name", name(r.G_Name)},
             {"G_Active", flag(r.G_Active)},
             {"G_Credit", amount(r.G_Credit)},
             {"Tax_OstanCode", 0}}};
}
// The information line holds the name alone, without the id that most other kinds put in front.
Staged staged(const centre::rows::GuyGroup& r)
{
    return {r.GG_Name.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"GG_Id", whole(r.GG_Id)},
             {"GG_Name", text(r.GG_Name)},
             {"GG_Formula", text(r.GG_Formula)},
             {"GG_PFurmula", text(r.GG_PFurmula)},
             {"GG_Desc", text(r.GG_Desc)},
             {"GGP_Id", whole(r.GGP_Id)},
             {"GG_IsPriceGroup", flag(r.GG_IsPriceGroup)}}};
}
// The centre's PGR_ID is staged as PGR_Id. As with groups, only the name goes into the information
// line.
Staged staged(const centre::rows::GuyRegion& r)
{
    return {r.GR_Name.value(),
            {{"CntID", r.RowID.value()},
             {"RowKind", text(r.RowKind)},
             {"GR_Id", whole(r.GR_Id)},
             {"GR_Name", text(r.GR_Name)},
             {"GR_Desc", text(r.GR_Desc)},
             {"GR_ManageOfVisit", text(r.GR_ManageOfVisit)},
             {"GR_Visitor", text(r.GR_Visitor)},
             {"GR_VisitSchID", whole(r.GR_VisitSchID)},
             {"GR_VisitPointID", whole(r.GR_VisitPointID)},
             {"PGR_Id", whole(r.PGR_ID)},
             {"GR_HaveChild", flag(r.GR_HaveChild)}}};
}

// The answer's rows of one fetch operation.
template <class Op, class Get> QList<Staged> callList(TBranchSyncData& e, Get get)
{
    // The service pointer is used unchecked here, so callers must have tested it, as FetchList
    // does. The answer is held in a local for as long as its rows are being converted.
    const auto answer = e.service()->call(fetchRequest<Op>(e));
    QList<Staged> rows;
    // Converts every row in memory first. If one of them throws, nothing is returned and no
    // staging table has been touched.
    for (const auto& r : get(answer))
        rows << staged(r);
    return rows;
}

// Pairs each kind with its operation and the result member that holds its rows. The lambdas return
// the list by value, so the loop in callList works on its own copy. Regions come after the switch,
// as in textsOf.
QList<Staged> callKind(TBranchSyncData& e, ObjKind k)
{
    namespace c = centre;
    switch (k) {
    case ObjKind::Kprp1:
        return callList<c::ws_GetKProp1>(e, [](auto& a) { return a.ws_GetKProp1Result.value(); });
    case ObjKind::Kprp2:
        return callList<c::ws_GetKProp2>(e, [](auto& a) { return a.ws_GetKProp2Result.value(); });
    case ObjKind::Kprp3:
        return callList<c::ws_GetKProp3>(e, [](auto& a) { return a.ws_GetKProp3Result.value(); });
    case ObjKind::Kprp4:
        return callList<c::ws_GetKProp4>(e, [](auto& a) { return a.ws_GetKProp4Result.value(); });
    case ObjKind::Kprp5:
        return callList<c::ws_GetKProp5>(e, [](auto& a) { return a.ws_GetKProp5Result.value(); });
    case ObjKind::KUnit:
        return callList<c::ws_GetUnitList>(e,
                                           [](auto& a) { return a.ws_GetUnitListResult.value(); });
    case ObjKind::Kala:
        return callList<c::ws_GetkalaId>(e, [](auto& a) { return a.ws_GetkalaIdResult.value(); });
    case ObjKind::Saz:
        return callList<c::ws_GetKSazandeh>(
            e, [](auto& a) { return a.ws_GetKSazandehResult.value(); });
    case ObjKind::GIKala:
        return callList<c::ws_GIKalaList>(e, [](auto& a) { return a.ws_GIKalaListResult.value(); });
    case ObjKind::Discount:
        return callList<c::ws_GetDisCountList>(
            e, [](auto& a) { return a.ws_GetDisCountListResult.value(); });
    case ObjKind::Guys:
        return callList<c::ws_GetGuysId>(e, [](auto& a) { return a.ws_GetGuysIdResult.value(); });
    case ObjKind::GGroup:
        return callList<c::GetGuyGroup>(e, [](auto& a) { return a.GetGuyGroupResult.value(); });
    case ObjKind::GRegion:
        break;
    }
    return callList<c::GetGuyRegion>(e, [](auto& a) { return a.GetGuyRegionResult.value(); });
}

// Takes the name from the same numbered definition that FetchList passes to CreateStagingTable, so
// the index and the inserts address the table that was just created.
QString stagingName(ObjKind k)
{
    return TBranchSyncData::StagingTableDefinition(StagingKindOf(k)).name;
}

} // namespace

// This name is what the pending changes are matched by: the queries compare it, upper-cased, with
// the recorded ObjKind. Changing a name here makes that kind's recorded changes invisible, and its
// fetch then reports success without fetching.
QString ObjKindName(ObjKind k)
{
    // Indexed by the enumerator's numeric value, so the order must follow the declaration of
    // ObjKind exactly. The properties run downwards, from Kprp5 at index 0 to Kprp1 at index 4.
    // There is no range check.
    static const char* const names[] = {"Kprp5", "Kprp4",  "Kprp3",  "Kprp2",  "Kprp1",
                                        "Unit",  "Kala",   "Saz",    "GIKala", "Discount",
                                        "Guys",  "GGroup", "GRegion"};
    return QString::fromLatin1(names[int(k)]);
}

// The staging numbers run from 1 to 13 in an order of their own, so a cast of the enumerator
// cannot stand in for this switch: Kprp5 is entry 0 in the name table above but staging kind 8.
int StagingKindOf(ObjKind k)
{
    switch (k) {
    case ObjKind::KUnit:
        return 1;
    case ObjKind::GIKala:
        return 2;
    case ObjKind::Saz:
        return 3;
    case ObjKind::Kprp1:
        return 4;
    case ObjKind::Kprp2:
        return 5;
    case ObjKind::Kprp3:
        return 6;
    case ObjKind::Kprp4:
        return 7;
    case ObjKind::Kprp5:
        return 8;
    case ObjKind::Kala:
        return 9;
    case ObjKind::GGroup:
        return 10;
    case ObjKind::GRegion:
        return 11;
    case ObjKind::Guys:
        return 12;
    case ObjKind::Discount:
        break;
    }
    return 13;
}

// Records one announced change under the centre's change id, as an update first and an insert when
// there was nothing to update. Calling it again with the same id therefore rewrites the row and
// does not add a second one. Failures are logged and returned as false, not thrown.
bool MasterDataSync::SaveEdtObject(int changeId, const QString& editKind, const QString& objKind,
                                   const QString& editTime, const QString& editDate,
                                   const QString& objCode)
{
    // Stays unset when the first letter is none of D, E and N; the change is recorded all the
    // same.
    QString kind;
    // Only the first letter counts, in either case: "deleted" and "D" both give "Del". The empty
    // test comes first because at(0) must not be called on an empty string.
    const QChar first = editKind.isEmpty() ? QChar() : editKind.at(0).toUpper();
    if (first == u'D')
        kind = QStringLiteral("Del");
    else if (first == u'E')
        kind = QStringLiteral("Edt");
    else if (first == u'N')
        kind = QStringLiteral("New");
    try {
        // A change an earlier call recorded and could not confirm is recorded again in its
        // place, its mark kept: it was applied once already.
        db::Transaction tr(e.connection(), db::Connection::Lock::Write, QStringLiteral("branch"));
        // Sets every column it knows and leaves the others alone, which is how the mark survives.
        // Update and insert share one write transaction, so no other writer can add the same id
        // between them.
        Query u(e.connection(), QStringLiteral("UPDATE branch.BrEdtObject SET EdtKind = :K, "
                                               "ObjKind = :O, ObjCode = :C, EdDate = :D, EdTime "
                                               "= :T WHERE CntID = :I"));
        u.bind(QStringLiteral("K"), kind)
            .bind(QStringLiteral("O"), objKind)
            .bind(QStringLiteral("C"), objCode)
            .bind(QStringLiteral("D"), editDate)
            .bind(QStringLiteral("T"), editTime)
            .bind(QStringLiteral("I"), changeId)
            .exec();
        // Zero means that no row has this id. SQLite and PostgreSQL both count matched rows, so
        // rewriting identical values still gives 1 and does not fall through to an insert of a
        // duplicate.
        if (u.rowsAffected() == 0)
            Query(e.connection(),
                  QStringLiteral("INSERT INTO branch.BrEdtObject (CntID, EdtKind, ObjKind, "
                                 "ObjCode, EdDate, EdTime) VALUES (:I, :K, :O, :C, :D, :T)"))
                .bind(QStringLiteral("K"), kind)
                .bind(QStringLiteral("O"), objKind)
                .bind(QStringLiteral("C"), objCode)
                .bind(QStringLiteral("D"), editDate)
                .bind(QStringLiteral("T"), editTime)
                .bind(QStringLiteral("I"), changeId)
                .exec();
        tr.commit();
        return true;
    } catch (const std::exception& ex) {
        e.LogBadMessage(QString::fromUtf8(ex.what()), QString());
        return false;
    }
}

// Tells the centre which changes of one kind are wanted, in batches, and answers "OK" only when
// the centre's last count equals the number of ids read here. GetObjFromCenter compares that exact
// text.
QString MasterDataSync::SendEdtObjectIDs(const QString& objKind)
{
    QList<qint32> ids;
    Query q(e.connection(), QStringLiteral("SELECT CntID FROM branch.BrEdtObject WHERE "
                                           "UPPER(TRIM(ObjKind)) = UPPER(:K) ORDER BY CntID"));
    q.bind(QStringLiteral("K"), objKind).exec();
    while (q.next())
        ids << qint32(q.at(0).toInt64());
    // The cursor is closed before the calls to the centre begin, so it is not held open while they
    // run.
    q.close();
    const qint64 m = ids.size();
    // The centre's list has to start empty: the count checked at the end covers this kind's ids
    // alone, and ids left from an earlier kind would upset it.
    e.ClearCenterExcludeIDs();
    qint64 last = 0;
    for (const QString& batch : centre::BuildExcludeIdBatches(ids)) {
        // The answer is read as a running total, not as the size of the batch. For 450 ids cut
        // into 200, 200 and 50, the answers must be 200, 400 and 450. If the second batch answers
        // 0, the loop stops with last at 200, which differs from 450 and gives "Not OK".
        const int answer = e.AppendCenterExcludeIDs(batch);
        if (answer <= 0)
            break;
        last = answer;
    }
    return last == m ? QStringLiteral("OK") : QStringLiteral("Not OK");
}

// Runs one kind's fetch in its required order: count the pending changes, announce their ids, then
// fetch. True means either that the rows are staged or that there was nothing to do, so a caller
// cannot take it as proof that a staging table exists.
bool MasterDataSync::GetObjFromCenter(ObjKind k)
{
    const QString kind = ObjKindName(k);
    // Counted whole: a kind with more than 32767 pending changes must not wrap.
    const qint64 pending = Query::scalar(e.connection(),
                                         QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject "
                                                        "WHERE UPPER(TRIM(ObjKind)) = UPPER(:K)"),
                                         {{QStringLiteral("K"), kind}})
                               .toInt64();
    // With nothing pending the centre is not contacted at all.
    if (pending <= 0)
        return true;
    // Stops here if the ids did not arrive in full, since the fetch request itself names no ids
    // and the answer would not correspond to the pending changes.
    if (SendEdtObjectIDs(kind) != u"OK") {
        e.LogBadMessage(MasterTexts::SendIdsFailed, QString());
        return false;
    }
    // The limit keeps the count within int, and it is also the number the answer must match:
    // 250000 pending changes make FetchList expect exactly 200000 rows.
    return FetchList(k, int(std::min<qint64>(pending, 200000)));
}

// Fetches one kind and fills its staging table. The order matters: the answer is converted and
// counted before the table is created, so a refused answer leaves staging as it was. Errors from
// the try block are logged and become false.
bool MasterDataSync::FetchList(ObjKind k, int expected)
{
    const FetchTexts t = textsOf(k);
    if (t.before == Before::Clock)
        e.RefreshCentreClock();
    else if (t.before == Before::Connect && !e.ConnectToCenter())
        return false;
    try {
        // Checked after the preparation above, because that step may be what establishes the
        // connection. The throw sends a missing service through the same logging as a failed call.
        if (!e.service())
            throw std::runtime_error("not connected to the centre");
        if (t.headerBefore)
            e.LogGoodMessage(t.header);
        const QList<Staged> rows = callKind(e, k);
        // The match must be exact. With 12 changes pending, 11 rows are refused just as 13 are: a
        // missing row would leave a change with nothing to read. The mismatch is logged as
        // information and not as an error.
        if (rows.size() != expected) {
            e.LogGoodMessage(t.mismatch);
            return false;
        }
        const QString table = stagingName(k);
        e.CreateStagingTable(StagingKindOf(k));
        // Each change reads its staged row by CntID: without the index a pass of n changes
        // would read the table n times.
        e.connection().execute(
            e.connection().isSQLite()
                ? QStringLiteral("CREATE INDEX temp.%1_CntID ON %1 (CntID)").arg(table)
                : QStringLiteral("CREATE INDEX %1_CntID ON pg_temp.%1 (CntID)").arg(table));
        if (!t.headerBefore)
            e.LogGoodMessage(t.header);
        // The column list below is taken from the first row, so an empty answer has to leave here.
        // It gets this far only when the caller expected 0 rows, and the empty staging table then
        // already exists.
        if (rows.isEmpty())
            return true;
        // Builds the two lists side by side, for example "CntID, RowKind" and ":CntID, :RowKind".
        // The first row can speak for all because a kind's rows come from one staged overload,
        // which lists the same columns every time.
        QString cols, params;
        for (const auto& [column, value] : rows.first().columns) {
            cols += (cols.isEmpty() ? QString() : QStringLiteral(", ")) + QLatin1String(column);
            params += (params.isEmpty() ? QStringLiteral(":") : QStringLiteral(", :")) +
                      QLatin1String(column);
        }
        // The kind's rows are staged whole or not at all.
        db::Transaction tr(e.connection(), db::Connection::Lock::Deferred);
        // One statement serves all rows. Each pass binds every parameter again, nulls included, so
        // no value carries over from the row before.
        Query ins(e.connection(),
                  QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, cols, params));
        for (int i = 0; i < rows.size(); ++i) {
            // Logged before the insert, so when a row is refused the last information line shows
            // which one it was. Numbering starts at 0.
            e.LogGoodMessage(QString::number(i), QStringLiteral(" : "), rows[i].text);
            for (const auto& [column, value] : rows[i].columns)
                ins.bind(QLatin1String(column), value);
            ins.exec();
        }
        tr.commit();
        return true;
    } catch (const std::exception& ex) {
        // Reached with the transaction uncommitted if an insert failed, so none of the kind's rows
        // remain even though the information lines above may list several of them.
        e.LogBadMessage(t.logName, QString::fromUtf8(ex.what()));
        if (!t.failure.isEmpty())
            e.LogGoodMessage(t.failure);
        return false;
    }
}

// Adds the number of recorded goods changes to total, and it is the sum that decides. A caller
// that passes in 2 gets the sub-codes cleared even when no goods change is recorded; passing 0
// makes it depend on goods alone.
void MasterDataSync::ClearKalaOCodeIfKalaEdited(qint32& total)
{
    total += qint32(Query::scalar(e.connection(),
                                  QStringLiteral("SELECT COUNT(*) FROM branch.BrEdtObject WHERE "
                                                 "UPPER(TRIM(ObjKind)) = 'KALA'"))
                        .toInt64());
    if (total > 0)
        e.connection().execute(QStringLiteral("DELETE FROM KalaOCode"));
}

// Refills the goods sub-codes from the centre's full list. Unlike the other kinds it announces no
// ids, checks no count and uses no staging table, but writes straight into KalaOCode.
bool MasterDataSync::GetKalaOCodeList()
{
    bool ok = false;
    try {
        e.RefreshCentreClock();
        if (!e.service())
            throw std::runtime_error("not connected to the centre");
        const auto answer = e.service()->call(fetchRequest<centre::ws_GetKalaOCodeList>(e));
        const auto& list = answer.ws_GetKalaOCodeListResult.value();
        // An empty answer counts as success and leaves the present sub-codes in place; the delete
        // belongs to the other branch only.
        if (list.isEmpty()) {
            e.LogGoodMessage(QStringLiteral("اطلاعات جدید برای کد فرعی کالا وجود ندارد."));
            ok = true;
        } else {
            e.LogGoodMessage(QStringLiteral("شروع فرایند دریافت لیست کدهای فرعی :"));
            // The table is refilled whole: a sub-code the centre refuses leaves the earlier
            // table in place rather than half of the new one.
            db::Transaction tr(e.connection());
            // Done inside the outer transaction, so the old rows are really gone only if the
            // commit below is reached.
            e.connection().execute(QStringLiteral("DELETE FROM KalaOCode"));
            Query ins(e.connection(),
                      QStringLiteral("INSERT INTO KalaOCode (K_Code, K_OCode) VALUES (:K, :O)"));
            ok = true;
            for (int i = 0; i < list.size(); ++i) {
                const auto& r = list[i];
                e.LogGoodMessage(QString::number(i), QStringLiteral(" : "),
                                 r.K_Code.value() + QStringLiteral(" : ") + r.K_OCode.value());
                // Each row has its own inner transaction and its own catch, so one refusal does
                // not end the loop. The remaining rows are still tried, and a single run logs
                // every refused sub-code with its goods code.
                try {
                    db::Transaction one(e.connection());
                    ins.bind(QStringLiteral("K"), r.K_Code.value())
                        .bind(QStringLiteral("O"), r.K_OCode.value())
                        .exec();
                    one.commit();
                } catch (const std::exception& ex) {
                    e.LogBadMessage(QStringLiteral("GetKalaOCodeList"),
                                    QString::fromUtf8(ex.what()), r.K_Code.value());
                    // Never set back to true within the loop: with 500 rows and one refusal, the
                    // 499 accepted rows are dropped too.
                    ok = false;
                }
            }
            if (ok)
                tr.commit();
        }
        // Closes the log for the empty answer as well as for the refill, once the outer
        // transaction has ended either way.
        e.LogGoodMessage(ok ? QStringLiteral("اتمام فراخوانی اطلاعات کدهای فرعی  کالا")
                            : QStringLiteral("بروز خطا در ثبت کدهای فرعی کالاها"));
    } catch (const std::exception& ex) {
        e.LogBadMessage(QStringLiteral("GetKalaOCodeList"), QString::fromUtf8(ex.what()));
    }
    return ok;
}

} // namespace tavrik::exchange::branch
