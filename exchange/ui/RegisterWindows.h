#pragma once

namespace tavrik::exchange::ui {

// Registers the windows of branch synchronisation with the main window.
void registerWindows();

} // namespace tavrik::exchange::ui
