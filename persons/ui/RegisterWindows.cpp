#include "persons/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "persons/ui/PickerRecords.h"
#include "persons/ui/UFindRegion.h"
#include "persons/ui/UGuyTafzil.h"
#include "persons/ui/UGuys.h"
#include "persons/ui/UPersonnel_NE.h"
#include "persons/ui/URepBillList.h"
#include "persons/ui/URepSoratHesabGugs.h"
#include "persons/ui/USendSms.h"

namespace tavrik::persons::ui {

namespace {

db::Connection& yearConnection()
{
    // A window opened before the company-year module works on a connection that is never open;
    // it is kept for the process's life, so that no connection outlives Qt's own.
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

} // namespace

void registerWindows()
{
    // The account-party picker creates, changes and deletes persons and personnel here.
    InstallPickerRecords();
    // The main window's persons action opens the list.
    app::RegisterChildWindow(QStringLiteral("TFGuys"), [](QWidget* owner) -> QWidget* {
        return new TFGuys(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFFindRegion"), [](QWidget* owner) -> QWidget* {
        return new TFFindRegion(owner, yearConnection());
    });
    // The warehouse editor and the account-party picker open the personnel editor by name.
    app::RegisterChildWindow(QStringLiteral("TFPersonnel_NE"),
                             [](QWidget* owner, const app::WindowArgs& args) -> QWidget* {
                                 auto* w = new TFPersonnel_NE(owner, yearConnection());
                                 if (const auto* a = app::ArgsOf<app::PersonnelArgs>(args))
                                     w->setArgs(*a);
                                 return w;
                             });
    app::RegisterChildWindow(QStringLiteral("TFGuyTafzil"), [](QWidget* owner) -> QWidget* {
        return new TFGuyTafzil(owner, yearConnection());
    });
    // The main window's SMS action.
    app::RegisterChildWindow(QStringLiteral("TFSendSms"), [](QWidget* owner) -> QWidget* {
        return new TFSendSms(owner, sms::ProcessSmsSender());
    });
    // The statement of account (the main window's action, the debtors list, the sales return's
    // F9) and the debtors list.
    app::RegisterChildWindow(QStringLiteral("TFRepSoratHesabGugs"), [](QWidget* owner) -> QWidget* {
        return new TFRepSoratHesabGugs(owner, yearConnection());
    });
    app::RegisterChildWindow(QStringLiteral("TFRepBillList"), [](QWidget* owner) -> QWidget* {
        return new TFRepBillList(owner, yearConnection());
    });
}

} // namespace tavrik::persons::ui
