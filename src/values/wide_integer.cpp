// Wide integers, computed on the native 128-bit integer (values/wide_native.h)
// and stored in the word layouts of wide_integer.h.
#include "tarvokit/wide_integer.h"

#include <cmath>
#include <stdexcept>

#include "tarvokit/trace.h"
#include "values/wide_native.h"

namespace tarvokit {

using namespace wide;

namespace {

// Computes on wide integers by turning their 32-bit words into a native 128-bit value, working
// there, and splitting the result back into words. Two policies govern results that do not fit:
// the to96 and to128 helpers keep the low bits and wrap, while narrow96 throws std::overflow_error
// outside -(2^95 - 1) .. 2^95 - 1. Checked addition, subtraction and multiplication by a plain
// integer end in narrow96; negation, division, shifts and wide by wide multiplication wrap. No
// state is kept between calls.
[[noreturn]] void throw_overflow(char const* text) { throw std::overflow_error(text); }

// A shift count at or beyond the width clears everything (logical shifts and
// left shifts); an arithmetic shift keeps only copies of the sign bit.
u128 shl(u128 v, unsigned n, unsigned width) { return n >= width ? 0 : v << n; }
// The guard matters most at width 128, where a native shift by 128 or more is undefined in C++.
u128 shr(u128 v, unsigned n, unsigned width) { return n >= width ? 0 : v >> n; }
// The value arrives sign-extended to 128 bits. At count width - 1 only the sign is left, so -5
// shifted by 63 at width 64 gives -1, the same as the early return.
i128 sar(i128 v, unsigned n, unsigned width) {
    if (n >= width - 1) return v < 0 ? -1 : 0;
    return v >> n;
}

}  // namespace

// Kept outside the unnamed namespace because the inline narrow96 in wide_native.h calls this pair
// as well.
void throw_positive_overflow() { throw_overflow("positive overflow"); }
void throw_negative_overflow() { throw_overflow("negative overflow"); }

// ---- construction and conversion ----

wide96 wide96_from_int32(int32_t v) { return to96(v); }
wide96 wide96_from_int64(int64_t v) { return to96(v); }
uwide128 uwide128_from_uint32(uint32_t v) { return {0, 0, 0, v}; }

// These casts reinterpret the top word and check nothing: a wide64 of -1 becomes 2^64 - 1, and
// to_signed turns it back.
uwide64 to_unsigned(wide64 v) { return {static_cast<uint32_t>(v.hi), v.lo}; }
uwide96 to_unsigned(wide96 v) { return {static_cast<uint32_t>(v.hi), v.mid, v.lo}; }
uwide128 to_unsigned(wide128 v) { return {static_cast<uint32_t>(v.w0), v.w1, v.w2, v.w3}; }
wide64 to_signed(uwide64 v) { return {static_cast<int32_t>(v.hi), v.lo}; }
wide96 to_signed(uwide96 v) { return {static_cast<int32_t>(v.hi), v.mid, v.lo}; }
wide128 to_signed(uwide128 v) { return {static_cast<int32_t>(v.w0), v.w1, v.w2, v.w3}; }

wide128 wide96_to_128(wide96 v) { return to128(from96(v)); }
// Drops the top 32 bits without a check, and bit 95 becomes the sign: 2^95 comes out as -2^95. Use
// wide128_to_96 where such a value must throw.
wide96 wide128_low96(wide128 v) { return to96(from128(v)); }

wide96 wide128_to_96(wide128 v) {
    TARVOKIT_TRACE();
    return narrow96(from128(v));
}

int32_t wide96_to_int32(wide96 v) {
    TARVOKIT_TRACE();
    i128 x = from96(v);
    if (x > INT32_MAX) throw_positive_overflow();
    if (x < INT32_MIN) throw_negative_overflow();
    // Within the range just checked, the low word alone holds the two's complement value: -5 has
    // lo 0xFFFFFFFB, which casts back to -5.
    return static_cast<int32_t>(v.lo);
}

int64_t wide96_to_int64(wide96 v) {
    TARVOKIT_TRACE();
    i128 x = from96(v);
    if (x > INT64_MAX) throw_positive_overflow();
    if (x < INT64_MIN) throw_negative_overflow();
    return static_cast<int64_t>(x);
}

uint64_t wide96_to_uint64(wide96 v) {
    TARVOKIT_TRACE();
    i128 x = from96(v);
    if (x > static_cast<i128>(UINT64_MAX)) throw_positive_overflow();
    if (x < 0) throw_negative_overflow();
    return static_cast<uint64_t>(x);
}

double wide96_to_double(wide96 v) {
    constexpr double word = 4294967296.0;
    // Only hi carries a sign; mid and lo add as non-negative words. For -1 the words are -1, 2^32
    // - 1, 2^32 - 1: the inner sum is -1, and -2^32 + 2^32 - 1 is -1 again. Magnitudes above 2^53
    // may be rounded.
    return (static_cast<double>(v.hi) * word + static_cast<double>(v.mid)) * word +
           static_cast<double>(v.lo);
}

// Values that round to 2^95 or -2^95 do not fit the accepted range either, so
// the bounds are exclusive; NaN has no integer value and counts as too large.
wide96 double_to_wide96(double v) {
    TARVOKIT_TRACE();
    constexpr double limit = 39614081257132168796771975168.0;  // 2^95
    if (std::isnan(v) || v >= limit) throw_positive_overflow();
    if (v <= -limit) throw_negative_overflow();
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. The wrapping to96 suffices
    // here, since the largest double below 2^95 is 2^95 - 2^42 and adding 0.5 does not change it.
    double whole = std::trunc(v >= 0 ? v + 0.5 : v - 0.5);
    return to96(static_cast<i128>(whole));
}

// ---- comparison and tests ----

bool wide96_less(wide96 a, wide96 b) { return from96(a) < from96(b); }
bool wide128_less(wide128 a, wide128 b) { return from128(a) < from128(b); }
bool wide96_is_nonzero(wide96 v) { return v.hi != 0 || v.mid != 0 || v.lo != 0; }

int wide96_compare(wide96 a, wide96 b) {
    i128 x = from96(a), y = from96(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- bitwise operations and shifts ----

wide64 wide64_and(wide64 a, wide64 b) { return {a.hi & b.hi, a.lo & b.lo}; }
wide128 wide128_and(wide128 a, wide128 b) {
    return {a.w0 & b.w0, a.w1 & b.w1, a.w2 & b.w2, a.w3 & b.w3};
}

wide64 wide64_shift_left(wide64 v, unsigned n) {
    // Bits pushed past bit 63 survive in the 128-bit intermediate; the cast to uint64_t is what
    // drops them.
    return to64(static_cast<int64_t>(static_cast<uint64_t>(shl(from64(to_unsigned(v)), n, 64))));
}
wide128 wide128_shift_left(wide128 v, unsigned n) {
    return to_signed(to128u(shl(from128u(to_unsigned(v)), n, 128)));
}
wide64 wide64_shift_right(wide64 v, unsigned n) {
    return to64(static_cast<int64_t>(sar(from64(v), n, 64)));
}
// Rounds toward minus infinity, unlike wide96_divide: -5 shifted right by 1 is -3, while -5 / 2 is
// -2.
wide96 wide96_shift_right(wide96 v, unsigned n) { return to96(sar(from96(v), n, 96)); }
wide128 wide128_shift_right(wide128 v, unsigned n) { return to128(sar(from128(v), n, 128)); }
uwide64 uwide64_shift_right(uwide64 v, unsigned n) {
    return to64u(static_cast<uint64_t>(shr(from64(v), n, 64)));
}
uwide96 uwide96_shift_right(uwide96 v, unsigned n) { return to96u(shr(from96(v), n, 96)); }
uwide128 uwide128_shift_right(uwide128 v, unsigned n) { return to128u(shr(from128u(v), n, 128)); }

uwide64 wide64_shift(wide64 v, int n) {
    // A negative count shifts left. Widening n before negating it keeps INT_MIN from overflowing;
    // its count of 2^31 then clears the value.
    if (n < 0) return to_unsigned(wide64_shift_left(v, static_cast<unsigned>(-static_cast<int64_t>(n))));
    return to_unsigned(wide64_shift_right(v, static_cast<unsigned>(n)));
}
int32_t wide64_shift_low(wide64 v, int n) { return static_cast<int32_t>(wide64_shift(v, n).lo); }

uint64_t wide128_shift_right_low64(wide128 v, unsigned n) {
    return static_cast<uint64_t>(sar(from128(v), n, 128));
}
uint64_t uwide128_shift_right_low64(uwide128 v, unsigned n) {
    return static_cast<uint64_t>(shr(from128u(v), n, 128));
}

// ---- arithmetic ----

wide96 wide96_negate(wide96 v) { return to96(-from96(v)); }

wide128 wide128_add(wide128 a, wide128 b) {
    // Added as unsigned so that a carry out of bit 127 wraps; signed overflow would be undefined.
    return to_signed(to128u(from128u(to_unsigned(a)) + from128u(to_unsigned(b))));
}

// The largest magnitude is 2^63 * 2^63 = 2^126, so the signed product cannot overflow.
wide128 wide64_multiply(wide64 a, wide64 b) { return to128(from64(a) * from64(b)); }
wide128 wide64_multiply(wide64 a, uwide64 b) {
    return to128(from64(a) * static_cast<i128>(from64(b)));
}
wide128 wide64_multiply(uwide64 a, wide64 b) { return wide64_multiply(b, a); }
// This product can reach (2^64 - 1)^2, which is above 2^127, so it is formed unsigned. With bit
// 127 set, the returned wide128 reads as negative.
wide128 wide64_multiply(uwide64 a, uwide64 b) { return to_signed(to128u(from64(a) * from64(b))); }

wide128 wide128_multiply(wide128 a, wide128 b) {
    return to_signed(to128u(from128u(to_unsigned(a)) * from128u(to_unsigned(b))));
}
wide96 wide96_multiply(wide96 a, wide96 b) {
    // The low 96 bits of a product do not depend on signedness: -1 * 3 is computed as (2^96 - 1) *
    // 3, whose low 96 bits are -3.
    return to96(static_cast<i128>(from96(to_unsigned(a)) * from96(to_unsigned(b))));
}

// |a| < 2^95 and |b| <= 2^31, so the product fits the native 128 bits.
wide96 wide96_multiply_int32(wide96 a, int32_t b) {
    TARVOKIT_TRACE();
    return narrow96(from96(a) * b);
}

uwide96 uwide96_divide_uint32(uwide96 x, uint32_t d) {
    TARVOKIT_ASSERT(d != 0);
    return to96u(from96(x) / d);
}

uwide96 uwide96_divide(uwide96 x, uwide96 d) {
    u128 divisor = from96(d);
    TARVOKIT_ASSERT(divisor != 0);
    return to96u(from96(x) / divisor);
}

// Native division truncates toward zero; -2^95 / -1 wraps back to -2^95 as
// the word-wise algorithm does.
wide96 wide96_divide(wide96 x, wide96 d) {
    i128 divisor = from96(d);
    TARVOKIT_ASSERT(divisor != 0);
    return to96(from96(x) / divisor);
}

wide96 wide96_divide_rounded(wide96 x, wide96 d) {
    i128 half = from96(wide96_divide(d, wide96_from_int32(2)));
    i128 a = from96(x);
    // half has the sign of d, so adding it on equal signs and subtracting it otherwise moves x
    // away from zero. 7 / 2 becomes 8 / 2 = 4, and 7 / -2 becomes (7 + 1) / -2 = -4.
    bool same_sign = (a < 0) == (from96(d) < 0);
    wide96 biased = to96(same_sign ? a + half : a - half);
    return wide96_divide(biased, d);
}

int32_t wide96_remainder_int32(wide96 x, int32_t d) {
    TARVOKIT_ASSERT(d != 0);
    // The remainder takes the sign of x (-7 % 3 is -1) and is smaller in magnitude than d, so it
    // fits int32_t.
    return static_cast<int32_t>(from96(x) % d);
}

wide96 wide96_add(wide96 a, wide96 b) {
    TARVOKIT_TRACE();
    return narrow96(from96(a) + from96(b));
}

wide96 wide96_subtract(wide96 a, wide96 b) {
    TARVOKIT_TRACE();
    return narrow96(from96(a) - from96(b));
}

// A 96 x 64-bit product can pass 2^127; test the magnitude before forming it.
wide96 wide96_multiply_int64(wide96 a, int64_t b) {
    TARVOKIT_TRACE();
    i128 x = from96(a);
    if (x == 0 || b == 0) return {0, 0, 0};
    u128 mx = x < 0 ? static_cast<u128>(-x) : static_cast<u128>(x);
    u128 mb = b < 0 ? static_cast<u128>(-static_cast<i128>(b)) : static_cast<u128>(b);
    bool negative = (x < 0) != (b < 0);
    // Dividing the limit avoids forming a product that is too large. With a limit of 100 and mb =
    // 7 the quotient is 14: 14 * 7 = 98 passes and 15 * 7 = 105 is refused. mb is non-zero because
    // of the early return above.
    if (mx > static_cast<u128>(max96) / mb) {
        if (negative) throw_negative_overflow();
        throw_positive_overflow();
    }
    i128 product = static_cast<i128>(mx * mb);
    return narrow96(negative ? -product : product);
}

}  // namespace tarvokit
