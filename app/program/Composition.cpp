#include "app/program/Composition.h"

#include "accounting/Registration.h"
#include "accounting/ui/RegisterVoucherWindows.h"
#include "accounting/ui/RegisterWindows.h"
#include "app/report/ReportSupport.h"
#include "app/report/ui/USelectReport.h"
#include "app/ui/BusyWaitBox.h"
#include "app/ui/RegisterWindows.h"
#include "app/ui/UShareForm.h"
#include "database/Registration.h"
#include "devices/Registration.h"
#include "devices/card/CardReaderSetup.h"
#include "devices/ui/RegisterWindows.h"
#include "documents/Registration.h"
#include "documents/ui/RegisterWindows.h"
#include "exchange/UDM_Branch.h"
#include "exchange/ui/RegisterWindows.h"
#include "goods/Registration.h"
#include "goods/ui/RegisterWindows.h"
#include "persons/Registration.h"
#include "persons/ui/RegisterWindows.h"
#include "retail/Cards.h"
#include "retail/Points.h"
#include "retail/Registration.h"
#include "retail/ui/RegisterWindows.h"
#include "treasury/Registration.h"
#include "treasury/ui/RegisterWindows.h"

namespace tavrik::program {

std::vector<app::ui::StartupModule> TavrikStartupModules()
{
    return {
        // The branch module comes after the point-of-sale module and goes before it.
        {"FDM_Branch", [] { exchange::FDM_Branch = new exchange::TFDM_Branch(); },
         [] {
             delete exchange::FDM_Branch;
             exchange::FDM_Branch = nullptr;
         }},
        // Card deductions of sales a crash abandoned go back to the cards before any sale.
        {"CardDeductions", [] { retail::ReturnAbandonedCardDeductionsAtStart(); }, nullptr},
    };
}

void ComposeTavrik()
{
    static bool composed = false;
    if (composed)
        return;
    composed = true;

    // Schema steps and server procedures, library by library.
    accounting::registerAccounting();
    database::registerDatabase();
    goods::registerGoods();
    documents::registerDocuments();
    persons::registerPersons();
    devices::registerDevices();
    treasury::registerTreasury();
    retail::registerRetail();

    // Windows, subsystem by subsystem. A library left out of the link is a link error here.
    app::ui::registerWindows();
    accounting::ui::registerWindows();
    goods::ui::registerWindows();
    persons::ui::registerWindows();
    treasury::ui::registerWindows();
    documents::ui::registerWindows();
    retail::ui::registerWindows();
    devices::ui::registerWindows();
    exchange::ui::registerWindows();
    accounting::ui::registerVoucherWindows();

    // The company-year module prints through the report support, which draws and so lives
    // above the core libraries: every FDM1 the start-up makes holds one.
    app::installReportSupport();

    // The report picker sits below the shared forms, which own the desktop's grid style.
    app::TFSelectReport::ApplyGridStyle = [](QWidget* w) { app::ApplyDefaultGridStyle(w); };

    // The issue takes the loyalty points an invoice used off its customer, and a correction
    // or deletion gives them back, inside their own transactions.
    retail::InstallPointsHooks();

    // The company-year module reads customer cards through the contactless reader.
    devices::installMifareCardReader();

    // On a branch the shift close hands the closed shift to the branch synchronisation.
    exchange::InstallShiftCloseSend();

    // A wait for a busy database shows its box and can be given up, never freezes the window.
    app::ui::InstallBusyWaitBox();

    app::ui::SetStartupModules(TavrikStartupModules());
}

} // namespace tavrik::program
