#pragma once

namespace tavrik::devices::ui {

// Registers the scale windows by class name (TFExportToDataTarazo, TFSCale), which the goods
// list's operations menu opens. Called by the program's composition.
void registerWindows();

} // namespace tavrik::devices::ui
