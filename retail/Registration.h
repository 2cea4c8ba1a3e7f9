#pragma once

namespace tavrik::retail {

// Registers the sale counter's server procedures (issue, correction, return, the customer
// cards' actions); idempotent. Called by the program's composition root, tavrik-admin and the
// tests that link this library.
void registerRetail();

} // namespace tavrik::retail
