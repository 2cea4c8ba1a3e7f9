#include "goods/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "goods/ui/USearchKala.h"
#include "goods/ui/warehouses/UAnbarId.h"
#include "goods/ui/warehouses/UKalaMinMax.h"
#include "goods/ui/warehouses/UKala_Anbar.h"
#include "goods/ui/warehouses/U_AnbarPart.h"

namespace tavrik::goods::ui {

namespace {

// A window opened before the company-year module works on a connection that is never open; it
// is kept for the process's life, so that no connection outlives Qt's own.
db::Connection& yearConnection()
{
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

} // namespace

void registerWindows()
{
    // Opened by class name the search lists the sale counter's goods in the warehouse its
    // owner names (the owner's property SelectedAnbarCode); a caller with a document row uses
    // PickGoods instead.
    app::RegisterChildWindow(QStringLiteral("TFSearchKala"), [](QWidget* owner) -> QWidget* {
        // A window opened before the company-year module works on a connection that is never
        // open; it is kept for the process's life, so that no connection outlives Qt's own.
        static db::Connection* const none = new db::Connection();
        auto* w = new TFSearchKala(owner, app::FDM1 ? app::FDM1->MSConnection1 : *none);
        w->Factor_Kind = F_kind::FK_Retail;
        if (app::FDM1 && owner)
            w->SetLookup(KalaLookup::MsKalaExits, owner->property("SelectedAnbarCode").toString());
        return w;
    });

    // The back office's warehouse windows; the main window's actions check their rights.
    app::RegisterChildWindow(QStringLiteral("TFAnbarId"), [](QWidget* owner) -> QWidget* {
        return new TFAnbarId(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFKala_Anbar"), [](QWidget* owner) -> QWidget* {
        // The opener names the mode (and the goods item) in the properties KA_FormOption and
        // Selected_KCode before the window is shown.
        return new TFKala_Anbar(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFKalaMinMax"), [](QWidget* owner) -> QWidget* {
        return new TFKalaMinMax(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TF_AnbarPart"), [](QWidget* owner) -> QWidget* {
        return new TF_AnbarPart(owner, yearConnection());
    });
}

} // namespace tavrik::goods::ui
