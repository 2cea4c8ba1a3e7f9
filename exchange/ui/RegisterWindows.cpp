#include "exchange/ui/RegisterWindows.h"

#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "exchange/tax/ui/UListTaxKala.h"
#include "exchange/tax/ui/URepInQuery.h"

#include <QDir>

namespace tavrik::exchange::ui {

namespace {

QString SideFolder()
{
    const QString folder = app::FDM0 && app::FDM0->Engine == db::Engine::SQLite
                               ? app::FDM0->DataFolder
                               : QDir::currentPath();
    return QDir(folder).absolutePath();
}

} // namespace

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
    // The goods tax identifiers; the authority's list lives in upd.db of the station's folder
    // (its data folder on the embedded engine, else the working folder).
    app::RegisterChildWindow(QStringLiteral("TFListTaxKala"), [](QWidget* owner) -> QWidget* {
        static auto* none = new db::Connection;
        return new tax::ui::TFListTaxKala(owner, app::FDM1 ? app::FDM1->MSConnection1 : *none,
                                          SideFolder());
    });
}

} // namespace tavrik::exchange::ui
