#pragma once

namespace tavrik::exchange::ui {

// Registers the windows of exchange/ that are opened by class name with the main window: the
// connect-to-centre window, the spreadsheet import, the tax status inquiry (TFRepInQuery) and
// the goods tax identifiers (TFListTaxKala).
void registerWindows();

} // namespace tavrik::exchange::ui
