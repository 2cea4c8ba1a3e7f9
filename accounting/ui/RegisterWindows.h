#pragma once

namespace tavrik::accounting::ui {

// Registers the account-party picker by class name (TFSelectTarafHesab) and makes it the
// person picker of the shared short-input dialog. Called by the program's composition.
void registerWindows();

} // namespace tavrik::accounting::ui
