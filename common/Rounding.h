#pragma once

#include <cstdint>

namespace tavrik {

// Every rounding of the system is one of these, named where it is used; nothing changes
// the processor's rounding mode.
enum class Rounding
{
    Upward,           // towards +infinity: what a fractional value turned into money takes
    HalfAwayFromZero, // whole rials with halves away from zero
    HalfToEven,       // banker's rounding (commissions, unit costs, percentage discounts)
    Truncate,         // towards zero (tax and duty of goods lines)
    Downward,         // towards -infinity
};

// Divides num by den with the given rounding, exactly, in 128-bit arithmetic ("upward" and
// "downward" move the quotient only for a real remainder). A zero den throws MoneyError.
__int128 divideRounded(__int128 num, __int128 den, Rounding mode);

} // namespace tavrik
