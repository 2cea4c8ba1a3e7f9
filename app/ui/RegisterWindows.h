#pragma once

namespace tavrik::app::ui {

// Registers the windows of this subsystem that other windows open by class name.
void registerWindows();

} // namespace tavrik::app::ui
