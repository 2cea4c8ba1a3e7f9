#include "goods/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "goods/ui/USearchKala.h"

namespace tavrik::goods::ui {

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
}

} // namespace tavrik::goods::ui
