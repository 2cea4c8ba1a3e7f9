#include "app/ui/RegisterWindows.h"

namespace tavrik::app::ui {

void registerWindows()
{
    // The start-up, login, main window and shift close windows are made directly by their
    // callers; no window of this subsystem is opened by class name yet. So are the modal
    // short-input windows: TFShareForm, TFDefined_Value, TF_PrintLabel_NE, TFSearchBasket,
    // TFTelPhone_NE and TFNCAction.
}

} // namespace tavrik::app::ui
