#pragma once

namespace tavrik::accounting::ui {

// Registers the account-party picker by class name (TFSelectTarafHesab) and makes it the
// person picker of the shared short-input dialog; registers the chart of accounts (the code
// picker's tree with account creation, TFFindCode) for the main window. Called by the program's
// composition.
void registerWindows();

} // namespace tavrik::accounting::ui
