#include "retail/ui/RegisterWindows.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "app/ui/UMainForm.h"
#include "retail/ui/URepWork.h"
#include "retail/ui/URetail.h"
#include "retail/ui/UrepAnbar.h"

namespace tavrik::retail::ui {

namespace {

// The counter's reports, on the company-year connection.
template <class W> void registerReport(const char* className)
{
    app::RegisterChildWindow(QString::fromLatin1(className), [](QWidget* owner) -> QWidget* {
        // A window opened before the company-year module; kept for the whole process, past the
        // database driver's own teardown.
        static db::Connection* none = new db::Connection;
        auto* w = new W(owner, app::FDM1 ? app::FDM1->MSConnection1 : *none);
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

void registerReportWindows()
{
    registerReport<TFRep_FDaily>("TFRep_FDaily");
    registerReport<TF_RepCashWork>("TF_RepCashWork");
    registerReport<TF_RepCashierWork>("TF_RepCashierWork");
    registerReport<TFRep_FWork>("TFRep_FWork");
    registerReport<TFRepAnbar>("TFRepAnbar");
}

} // namespace

void registerWindows()
{
    app::RegisterChildWindow(QStringLiteral("TFRetail"), [](QWidget* owner) -> QWidget* {
        static db::Connection none; // a window opened before the company-year module
        db::Connection* local = app::FDM_POS ? &app::FDM_POS->LocalConnection : nullptr;
        auto* w = new TFRetail(owner, app::FDM1 ? app::FDM1->MSConnection1 : none, local,
                               app::UseLocalTmpDB && local && local->isOpen());
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    registerReportWindows();
}

} // namespace tavrik::retail::ui
