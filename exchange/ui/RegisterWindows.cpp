#include "exchange/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "exchange/ui/UGetDataFromCenter.h"
#include "exchange/ui/UImportExcel.h"

namespace tavrik::exchange::ui {

void registerWindows()
{
    static const bool registered = [] {
        app::RegisterChildWindow(
            QStringLiteral("TFGetDataFromCenter"), [](QWidget* owner) -> QWidget* {
                static db::Connection* const none = new db::Connection();
                return new TFGetDataFromCenter(owner, app::FDM1 ? app::FDM1->MSConnection1 : *none);
            });
        app::RegisterChildWindow(QStringLiteral("TFImportExcel"),
                                 [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                     static db::Connection* const none = new db::Connection();
                                     auto* w = new TFImportExcel(
                                         owner, app::FDM1 ? app::FDM1->MSConnection1 : *none);
                                     if (const auto* a = app::ArgsOf<app::ImportArgs>(args))
                                         w->setArgs(*a);
                                     return w;
                                 });
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::exchange::ui
