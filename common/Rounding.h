#pragma once

#include <cstdint>

namespace tavrik {

// Every rounding of the system is one of these, named where it is used; nothing changes
// the processor's rounding mode.
enum class Rounding {
    Upward,           // towards +infinity: the default for a fractional value turned into money
    HalfAwayFromZero, // whole rials with halves away from zero
    HalfToEven,       // banker's rounding (commissions, unit costs, percentage discounts)
    Truncate,         // towards zero (tax and duty of goods lines)
    Downward,         // towards -infinity
};

// Divides num by den (den > 0) with the given rounding, exactly, in 128-bit arithmetic.
std::int64_t divideRounded(__int128 num, __int128 den, Rounding mode);

} // namespace tavrik
