#include "accounting/ui/RegisterWindows.h"

#include "accounting/ui/UFindCode.h"
#include "accounting/ui/USelectTarafHesab.h"
#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UShareForm.h"

namespace tavrik::accounting::ui {

namespace {

db::Connection& yearConnection()
{
    // A window opened before the company-year module works on a connection that is never open;
    // it is kept for the process's life, so that no connection outlives Qt's own.
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

// The account-party picker on its persons page, limited to the detail accounts under
// `demandCode` when it is given.
std::optional<app::TSelectedTH> pickPerson(QWidget* owner, db::Connection& c,
                                           const QString& demandCode)
{
    app::ui::TFSelectTarafHesab d(owner, c);
    d.TH_ViewKind = app::ui::THVK_Guys;
    d.Demand_Code_On = demandCode;
    d.hidePage(d.TabPersonnel);
    d.hidePage(d.TabAccCode);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    app::TSelectedTH p;
    p.TH_SelectedKind = d.Selected_TH.TH_SelectedKind;
    p.TH_Code = d.Selected_TH.TH_Code;
    p.TH_Name = d.Selected_TH.TH_Name;
    p.TH_Dem_AccCode = d.Selected_TH.TH_Dem_AccCode;
    return p;
}

} // namespace

void registerWindows()
{
    static const bool registered = [] {
        // The account-party picker: its caller sets THVK_Kind, Demand_Code_On and PartyFilter
        // and reads TH_SelectedKind, TH_Code, TH_Name and TH_Dem_AccCode after OK.
        app::RegisterChildWindow(
            QStringLiteral("TFSelectTarafHesab"), [](QWidget* owner) -> QWidget* {
                return new app::ui::TFSelectTarafHesab(owner, yearConnection());
            });
        // The chart of accounts from the main window: the code picker's tree, where F2 makes an
        // account under the current row.
        app::RegisterChildWindow(QStringLiteral("TFFindCode"), [](QWidget* owner) -> QWidget* {
            auto* w = new TFFindCode(owner, yearConnection());
            w->setView(TFFindCode::View::Tree);
            w->setAccountCreation(true);
            return w;
        });
        // The shared short-input dialog's search of an invoice by its person picks the person
        // here.
        app::TFShareForm::PersonPicker = pickPerson;
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::accounting::ui
