#pragma once

namespace tavrik::retail::ui {

// Registers the windows of the sale counter that other windows open by class name.
void registerWindows();

} // namespace tavrik::retail::ui
