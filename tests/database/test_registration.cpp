// Registration: the schema steps, procedures and demo steps registered by the libraries' register
// calls are exactly those the sources define, with the numbers and names they had when they
// registered themselves at start, and a second register call changes nothing.
#include "accounting/Registration.h"
#include "app/report/ReportDemo.h"
#include "database/Demo.h"
#include "database/Registration.h"
#include "database/Schema.h"
#include "devices/Registration.h"
#include "documents/Registration.h"
#include "goods/Registration.h"
#include "persons/Registration.h"
#include "platform/db/StoredProc.h"
#include "retail/Registration.h"
#include "treasury/Registration.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace tavrik;
using database::Area;

namespace {

// Guards the explicit registration of schema steps, procedures and demo steps from two sides. The
// first test compares what the registries hold with the lists written out here, including the
// numbers and the order of the steps. The second reads the program's sources as text, picks out
// each registration macro and looks its entry up in the registries, then compares the totals. Both
// start with registerAll, which fills registries shared by the whole process. A new step must
// therefore be added to the lists here as well as to its library.
struct StepRow
{
    // The area belongs to a step's identity, because numbers repeat between areas: 100 and 2000
    // each occur in Master, CompanyYear and Branch.
    Area area;
    int number;
    const char* name;
};

// The steps as they stood before registration became explicit: numbers and order never change.
const StepRow kSteps[] = {
    {Area::Master, 100, "companies and fiscal years"},
    {Area::Master, 110, "versions"},
    {Area::Master, 120, "report templates"},
    {Area::Master, 1000, "solar date functions PDate and GDate"},
    {Area::Master, 2000, "company options of the start-up"},
    {Area::Master, 2010, "company print options"},
    {Area::Master, 2500, "menu font of the main window"},
    {Area::Master, 2800, "label description choices"},
    {Area::Master, 2900, "report header layout and print labels"},
    {Area::CompanyYear, 100, "versions"},
    {Area::CompanyYear, 2000, "option tables"},
    {Area::CompanyYear, 2010, "accounting settings and lists"},
    {Area::CompanyYear, 2020, "goods, warehouses and persons used at start"},
    {Area::CompanyYear, 2030, "cash stations, cashiers and shifts"},
    {Area::CompanyYear, 2040, "alerts and reminders"},
    {Area::CompanyYear, 2050, "activity and price logs"},
    {Area::CompanyYear, 2500, "cashier login counters and accounts"},
    {Area::CompanyYear, 2510, "cash boxes"},
    {Area::CompanyYear, 2520, "shift close figures"},
    {Area::CompanyYear, 2530, "person data of the sales-return preset"},
    {Area::CompanyYear, 2540, "back-office rights of cashier groups"},
    {Area::CompanyYear, 2600, "chart of accounts and voucher articles"},
    {Area::CompanyYear, 2610, "voucher and account totals"},
    {Area::CompanyYear, 2700, "invoice lines, working invoices and visitor wages"},
    {Area::CompanyYear, 2800, "lookup lists, label sheets and the label queue"},
    {Area::CompanyYear, 2850, "touch panel cards"},
    {Area::CompanyYear, 3000, "working invoices of the sale counter"},
    {Area::CompanyYear, 3100, "scale receipts and basket keys"},
    {Area::CompanyYear, 3140, "sale conditions"},
    {Area::CompanyYear, 3150, "payment window settings and marketers"},
    {Area::CompanyYear, 3200, "issued counter invoices"},
    {Area::CompanyYear, 3250, "what the counter's reports read"},
    {Area::CompanyYear, 3300, "correction of issued counter invoices"},
    {Area::CompanyYear, 3330, "basket unit counts"},
    {Area::CompanyYear, 3400, "sales returns of the counter"},
    {Area::CompanyYear, 3420, "aggregate barcode layouts"},
    {Area::CompanyYear, 3500, "shift names"},
    {Area::CompanyYear, 3530, "the station of each card deduction"},
    {Area::CompanyYear, 3540, "card terminal trace and reference numbers"},
    {Area::CompanyYear, 4100, "card terminal settings"},
    {Area::CompanyYear, 4110, "label scales and their memory slots"},
    {Area::CompanyYear, 4120, "the store price option takes the scales' price kinds"},
    {Area::CompanyYear, 5000, "goods, units, groups, makers, prices and stock"},
    {Area::CompanyYear, 5010, "goods and sale rule functions"},
    {Area::CompanyYear, 5100, "goods search key and name index"},
    {Area::CompanyYear, 5101, "goods code trigram indexes"},
    {Area::CompanyYear, 5200, "warehouses, sections and shelves, keepers"},
    {Area::CompanyYear, 5300, "goods groups, units, models, colours and property values"},
    {Area::CompanyYear, 5400, "goods pictures, makers' unique names and codes"},
    {Area::CompanyYear, 5600, "last sale and purchase price functions"},
    {Area::CompanyYear, 5700, "goods sub-codes, agreements, opening stock and web data"},
    {Area::CompanyYear, 5710, "suppliers' agreements and booths"},
    {Area::CompanyYear, 5720, "goods list group and section order"},
    {Area::CompanyYear, 5740, "goods list filter row order"},
    {Area::CompanyYear, 5800, "sector goods links"},
    {Area::CompanyYear, 5950, "conversion headings"},
    {Area::CompanyYear, 6000, "persons, their accounts, groups and phone-book links"},
    {Area::CompanyYear, 6010, "person account function"},
    {Area::CompanyYear, 6050, "customer cards and loyalty points"},
    {Area::CompanyYear, 6100, "persons list key, opening links, personnel and shareholder columns"},
    {Area::CompanyYear, 6110, "account and region functions"},
    {Area::CompanyYear, 6120, "person code number index"},
    {Area::CompanyYear, 6130, "person name order of the picker"},
    {Area::CompanyYear, 6200, "SMS templates, queue and sent messages"},
    {Area::CompanyYear, 6210, "headers the texts after invoices and money documents read"},
    {Area::CompanyYear, 6300, "statement marks, commitments and returned cheques"},
    {Area::CompanyYear, 7100, "service items and service invoices"},
    {Area::CompanyYear, 7200, "line tracking: models, colours, batches and serials"},
    {Area::CompanyYear, 7300, "warehouse documents: receipts and issues"},
    {Area::CompanyYear, 7310, "warehouse document lines: their tracking rows"},
    {Area::CompanyYear, 7400, "goods kardex index"},
    {Area::CompanyYear, 7500, "stock movements keyed by document series; numbering"},
    {Area::CompanyYear, 7650, "goods list heading orders"},
    {Area::CompanyYear, 7660, "persons list heading orders"},
    {Area::CompanyYear, 7800, "issued invoices: headers, lines, dispatch notes"},
    {Area::CompanyYear, 8100, "money documents: banks, funds and invoice links"},
    {Area::CompanyYear, 9100, "account visibility and the chart's parent order"},
    {Area::CompanyYear, 9200, "voucher entry: reconciliation marks, special vouchers"},
    {Area::CompanyYear, 10400, "the tax middleware's reports"},
    {Area::CompanyYear, 10600, "the centre's groups, regions and goods visibility"},
    {Area::CompanyYear, 10700, "branch documents: purchases, returns, stock taking"},
    {Area::Branch, 100, "branch options"},
    {Area::Branch, 2000, "branch state and the centre's lists"},
    {Area::Branch, 2700, "edited objects for the branches"},
    {Area::Branch, 10100, "link to the centre and its failure log"},
    {Area::Branch, 10600, "the centre's change list"},
};

// The order of these names does not matter, because they are sorted before the comparison. Each
// name may stand here only once, since lists and not sets are compared and a repeated name would
// make the two differ.
const char* const kProcedures[] = {
    "CalcPriceForGuy",
    "BRLogBrAct",
    "AssignKalaToAnbar",
    "AssignKalaSector",
    "RemoveAssignSector",
    "CalcVisitPrice",
    "CanED_Factor",
    "CheckConditionSale",
    "Chk_CashierPass",
    "Close_Cash",
    "Correction_F_Store",
    "Create_Anbar",
    "Create_All_Kala_in_Anbar",
    "createtmpFromFactor",
    "Create_Kala_Model",
    "Create_Model_Color",
    "Create_View_Retail",
    "Del_AnberID",
    "Del_AnbarPart",
    "Del_F_Store",
    "Del_Non_Selected_Exp",
    "Del_Non_Selected_Model",
    "Del_GI_Kala",
    "Del_Unit",
    "Edit_Kala_Group",
    "GCardNotCommitRec",
    "GCard_CancelAction",
    "GCard_CommitAction",
    "GCard_NewAction",
    "GetPosVajh",
    "LastPr_KhAtDate",
    "Last_Guy_Code",
    "New_Color",
    "New_Defined_Value",
    "New_AnbarPart",
    "New_Guy",
    "Edit_Guys",
    "Del_Guy",
    "New_Acc_Code",
    "Del_Acc_Code",
    "New_Sazandeh",
    "New_Scale",
    "Del_Scale",
    "New_SendSms",
    "new_BulkSms",
    "New_Personnel",
    "del_personnel",
    "New_Kala_Group",
    "New_Kala_Item",
    "New_Kala",
    "Edit_Kala",
    "Last_Kala_Code",
    "FnFindKala",
    "Del_Kala",
    "Del_KalaWithoutUse",
    "Add_KalaOCode",
    "UpdateKalaProperty",
    "Sodore_BY_Mojodi",
    "Del_BY_M",
    "New_Model",
    "New_Tele",
    "New_TmpHFactor",
    "New_TmpHPos",
    "New_TmpH_Daryaft_VajhPOS",
    "New_Unit",
    "New_KProp1",
    "New_KProp2",
    "New_KProp3",
    "New_KProp4",
    "New_KProp5",
    "New_RetailDiscount",
    "Del_RetailDiscount",
    "New_GuyGroup",
    "Del_GuyGroup",
    "New_GuyRegion",
    "Del_GuyRegion",
    "N_TmpBill_OU",
    "N_TmpBill_Record",
    "N_TmpBill_Record_BAB",
    "N_TmpVajh_Record",
    "N_UserActivity",
    "Pr_HistoryLog",
    "RemoveKalaFromAnbar",
    "RemoveAssignColorFromModel",
    "RemoveAssignModel",
    "Sabte_TabdilKala",
    "SetFixLastSanad",
    "Set_TmpExpRowId_ToParent",
    "Set_TmpModelRowId_ToParent",
    "Set_TmpSerialRowId_ToParent",
    "Sodore_Bfo_Store",
    "Sodore_F_Store",
    "UpdateKPriceByOne",
    "UpdateKPriceByGroup",
    "uspLockUpKala",
    "usp_DBConnectedUserCount",
    "usp_Guy_ReView",
    "Usp_KalaRate",
    "usp_SK_Arzesh",
    "Create_View_FS",
    "N_TmpBillS_Record",
    "New_TmpH_FS",
    "Sodore_F_S",
    "Correction_F_S",
    "Del_F_S",
    "Last_KalaS_Code",
    "New_KalaS",
    "New_KalaS_Group",
    "CalcGuyMandeForBillGuy",
    "new_FutureCommiment",
    "N_Tmp_FactorModel",
    "N_Tmp_FactorColor",
    "N_Tmp_FactorExp",
    "N_Tmp_FactorSerial",
    "Set_TmpColorRowId_ToModel",
    "Del_Non_Selected_Color",
    "Del_Non_Selected_Serial",
    "Create_View_Resid_Kala",
    "Create_View_Havaleh_Kala",
    "Correction_ResidAnbar",
    "Correction_HavalehAnbar",
    "Del_ResidAnbar",
    "Del_HavalehAnbar",
    "Create_View_FO",
    "Create_View_KH",
    "Create_View_BFO",
    "Create_View_BKH",
    "CalcCapillaryDiscount",
    "MandehKala",
    "New_Heads",
    "N_Sanad_Record",
    "Edit_Sanad_Record",
    "D_Sanad_Record",
    "Sodore_Sanad",
    "De_Sodore_Sanad",
    "TransferSanad",
    "CopySanad",
    "Del_Empty_Sanad",
    "New_TmpH_Daryaft_Vajh",
    "New_TmpH_Pardakhte_Vajh",
    "New_Bank",
    "New_Sandogh",
    "Sodore_F_KH",
    "Sodore_F_BKH",
    "Sodore_Fz_Mafghod",
    "Del_F_KH",
    "Del_F_BKH",
    "CalcArzesh_DStocking",
    "Sodore_BrRecipeChangePrice",
    "Del_BrRecipeChangePrice",
};

// Order number and name of each demo step. The whole list is compared in sequence with what the
// registry returns, so a new entry has to go in at its place by number and not at the end.
const std::pair<int, const char*> kDemoSteps[] = {
    {1900, "start-up options of the company"},
    {2000, "start-up options"},
    {2500, "counter: accounts, station, cashier and shift"},
    {2900, "reports: the shipped templates"},
    {4110, "scales: a Radin scale with its empty memory slots"},
    {5000, "goods: units, groups, goods, stock and a discount rule"},
    {5950, "conversion: the headings of goods in conversion"},
    {6000, "persons: accounts of the demo persons"},
    {7100, "service invoices: headings, a group, services and line notes"},
    {7200, "line tracking: a goods sold by batch and one by serial number"},
    {8100, "treasury: a fund and a bank with their accounts"},
    {9100, "chart: the parents and children of the demo accounts"},
    {10400, "tax reporting: the middleware's address and the fiscal memory"},
};

// Both tests register through this one function, so a new library's register call belongs here
// too; without it the library's entries would be missing from the registries in both tests.
void registerAll()
{
    accounting::registerAccounting();
    database::registerDatabase();
    goods::registerGoods();
    documents::registerDocuments();
    persons::registerPersons();
    devices::registerDevices();
    treasury::registerTreasury();
    retail::registerRetail();
    app::registerReportDemo();
}

QString sourceDir()
{
    // The variable has to be set in the environment of the test run. When it is not, the result is
    // an empty string and the search below starts from paths such as /platform.
    return qEnvironmentVariable("TAVRIK_SOURCE_DIR");
}

// The text of every C++ source of the program's libraries (tests and benchmarks left out).
QStringList librarySources()
{
    QStringList out;
    // Library folders are listed by name, so a new one must be added here. Otherwise its
    // definitions are not read, and the totals at the end of the second test no longer agree with
    // the registries.
    for (const char* folder :
         {"platform", "common", "accounting", "database", "app", "goods", "documents", "persons",
          "treasury", "devices", "exchange", "retail"}) {
        // Subfolders are searched as well, but only .cpp files are read; a registration macro used
        // in a header would not be counted.
        QDirIterator it(sourceDir() + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // A file that cannot be opened is passed over without a message here. If it defines
            // something, the totals at the end of the second test come out too low.
            if (f.open(QIODevice::ReadOnly))
                out << QString::fromUtf8(f.readAll());
        }
    }
    return out;
}

} // namespace

