// jsonlex: tokens of JSON text.
//
// A string spans from its opening quote to the next quote that no backslash
// escapes; running into the end of the text (a trailing backslash included)
// is no token. A number is the longest prefix in decimal notation: a sign,
// digits with at most one point and at least one digit, and an exponent
// only when digits follow its letter. It is an integer when it has neither
// point nor exponent and fits 64 bits, else a double; hexadecimal, "inf"
// and "nan" are not numbers.
#include "builtins/json_lex.h"

#include <emmintrin.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarvokit {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A literal (true, null, false) compared without regard to case.
bool literal(char const* p, char const* end, char const* word, size_t n) {
    if (static_cast<size_t>(end - p) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i]) return false;
    return true;
}

// The string's closing quote is sought sixteen bytes at a time: a block
// without quote or backslash is passed whole, noting whether any of its
// bytes lies beyond ASCII.
int lex_string(char const** pos, char const* end, jsonstype_st* value) {
    char const* p = *pos + 1;
    bool escaped = false;
    unsigned high = 0;
    __m128i const quote = _mm_set1_epi8('"');
    __m128i const backslash = _mm_set1_epi8('\\');
    while (p < end) {
        while (end - p >= 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
            unsigned stops = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash))));
            unsigned beyond = static_cast<unsigned>(_mm_movemask_epi8(block));
            if (stops != 0) {
                int k = __builtin_ctz(stops);
                high |= beyond & ((1u << k) - 1);
                p += k;
                break;
            }
            high |= beyond;
            p += 16;
        }
        if (p == end) break;
        char c = *p;
        if (c == '"') {
            value->start = *pos + 1;
            value->end = p;
            value->escaped = escaped;
            value->ascii = high == 0;
            *pos = p + 1;
            return json_string;
        }
        if (c == '\\') {
            escaped = true;
            if (end - p < 2) break;
            high |= static_cast<unsigned char>(p[1]) & 0x80;
            p += 2;
            continue;
        }
        high |= static_cast<unsigned char>(c) & 0x80;
        ++p;
    }
    return json_no_token;
}

// A number too large or too small for a double: infinity or zero, as the
// C library's scan gives, decided by the decimal exponent of its first
// significant digit.
double out_of_range(char const* p, char const* point, char const* exp, char const* stop) {
    bool negative = *p == '-';
    int64_t position = 0;  // of the first non-zero digit, relative to the point
    char const* digits_end = exp ? exp : stop;
    char const* dot = point ? point : digits_end;
    for (char const* d = p + negative; d < digits_end; ++d) {
        if (*d == '.' || *d == '0') continue;
        position = d < dot ? dot - d : -(d - dot) + 1;
        break;
    }
    int64_t e = 0;
    if (exp) {
        char const* q = exp + 1;
        bool eneg = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        for (; q < stop && e < 1'000'000'000; ++q) e = e * 10 + (*q - '0');
        if (eneg) e = -e;
    }
    double magnitude = position + e > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

int lex_number(char const** pos, char const* end, jsonstype_st* value) {
    char const* start = *pos;
    char const* p = start;
    if (*p == '-') ++p;
    size_t digits = 0;
    char const* point = nullptr;
    for (; p < end; ++p) {
        if (is_digit(*p)) ++digits;
        else if (*p == '.' && point == nullptr) point = p;
        else break;
    }
    if (digits == 0) return json_no_token;
    char const* exp = nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        char const* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) ++q;
        if (q < end && is_digit(*q)) {
            exp = p;
            while (q < end && is_digit(*q)) ++q;
            p = q;
        }
    }
    *pos = p;
    if (point == nullptr && exp == nullptr) {
        auto r = std::from_chars(start, p, value->integer);
        if (r.ec == std::errc() && r.ptr == p) return json_integer;
    }
    auto r = std::from_chars(start, p, value->number);
    if (r.ec == std::errc::result_out_of_range) value->number = out_of_range(start, point, exp, p);
    value->decimals = point != nullptr && exp == nullptr ? static_cast<uint64_t>(p - point - 1) : 0;
    return json_number;
}

}  // namespace

int jsonlex(char const** pos, char const* end, jsonstype_st* value) {
    char const* p = *pos;
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
    *pos = p;
    if (p == end) return json_no_token;
    switch (*p) {
    case ',': case ':': case '[': case ']': case '{': case '}':
        *pos = p + 1;
        return *p;
    case '"':
        return lex_string(pos, end, value);
    case 't': case 'T':
        if (!literal(p, end, "true", 4)) return json_no_token;
        *pos = p + 4;
        return json_true;
    case 'n': case 'N':
        if (!literal(p, end, "null", 4)) return json_no_token;
        *pos = p + 4;
        return json_null;
    case 'f': case 'F':
        if (!literal(p, end, "false", 5)) return json_no_token;
        *pos = p + 5;
        return json_false;
    default:
        if (*p == '-' || is_digit(*p)) return lex_number(pos, end, value);
        return json_no_token;
    }
}

}  // namespace tarvokit
