#pragma once

namespace tavrik::documents::ui {

// Registers the windows of documents/ that are opened by class name: the service invoice
// editor (TFEditBill_S).
void registerWindows();

} // namespace tavrik::documents::ui