TEST(Registration, TheRegisteredEntriesAreThoseOfBefore)
{
    registerAll();
    registerAll(); // idempotent: a second call would stop the process on a duplicate
    // Each area is compared separately, so a step registered under the wrong area shows up twice:
    // as missing in one and as surplus in the other.
    for (Area area : {Area::Master, Area::CompanyYear, Area::Branch}) {
        // Pairs in a vector make the comparison strict: a changed number, a reworded name or a
        // different order each fails it. The rows of kSteps must therefore stand, within their
        // area, in the order in which the registry returns them.
        std::vector<std::pair<int, QString>> want;
        for (const StepRow& r : kSteps)
            if (r.area == area)
                want.emplace_back(r.number, QString::fromUtf8(r.name));
        std::vector<std::pair<int, QString>> got;
        for (const database::SchemaStep& s : database::SchemaRegistry::steps(area))
            got.emplace_back(s.number, s.name);
        EXPECT_EQ(got, want) << qPrintable(database::areaName(area));
    }
    QStringList wantProcs;
    for (const char* p : kProcedures)
        wantProcs << db::ProcedureRegistry::normalise(QString::fromUtf8(p));
    // Both sides go through the same normalise call, so only differences that it keeps can fail
    // the test, and sorting makes the order of registration irrelevant.
    QStringList gotProcs;
    for (const QString& n : db::ProcedureRegistry::names())
        gotProcs << db::ProcedureRegistry::normalise(n);
    wantProcs.sort();
    gotProcs.sort();
    EXPECT_EQ(gotProcs, wantProcs);
    std::vector<std::pair<int, QString>> wantDemo;
    for (const auto& [order, name] : kDemoSteps)
        wantDemo.emplace_back(order, QString::fromUtf8(name));
    // No sorting here: the order of the demo steps is part of what is checked.
    EXPECT_EQ(database::DemoRegistry::steps(), wantDemo);
}

