#include "retail/ui/RegisterWindows.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "app/ui/UMainForm.h"
#include "retail/ui/UFPosBfo.h"
#include "retail/ui/UFRetail_NE.h"
#include "retail/ui/UR_SelectKala.h"
#include "retail/ui/URepWork.h"
#include "retail/ui/URetail.h"
#include "retail/ui/USearchFactor.h"
#include "retail/ui/USelectPriceKala.h"
#include "retail/ui/UrepAnbar.h"

namespace tavrik::retail::ui {

namespace {

// The connection of a window opened before the company-year module. It is never destroyed:
// a static one would be closed after Qt's database registry is gone.
db::Connection& companyYear()
{
    static auto* none = new db::Connection;
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

// The counter's reports, on the company-year connection.
template <class W> void registerReport(const char* className)
{
    app::RegisterChildWindow(QString::fromLatin1(className), [](QWidget* owner) -> QWidget* {
        auto* w = new W(owner, companyYear());
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

void registerReportWindows()
{
    // The main window's daily report shows the logged-in cashier's session.
    app::RegisterChildWindow(QStringLiteral("TFRep_FDaily"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFRep_FDaily(owner, companyYear());
                                 w->setAttribute(Qt::WA_DeleteOnClose);
                                 if (const auto* a = app::ArgsOf<app::CounterSessionArgs>(args))
                                     w->presetSession(a->cashierCode, a->stationCode);
                                 return w;
                             });
    registerReport<TF_RepCashWork>("TF_RepCashWork");
    registerReport<TF_RepCashierWork>("TF_RepCashierWork");
    registerReport<TFRep_FWork>("TFRep_FWork");
    registerReport<TFRepAnbar>("TFRepAnbar");
}

} // namespace

void registerWindows()
{
    app::RegisterChildWindow(QStringLiteral("TFRetail"), [](QWidget* owner) -> QWidget* {
        db::Connection* local = app::FDM_POS ? &app::FDM_POS->LocalConnection : nullptr;
        auto* w = new TFRetail(owner, companyYear(), local,
                               app::UseLocalTmpDB && local && local->isOpen());
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    registerReportWindows();
    // The sales return: a new window on every call, each with its own working invoice.
    app::RegisterChildWindow(QStringLiteral("TFPosBfo"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFPosBfo(owner, companyYear());
                                 w->setAttribute(Qt::WA_DeleteOnClose);
                                 const auto* a = app::ArgsOf<app::CounterSessionArgs>(args);
                                 if (a && w->cxLookupAnbar)
                                     w->cxLookupAnbar->setEnabled(a->chooseWarehouse);
                                 return w;
                             });
    // The review of issued invoices; the main window gives it its tile and tag.
    app::RegisterChildWindow(QStringLiteral("TFRetail_NE"), [](QWidget* owner) -> QWidget* {
        auto* w = new TFRetail_NE(owner, companyYear());
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
    // The goods-line dialog and the price picker; their callers set their fields.
    app::RegisterChildWindow(QStringLiteral("TFR_SelectKala"), [](QWidget* owner) -> QWidget* {
        db::Connection* local = app::FDM_POS ? &app::FDM_POS->LocalConnection : nullptr;
        return new TFR_SelectKala(owner, companyYear(),
                                  app::UseLocalTmpDB && local && local->isOpen() ? local : nullptr);
    });
    app::RegisterChildWindow(QStringLiteral("TFSelectPriceKala"), [](QWidget* owner) -> QWidget* {
        return new TFSelectPriceKala(owner, companyYear());
    });
    app::RegisterChildWindow(QStringLiteral("TFSearchFactor"), [](QWidget* owner) -> QWidget* {
        return new TFSearchFactor(owner, companyYear());
    });
}

} // namespace tavrik::retail::ui
