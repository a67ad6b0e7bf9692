// Wide integers: layouts, range checks, division and rounding, shifts.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "tarvokit/wide_integer.h"

using namespace tarvokit;

namespace {

using i128 = __int128;

// Converts through the unsigned type and keeps the low 96 bits without any check: 2^32+2 becomes
// the words 0, 1, 2, and 2^95 comes out as -2^95. Several tests use this wrapping to build their
// operands.
wide96 w96(i128 v) {
    auto u = static_cast<unsigned __int128>(v);
    return {static_cast<int32_t>(static_cast<uint32_t>(u >> 64)), static_cast<uint32_t>(u >> 32),
            static_cast<uint32_t>(u)};
}
// hi is widened as a signed value, so it carries the sign, while mid and lo only fill in bits. The
// words -1, 0xFFFFFFFF, 0xFFFFFFFF give -1.
i128 native(wide96 v) {
    return (static_cast<i128>(v.hi) << 64) | (static_cast<i128>(v.mid) << 32) | v.lo;
}
// Puts the words together as unsigned and converts once at the end, so only the top bit of w0
// decides the sign.
i128 native(wide128 v) {
    auto u = (static_cast<unsigned __int128>(static_cast<uint32_t>(v.w0)) << 96) |
             (static_cast<unsigned __int128>(v.w1) << 64) |
             (static_cast<unsigned __int128>(v.w2) << 32) | v.w3;
    return static_cast<i128>(u);
}
// The inverse of native for four words. Both sides have 128 bits, so nothing is lost.
wide128 w128(i128 v) {
    auto u = static_cast<unsigned __int128>(v);
    return {static_cast<int32_t>(static_cast<uint32_t>(u >> 96)), static_cast<uint32_t>(u >> 64),
            static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(u)};
}

// The tests go up to n = 126, the highest power of two that a signed 128-bit value can hold.
constexpr i128 two(int n) { return static_cast<i128>(1) << n; }

// The text of the overflow_error a call raises, or "" when it returns.
template <typename Fn>
std::string overflow_of(Fn&& fn) {
    // Only overflow_error is turned into text. An exception of another type leaves the function
    // and fails the test.
    try {
        fn();
    } catch (std::overflow_error const& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(WideInteger, WordsAreStoredMostSignificantFirst) {
    // The value is 2^32 + 2, which puts a different number into each word and so shows their
    // order.
    wide96 v = wide96_from_int64(0x0000000100000002LL);
    uint32_t words[3];
    std::memcpy(words, &v, sizeof words);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], 2u);
    // The sign has to spread from 32 bits into all three words.
    wide96 minus_one = wide96_from_int32(-1);
    EXPECT_EQ(minus_one.hi, -1);
    EXPECT_EQ(minus_one.mid, 0xFFFFFFFFu);
    EXPECT_EQ(minus_one.lo, 0xFFFFFFFFu);
    static_assert(sizeof(wide96) == 12 && sizeof(wide128) == 16 && sizeof(wide64) == 8);
}

TEST(WideInteger, NarrowingRangeChecks) {
    struct Case {
        char const* what;
        i128 value;
        char const* error;  // "" when the value passes
    };
    // Each limit is tested with the last value that passes and the first that fails, so a bound
    // that is off by one shows up.
    Case to32[] = {
        {"2^31-1", two(31) - 1, ""},
        {"2^31", two(31), "positive overflow"},
        {"-2^31", -two(31), ""},
        {"-2^31-1", -two(31) - 1, "negative overflow"},
    };
    for (auto const& c : to32) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(overflow_of([&] { wide96_to_int32(w96(c.value)); }), c.error);
    }
    // The table only checks that no error is raised; these lines check that the limits also
    // convert to the right number.
    EXPECT_EQ(wide96_to_int32(w96(two(31) - 1)), 2147483647);
    EXPECT_EQ(wide96_to_int32(w96(-two(31))), std::numeric_limits<int32_t>::min());

