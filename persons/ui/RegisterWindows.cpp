#include "persons/ui/RegisterWindows.h"

#include "app/UDM1.h"
#include "app/ui/UMainForm.h"

namespace tavrik::persons::ui {

void registerWindows() {}

} // namespace tavrik::persons::ui
