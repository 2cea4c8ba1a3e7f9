#pragma once

namespace tavrik::goods::ui {

// Registers the goods windows that other windows open by class name.
void registerWindows();

} // namespace tavrik::goods::ui
