#pragma once

namespace tavrik::treasury {

// Registers this library's schema steps and procedures; idempotent. Called by the
// program's composition root, tavrik-admin and the tests that link this library.
void registerTreasury();

} // namespace tavrik::treasury
