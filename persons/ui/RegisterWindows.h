#pragma once

namespace tavrik::persons::ui {

// Registers the persons windows that the main window and other windows open by class name.
void registerWindows();

} // namespace tavrik::persons::ui
