#include "accounting/ui/RegisterVoucherWindows.h"

#include "accounting/ui/UFindSanad.h"
#include "accounting/ui/USanad.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"

namespace tavrik::accounting::ui {

namespace {

db::Connection& voucherConnection()
{
    // A window opened before the company-year module works on a connection that is never open;
    // it is kept for the process's life, so that no connection outlives Qt's own.
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

} // namespace

void registerVoucherWindows()
{
    static const bool registered = [] {
        app::RegisterChildWindow(QStringLiteral("TFSanad"),
                                 [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                     auto* w = new TFSanad(owner, voucherConnection());
                                     const auto* a = app::ArgsOf<app::VoucherArgs>(args);
                                     w->setArgs(a ? *a : app::VoucherArgs{});
                                     return w;
                                 });
        app::RegisterChildWindow(QStringLiteral("TFFindSanad"), [](QWidget* owner) -> QWidget* {
            return new TFFindSanad(owner, voucherConnection());
        });
        app::TFShareForm::VoucherPicker = PickOpenVoucher;
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::accounting::ui
