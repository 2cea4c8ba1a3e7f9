#include "platform/db/SqliteSum.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <string>

namespace tavrik::db {

namespace {

constexpr __int128 kScale = 1000000; // six decimals

struct Acc
{
    __int128 units = 0; // sum in 10^-6
    long long count = 0;
    bool anyReal = false;
    bool overflow = false;
};

// A double's shortest decimal text, parsed into 10^-6 units rounded half away from zero.
bool toUnits(double d, __int128& out)
{
    if (!std::isfinite(d) || std::fabs(d) > 1e20)
        return false;
    // The common case without a text: d is the double nearest to n millionths, n below 10^15.
    // Then n x 10^-6 has at most 15 significant digits, which is the text %.15g makes of d
    // (a double's error is below half a step of 15 digits), so the text would give n too.
    const double x = d * 1e6;
    if (std::fabs(x) < 1e15) {
        const double n = double(std::int64_t(x < 0 ? x - 0.5 : x + 0.5));
        if (n / 1e6 == d) {
            out = std::int64_t(n);
            return true;
        }
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    if (std::strtod(buf, nullptr) != d)
        std::snprintf(buf, sizeof buf, "%.17g", d);
    // buf may be in exponent form; use long double math only for those.
    if (std::strchr(buf, 'e') || std::strchr(buf, 'E')) {
        long double v = std::strtold(buf, nullptr) * 1000000.0L;
        out = static_cast<__int128>(v < 0 ? v - 0.5L : v + 0.5L);
        return true;
    }
    const char* p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    __int128 whole = 0, frac = 0;
    int fracDigits = 0;
    int roundDigit = -1;
    for (; *p && *p != '.'; ++p)
        whole = whole * 10 + (*p - '0');
    if (*p == '.') {
        ++p;
        for (; *p; ++p) {
            if (fracDigits < 6) {
                frac = frac * 10 + (*p - '0');
                ++fracDigits;
            } else if (roundDigit < 0) {
                roundDigit = *p - '0';
            }
        }
    }
    while (fracDigits < 6) {
        frac *= 10;
        ++fracDigits;
    }
    __int128 u = whole * kScale + frac + (roundDigit >= 5 ? 1 : 0);
    out = neg ? -u : u;
    return true;
}

void add(sqlite3_context* ctx, Acc* a, sqlite3_value* v, int sign)
{
    // Each term is below 10^27 units; the checked add refuses a sum past 128 bits rather
    // than wrapping around.
    __int128 term = 0;
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL:
        return;
    case SQLITE_INTEGER:
        term = sign * __int128(sqlite3_value_int64(v)) * kScale;
        break;
    default:
        if (!toUnits(sqlite3_value_double(v), term)) {
            a->overflow = true;
            return;
        }
        term *= sign;
        a->anyReal = true;
        break;
    }
    if (__builtin_add_overflow(a->units, term, &a->units)) {
        a->overflow = true;
        return;
    }
    a->count += sign;
    (void)ctx;
}

// SQLite aligns aggregate-context memory to 8 bytes only, while the 128-bit accumulator wants
// 16: the state is copied in and out of that memory, never used in place.
bool loadAcc(sqlite3_context* ctx, int bytes, Acc& a, void*& raw)
{
    raw = sqlite3_aggregate_context(ctx, bytes);
    if (!raw)
        return false;
    std::memcpy(static_cast<void*>(&a), raw, sizeof(Acc));
    return true;
}

void step(sqlite3_context* ctx, sqlite3_value* v, int sign)
{
    Acc a;
    void* raw = nullptr;
    if (!loadAcc(ctx, sizeof(Acc), a, raw))
        return;
    add(ctx, &a, v, sign);
    std::memcpy(raw, static_cast<const void*>(&a), sizeof(Acc));
}

void stepFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    step(ctx, argv[0], 1);
}

void inverseFn(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    step(ctx, argv[0], -1);
}

std::string unitsText(__int128 u)
{
    bool neg = u < 0;
    unsigned __int128 a = neg ? (unsigned __int128)(-u) : (unsigned __int128)u;
    unsigned __int128 whole = a / kScale;
    unsigned long long frac = (unsigned long long)(a % kScale);
    std::string w;
    do {
        w.insert(w.begin(), char('0' + int(whole % 10)));
        whole /= 10;
    } while (whole);
    char f[16];
    std::snprintf(f, sizeof f, "%06llu", frac);
    std::string fs = f;
    while (!fs.empty() && fs.back() == '0')
        fs.pop_back();
    return (neg ? "-" : "") + w + (fs.empty() ? "" : "." + fs);
}

void result(sqlite3_context* ctx, bool isTotal)
{
    Acc acc;
    void* raw = nullptr;
    const Acc* a = loadAcc(ctx, 0, acc, raw) ? &acc : nullptr;
    // An overflow is reported even when the value that overflowed was the only one.
    if (a && a->overflow) {
        sqlite3_result_error(ctx, "numeric value out of range in sum()", -1);
        return;
    }
    if (!a || a->count == 0) {
        if (isTotal)
            sqlite3_result_double(ctx, 0.0);
        else
            sqlite3_result_null(ctx);
        return;
    }
    if (!a->anyReal && !isTotal && a->units % kScale == 0) {
        __int128 w = a->units / kScale;
        if (w > std::numeric_limits<long long>::max() ||
            w < std::numeric_limits<long long>::min()) {
            sqlite3_result_error(ctx, "integer overflow", -1);
            return;
        }
        sqlite3_result_int64(ctx, (long long)w);
        return;
    }
    // A double when it carries the exact decimal; the decimal text otherwise.
    const std::string text = unitsText(a->units);
    const double d = std::strtod(text.c_str(), nullptr);
    __int128 back;
    if (toUnits(d, back) && back == a->units)
        sqlite3_result_double(ctx, d);
    else
        sqlite3_result_text(ctx, text.c_str(), -1, SQLITE_TRANSIENT);
}

void sumFinal(sqlite3_context* ctx)
{
    result(ctx, false);
}
void totalFinal(sqlite3_context* ctx)
{
    result(ctx, true);
}

} // namespace

void installExactSum(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_window_function(db, "sum", 1, flags, nullptr, stepFn, sumFinal, sumFinal,
                                   inverseFn, nullptr);
    sqlite3_create_window_function(db, "total", 1, flags, nullptr, stepFn, totalFinal, totalFinal,
                                   inverseFn, nullptr);
}

} // namespace tavrik::db
