// The entries this library owns, listed by name: each REGISTER_SCHEMA_STEP/CODE,
// REGISTER_PROCEDURE and REGISTER_DEMO_STEP of database/, and each file's SQLite functions
// (TAVRIK_SQLITE_FUNCTIONS_FN), defines one function that is named here. A definition missing from
// these lists is never registered: test_registration compares these lists with the sources.
#include "database/Registration.h"

#include "accounting/Registration.h"
#include "database/Demo.h"
#include "database/Schema.h"
#include "platform/db/StoredProc.h"

// An X-macro: it is handed the name of another macro and applies it to each (area, number) pair,
// so the prototypes and the calls below come from one list. Installer::runSteps records a step by
// its number in the database's own SchemaSteps table and skips it from then on. So an applied step
// keeps its number: renumbered, it would run again on existing databases. Numbers are unique
// within an area only; 100 stands under Master, CompanyYear and Branch. A number put into a gap
// later still runs on databases that hold higher ones, since each is checked by itself.
#define TAVRIK_DATABASE_SCHEMA_STEPS(X)                                                            \
    X(Master, 100)                                                                                 \
    X(Master, 110)                                                                                 \
    X(Master, 120)                                                                                 \
    X(Master, 1000)                                                                                \
    X(Master, 2000)                                                                                \
    X(Master, 2010)                                                                                \
    X(Master, 2500)                                                                                \
    X(Master, 2800)                                                                                \
    X(Master, 2900)                                                                                \
    X(CompanyYear, 100)                                                                            \
    X(CompanyYear, 2000)                                                                           \
    X(CompanyYear, 2010)                                                                           \
    X(CompanyYear, 2020)                                                                           \
    X(CompanyYear, 2030)                                                                           \
    X(CompanyYear, 2040)                                                                           \
    X(CompanyYear, 2050)                                                                           \
    X(CompanyYear, 2500)                                                                           \
    X(CompanyYear, 2510)                                                                           \
    X(CompanyYear, 2520)                                                                           \
    X(CompanyYear, 2530)                                                                           \
    X(CompanyYear, 2540)                                                                           \
    X(CompanyYear, 2700)                                                                           \
    X(CompanyYear, 2800)                                                                           \
    X(CompanyYear, 2850)                                                                           \
    X(CompanyYear, 3000)                                                                           \
    X(CompanyYear, 3100)                                                                           \
    X(CompanyYear, 3140)                                                                           \
    X(CompanyYear, 3150)                                                                           \
    X(CompanyYear, 3200)                                                                           \
    X(CompanyYear, 3250)                                                                           \
    X(CompanyYear, 3300)                                                                           \
    X(CompanyYear, 3330)                                                                           \
    X(CompanyYear, 3400)                                                                           \
    X(CompanyYear, 3420)                                                                           \
    X(CompanyYear, 3500)                                                                           \
    X(CompanyYear, 3530)                                                                           \
    X(CompanyYear, 3540)                                                                           \
    X(CompanyYear, 5000)                                                                           \
    X(CompanyYear, 5010)                                                                           \
    X(CompanyYear, 5100)                                                                           \
    X(CompanyYear, 5101)                                                                           \
    X(CompanyYear, 5200)                                                                           \
    X(CompanyYear, 5300)                                                                           \
    X(CompanyYear, 5400)                                                                           \
    X(CompanyYear, 5600)                                                                           \
    X(CompanyYear, 5700)                                                                           \
    X(CompanyYear, 5710)                                                                           \
    X(CompanyYear, 5720)                                                                           \
    X(CompanyYear, 5740)                                                                           \
    X(CompanyYear, 5800)                                                                           \
    X(CompanyYear, 5950)                                                                           \
    X(CompanyYear, 6000)                                                                           \
    X(CompanyYear, 6010)                                                                           \
    X(CompanyYear, 6050)                                                                           \
    X(CompanyYear, 6100)                                                                           \
    X(CompanyYear, 6110)                                                                           \
    X(CompanyYear, 6120)                                                                           \
    X(CompanyYear, 6130)                                                                           \
    X(CompanyYear, 6200)                                                                           \
    X(CompanyYear, 6210)                                                                           \
    X(CompanyYear, 6300)                                                                           \
    X(CompanyYear, 7100)                                                                           \
    X(CompanyYear, 7200)                                                                           \
    X(CompanyYear, 7300)                                                                           \
    X(CompanyYear, 7310)                                                                           \
    X(CompanyYear, 7400)                                                                           \
    X(CompanyYear, 7500)                                                                           \
    X(CompanyYear, 7650)                                                                           \
    X(CompanyYear, 7660)                                                                           \
    X(CompanyYear, 10400)                                                                          \
    X(CompanyYear, 10600)                                                                          \
    X(CompanyYear, 10700)                                                                          \
    X(Branch, 100)                                                                                 \
    X(Branch, 2000)                                                                                \
    X(Branch, 2700)                                                                                \
    X(Branch, 10100)                                                                               \
    X(Branch, 10600)

