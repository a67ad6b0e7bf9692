// Decimal text of doubles: the scientific form and the _ecvt/_fcvt digit
// generator.
//
// The scientific form takes the exact decimal expansion of the binary value
// from std::to_chars (which is exact and rounds a tie to even), keeps at most
// 15 significant digits and writes zeros after them. The digit generator
// scales the value into [0.1, 1) and peels digits off with modf, the way the
// engine has always done it, so its 16th digit may differ from the exact one.
#include "values/float_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

constexpr int max_exact_digits = 15;   // significant digits of the scientific form
constexpr int max_cvt_digits = 16;     // digits cvt_digits generates before padding

// Longest exact expansion of a double is 767 significant digits.
constexpr int full_expansion_precision = 770;

size_t copy_text(char* out, char const* text) {
    size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
}

bool is_quiet_nan(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & (uint64_t{1} << 51)) != 0;
}

// "Infinity", "nan" or "nan(snan)" behind an optional minus sign.
int write_special(double x, char* out) {
    char* p = out;
    if (std::signbit(x)) *p++ = '-';
    if (std::isinf(x))
        p += copy_text(p, "Infinity");
    else
        p += copy_text(p, is_quiet_nan(x) ? "nan" : "nan(snan)");
    return static_cast<int>(p - out);
}

// Copies the "e+dd" tail of to_chars as "E+dd".
char* write_exponent(char const* tail, char const* tail_end, char* p) {
    *p++ = 'E';
    ++tail;  // the 'e'
    size_t n = static_cast<size_t>(tail_end - tail);
    std::memcpy(p, tail, n);
    return p + n;
}

// More digits than 15 requested: the first 15 exact significant digits,
// unrounded, then zeros.
char* write_truncated(double magnitude, unsigned precision, char* p) {
    char full[full_expansion_precision + 16];
    auto r = std::to_chars(full, full + sizeof full, magnitude, std::chars_format::scientific,
                           full_expansion_precision);
    char const* e = static_cast<char const*>(std::memchr(full, 'e', static_cast<size_t>(r.ptr - full)));
    *p++ = full[0];
    *p++ = '.';
    // full[2..] are the fraction digits of the exact expansion.
    for (unsigned i = 0; i < precision; ++i)
        *p++ = (i + 1 < max_exact_digits) ? full[2 + i] : '0';
    return write_exponent(e, r.ptr, p);
}

}  // namespace

int format_double_exponent(double x, unsigned precision, char* out) {
    TARVOKIT_TRACE();
    if (!std::isfinite(x)) return write_special(x, out);

    char* p = out;
    if (std::signbit(x)) *p++ = '-';
    double magnitude = std::fabs(x);

    if (size_t{precision} + 1 > max_exact_digits && magnitude != 0) {
        p = write_truncated(magnitude, precision, p);
        return static_cast<int>(p - out);
    }
    if (magnitude == 0) {
        *p++ = '0';
        if (precision != 0) {
            *p++ = '.';
            std::memset(p, '0', precision);
            p += precision;
        }
        p += copy_text(p, "E+00");
        return static_cast<int>(p - out);
    }
    char text[48];
    auto r = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific,
                           static_cast<int>(precision));
    char const* e = static_cast<char const*>(std::memchr(text, 'e', static_cast<size_t>(r.ptr - text)));
    size_t mantissa = static_cast<size_t>(e - text);
    std::memcpy(p, text, mantissa);
    p = write_exponent(e, r.ptr, p + mantissa);
    return static_cast<int>(p - out);
}

namespace {

// The marker of a NaN or an infinity, cut or padded with "0" to n characters.
void write_special_digits(char* buffer, double m, long long n) {
    char const* marker = std::isnan(m) ? "1#QNAN" : "1#QINF";
    for (long long i = 0; i < n; ++i) buffer[i] = i < 6 ? marker[i] : '0';
    buffer[n] = '\0';
}

void require_room(size_t buffer_size, long long needed) {
    if (needed < 0 || static_cast<unsigned long long>(needed) > buffer_size)
        throw std::length_error("cvt_digits: buffer too small");
}

// Scales m (finite, not negative) into [0.1, 1); returns the decimal-point
// position.
int scale_to_fraction(double& m, bool fixed) {
    if (m == 0) return fixed ? 0 : 1;
    int e = static_cast<int>(std::ceil(std::log10(m)));
    if (e < -307) e = -307;
    m *= std::pow(10.0, -e);
    while (m < 0.1) {
        m *= 10;
        --e;
    }
    while (m >= 1) {
        m /= 10;
        ++e;
    }
    return e;
}

// Adds one to the last of `count` digits at `digits`; returns false when the
// carry ran out of the first digit.
bool carry_into(char* digits, long long count) {
    for (long long i = count - 1; i >= 0; --i) {
        if (digits[i] != '9') {
            ++digits[i];
            return true;
        }
        digits[i] = '0';
    }
    return false;
}

}  // namespace

char const* cvt_digits(char* buffer, size_t buffer_size, double x, int count,
                       int* decimal_point, int* negative, bool fixed, size_t* length) {
    TARVOKIT_TRACE();
    *negative = std::signbit(x) ? 1 : 0;
    double m = std::fabs(x);

    if (!std::isfinite(m)) {
        long long n = static_cast<long long>(count) + (fixed ? 1 : 0);
        if (n < 0) n = 0;
        require_room(buffer_size, n + 2);
        write_special_digits(buffer, m, n);
        *decimal_point = 1;
        *length = static_cast<size_t>(n);
        return buffer;
    }

    int e = scale_to_fraction(m, fixed);
    long long n = fixed ? static_cast<long long>(count) + e : count;
    if (n < 0) {
        if (fixed) {
            require_room(buffer_size, 1);
            buffer[0] = '\0';
            *decimal_point = e;
            *length = 0;
            return buffer;
        }
        n = 0;
    }
    require_room(buffer_size, n + 2);

    char* digits = buffer + 1;  // buffer[0] is kept for a carry out of the first digit
    long long generated = n < max_cvt_digits ? n : max_cvt_digits;
    for (long long i = 0; i < generated; ++i) {
        double whole;
        m = std::modf(m * 10, &whole);
        digits[i] = static_cast<char>('0' + static_cast<int>(whole));
    }

    if (m >= 0.5 && !carry_into(digits, generated)) {
        long long total = fixed ? n + 1 : n;
        for (long long i = 0; i < total; ++i) buffer[i] = i == 0 ? '1' : '0';
        buffer[total] = '\0';
        *decimal_point = e + 1;
        *length = static_cast<size_t>(total);
        return buffer;
    }
    for (long long i = generated; i < n; ++i) digits[i] = '0';
    digits[n] = '\0';
    *decimal_point = e;
    *length = static_cast<size_t>(n);
    return digits;
}

char const* fcvt_digits(char* buffer, size_t buffer_size, double x, int decimals,
                        int* decimal_point, int* negative, size_t* length) {
    return cvt_digits(buffer, buffer_size, x, decimals, decimal_point, negative, true, length);
}

}  // namespace tarvokit
