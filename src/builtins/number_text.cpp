// Numbers to text and back: STR(), VAL() and TRANSFORM().
//
// STR writes a number right-aligned in a fixed width with the session's
// decimal point. Each kind of number has its formatter (integer, currency,
// numeric), which produces the integer digits and the wanted fraction
// digits; one fitting rule then drops decimals until the text fits, and a
// number that does not fit even without decimals becomes asterisks, or, for
// a numeric, the exponent form. VAL reads the number at the start of a text
// as an exact decimal; TRANSFORM fills a picture's digit positions.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "builtins/builtin_arguments.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "values/float_text.h"
#include "values/numeric.h"
#include "values/session_settings.h"

namespace tarvokit {
namespace {

// Thrown by the STR formatters when a number cannot be written in the width
// even without decimals.
struct str_overflow_exception {};

// Digits of a number for STR: `integer` integer digits followed by the
// fraction digits, in `text`; its own buffer when the stack one is small.
struct StrDigits {
    char local[384];
    std::unique_ptr<char[]> heap;
    char* text = local;
    size_t integer = 0;
    size_t fraction = 0;
    bool negative = false;

    char* room(size_t n) {
        if (n > sizeof local) {
            heap.reset(new char[n]);
            text = heap.get();
        }
        return text;
    }
};

// The decimal digits of u (none for 0) into out; returns their count.
size_t unsigned_digits(unsigned __int128 u, char* out) {
    char reversed[40];
    size_t n = 0;
    for (; u != 0; u /= 10) reversed[n++] = static_cast<char>('0' + static_cast<int>(u % 10));
    for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

void format_str_integer(int64_t value, size_t decimals, StrDigits* d) {
    char* out = d->room(24 + decimals);
    d->negative = value < 0;
    uint64_t magnitude = d->negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    d->integer = unsigned_digits(magnitude, out);
    std::memset(out + d->integer, '0', decimals);
    d->fraction = decimals;
}

// Currency: the count of ten-thousandths, rounded first when the decimals
// are fewer than four, written by division by ten; its last four digits
// are the fraction.
void format_str_money(money_type_st value, size_t decimals, StrDigits* d) {
    if (decimals <= 3) value.money_round(static_cast<int32_t>(decimals));
    __int128 count = (static_cast<__int128>(value.hi) << 64) |
                     (static_cast<__int128>(value.mid) << 32) | value.lo;
    d->negative = count < 0;
    unsigned __int128 magnitude = d->negative ? -static_cast<unsigned __int128>(count)
                                              : static_cast<unsigned __int128>(count);
    char digits[48];
    size_t n = unsigned_digits(magnitude, digits + 4);
    char* first = digits + 4;
    while (n < 4) {  // at least the four fraction digits
        *--first = '0';
        ++n;
    }
    char* out = d->room(48 + decimals);
    d->integer = n - 4;
    std::memcpy(out, first, d->integer);
    size_t kept = decimals < 4 ? decimals : 4;
    std::memcpy(out + d->integer, first + d->integer, kept);
    std::memset(out + d->integer + kept, '0', decimals - kept);
    d->fraction = decimals;
    if (d->negative && magnitude == 0) d->negative = false;
}

// Numeric: rounded half away from zero to the decimals, then at most 16
// significant digits; a point at or before the first digit gives leading
// fraction zeros.
void format_str_numeric(numeric_type_st value, size_t decimals, StrDigits* d) {
    value.numeric_round(static_cast<int32_t>(decimals));
    size_t size = 340 + decimals;
    std::unique_ptr<char[]> heap;
    char local[400];
    char* buffer = local;
    if (size > sizeof local) {
        heap.reset(new char[size]);
        buffer = heap.get();
    }
    int point = 0, negative = 0;
    size_t length = 0;
    char const* digits = fcvt_digits(buffer, size, value.value, static_cast<int>(decimals), &point,
                                     &negative, &length);
    size_t integer = point > 0 ? static_cast<size_t>(point) : 0;
    char* out = d->room(integer + decimals + 1);
    bool nonzero = false;
    for (size_t i = 0; i < integer + decimals; ++i) {
        // Position i of the text is digit i - point + integer of the string.
        int64_t k = static_cast<int64_t>(i) - static_cast<int64_t>(integer) + point;
        char c = k >= 0 && static_cast<size_t>(k) < length ? digits[k] : '0';
        out[i] = c;
        nonzero |= c != '0';
    }
    // A leading zero of the digit string is no integer digit.
    size_t skip = 0;
    while (skip < integer && out[skip] == '0') ++skip;
    if (skip > 0) std::memmove(out, out + skip, integer + decimals - skip);
    d->integer = integer - skip;
    d->fraction = decimals;
    d->negative = negative != 0 && nonzero;
}

void format_digits(Variant const& v, size_t decimals, StrDigits* d) {
    switch (v.type) {
    case type_integer: return format_str_integer(v.i.value, decimals, d);
    case type_money: return format_str_money(v.y, decimals, d);
    default: return format_str_numeric(v.n, decimals, d);
    }
}

size_t checked_sum(size_t a, size_t b) {
    size_t out;
    if (__builtin_add_overflow(a, b, &out)) throw RuntimeError(error_numeric_overflow);
    return out;
}

String asterisks(size_t width) {
    String s(width, Charset::ascii);
    if (width > 0) std::memset(s.write(), '*', width);
    return s;
}

// The digits laid out right-aligned in `width` characters.
String lay_out(StrDigits const& d, size_t width, size_t decimals, char const* point,
               Charset const* cs) {
    size_t point_size = std::strlen(point);
    size_t need = d.negative + (decimals > 0) + d.integer + decimals;
    size_t bytes = decimals > 0 ? checked_sum(width - 1, point_size) : width;
    String s(bytes, cs);
    char* out = s.write();
    size_t blanks = width - need;
    bool zero = d.integer == 0 && blanks > 0;  // "0" before the point, or the zero alone
    std::memset(out, ' ', blanks - zero);
    out += blanks - zero;
    if (d.negative) *out++ = '-';
    if (zero) *out++ = '0';
    std::memcpy(out, d.text, d.integer);
    out += d.integer;
    if (decimals > 0) {
        std::memcpy(out, point, point_size);
        std::memcpy(out + point_size, d.text + d.integer, decimals);
    }
    return s;
}

// The fitting rule shared by the formatters: decimals give way first.
String format_str(Variant const& v, size_t width, size_t decimals, char const* point,
                  Charset const* cs) {
    if (decimals > width) decimals = width;
    StrDigits d;
    for (;;) {
        format_digits(v, decimals, &d);
        size_t need = d.negative + (decimals > 0) + d.integer + decimals;
        if (need <= width) return lay_out(d, width, decimals, point, cs);
        if (decimals == 0) throw str_overflow_exception();
        size_t excess = need - width;
        decimals = excess >= decimals ? 0 : decimals - excess;
    }
}

// A numeric too wide for its field: one digit, the point, d digits and the
// exponent, d shrinking until the text fits.
String format_str_exponent(double x, size_t width, char const* point, Charset const* cs) {
    int64_t d = static_cast<int64_t>(width) - (x < 0 ? 1 : 0) - 6;
    if (d < 1) return asterisks(width);
    char text[format_double_exponent_room(340)];
    for (;;) {
        size_t length = static_cast<size_t>(format_double_exponent(x, static_cast<unsigned>(d), text));
        if (length <= width) {
            std::string out(width - length, ' ');
            for (size_t i = 0; i < length; ++i) {
                if (text[i] == '.') out += point;
                else out += text[i];
            }
            return String::fromBytes(out.data(), out.size(), cs);
        }
        if (d < 2) return asterisks(width);
        d -= static_cast<int64_t>(length - width);
        if (d < 1) return asterisks(width);
    }
}

// ---- VAL ----

// The number at the start of a text, read as an exact decimal.
struct decimal_st {
    int64_t integral = 0;
    int64_t fraction = 0;
    int32_t count = 0;
    bool negative = false;
};

void add_digit(int64_t* n, char32_t c) {
    if (__builtin_mul_overflow(*n, 10, n) || __builtin_add_overflow(*n, c - U'0', n))
        throw RuntimeError(error_numeric_overflow);
}

// The reading of the number over characters given one by one by `next`,
// which answers 0 at the end of the text and tells by `more` whether any
// character follows the last one it gave.
template <typename Next, typename More>
void read_decimal(Next next, More more, char32_t point, decimal_st* out) {
    char32_t c = 0;
    auto advance = [&] { c = next(); };
    advance();
    while (c == U' ') advance();
    if (c == U'-' && more()) {
        out->negative = true;
        advance();
        while (c == U' ') advance();
    }
    while (c >= U'0' && c <= U'9') {
        add_digit(&out->integral, c);
        advance();
    }
    if (c == point && more()) {
        advance();
        while (c >= U'0' && c <= U'9') {
            add_digit(&out->fraction, c);
            ++out->count;
            advance();
        }
    }
}

void _val_str(String const& text, char32_t point, decimal_st* out) {
    Charset const* cs = text.get_charset();
    char const* p = text.read();
    char const* end = text.end();
    // In UTF-8 and ASCII every character the number is made of is one ASCII
    // byte, and any other byte ends it: the bytes are read as they stand.
    if ((cs == Charset::utf8 || cs == Charset::ascii) && point < 0x80) {
        auto next = [&]() -> char32_t { return p < end ? static_cast<unsigned char>(*p++) : 0; };
        return read_decimal(next, [&] { return p < end; }, point, out);
    }
    if (char16_t const* map = cs->single_byte_map()) {
        auto next = [&]() -> char32_t {
            return p < end ? map[static_cast<unsigned char>(*p++)] : 0;
        };
        return read_decimal(next, [&] { return p < end; }, point, out);
    }
    auto next = [&]() -> char32_t { return p < end ? cs->next(&p, end) : 0; };
    read_decimal(next, [&] { return p < end; }, point, out);
}

// ---- TRANSFORM ----

bool is_digit_position(char c) { return c == '#' || c == '9'; }

// The picture's digit positions filled with an integer (see TRANSFORM).
void fill_picture(std::string& picture, int64_t value, bool zero_fill) {
    size_t dot = picture.find('.');
    std::vector<size_t> positions;  // integer digit positions, left to right
    for (size_t i = 0; i < picture.size(); ++i) {
        if (!is_digit_position(picture[i])) continue;
        if (dot != std::string::npos && i > dot) picture[i] = '0';
        else positions.push_back(i);
    }
    bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[24];
    size_t n = unsigned_digits(magnitude, digits);
    if (n == 0) digits[n++] = '0';
    bool fits = n <= positions.size();
    size_t k = positions.size();
    for (size_t i = 0; fits && i < n; ++i) picture[positions[--k]] = digits[n - 1 - i];
    if (fits) {
        // The positions left of the digits, right to left.
        bool sign_placed = !negative;
        for (size_t r = k; r-- > 0;) {
            char fill = zero_fill ? '0' : ' ';
            if (!zero_fill && !sign_placed) {
                fill = '-';
                sign_placed = true;
            }
            picture[positions[r]] = fill;
        }
        if (zero_fill && negative && k > 0) {
            picture[positions[0]] = '-';
            sign_placed = true;
        }
        fits = sign_placed;
    }
    if (!fits)
        for (size_t p : positions) picture[p] = '*';
}

// Strips a leading "@L" function (and the blanks after it) from the
// picture; any other picture function is not available.
bool take_functions(std::string& picture) {
    if (picture.empty() || picture[0] != '@') return false;
    size_t i = 1;
    while (i < picture.size() && picture[i] != ' ') {
        if (picture[i] != 'L' && picture[i] != 'l') throw RuntimeError(error_feature_not_available);
        ++i;
    }
    while (i < picture.size() && picture[i] == ' ') ++i;
    picture.erase(0, i);
    return true;
}

}  // namespace

void str(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    Variant const* value = argument(stack, 1);
    if (!value->is_number()) throw RuntimeError(error_invalid_argument);
    int64_t width = argc >= 2 ? count_argument(stack, 2) : 10;
    int64_t decimals = argc >= 3 ? count_argument(stack, 3) : 0;
    if (width <= 0) return result->set(String(0, Charset::ascii));
    if (decimals < 0) decimals = 0;
    SessionSettings const& s = session_settings(stack);
    bool ascii_point = static_cast<unsigned char>(s.point_bytes[0]) < 0x80 && s.point_bytes[1] == 0;
    Charset const* cs = ascii_point ? Charset::ascii : Charset::utf8;
    size_t w = static_cast<size_t>(width);
    try {
        result->set(format_str(*value, w, static_cast<size_t>(decimals), s.point_bytes, cs));
    } catch (str_overflow_exception const&) {
        if (value->type == type_numeric)
            result->set(format_str_exponent(value->n.value, w, s.point_bytes, cs));
        else
            result->set(asterisks(w));
    }
}

void val(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) return result->set_null();
    decimal_st d;
    _val_str(text_argument(stack, 1), session_settings(stack).point, &d);
    if (d.count == 0) return result->set_integer(d.negative ? -d.integral : d.integral);
    Decimal exact{d.integral, d.fraction, d.count, d.negative};
    numeric_type_st n;
    exact.to_numeric(&n);
    result->set(n);
}

void transform(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* value = argument(stack, 1);
    if (argc < 2 || is_null_argument(Param(stack, 2)))
        return result->set(value->to_string_regional(stack, false));
    String const& given = text_argument(stack, 2);
    std::string picture = given.u8str();
    bool zero_fill = take_functions(picture);
    if (value->type != type_integer) return result->set(value->to_string());
    fill_picture(picture, value->i.value, zero_fill);
    String text = String::fromBytes(picture.data(), picture.size(), Charset::utf8);
    text.convert(given.get_charset(), ConNone, CstranSubstitute);
    result->set(text);
}

}  // namespace tarvokit
