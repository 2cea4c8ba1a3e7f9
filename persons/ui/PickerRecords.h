#pragma once

namespace tavrik::persons::ui {

// Makes the persons' editors and saves those the account-party picker's F2, F3 and F4 run.
void InstallPickerRecords();

} // namespace tavrik::persons::ui
