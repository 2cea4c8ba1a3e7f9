#include "exchange/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "exchange/tax/ui/URepInQuery.h"

namespace tavrik::exchange::ui {

void registerWindows()
{
    app::RegisterChildWindow(QStringLiteral("TFRepInQuery"), [](QWidget* owner) -> QWidget* {
        // The connection of a window opened before the company-year module; never destroyed,
        // as a static one would be closed after Qt's database registry is gone.
        static auto* none = new db::Connection;
        auto* w = new tax::ui::TFRepInQuery(owner, app::FDM1 ? app::FDM1->MSConnection1 : *none);
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    });
}

} // namespace tavrik::exchange::ui
