#pragma once

namespace tavrik::devices {

// Registers this library's schema steps (the card terminal settings, the label scales), the
// scales' procedures and their demo step; idempotent. Called by the
// program's composition root, tavrik-admin and the tests that link this library.
void registerDevices();

} // namespace tavrik::devices
