// Wide integers: fixed-width two's-complement integers of 32-bit words.
//
// Currency counts (1/10,000 units) need exact arithmetic past 64 bits, so the
// engine keeps a small family of 64-, 96- and 128-bit integers in signed and
// unsigned forms. Their words are stored most significant first; the signed
// 96-bit form is the layout of money_type_st. Operations are plain functions
// on values: only the narrowing conversions (and the checked products and
// sums built on them) fail, always with std::overflow_error carrying
// "positive overflow" or "negative overflow"; everything else wraps.
#pragma once

#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

struct wide64 {
    int32_t hi;
    uint32_t lo;
};
struct uwide64 {
    uint32_t hi;
    uint32_t lo;
};
using wide96 = money_type_st;  // int32 hi, uint32 mid, uint32 lo
struct uwide96 {
    uint32_t hi;
    uint32_t mid;
    uint32_t lo;
};
struct wide128 {
    int32_t w0;
    uint32_t w1;
    uint32_t w2;
    uint32_t w3;
};
struct uwide128 {
    uint32_t w0;
    uint32_t w1;
    uint32_t w2;
    uint32_t w3;
};

// The range that 96-bit range checks accept: -(2^95 - 1) .. 2^95 - 1.
inline constexpr wide96 wide96_max{0x7FFFFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu};
inline constexpr wide96 wide96_negative_limit{INT32_MIN, 0u, 1u};

[[noreturn]] TARVOKIT_API void throw_positive_overflow();
[[noreturn]] TARVOKIT_API void throw_negative_overflow();

// ---- construction and conversion ----
TARVOKIT_API wide96 wide96_from_int32(int32_t v);
TARVOKIT_API wide96 wide96_from_int64(int64_t v);
TARVOKIT_API uwide128 uwide128_from_uint32(uint32_t v);
TARVOKIT_API uwide64 to_unsigned(wide64 v);
TARVOKIT_API uwide96 to_unsigned(wide96 v);
TARVOKIT_API uwide128 to_unsigned(wide128 v);
TARVOKIT_API wide64 to_signed(uwide64 v);
TARVOKIT_API wide96 to_signed(uwide96 v);
TARVOKIT_API wide128 to_signed(uwide128 v);
TARVOKIT_API wide128 wide96_to_128(wide96 v);
TARVOKIT_API wide96 wide128_low96(wide128 v);            // unchecked
TARVOKIT_API wide96 wide128_to_96(wide128 v);            // range checked
TARVOKIT_API int32_t wide96_to_int32(wide96 v);          // range checked
TARVOKIT_API int64_t wide96_to_int64(wide96 v);          // range checked
TARVOKIT_API uint64_t wide96_to_uint64(wide96 v);        // range checked
TARVOKIT_API double wide96_to_double(wide96 v);
TARVOKIT_API wide96 double_to_wide96(double v);          // range checked, rounds half away

// ---- comparison and tests ----
TARVOKIT_API bool wide96_less(wide96 a, wide96 b);
TARVOKIT_API bool wide128_less(wide128 a, wide128 b);
TARVOKIT_API bool wide96_is_nonzero(wide96 v);
// -1, 0 or 1.
TARVOKIT_API int wide96_compare(wide96 a, wide96 b);

// ---- bitwise operations and shifts ----
TARVOKIT_API wide64 wide64_and(wide64 a, wide64 b);
TARVOKIT_API wide128 wide128_and(wide128 a, wide128 b);
TARVOKIT_API wide64 wide64_shift_left(wide64 v, unsigned n);
TARVOKIT_API wide128 wide128_shift_left(wide128 v, unsigned n);
TARVOKIT_API wide64 wide64_shift_right(wide64 v, unsigned n);      // arithmetic
TARVOKIT_API wide96 wide96_shift_right(wide96 v, unsigned n);      // arithmetic
TARVOKIT_API wide128 wide128_shift_right(wide128 v, unsigned n);   // arithmetic
TARVOKIT_API uwide64 uwide64_shift_right(uwide64 v, unsigned n);   // logical
TARVOKIT_API uwide96 uwide96_shift_right(uwide96 v, unsigned n);   // logical
TARVOKIT_API uwide128 uwide128_shift_right(uwide128 v, unsigned n);
// Signed count: a negative n shifts left by -n.
TARVOKIT_API uwide64 wide64_shift(wide64 v, int n);
TARVOKIT_API int32_t wide64_shift_low(wide64 v, int n);
// Right shifts that return only the low 64 bits of the result.
TARVOKIT_API uint64_t wide128_shift_right_low64(wide128 v, unsigned n);
TARVOKIT_API uint64_t uwide128_shift_right_low64(uwide128 v, unsigned n);

// ---- arithmetic ----
TARVOKIT_API wide96 wide96_negate(wide96 v);
TARVOKIT_API wide128 wide128_add(wide128 a, wide128 b);
TARVOKIT_API wide128 wide64_multiply(wide64 a, wide64 b);
TARVOKIT_API wide128 wide64_multiply(wide64 a, uwide64 b);
TARVOKIT_API wide128 wide64_multiply(uwide64 a, wide64 b);
TARVOKIT_API wide128 wide64_multiply(uwide64 a, uwide64 b);
TARVOKIT_API wide128 wide128_multiply(wide128 a, wide128 b);   // low 128 bits
TARVOKIT_API wide96 wide96_multiply(wide96 a, wide96 b);       // low 96 bits
TARVOKIT_API wide96 wide96_multiply_int32(wide96 a, int32_t b);  // range checked
TARVOKIT_API uwide96 uwide96_divide_uint32(uwide96 x, uint32_t d);
TARVOKIT_API uwide96 uwide96_divide(uwide96 x, uwide96 d);
TARVOKIT_API wide96 wide96_divide(wide96 x, wide96 d);          // truncated toward zero
TARVOKIT_API wide96 wide96_divide_rounded(wide96 x, wide96 d);  // half away from zero
TARVOKIT_API int32_t wide96_remainder_int32(wide96 x, int32_t d);

// Exact sums, differences and products narrowed with the 96-bit range check,
// the steps of currency arithmetic.
TARVOKIT_API wide96 wide96_add(wide96 a, wide96 b);
TARVOKIT_API wide96 wide96_subtract(wide96 a, wide96 b);
TARVOKIT_API wide96 wide96_multiply_int64(wide96 a, int64_t b);

inline bool operator==(wide96 const& a, wide96 const& b) {
    return a.hi == b.hi && a.mid == b.mid && a.lo == b.lo;
}

}  // namespace tarvokit
