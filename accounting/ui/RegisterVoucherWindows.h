#pragma once

namespace tavrik::accounting::ui {

// Registers the voucher window (TFSanad, read-only when opened with VoucherArgs::view) and the
// voucher search (TFFindSanad) by class name, and makes the voucher search the shared dialog's
// picker of an open voucher. Called by the program's composition.
void registerVoucherWindows();

} // namespace tavrik::accounting::ui
