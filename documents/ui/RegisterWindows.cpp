#include "documents/ui/RegisterWindows.h"

#include "accounting/ui/UReviewActionSanad.h"
#include "app/Access.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "documents/ui/UEditBill.h"
#include "documents/ui/UEditBill_S.h"
#include "documents/ui/UEditGhabzAnbar.h"
#include "documents/ui/UFactorExp.h"
#include "documents/ui/UFactorModel.h"
#include "documents/ui/UFactorSerial.h"
#include "documents/ui/URepkardexKala.h"
#include "documents/ui/UReviewRetail.h"
#include "documents/ui/USeletedKala_Detail.h"
#include "documents/ui/UrepKala.h"

namespace tavrik::documents::ui {

namespace {

db::Connection& yearConnection()
{
    // A window opened before the company-year module works on a connection that is never open;
    // it is kept for the process's life, so that no connection outlives Qt's own.
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

template <class W> void registerTracking(const char* className)
{
    app::RegisterChildWindow(QString::fromLatin1(className),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new W(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::TrackingArgs>(args))
                                     w->setArgs(*a);
                                 return w;
                             });
}

} // namespace

void registerWindows()
{
    // The main window's service invoice action opens the editor of the kind the user may view
    // (a sale first); other openers set the kind before.
    app::RegisterChildWindow(QStringLiteral("TFEditBill_S"), [](QWidget* owner) -> QWidget* {
        EditBillSKind k = TakeNextServiceEditorKind();
        if (k == EditBillSKind::EBS_FO && !app::UserAccess.F_FO_Services.contains(app::FA_View) &&
            app::UserAccess.F_KH_Services.contains(app::FA_View))
            k = EditBillSKind::EBS_KH;
        return new TFEditBill_S(owner, yearConnection(), k);
    });
    // The issued goods invoice editor of the kind the opener names (BillKindArgs); a sale when
    // the opener names none.
    app::RegisterChildWindow(QStringLiteral("TFEditBill"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 Type_EBill k = Type_EBill::TEB_FO;
                                 if (const auto* a = app::ArgsOf<app::BillKindArgs>(args))
                                     k = BillKindOfName(a->billKind).value_or(k);
                                 return new TFEditBill(owner, yearConnection(), k);
                             });
    // The warehouse document editor of the kind the opener set (TFDM1.Selected_EditGhabzKala).
    app::RegisterChildWindow(QStringLiteral("TFEditGhabzAnbar"), [](QWidget* owner) -> QWidget* {
        return new TFEditGhabzAnbar(owner, yearConnection(), NextSlipEditorKind());
    });
    // The tracking dialogs of a document line and the line's detail viewer: the caller hands
    // the line, the request and the document's kind.
    registerTracking<TFFactorExp>("TFFactorExp");
    registerTracking<TFFactorSerial>("TFFactorSerial");
    registerTracking<TFFactorModel>("TFFactorModel");
    app::RegisterChildWindow(QStringLiteral("TFSeletedKala_Detail"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFSeletedKala_Detail(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::LineDetailArgs>(args))
                                     w->setArgs(*a);
                                 return w;
                             });
    // The goods kardex and the stock of one goods item: the main window's actions and the
    // stock reports open them; the retail invoice viewer is opened modally on an invoice.
    app::RegisterChildWindow(QStringLiteral("TFRepKardexKala"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFRepKardexKala(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::KardexArgs>(args))
                                     w->setArgs(*a);
                                 return w;
                             });
    app::RegisterChildWindow(QStringLiteral("TFRepKala"), [](QWidget* owner) -> QWidget* {
        return new TFRepKala(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFReviewRetail"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFReviewRetail(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::InvoiceArgs>(args))
                                     w->R_Nu = a->number;
                                 return w;
                             });
    // The voucher articles window follows an article's link to a counter invoice into it.
    app::ui::SetRetailInvoiceViewer([](QWidget* owner, db::Connection& c, int rNu) {
        TFReviewRetail v(owner, c);
        v.R_Nu = rNu;
        v.OpenInvoice();
        v.exec();
    });
}

} // namespace tavrik::documents::ui