    EXPECT_EQ(overflow_of([] { wide96_to_int64(w96(two(63))); }), "positive overflow");
    EXPECT_EQ(overflow_of([] { wide96_to_int64(w96(-two(63) - 1)); }), "negative overflow");
    EXPECT_EQ(wide96_to_int64(w96(-two(63))), std::numeric_limits<int64_t>::min());

    // A negative value is refused and not wrapped to a large unsigned one.
    EXPECT_EQ(overflow_of([] { wide96_to_uint64(w96(-1)); }), "negative overflow");
    EXPECT_EQ(overflow_of([] { wide96_to_uint64(w96(two(64))); }), "positive overflow");
    EXPECT_EQ(wide96_to_uint64(w96(two(64) - 1)), 18446744073709551615ull);

    // The accepted range is symmetric. -2^95 would fit into 96 bits of two's complement, yet it is
    // reported as an overflow.
    Case to96[] = {
        {"2^95-1", two(95) - 1, ""},
        {"2^95", two(95), "positive overflow"},
        {"-(2^95-1)", -(two(95) - 1), ""},
        {"-2^95", -two(95), "negative overflow"},
    };
    for (auto const& c : to96) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(overflow_of([&] { wide128_to_96(w128(c.value)); }), c.error);
    }
    EXPECT_EQ(native(wide128_to_96(w128(-(two(95) - 1)))), -(two(95) - 1));
    EXPECT_EQ(native(wide128_low96(w128(two(95)))), -two(95));  // unchecked: wraps
}

TEST(WideInteger, DivisionTruncatesOrRoundsHalfAway) {
    struct Case {
        i128 x, d, truncated, rounded;
    };
    // -7 / 2 is -3.5, which truncates to -3 and rounds away from zero to -4. In the last row,
    // 17345 is 12345 plus 5000, half the divisor, so plain truncation gives the rounded result.
    Case cases[] = {
        {-7, 2, -3, -4}, {7, 2, 3, 4},   {5, 3, 1, 2},    {-5, 3, -1, -2},
        {7, -2, -3, -4}, {-7, -2, 3, 4}, {4, 3, 1, 1},    {0, 5, 0, 0},
        {two(94) + 12345, 10000, (two(94) + 12345) / 10000, (two(94) + 17345) / 10000},
    };
    for (auto const& c : cases) {
        // The cast keeps only the low 64 bits, so the last row shows up in a failure message as
        // 12345.
        SCOPED_TRACE(static_cast<long long>(c.x));
        EXPECT_EQ(native(wide96_divide(w96(c.x), w96(c.d))), c.truncated);
        EXPECT_EQ(native(wide96_divide_rounded(w96(c.x), w96(c.d))), c.rounded);
    }
    // The remainder takes the sign of the dividend, whatever the divisor's: -17 is 1 * -10 - 7, so
    // the result is -7.
    EXPECT_EQ(wide96_remainder_int32(w96(-7), 10), -7);
    EXPECT_EQ(wide96_remainder_int32(w96(17), 10), 7);
    EXPECT_EQ(wide96_remainder_int32(w96(-17), -10), -7);
}

TEST(WideInteger, UnsignedDivision) {
    uwide96 x = to_unsigned(w96(-1));  // 2^96 - 1
    uwide96 q = uwide96_divide_uint32(x, 3);
    EXPECT_EQ(native(to_signed(q)), (two(96) - 1) / 3 - two(96) * 0);
    // The divisor is wider than 64 bits, so a division that uses only the two lower words would
    // fail here.
    uwide96 big = to_unsigned(w96(two(70) + 99));
    uwide96 q2 = uwide96_divide(x, big);
    // 2^26 * (2^70 + 99) is just above 2^96 - 1, so the quotient is 2^26 - 1.
    EXPECT_EQ(native(to_signed(q2)), (two(96) - 1) / (two(70) + 99));
}