// A definition that no register call names would never run: every one in the sources must be
// registered. Wrappers (a macro whose first argument is the procedure's name) count too.
TEST(Registration, EveryDefinitionInTheSourcesIsRegistered)
{
    // Repeated here because this test may be run alone, without the first one having filled the
    // registries.
    registerAll();
    const QStringList sources = librarySources();
    ASSERT_FALSE(sources.isEmpty()) << "TAVRIK_SOURCE_DIR names no source tree";
    // Names of the macros that define a procedure. It starts with the basic one, and the loop
    // below adds the wrappers found in the sources.
    QSet<QString> procMacros{QStringLiteral("REGISTER_PROCEDURE")};
    // Matches a wrapper's #define: group 1 is its name and group 2 its first parameter, and the
    // back reference demands that this same parameter is the first thing handed to
    // REGISTER_PROCEDURE. The wrapper has to be laid out with a backslash after its parameter list
    // and another after the opening bracket to be recognised.
    const QRegularExpression wrapper(
        QStringLiteral(R"(#define (\w+)\((\w+)[^)]*\)\s*\\\s*REGISTER_PROCEDURE\(\s*\\\s*\2\b)"));
    // All sources are searched for wrappers before any use is counted, so that a use is recognised
    // whichever file is read first.
    for (const QString& text : sources)
        for (auto m = wrapper.globalMatch(text); m.hasNext();)
            procMacros << m.next().captured(1);
    // This also matches ordinary calls at the start of a line, anything of the form word(word, and
    // the check against procMacros below sorts them out. Multiline mode lets ^ match at every
    // line, not only at the start of the file.
    const QRegularExpression procUse(QStringLiteral(R"(^\s*(\w+)\(\s*(\w+)\s*,)"),
                                     QRegularExpression::MultilineOption);
    // Takes both forms of schema step, STEP and CODE. Group 1 is the number and group 2 the area
    // as written in the source, so REGISTER_SCHEMA_STEP(2600, CompanyYear, gives 2600 and
    // CompanyYear.
    const QRegularExpression stepUse(
        QStringLiteral(R"(^\s*REGISTER_SCHEMA_(?:STEP|CODE)\(\s*(\d+),\s*(\w+),)"),
        QRegularExpression::MultilineOption);
    const QRegularExpression demoUse(QStringLiteral(R"(^\s*REGISTER_DEMO_STEP\(\s*(\d+),)"),
                                     QRegularExpression::MultilineOption);
    int procs = 0, steps = 0, demos = 0;
    for (const QString& text : sources) {
        for (auto m = procUse.globalMatch(text); m.hasNext();) {
            const auto u = m.next();
            // Passes over calls of other functions, and also the word procName, which is treated
            // as a macro's parameter and not as a procedure. Neither is counted, or the total
            // below would be too high.
            if (!procMacros.contains(u.captured(1)) || u.captured(2) == u"procName")
                continue;
            ++procs;
            // An EXPECT and not an ASSERT, so that one run names every procedure that lacks its
            // registration and still reaches the totals.
            EXPECT_NE(db::ProcedureRegistry::find(u.captured(2)), nullptr)
                << "procedure " << qPrintable(u.captured(2)) << " is not registered";
        }
        for (auto m = stepUse.globalMatch(text); m.hasNext();) {
            const auto u = m.next();
            ++steps;
            const int number = u.captured(1).toInt();
            // The number alone would not do: a CompanyYear step 100 left unregistered would seem
            // present because Master and Branch have a 100 too. The search therefore stays within
            // the area named in the source.
            bool found = false;
            for (Area area : {Area::Master, Area::CompanyYear, Area::Branch}) {
                // The source gives the area as an identifier and areaName gives it as text, so
                // hyphens are removed and case is ignored: a name written company-year then
                // matches CompanyYear.
                if (database::areaName(area).remove(u'-').compare(u.captured(2),
                                                                  Qt::CaseInsensitive) != 0)
                    continue;
                for (const database::SchemaStep& s : database::SchemaRegistry::steps(area))
                    found = found || s.number == number;
            }
            EXPECT_TRUE(found) << "schema step " << qPrintable(u.captured(2)) << " " << number
                               << " is not registered";
        }
        for (auto m = demoUse.globalMatch(text); m.hasNext();) {
            const int order = m.next().captured(1).toInt();
            ++demos;
            // Demo steps have no area, so their order number is enough to find them.
            bool found = false;
            for (const auto& [o, name] : database::DemoRegistry::steps())
                found = found || o == order;
            EXPECT_TRUE(found) << "demo step " << order << " is not registered";
        }
    }
    // The totals catch what the loops cannot: an entry in the registry whose definition was not
    // seen, or a definition that stands in the sources twice. They also guard the patterns
    // themselves, for if a macro's layout changed and nothing matched, the loops would pass
    // without checking anything, while the count here would be 0.
    EXPECT_EQ(procs, int(db::ProcedureRegistry::names().size()));
    // Compared with the written list, whose rows cover all three areas together, just as steps
    // counts definitions of every area.
    EXPECT_EQ(steps, int(std::size(kSteps)));
    EXPECT_EQ(demos, int(std::size(kDemoSteps)));
}
