#include "devices/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "devices/ui/UExportToDataTarazo.h"
#include "devices/ui/UScale.h"

#include <QPointer>
#include <QScreen>

namespace tavrik::devices::ui {

namespace {

db::Connection& yearConnection()
{
    static db::Connection* const none = new db::Connection();
    return app::FDM1 ? app::FDM1->MSConnection1 : *none;
}

} // namespace

void registerWindows()
{
    static const bool registered = [] {
        app::RegisterChildWindow(QStringLiteral("TFExportToDataTarazo"),
                                 [](QWidget* owner) -> QWidget* {
                                     return new TFExportToDataTarazo(owner, yearConnection());
                                 });
        // One window at a time, owned by the main window and centred on it; a second call
        // brings it to the front.
        app::RegisterChildWindow(QStringLiteral("TFSCale"), [](QWidget* owner) -> QWidget* {
            static QPointer<TFSCale> open;
            if (open) {
                open->showNormal();
                open->raise();
                open->activateWindow();
                return open;
            }
            QWidget* frame = owner ? owner->window() : nullptr;
            auto* w = new TFSCale(frame, yearConnection());
            w->setWindowFlag(Qt::Window);
            w->setAttribute(Qt::WA_DeleteOnClose);
            if (frame)
                w->move(frame->geometry().center() - w->rect().center());
            open = w;
            return w;
        });
        return true;
    }();
    (void)registered;
}

} // namespace tavrik::devices::ui
