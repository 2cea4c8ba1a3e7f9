/*
 * Registers a factory for each of the two scale windows under its class name. The database
 * connection is looked up when a factory runs, not at registration, so a window gets the one
 * current at opening.
 */
#include "devices/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "devices/ui/UExportToDataTarazo.h"
#include "devices/ui/UScale.h"

#include <QScreen>

namespace tavrik::devices::ui {

namespace {

db::Connection& yearConnection()
{
    // Created once and never deleted, so a window opened while FDM1 is null still holds a valid
    // reference.
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

} // namespace

void registerWindows()
{
    // The static's initialiser runs once, so repeated calls do not register the windows again.
    static const bool registered = [] {
        app::RegisterChildWindow(QStringLiteral("TFExportToDataTarazo"),
                                 [](QWidget* owner) -> QWidget* {
                                     return new TFExportToDataTarazo(owner, yearConnection());
                                 });
        // A dialog over the main window, centred on it; it goes when it closes.
        app::RegisterChildWindow(QStringLiteral("TFSCale"), [](QWidget* owner) -> QWidget* {
            // Uses the owner's top-level window, so the dialog is centred on the whole window and
            // not on an inner widget.
            QWidget* frame = owner ? owner->window() : nullptr;
            auto* w = new TFSCale(frame, yearConnection());
            w->setAttribute(Qt::WA_DeleteOnClose);
            if (frame)
                w->move(frame->geometry().center() - w->rect().center());
            return w;
        });
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::devices::ui
