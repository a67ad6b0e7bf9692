// Manual_SBCSCharset: a single-byte code page held as a table of 256 UTF-16
// units inside the library (charset_sbcs_tables.cpp), with a reverse map for
// encoding. Decoding never calls ICU, so stepping through text is one table
// lookup per character.
#include "tarvokit/trace.h"
#include "text/charset_impl.h"

namespace tarvokit {
namespace {
constexpr char16_t undefined_unit = 0xFFFD;
}

// For a unit that several bytes map to, the lowest byte wins.
Manual_SBCSCharset::Manual_SBCSCharset(charset_st const& row, bool nocptrans,
                                       char16_t const* map, unsigned char substitution)
    : Charset(row, nocptrans), map_(map), substitution_(substitution) {
    byte_table = map;
    for (int b = 0; b < 256; ++b)
        if (map[b] != undefined_unit) reverse_.emplace(map[b], static_cast<unsigned char>(b));
    ascii_as_is = true;
    for (char16_t b = 0; b < 0x80; ++b) {
        auto back = reverse_.find(b);
        if (map[b] != b || back == reverse_.end() || back->second != b) ascii_as_is = false;
    }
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
        auto it = reverse_.find(*s);
        if (it != reverse_.end()) {
            *d = static_cast<char>(it->second);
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
