// Text of numbers: numerics, currency and numeric table fields.
//
// Numerics take their digits from the exact fixed-point conversion (the C
// runtime's _fcvt, exact_fcvt) and show at most 16 significant digits.
// Currency is printed from its exact count with four decimals. A numeric
// table field's text is the C library's "%*.*f", made here directly where
// it is sure to be the same (fast_fixed_field).
#include "values/value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/wide_integer.h"
#include "values/float_text.h"

namespace tarvokit {
namespace {

constexpr size_t shown_digits = 16;

// Writes into a caller's buffer, keeping room for the closing NUL.
class TextOut {
public:
    TextOut(char* out, size_t size) : out_(out), size_(size) {}
    void put(char c) {
        if (used_ + 1 < size_) out_[used_++] = c;
    }
    void put(char const* text) {
        while (*text) put(*text++);
    }
    void put(std::string const& text) { put(text.c_str()); }
    size_t finish() {
        if (size_ > 0) out_[used_] = '\0';
        return used_;
    }

private:
    char* out_;
    size_t size_;
    size_t used_ = 0;
};

std::string utf8_of(char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

bool all_zeros(char const* begin, char const* end) {
    return std::all_of(begin, end, [](char c) { return c == '0'; });
}

}  // namespace

size_t numeric_to_text(numeric_type_st value, char* out, size_t out_size, char32_t point, int,
                       int default_decimals, bool trim) {
    TARVOKIT_TRACE();
    TextOut text(out, out_size);
    double x = value.value;
    if (std::isinf(x)) {
        text.put("inf");
        return text.finish();
    }
    if (std::isnan(x)) {
        text.put("NaN");
        return text.finish();
    }
    double exponent = std::floor(std::log10(std::fabs(x)));
    if (std::isfinite(exponent) && std::fabs(exponent) > 15) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%E", x);
        text.put(buffer);
        return text.finish();
    }

    size_t decimals;
    if (value.decimals == decimals_unspecified) {
        decimals = default_decimals < 0 ? 0 : static_cast<size_t>(default_decimals);
    } else {
        numeric_type_st normalized = value;
        normalized.numeric_normalize();
        if (std::isfinite(normalized.value)) value = normalized;  // else too many decimals to scale
        decimals = value.decimals;
    }
    decimals = std::min(decimals, out_size);  // more could not be written anyway

    std::vector<char> digits(decimals + 40);
    int p = 0, negative = 0;
    size_t length = exact_fcvt(value.value, static_cast<int>(decimals), digits.data(),
                               digits.size(), &p, &negative);
    auto digit = [&](size_t i) { return i < shown_digits ? digits[i] : '0'; };
    size_t fraction_start = std::min(static_cast<size_t>(p > 0 ? p : 0), length);
    bool drop_fraction = trim && all_zeros(digits.data() + fraction_start, digits.data() + length);
    std::string point_text = utf8_of(point);

