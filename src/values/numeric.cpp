// Rounding of numerics and currency, and the conversions between currency
// and the other number kinds.
#include "values/numeric.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/error_numbers.h"
#include "tarvokit/trace.h"
#include "tarvokit/wide_integer.h"
#include "values/wide_native.h"

namespace tarvokit {

using namespace wide;

namespace {

constexpr double powers_of_ten[20] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19,
};

// The largest whole number a double holds with room for the halving step.
constexpr double exact_limit = 4503599627370495.0;  // 2^52 - 1

// Beyond this many decimals 10^d is no longer a finite double; rounding to
// them would turn every value into NaN, so it leaves values as they are.
constexpr int max_decimals = 300;

constexpr i128 money_max = (static_cast<i128>(1) << 63) - 1;
constexpr i128 money_min = -(static_cast<i128>(1) << 63);

}  // namespace

double power_of_ten(int n) {
    if (n >= 0 && n <= 19) return powers_of_ten[n];
    return std::pow(10.0, n);
}

bool money_in_range(money_type_st const& m) {
    i128 v = from96(m);
    return v >= money_min && v <= money_max;
}

// Two-step rounding: a value held with d decimals is first rounded exactly
// to those d decimals (as an integer count of 10^-d) and only then to n, so
// that 1.005 held with 3 decimals rounds to 1.01 although its binary value
// lies below 1.005. Where the counts leave the exact range of a double, or
// the decimals are unspecified or fewer than n, one standard round is made.
void numeric_type_st::numeric_round_scaled(int32_t n) {
    double x = value;
    auto one_step = [&] { value = std::round(x * power_of_ten(n)); };
    if (decimals == decimals_unspecified || static_cast<int64_t>(decimals) < n ||
        decimals > static_cast<uint64_t>(max_decimals))
        return one_step();
    int d = static_cast<int>(decimals);
    double s = std::fabs(x) * power_of_ten(d);
    if (!(s <= exact_limit)) return one_step();
    auto e = static_cast<int64_t>(s + 0.5);
    if (x < 0) e = -e;
    double scale = power_of_ten(d - n);
    if (std::fabs(scale) > exact_limit) return one_step();
    auto f = static_cast<int64_t>(std::round(scale));
    e += e >= 0 ? f / 2 : -(f / 2);
    value = static_cast<double>(e / f);
}

void numeric_type_st::numeric_normalize() {
    if (decimals == decimals_unspecified || decimals > static_cast<uint64_t>(max_decimals)) return;
    auto d = static_cast<int32_t>(decimals);
    numeric_round_scaled(d);
    value /= power_of_ten(d);
}

double numeric_type_st::numeric_round(int32_t n) {
    if (n <= max_decimals) {
        numeric_round_scaled(n);
        value /= power_of_ten(n);
    }
    decimals = static_cast<uint64_t>(static_cast<int64_t>(n));
    return value;
}

// Rounding to fewer than -14 decimals uses units beyond 10^18; a unit larger
// than any count rounds it to 0.
void money_type_st::money_round(int32_t n) {
    if (n > 3) return;
    int exponent = 4 - n < 28 ? 4 - n : 28;
    i128 unit = 1;
    for (int k = 0; k < exponent; ++k) unit *= 10;
    i128 count = from96(*this);
    i128 half = unit / 2;
    i128 rounded = ((count < 0 ? count - half : count + half) / unit) * unit;
    *this = narrow96(rounded);
}

void numeric_to_money(numeric_type_st const& v, money_type_st* out) {
    TARVOKIT_TRACE();
    uint64_t k = v.decimals < 4 ? v.decimals : 4;
    numeric_type_st scaled = v;
    scaled.numeric_round_scaled(static_cast<int32_t>(k));
    wide96 count = double_to_wide96(std::fabs(scaled.value));
    if (scaled.value < 0) count = wide96_negate(count);
    if (k < 4) count = wide96_multiply_int64(count, static_cast<int64_t>(power_of_ten(static_cast<int>(4 - k))));
    *out = count;
}

int64_t money_to_int64(money_type_st const& m) {
    TARVOKIT_TRACE();
    return wide96_to_int64(wide96_divide(m, wide96_from_int32(10000)));
}

// Text that ends before any digit (only blanks or a sign) reads as 0. A text
// that ends right after the integer digits is scaled like one without
// fraction digits: "12" is 12.0000.
int string_to_money(char const* text, size_t size, Charset const* cs, money_type_st* out,
                    char32_t point) {
    TARVOKIT_TRACE();
    char const* cursor = text;
    char const* end = text + size;
    bool at_end = false;
    auto next = [&]() -> char32_t {
        if (cursor >= end) {
            at_end = true;
            return 0;
        }
        return cs->next(&cursor, end);
    };
    auto is_digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };

    try {
        char32_t c = next();
        while (!at_end && c == U' ') c = next();
        bool negative = false;
        if (!at_end && c == U'-') {
            negative = true;
            c = next();
            while (!at_end && c == U' ') c = next();
        }
        i128 count = 0;
        while (!at_end && is_digit(c)) {
            count = from96(narrow96(count * 10 + (c - U'0')));
            c = next();
        }
        int digits = 0;
        if (!at_end && c == point && cursor < end) {
            while (digits < 5) {
                c = next();
                if (at_end || !is_digit(c)) break;
                count = from96(narrow96(count * 10 + (c - U'0')));
                ++digits;
            }
        }
        wide96 m = to96(count);
        if (digits < 4)
            m = wide96_multiply_int64(m, static_cast<int64_t>(power_of_ten(4 - digits)));
        else if (digits == 5)
            m = wide96_divide_rounded(m, wide96_from_int32(10));
        if (negative) m = wide96_negate(m);
        if (!money_in_range(m)) return error_currency_value_out_of_range;
        *out = m;
        return 0;
    } catch (std::overflow_error const&) {
        return error_currency_value_out_of_range;
    }
}

// The digits are written out and read back as the nearest double, without
// the C library's formatted output or its locale. Leading zeros of the
// fraction can be any number (VAL("1.000...")), so a long text is built on
// the heap.
void Decimal::to_numeric(numeric_type_st* out) const {
    char local[80];
    std::string heap;
    size_t zeros_room = count > 0 ? static_cast<size_t>(count) : 0;
    char* text = local;
    if (zeros_room > 32) {
        heap.resize(zeros_room + 48);
        text = heap.data();
    }
    char* p = text;
    if (negative) *p++ = '-';
    p = std::to_chars(p, p + 24, integral).ptr;
    if (count > 0) {
        *p++ = '.';
        char digits[24];
        char* digits_end = std::to_chars(digits, digits + sizeof digits, fraction).ptr;
        auto written = static_cast<int32_t>(digits_end - digits);
        for (int32_t i = written; i < count; ++i) *p++ = '0';
        std::memcpy(p, digits, static_cast<size_t>(written));
        p += written;
    }
    std::from_chars(text, p, out->value);
    out->decimals = static_cast<uint64_t>(static_cast<int64_t>(count));
}

}  // namespace tarvokit
