#pragma once

namespace tavrik::goods {

// Registers this library's procedures (the goods masters, the goods window, the goods list, the
// prices by group and the sector goods); idempotent. Called by the program's composition root,
// tavrik-admin and the tests that link this library.
void registerGoods();

} // namespace tavrik::goods
