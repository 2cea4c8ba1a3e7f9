#pragma once

namespace tavrik::accounting {

// Registers this library's schema steps (the chart of accounts, the vouchers and their
// totals); idempotent. Called by database::registerDatabase(), whose procedures post vouchers,
// and by the program's composition root, tavrik-admin and the tests that link this library.
void registerAccounting();

} // namespace tavrik::accounting