// Each name goes through TAVRIK_PROCEDURE_FN into the name of a C++ function, so it has to be
// spelt as in its REGISTER_PROCEDURE, letter case included: the prefixes of usp_SK_Arzesh and
// Usp_KalaRate differ and have to stay so. A name listed here without a definition stops the link
// with an undefined symbol, because registerDatabase calls it. A name listed twice would compile,
// as C++ allows a repeated prototype, but its function would be called twice.
#define TAVRIK_DATABASE_PROCEDURES(X)                                                              \
    X(CalcPriceForGuy)                                                                             \
    X(BRLogBrAct)                                                                                  \
    X(AssignKalaToAnbar)                                                                           \
    X(CalcVisitPrice)                                                                              \
    X(Chk_CashierPass)                                                                             \
    X(Close_Cash)                                                                                  \
    X(Create_Anbar)                                                                                \
    X(Create_All_Kala_in_Anbar)                                                                    \
    X(Del_AnberID)                                                                                 \
    X(Del_AnbarPart)                                                                               \
    X(Del_Acc_Code)                                                                                \
    X(Del_Guy)                                                                                     \
    X(Del_Non_Selected_Exp)                                                                        \
    X(Del_Non_Selected_Model)                                                                      \
    X(Edit_Guys)                                                                                   \
    X(GetPosVajh)                                                                                  \
    X(LastPr_KhAtDate)                                                                             \
    X(Last_Guy_Code)                                                                               \
    X(New_Defined_Value)                                                                           \
    X(New_AnbarPart)                                                                               \
    X(New_Guy)                                                                                     \
    X(New_Sazandeh)                                                                                \
    X(New_Personnel)                                                                               \
    X(New_Tele)                                                                                    \
    X(New_TmpHFactor)                                                                              \
    X(New_TmpHPos)                                                                                 \
    X(N_TmpBill_OU)                                                                                \
    X(N_TmpBill_Record)                                                                            \
    X(N_UserActivity)                                                                              \
    X(Pr_HistoryLog)                                                                               \
    X(RemoveKalaFromAnbar)                                                                         \
    X(SetFixLastSanad)                                                                             \
    X(Set_TmpExpRowId_ToParent)                                                                    \
    X(Set_TmpModelRowId_ToParent)                                                                  \
    X(Set_TmpSerialRowId_ToParent)                                                                 \
    X(UpdateKPriceByOne)                                                                           \
    X(uspLockUpKala)                                                                               \
    X(usp_DBConnectedUserCount)                                                                    \
    X(usp_Guy_ReView)                                                                              \
    X(Usp_KalaRate)                                                                                \
    X(usp_SK_Arzesh)                                                                               \
    X(N_Tmp_FactorModel)                                                                           \
    X(N_Tmp_FactorColor)                                                                           \
    X(N_Tmp_FactorExp)                                                                             \
    X(N_Tmp_FactorSerial)                                                                          \
    X(Set_TmpColorRowId_ToModel)                                                                   \
    X(Del_Non_Selected_Color)                                                                      \
    X(Del_Non_Selected_Serial)                                                                     \
    X(Del_Kala)                                                                                    \
    X(Del_KalaWithoutUse)                                                                          \
    X(Add_KalaOCode)                                                                               \
    X(UpdateKalaProperty)                                                                          \
    X(Sodore_BY_Mojodi)                                                                            \
    X(Del_BY_M)                                                                                    \
    X(Sodore_F_KH)                                                                                 \
    X(Sodore_F_BKH)                                                                                \
    X(Sodore_Fz_Mafghod)                                                                           \
    X(Del_F_KH)                                                                                    \
    X(Del_F_BKH)                                                                                   \
    X(CalcArzesh_DStocking)                                                                        \
    X(Sodore_BrRecipeChangePrice)                                                                  \
    X(Del_BrRecipeChangePrice)

// The entries are tags for groups of functions, one group to a source file, and not names of SQL
// functions. SQLite keeps functions added by a program with the open connection and not in the
// database file, so these need no number and leave no record in SchemaSteps.
#define TAVRIK_DATABASE_SQLITE_FUNCTIONS(X) X(dates) X(goods) X(prices) X(persons) X(cards_credit)

// The number is both the place of a demo step and part of its function's name: X(2500) leads to
// tavrik_demo_step_2500. Two steps with one number would define the same symbol twice and fail to
// build, although the multimap behind DemoRegistry could hold both. The order of this list does
// not decide the order of the run, since the multimap sorts by number: 10400 comes after 9100
// because it is larger, not because it stands later. DemoRegistry::run gives each step a
// transaction of its own, so a step finds the rows of lower-numbered steps already committed.
#define TAVRIK_DATABASE_DEMO_STEPS(X)                                                              \
    X(1900) X(2000) X(2500) X(5000) X(5950) X(6000) X(7100) X(7200) X(9100) X(10400)

