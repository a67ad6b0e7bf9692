// Manual_SBCSCharset: a single-byte code page held as a table of 256 UTF-16
// units inside the library (charset_sbcs_tables.cpp), with a reverse map for
// encoding. Decoding never calls ICU, so stepping through text is one table
// lookup per character.
#include <algorithm>

#include "tarvokit/trace.h"
#include "text/charset_impl.h"

namespace tarvokit {
namespace {
constexpr char16_t undefined_unit = 0xFFFD;
}

// For a unit that several bytes map to, the lowest byte wins. The reverse
// tables are arrays: a process makes them for every set it loads at start,
// and a hash map of 256 nodes a set was a twentieth of a short CGI request.
Manual_SBCSCharset::Manual_SBCSCharset(charset_st const& row, bool nocptrans,
                                       char16_t const* map, unsigned char substitution)
    : Charset(row, nocptrans), map_(map), substitution_(substitution) {
    byte_table = map;
    for (int b = 0; b < 256; ++b) {
        char16_t unit = map[b];
        if (unit == undefined_unit) continue;
        if (unit < 0x100) {
            if (low_[unit] == 0) low_[unit] = static_cast<uint16_t>(b + 1);
        } else {
            high_.emplace_back(unit, static_cast<unsigned char>(b));
        }
    }
    // Stable: of the bytes of one unit, the lowest stays first.
    std::stable_sort(high_.begin(), high_.end(),
                     [](auto const& a, auto const& b) { return a.first < b.first; });
    ascii_as_is = true;
    for (char16_t b = 0; b < 0x80; ++b)
        if (map[b] != b || byte_of(b) != b) ascii_as_is = false;
}

int Manual_SBCSCharset::byte_of(char16_t unit) const noexcept {
    if (unit < 0x100) return static_cast<int>(low_[unit]) - 1;
    auto it = std::lower_bound(high_.begin(), high_.end(), unit,
                               [](auto const& entry, char16_t u) { return entry.first < u; });
    return it != high_.end() && it->first == unit ? it->second : -1;
}

char32_t Manual_SBCSCharset::next(char const** cursor, char const* end) const {
    TARVOKIT_ASSERT(*cursor < end);
    return map_[static_cast<unsigned char>(*(*cursor)++)];
}

void Manual_SBCSCharset::verify(char const* data, size_t size, size_t* valid_bytes,
                                size_t* valid_chars, size_t* invalid_count,
                                size_t* first_invalid) const {
    for (size_t i = 0; i < size; ++i) {
        if (map_[static_cast<unsigned char>(data[i])] == undefined_unit) {
            if (*first_invalid == 0) *first_invalid = i + 1;
            ++*invalid_count;
        } else {
            ++*valid_bytes;
            ++*valid_chars;
        }
    }
}

CstranError Manual_SBCSCharset::out(char const** src, char const* src_end, char16_t** dst,
                                    char16_t const* dst_end) const {
    char const* s = *src;
    char16_t* d = *dst;
    while (s < src_end && d < dst_end) *d++ = map_[static_cast<unsigned char>(*s++)];
    *src = s;
    *dst = d;
    return s < src_end ? CstranBufferFull : CstranDone;
}

// Surrogates are looked up one unit at a time and never found. In stop mode
// the first unit that cannot be held fails the call; the cursors stay on it,
// after what was converted before it.
CstranError Manual_SBCSCharset::in(char16_t const** src, char16_t const* src_end, char** dst,
                                   char const* dst_end, CstranRecovery rec) const {
    char16_t const* s = *src;
    char* d = *dst;
    CstranError result = CstranDone;
    for (; s < src_end; ++s, ++d) {
        if (d == dst_end) {
            result = CstranBufferFull;
            break;
        }
        if (int byte = byte_of(*s); byte >= 0) {
            *d = static_cast<char>(byte);
        } else if (rec == CstranStop) {
            result = CstranFailed;
            break;
        } else {
            *d = static_cast<char>(substitution_);
        }
    }
    *src = s;
    *dst = d;
    return result;
}

}  // namespace tarvokit
