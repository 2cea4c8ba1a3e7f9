#pragma once

namespace tavrik::database {

// Registers this library's schema steps, server procedures and demo steps (idempotent). The
// program's composition root, tavrik-admin and the tests that build databases call it; the
// libraries above add their own entries with their own register calls.
void registerDatabase();

} // namespace tavrik::database
