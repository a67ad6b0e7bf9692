// The C runtime's _ecvt and _fcvt, from the exact decimal expansion.
//
// std::to_chars gives the correctly rounded digits; these functions lay them
// out as digit string, decimal-point position and sign, the way the C
// runtime does and cvt_digits imitates. The text of numerics uses the fixed
// form; the self-test of cvt_digits compares against both.
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tarvokit/trace.h"
#include "values/float_text.h"

namespace tarvokit {
namespace {

// Longest exact expansion of a double is 767 significant digits.
constexpr int full_expansion_precision = 770;

bool is_signalling_nan(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return std::isnan(x) && (bits & (uint64_t{1} << 51)) == 0;
}

size_t put(std::string const& text, char* out, size_t out_size) {
    if (text.size() + 1 > out_size) throw std::length_error("digit buffer too small");
    std::memcpy(out, text.c_str(), text.size() + 1);
    return text.size();
}

size_t special(double x, int n, char* out, size_t out_size, int* decimal_point) {
    char const* marker = std::isinf(x) ? "1#QINF" : is_signalling_nan(x) ? "1#SNAN" : "1#QNAN";
    std::string text;
    for (int i = 0; i < n; ++i) text += i < 6 ? marker[i] : '0';
    *decimal_point = 1;
    return put(text, out, out_size);
}

int exponent_of(char const* text, char const* end) {
    char const* e = static_cast<char const*>(std::memchr(text, 'e', static_cast<size_t>(end - text)));
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);
    return exponent;
}

// The position of the point before the first significant digit of a
// non-zero finite magnitude, from its exact expansion.
int exact_point(double m) {
    std::string full(full_expansion_precision + 16, '\0');
    auto r = std::to_chars(full.data(), full.data() + full.size(), m, std::chars_format::scientific,
                           full_expansion_precision);
    return exponent_of(full.data(), r.ptr) + 1;
}

}  // namespace

size_t exact_ecvt(double x, int count, char* out, size_t out_size, int* decimal_point,
                  int* negative) {
    TARVOKIT_TRACE();
    *negative = std::signbit(x) ? 1 : 0;
    if (count < 0) count = 0;
    if (!std::isfinite(x)) return special(x, count, out, out_size, decimal_point);
    double m = std::fabs(x);
    if (m == 0 || count == 0) {
        *decimal_point = m == 0 ? 1 : exact_point(m);
        return put(std::string(static_cast<size_t>(count), '0'), out, out_size);
    }
    std::string sci(static_cast<size_t>(count) + 16, '\0');
    auto r = std::to_chars(sci.data(), sci.data() + sci.size(), m, std::chars_format::scientific,
                           count - 1);
    std::string digits;
    for (char const* s = sci.data(); *s != 'e'; ++s)
        if (*s != '.') digits += *s;
    *decimal_point = exponent_of(sci.data(), r.ptr) + 1;
    return put(digits, out, out_size);
}

size_t exact_fcvt(double x, int decimals, char* out, size_t out_size, int* decimal_point,
                  int* negative) {
    TARVOKIT_TRACE();
    *negative = std::signbit(x) ? 1 : 0;
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(x)) return special(x, decimals + 1, out, out_size, decimal_point);
    double m = std::fabs(x);
    std::string fixed(330 + static_cast<size_t>(decimals), '\0');
    auto r = std::to_chars(fixed.data(), fixed.data() + fixed.size(), m, std::chars_format::fixed,
                           decimals);
    fixed.resize(static_cast<size_t>(r.ptr - fixed.data()));
    size_t point = fixed.find('.');
    std::string integral = fixed.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : fixed.substr(point + 1);
    if (integral != "0") {
        *decimal_point = static_cast<int>(integral.size());
        return put(integral + fraction, out, out_size);
    }
    if (m == 0) {
        *decimal_point = 0;
        return put(fraction, out, out_size);
    }
    size_t first = fraction.find_first_not_of('0');
    if (first == std::string::npos) {
        *decimal_point = exact_point(m);
        return put("", out, out_size);
    }
    *decimal_point = -static_cast<int>(first);
    return put(fraction.substr(first), out, out_size);
}

}  // namespace tarvokit