TEST(WideInteger, ProductsAndSums) {
    EXPECT_EQ(native(wide96_multiply_int32(w96(two(63)), 10000)), two(63) * 10000);
    // The product is 2^95, one more than the largest accepted value.
    EXPECT_EQ(overflow_of([] { wide96_multiply_int32(w96(two(94)), 2); }), "positive overflow");
    EXPECT_EQ(overflow_of([] { wide96_multiply_int32(w96(two(94)), -1); }), "");
    // -2^95 is the two's-complement minimum, below what the checks accept.
    EXPECT_EQ(overflow_of([] { wide96_multiply_int32(w96(two(94)), -2); }), "negative overflow");
    EXPECT_EQ(native(wide96_multiply_int64(w96(-3), INT64_MIN)), static_cast<i128>(INT64_MIN) * -3);
    // The product is -2^103, which does not fit into 96 bits at all.
    EXPECT_EQ(overflow_of([] { wide96_multiply_int64(w96(two(40)), INT64_MIN); }),
              "negative overflow");
    EXPECT_EQ(overflow_of([] { wide96_add(wide96_max, w96(1)); }), "positive overflow");
    EXPECT_EQ(overflow_of([] { wide96_subtract(wide96_negative_limit, w96(1)); }),
              "negative overflow");
    EXPECT_EQ(native(wide96_subtract(w96(5), w96(7))), -2);

    wide64 a{-1, 0};  // -2^32
    // Read as unsigned this is 2^64 - 1. In the mixed products only the signed operand may be
    // sign-extended; doing it to b as well would turn it into -1.
    uwide64 b{0xFFFFFFFFu, 0xFFFFFFFFu};
    EXPECT_EQ(native(wide64_multiply(a, a)), two(64));
    EXPECT_EQ(native(wide64_multiply(a, b)), -two(32) * (two(64) - 1));
    EXPECT_EQ(native(wide64_multiply(b, a)), -two(32) * (two(64) - 1));
    // The square of 2^64 - 1 is above 2^127, so both sides are compared as unsigned.
    EXPECT_EQ(static_cast<unsigned __int128>(native(wide64_multiply(b, b))),
              static_cast<unsigned __int128>(two(64) - 1) * static_cast<unsigned __int128>(two(64) - 1));
    // Truncating products and sums wrap.
    EXPECT_EQ(native(wide96_multiply(w96(two(94)), w96(4))), 0);
    // The carry has to run through all four words.
    EXPECT_EQ(native(wide128_add(w128(-1), w128(1))), 0);
    // 2^95 has no 96-bit signed form, so negating the minimum gives the minimum again.
    EXPECT_EQ(native(wide96_negate(w96(-two(95)))), -two(95));
}

TEST(WideInteger, DoubleConversions) {
    // The value is 2^95 - 1, which needs 95 significant bits. A double has 53, so the result is
    // rounded to 2^95.
    EXPECT_EQ(wide96_to_double(wide96_max), 39614081257132168796771975168.0);
    EXPECT_EQ(wide96_to_double(w96(-12345)), -12345.0);
    // Halves go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
    EXPECT_EQ(native(double_to_wide96(2.5)), 3);
    EXPECT_EQ(native(double_to_wide96(-2.5)), -3);
    EXPECT_EQ(native(double_to_wide96(-2.4)), -2);
    EXPECT_EQ(native(double_to_wide96(1e20)), static_cast<i128>(100000000000000000000.0));
    // 2^95 is about 3.96e28, so 4e28 lies just outside the range.
    EXPECT_EQ(overflow_of([] { double_to_wide96(4e28); }), "positive overflow");
    EXPECT_EQ(overflow_of([] { double_to_wide96(-4e28); }), "negative overflow");
    // NaN is neither above nor below a limit in a comparison, so it needs an outcome of its own:
    // it is reported as a positive overflow.
    EXPECT_EQ(overflow_of([] { double_to_wide96(std::numeric_limits<double>::quiet_NaN()); }),
              "positive overflow");
}

