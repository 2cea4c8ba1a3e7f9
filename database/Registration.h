#pragma once

namespace tavrik::database {

// Registers this library's schema steps, server procedures and demo steps (idempotent). The
// program's composition root, tavrik-admin and the tests that build databases call it; the
// libraries above add their own entries with their own register calls. It makes the register
// call of the accounting core below it, whose voucher tables its procedures post to.
void registerDatabase();

} // namespace tavrik::database