// Makes one prototype from one list entry: X(Master, 100) becomes void
// TAVRIK_SCHEMA_STEP_FN(Master, 100)(); and the inner macro then yields the function's name. The
// closing semicolon belongs here, because the lists put nothing between their entries.
#define TAVRIK_DECLARE_STEP(area, number) void TAVRIK_SCHEMA_STEP_FN(area, number)();
#define TAVRIK_DECLARE_PROCEDURE(name) void TAVRIK_PROCEDURE_FN(name)();
// For 1900 this gives void tavrik_demo_step_1900(); which is the signature REGISTER_DEMO_STEP
// defines. The number is pasted as written, so 01900 would name another function and the link
// would fail.
#define TAVRIK_DECLARE_DEMO(order) void TAVRIK_DEMO_STEP_FN(order)();
#define TAVRIK_DECLARE_FUNCTIONS(name) void TAVRIK_SQLITE_FUNCTIONS_FN(name)();
extern "C" {
// The linkage has to match the definitions: REGISTER_DEMO_STEP, for one, defines its function as
// extern "C", and a prototype without that would ask the linker for a C++ mangled name that has no
// definition. C linkage also puts these names into one space for the whole program, whatever
// namespace a definition stands in, so each has to be unique across the libraries linked together.
// The prototypes stand at global scope, where the unqualified calls in registerDatabase find them.
TAVRIK_DATABASE_SCHEMA_STEPS(TAVRIK_DECLARE_STEP)
TAVRIK_DATABASE_PROCEDURES(TAVRIK_DECLARE_PROCEDURE)
TAVRIK_DATABASE_DEMO_STEPS(TAVRIK_DECLARE_DEMO)
TAVRIK_DATABASE_SQLITE_FUNCTIONS(TAVRIK_DECLARE_FUNCTIONS)
}

namespace tavrik::database {

// Has to run before anything that reads the registries. DemoRegistry::run loops over what has been
// added and nothing else, so a demo made earlier would be built without these steps and no error
// would tell. Installer::upgrade likewise works from what SchemaRegistry::steps returns at that
// moment. Calling each function by name also makes the linker take its object file out of a static
// library; an object that nothing refers to would be left out.
void registerDatabase()
{
    // The initialiser of a function-local static runs on the first call, and a second thread
    // arriving meanwhile waits until it is done; later calls find it finished. Running it twice
    // would matter: DemoRegistry::add does not look for an existing entry, so a demo step would
    // stand in the multimap twice and run twice. Nothing called from the lambda may call
    // registerDatabase again, as re-entering a static during its own initialisation is undefined
    // behaviour. The value itself carries nothing; the side effects count.
    static const bool registered = [] {
        // The procedures below post vouchers: a database without their tables cannot sell.
        accounting::registerAccounting();
// The calls use the same lists as the prototypes, so an entry cannot be declared and then
// forgotten. In X(Branch, 100) the call becomes TAVRIK_SCHEMA_STEP_FN(Branch, 100)(); where the
// first parentheses pick the name and the second make the call. The preprocessor knows no scope:
// though written inside the lambda, these macros stay defined to the end of the file.
#define TAVRIK_CALL_STEP(area, number) TAVRIK_SCHEMA_STEP_FN(area, number)();
#define TAVRIK_CALL_PROCEDURE(name) TAVRIK_PROCEDURE_FN(name)();
// For 2500 the statement is tavrik_demo_step_2500(); which hands the step's order, name and
// function to DemoRegistry::add. No demo row is written here; the stored function waits until
// createDemo builds a company-year database.
#define TAVRIK_CALL_DEMO(order) TAVRIK_DEMO_STEP_FN(order)();
#define TAVRIK_CALL_FUNCTIONS(name) TAVRIK_SQLITE_FUNCTIONS_FN(name)();
        // Each of these lines unfolds into a run of calls in the order of its list, and needs no
        // semicolon because every call already carries one. The order of the areas in the list is
        // not the order of an installation: Installer::ensureInstallation handles Master and then
        // Branch, though Branch stands last here, and the company-year steps run when such a
        // database is created or upgraded.
        TAVRIK_DATABASE_SQLITE_FUNCTIONS(TAVRIK_CALL_FUNCTIONS)
        TAVRIK_DATABASE_SCHEMA_STEPS(TAVRIK_CALL_STEP)
        TAVRIK_DATABASE_PROCEDURES(TAVRIK_CALL_PROCEDURE)
        TAVRIK_DATABASE_DEMO_STEPS(TAVRIK_CALL_DEMO)
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::database
