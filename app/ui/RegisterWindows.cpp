#include "app/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"
#include "app/ui/UNCAction.h"

namespace tavrik::app::ui {

void registerWindows()
{
    // The start-up, login, main window and shift close windows are made directly by their
    // callers. So are the modal short-input windows: TFShareForm, TFDefined_Value,
    // TF_PrintLabel_NE, TFSearchBasket and TFTelPhone_NE.
    // The unfinished-document picker: its caller sets the kind (and for invoices the store)
    // before showing it and reads Action_Id after OK.
    RegisterChildWindow(QStringLiteral("TFNCAction"), [](QWidget* owner) -> QWidget* {
        return new TFNCAction(owner, FDM1 ? &FDM1->MSConnection1 : nullptr);
    });
}

} // namespace tavrik::app::ui
