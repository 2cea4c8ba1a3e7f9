#pragma once

#include "platform/win/Beep.h"

namespace tavrik::win::ui {

// Installs a tone sink that plays through Qt Multimedia's default audio output.
void installQtTonePlayer();
void uninstallQtTonePlayer();

} // namespace tavrik::win::ui