    if (negative) text.put('-');
    if (p > 0) {
        for (size_t i = 0; i < fraction_start; ++i) text.put(digit(i));
        if (!drop_fraction) {
            text.put(point_text);
            for (size_t i = fraction_start; i < length; ++i) text.put(digit(i));
        }
    } else {
        text.put('0');
        if (!drop_fraction) {
            text.put(point_text);
            // -p zeros lead the digits; a value that rounds to no digit at
            // all still shows just `decimals` zeros.
            size_t zeros = std::min(static_cast<size_t>(-static_cast<int64_t>(p)), decimals - length);
            for (size_t i = 0; i < zeros; ++i) text.put('0');
            for (size_t i = 0; i < length; ++i) text.put(digit(i));
        }
    }
    return text.finish();
}

size_t numeric_to_display_text(numeric_type_st value, char* out, size_t out_size, char32_t point,
                               int default_decimals) {
    size_t length = numeric_to_text(value, out, out_size, point, 0, default_decimals, false);
    bool no_fraction = value.decimals == decimals_unspecified ? default_decimals <= 0
                                                               : value.decimals == 0;
    std::string point_text = utf8_of(point);
    if (no_fraction && length > point_text.size() &&
        std::memcmp(out + length - point_text.size(), point_text.data(), point_text.size()) == 0) {
        length -= point_text.size();
        out[length] = '\0';
    }
    return length;
}

size_t money_to_text(money_type_st value, char* out, size_t out_size, char32_t point,
                     char separator) {
    TARVOKIT_TRACE();
    bool negative = value.hi < 0;
    uwide96 count = to_unsigned(negative ? wide96_negate(value) : value);

    // Built backwards, then turned around once.
    std::string reversed;
    auto next_digit = [&] {
        uwide96 quotient = uwide96_divide_uint32(count, 10);
        reversed += static_cast<char>('0' + (count.lo - quotient.lo * 10));
        count = quotient;
    };
    auto is_zero = [&] { return count.hi == 0 && count.mid == 0 && count.lo == 0; };

    for (int i = 0; i < 4; ++i) next_digit();
    std::string point_text = utf8_of(point);
    reversed.append(point_text.rbegin(), point_text.rend());
    if (is_zero()) reversed += '0';
    for (int group = 0; !is_zero(); ++group) {
        if (separator != 0 && group > 0 && group % 3 == 0) reversed += separator;
        next_digit();
    }
    if (negative) reversed += '-';

    if (reversed.size() + 1 > out_size) throw std::length_error("money_to_text: buffer too small");
    std::copy(reversed.rbegin(), reversed.rend(), out);
    out[reversed.size()] = '\0';
    return reversed.size();
}

namespace {

// The `width` bytes snprintf's "%*.*f" gives for `x`, made without snprintf
// where they are sure to be the same and fit; false, `out` untouched, where
// they are not. The C library prints the exact binary value, correctly
// rounded, through a multi-precision division of some hundreds of
// nanoseconds: too slow for a REPLACE of a number field. Here the value is
// scaled by 10^decimals in one multiplication, whose result lies within
// half a unit in the last place of the exact product; below 2^40 that unit
// is at most 2^-12, so when the scaled value lies more than 2^-10 from a
// half the exact product rounds to the same whole count. Near a half, for
// NaN and infinity, and for larger values the library does it.
bool fast_fixed_field(double x, size_t decimals, char* out, size_t width) {
    static constexpr double scale[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (decimals >= std::size(scale) || !std::isfinite(x)) return false;
    double scaled = std::fabs(x) * scale[decimals];
    if (!(scaled < 0x1p40)) return false;
    uint64_t count = static_cast<uint64_t>(scaled);
    double fraction = scaled - static_cast<double>(count);
    if (std::fabs(fraction - 0.5) <= 0x1p-10) return false;
    count += fraction > 0.5 ? 1 : 0;
    // Measured first, so that a text that does not fit leaves `out` as it
    // was: at least one whole digit, the point, the sign.
    size_t digits = 1;
    for (uint64_t bound = 10; digits < 20 && count >= bound; bound *= 10) ++digits;
    bool negative = std::signbit(x);
    size_t length = std::max(digits, decimals + 1) + (decimals > 0 ? 1 : 0) + (negative ? 1 : 0);
    if (length > width) return false;
    // Built backwards from the last digit.
    char* p = out + width;
    for (size_t i = 0; i < decimals; ++i, count /= 10) *--p = static_cast<char>('0' + count % 10);
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count != 0);
    if (negative) *--p = '-';
    while (p != out) *--p = ' ';
    return true;
}

}  // namespace

void format_fixed_numeric(double x, bool round_whole, char* out, size_t width, size_t decimals) {
    TARVOKIT_TRACE();
    // Without decimals the text never shows a fraction digit.
    if (round_whole && decimals == 0) {
        x = std::round(x);
        round_whole = false;
    }
    // The usual case: a text that fits, its fraction digits shown, so
    // nothing is cut or rounded again.
    if (fast_fixed_field(x, decimals, out, width)) return;
    // Table fields are at most 255 bytes wide: their text is built on the
    // stack, so that writing a number allocates nothing.
    char small[320];
    std::vector<char> large;
    char* buffer = small;
    size_t capacity = sizeof small;
    if (width + 2 > capacity) {
        large.resize(width + 2);
        buffer = large.data();
        capacity = large.size();
    }
    for (;;) {
        int full = std::snprintf(buffer, capacity, "%*.*f", static_cast<int>(width),
                                 static_cast<int>(decimals), x);
        size_t length = full < 0 ? 0 : static_cast<size_t>(full);
        char const* text = buffer;
        if (length > width && text[0] == '0') {
            ++text;
            --length;
        }
        size_t excess = length > width ? length - width : 0;
        if (decimals > 0 ? excess > decimals + 1 : excess > 0)
            throw RuntimeError(error_numeric_overflow);

        std::string_view kept(text, std::min(length, width + 1));
        if (round_whole &&
            (kept.empty() || kept.find('.') == std::string_view::npos || kept.back() == '.')) {
            x = std::round(x);
            round_whole = false;
            continue;
        }
        std::copy(text, text + width, out);
        return;
    }
}

}  // namespace tarvokit
