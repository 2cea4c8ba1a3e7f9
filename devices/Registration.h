#pragma once

namespace tavrik::devices {

// Registers this library's schema step (the card terminal settings); idempotent. Called by the
// program's composition root, tavrik-admin and the tests that link this library.
void registerDevices();

} // namespace tavrik::devices
