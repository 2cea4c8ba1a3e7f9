#pragma once

namespace tavrik::exchange::ui {

// Registers the windows of the subsystem (the connect-to-centre and import windows) with the
// main window.
void registerWindows();

} // namespace tavrik::exchange::ui
