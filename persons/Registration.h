#pragma once

namespace tavrik::persons {

// Registers this library's server procedures (the statement's balance and commitments, the SMS
// queue and record); idempotent. Called by the program's composition root, tavrik-admin and
// the tests that link this library.
void registerPersons();

} // namespace tavrik::persons
