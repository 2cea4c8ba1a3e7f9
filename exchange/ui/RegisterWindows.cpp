#include "exchange/ui/RegisterWindows.h"

#include "app/UDM0.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "exchange/tax/ui/UListTaxKala.h"
#include "exchange/tax/ui/URepInQuery.h"
#include "exchange/ui/UGetDataFromCenter.h"
#include "exchange/ui/UImportExcel.h"

#include <QDir>

namespace tavrik::exchange::ui {

namespace {

// The connection of a window opened before the company-year module; never destroyed, as a
// static one would be closed after Qt's database registry is gone.
db::Connection& CompanyYearOrNone()
{
    static auto* none = new db::Connection;
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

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
    static const bool registered = [] {
        app::RegisterChildWindow(QStringLiteral("TFGetDataFromCenter"), [](QWidget* owner) {
            return static_cast<QWidget*>(new TFGetDataFromCenter(owner, CompanyYearOrNone()));
        });
        app::RegisterChildWindow(QStringLiteral("TFImportExcel"),
                                 [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                     auto* w = new TFImportExcel(owner, CompanyYearOrNone());
                                     if (const auto* a = app::ArgsOf<app::ImportArgs>(args))
                                         w->setArgs(*a);
                                     return w;
                                 });
        app::RegisterChildWindow(QStringLiteral("TFRepInQuery"), [](QWidget* owner) -> QWidget* {
            auto* w = new tax::ui::TFRepInQuery(owner, CompanyYearOrNone());
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
        // The goods tax identifiers; the authority's list lives in upd.db of the station's
        // folder (its data folder on the embedded engine, else the working folder).
        app::RegisterChildWindow(QStringLiteral("TFListTaxKala"), [](QWidget* owner) -> QWidget* {
            return new tax::ui::TFListTaxKala(owner, CompanyYearOrNone(), SideFolder());
        });
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::exchange::ui
