#include "treasury/ui/RegisterWindows.h"

namespace tavrik::treasury::ui {

void registerWindows() {}

} // namespace tavrik::treasury::ui
