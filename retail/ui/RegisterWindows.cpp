#include "retail/ui/RegisterWindows.h"

#include "app/AppGlobals.h"
#include "app/UDM1.h"
#include "app/UDM_POS.h"
#include "app/ui/UMainForm.h"
#include "retail/ui/UR_SelectKala.h"
#include "retail/ui/URetail.h"
#include "retail/ui/USelectPriceKala.h"

namespace tavrik::retail::ui {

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
    // The goods-line dialog and the price picker; their callers set their fields.
    app::RegisterChildWindow(QStringLiteral("TFR_SelectKala"), [](QWidget* owner) -> QWidget* {
        static db::Connection none;
        db::Connection* local = app::FDM_POS ? &app::FDM_POS->LocalConnection : nullptr;
        return new TFR_SelectKala(owner, app::FDM1 ? app::FDM1->MSConnection1 : none,
                                  app::UseLocalTmpDB && local && local->isOpen() ? local : nullptr);
    });
    app::RegisterChildWindow(QStringLiteral("TFSelectPriceKala"), [](QWidget* owner) -> QWidget* {
        static db::Connection none;
        return new TFSelectPriceKala(owner, app::FDM1 ? app::FDM1->MSConnection1 : none);
    });
}

} // namespace tavrik::retail::ui
