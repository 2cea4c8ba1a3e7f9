#pragma once

namespace tavrik::documents {

// Registers this library's procedures (the service invoice, the warehouse documents' copies,
// corrections and cancellations, the kardex balance); idempotent. Called by the program's
// composition root, tavrik-admin and the tests that link this library.
void registerDocuments();

} // namespace tavrik::documents
