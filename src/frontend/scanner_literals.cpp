// The values of number and currency literals, read from the source pieces
// of the literal (decimal and hexadecimal integers, numbers with a point,
// currency).
//
// The pieces are first read as ASCII: every character outside ASCII becomes
// the substitution character, which is no digit, so digits of other scripts
// end a number where they stand.
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "frontend/scanner.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "values/numeric.h"

namespace tarvokit {
namespace {

constexpr char substitute = 0x1A;

std::string ascii_text(scan_string_list_st const& text) {
    std::string out;
    for (scan_string_st const& piece : text.pieces) {
        char const* p = piece.begin;
        char const* end = piece.begin + piece.byte_length;
        while (p < end) {
            char32_t c = piece.charset->next(&p, end);
            out.push_back(c < 0x80 ? static_cast<char>(c) : substitute);
        }
    }
    return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// A signed decimal integer with nothing after it but, perhaps, a point and
// what follows the point. Leading zeros are skipped; a value that does not
// read back as the digits written (beyond the 64-bit range) fails.
bool Scanner::atoi(std::string const& text, int64_t& out) {
    TARVOKIT_TRACE();
    size_t i = 0;
    bool negative = !text.empty() && text[0] == '-';
    if (negative) i = 1;
    while (i < text.size() && text[i] == '0') ++i;
    std::string digits = text.substr(i);
    if (digits.empty()) {
        out = 0;
        return true;
    }
    std::string number = (negative ? "-" : "") + digits;
    char* stop = nullptr;
    errno = 0;
    long long value = std::strtoll(number.c_str(), &stop, 10);
    size_t used = static_cast<size_t>(stop - number.c_str());
    if (used < number.size()) {
        if (number[used] != '.') {
            out = 0;
            return true;
        }
        number.resize(used);
    }
    char printed[32];
    std::snprintf(printed, sizeof printed, "%lld", value);
    out = value;
    return number == printed;
}

// "0x" and hexadecimal digits, all of them used; more than 64 bits fail.
// The unsigned value is kept as its two's-complement int64.
bool Scanner::atoi_from_hex(std::string const& text, int64_t& out) {
    TARVOKIT_TRACE();
    char const* begin = text.c_str();
    char* stop = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(begin, &stop, 16);
    out = static_cast<int64_t>(value);
    if (*stop != '\0') return false;
    if (value == 0 && stop == begin) return false;
    if (value == std::numeric_limits<unsigned long long>::max() && errno == ERANGE) return false;
    return true;
}

// The number with its count of decimals (the digits after the first point).
// Read without a length limit and independently of the C locale.
numeric_type_st Scanner::aton(std::string const& text) {
    TARVOKIT_TRACE();
    uint64_t decimals = 0;
    size_t point = text.find('.');
    if (point != std::string::npos) {
        for (size_t i = point + 1; i < text.size(); ++i)
            if (is_digit(text[i])) ++decimals;
    }
    double value = 0.0;
    auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) value = std::numeric_limits<double>::infinity();
    else if (error != std::errc()) value = 0.0;
    return numeric_type_st{value, decimals};
}

bool Scanner::create_integer(scan_string_list_st const& text, int64_t& out) {
    return atoi(ascii_text(text), out);
}

bool Scanner::create_integer_from_hex(scan_string_list_st const& text, int64_t& out) {
    return atoi_from_hex(ascii_text(text), out);
}

bool Scanner::create_numeric(scan_string_list_st const& text, numeric_type_st& out) {
    out = aton(ascii_text(text));
    return true;
}

bool Scanner::create_money(scan_string_list_st const& text, money_type_st& out) {
    return create_money(join_text(text), out);
}

bool Scanner::create_money(String text, money_type_st& out) {
    TARVOKIT_TRACE();
    return string_to_money(text.read(), text.size(), text.get_charset(), &out, U'.') == 0;
}

}  // namespace tarvokit
