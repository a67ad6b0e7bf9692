// The decoders of UTF-8, UTF-16LE and UTF-32LE.
//
// Length, substring, search, comparison and hashing step through text one
// character at a time, so these three decode by hand, without ICU and
// without allocating. Verifying and converting still go through ICU
// (charset_icu.cpp).
#include "tarvokit/trace.h"
#include "text/charset_impl.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

constexpr char32_t replacement_char = 0xFFFD;

inline unsigned byte_at(char const* p) { return static_cast<unsigned char>(*p); }


}  // namespace

// Well-formed UTF-8 as the Unicode Standard defines it. An ill-formed or
// truncated sequence gives one U+FFFD for its maximal subpart: the lead and
// the continuation bytes that were valid so far, at least one byte.
char32_t UTF8::next(char const** cursor, char const* end) const {
    TARVOKIT_ASSERT(*cursor < end);
    char const* p = *cursor;
    unsigned lead = byte_at(p++);
    if (lead < 0x80) {
        *cursor = p;
        return lead;
    }
    int more;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = lead & 0x07;
    } else {
        *cursor = p;
        return replacement_char;
    }
    for (int i = 0; i < more; ++i) {
        if (p == end) break;
        unsigned b = byte_at(p);
        bool ok = i == 0 ? utf8_second_byte_ok(lead, b) : (b >= 0x80 && b <= 0xBF);
        if (!ok) break;
        c = (c << 6) | (b & 0x3F);
        ++p;
        if (i == more - 1) {
            *cursor = p;
            return c;
        }
    }
    *cursor = p;
    return replacement_char;
}

// Pairs of surrogates combine; any other surrogate, and a single byte left at
// the end, reads as U+FFFD.
char32_t UTF16LE::next(char const** cursor, char const* end) const {
    TARVOKIT_ASSERT(*cursor < end);
    char const* p = *cursor;
    if (end - p < 2) {
        *cursor = end;
        return replacement_char;
    }
    char32_t unit = byte_at(p) | (byte_at(p + 1) << 8);
    *cursor = p + 2;
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit <= 0xDBFF && end - p >= 4) {
        char32_t trail = byte_at(p + 2) | (byte_at(p + 3) << 8);
        if (trail >= 0xDC00 && trail <= 0xDFFF) {
            *cursor = p + 4;
            return 0x10000 + ((unit - 0xD800) << 10) + (trail - 0xDC00);
        }
    }
    return replacement_char;
}

// The 32-bit value as it stands, without a range check.
char32_t UTF32LE::next(char const** cursor, char const* end) const {
    TARVOKIT_ASSERT(*cursor < end);
    char const* p = *cursor;
    if (end - p < 4) {
        *cursor = end;
        return replacement_char;
    }
    *cursor = p + 4;
    return byte_at(p) | (byte_at(p + 1) << 8) | (byte_at(p + 2) << 16) |
           (static_cast<char32_t>(byte_at(p + 3)) << 24);
}

}  // namespace tarvokit
