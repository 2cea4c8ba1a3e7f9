#include "treasury/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "app/ui/WindowArgs.h"
#include "treasury/ui/UPurchasep.h"
#include "treasury/ui/UResidVajh.h"

namespace tavrik::treasury::ui {

namespace {

db::Connection& yearConnection()
{
    // A window opened before the company-year module works on a connection that is never open.
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

} // namespace

void registerWindows()
{
    static const bool registered = [] {
        // The receipt and payment window, of the kind its opener hands (a receipt when none).
        app::RegisterChildWindow(QStringLiteral("TFResidVajh"),
                                 [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                     const auto* a = app::ArgsOf<app::MoneyDocumentArgs>(args);
                                     return new TFResidVajh(owner, yearConnection(),
                                                            a && a->payment);
                                 });
        // The average due-date calculator on the page and with the rows its opener hands.
        app::RegisterChildWindow(QStringLiteral("TFPurchasep"),
                                 [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                     auto* w = new TFPurchasep(owner);
                                     const auto* a = app::ArgsOf<app::AverageDueDateArgs>(args);
                                     if (!a)
                                         return w;
                                     w->setPage(a->goods ? TFPurchasep::Tb_Kala
                                                         : TFPurchasep::Tb_Cheqe);
                                     if (a->goods)
                                         w->setGoodsTotals(a->cashTotal, a->creditTotal);
                                     for (const auto& r : a->rows)
                                         w->appendRow({r.date, r.amount, r.name});
                                     if (!a->rows.isEmpty())
                                         w->Purchasep();
                                     return w;
                                 });
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::treasury::ui