TEST(WideInteger, ComparisonsAndTests) {
    EXPECT_TRUE(wide96_less(w96(-1), w96(0)));
    // The low words of 2^64 are zero and those of 2^64 - 1 are all ones, so the top word must
    // decide.
    EXPECT_FALSE(wide96_less(w96(two(64)), w96(two(64) - 1)));
    EXPECT_TRUE(wide128_less(w128(-two(100)), w128(two(100))));
    EXPECT_FALSE(wide96_is_nonzero(w96(0)));
    // Only the top word is non-zero here, so the test must look at more than the low 64 bits.
    EXPECT_TRUE(wide96_is_nonzero(w96(two(80))));
    EXPECT_EQ(wide96_compare(w96(3), w96(3)), 0);
    EXPECT_EQ(wide96_compare(w96(-3), w96(3)), -1);
}

TEST(WideInteger, Shifts) {
    uwide128 all = to_unsigned(w128(-1));
    // A built-in shift by the full width is undefined in C++; this function has to give 0.
    EXPECT_EQ(native(to_signed(uwide128_shift_right(all, 128))), 0);
    EXPECT_EQ(native(to_signed(uwide128_shift_right(all, 127))), 1);
    wide64 negative{-1, 0};
    EXPECT_EQ(wide64_shift_right(negative, 63).hi, -1);
    EXPECT_EQ(wide64_shift_right(negative, 63).lo, 0xFFFFFFFFu);
    // Counts beyond the width leave only copies of the sign, the same as a shift by 63.
    EXPECT_EQ(wide64_shift_right(negative, 200).lo, 0xFFFFFFFFu);
    EXPECT_EQ(wide64_shift_right(wide64{1, 0}, 63).lo, 0u);
    EXPECT_EQ(wide64_shift_right(negative, 4).hi, -1);
    // -2^32 shifted by 4 is -2^28, whose low word is 0xF0000000.
    EXPECT_EQ(wide64_shift_right(negative, 4).lo, 0xF0000000u);
    EXPECT_EQ(wide64_shift_left(wide64{0, 1}, 63).hi, INT32_MIN);
    EXPECT_EQ(wide64_shift_left(wide64{0, 1}, 64).lo, 0u);
    EXPECT_EQ(native(wide128_shift_left(w128(3), 126)), -two(126));  // bit 127 is the sign
    EXPECT_EQ(native(wide128_shift_right(w128(-two(100)), 100)), -1);
    // The right shift rounds towards minus infinity, so a small negative value ends at -1 and
    // never at 0.
    EXPECT_EQ(native(wide96_shift_right(w96(-two(90)), 95)), -1);
    EXPECT_EQ(native(to_signed(uwide96_shift_right(to_unsigned(w96(-1)), 64))), 0xFFFFFFFF);
    EXPECT_EQ(uwide64_shift_right(uwide64{0x80000000u, 0}, 63).lo, 1u);
    // A negative count shifts to the left: 1 by 4 places is 16.
    EXPECT_EQ(wide64_shift(wide64{0, 1}, -4).lo, 16u);
    EXPECT_EQ(wide64_shift_low(wide64{0, 0x100}, 4), 0x10);
    // 2^100 shifted by 40 is 2^60, so bits from the upper half must arrive in the returned low 64
    // bits.
    EXPECT_EQ(uwide128_shift_right_low64(to_unsigned(w128(two(100))), 40), 1ull << 60);
    EXPECT_EQ(wide128_shift_right_low64(w128(-two(100)), 40), static_cast<uint64_t>(-(1ll << 60)));
    EXPECT_EQ(wide64_and(wide64{-1, 0xF0F0F0F0u}, wide64{0x0F, 0xFFu}).lo, 0xF0u);
    EXPECT_EQ(native(wide128_and(w128(-1), w128(two(100) + 7))), two(100) + 7);
}
