#pragma once

namespace tavrik::treasury::ui {

// Registers the treasury windows by class name: the receipt and payment window. Called by the
// program's composition.
void registerWindows();

} // namespace tavrik::treasury::ui
