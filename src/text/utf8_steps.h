// Stepping over UTF-8 text without decoding it: the character counts and
// skips behind String::length and String::substr.
//
// A step moves exactly as UTF8::next moves (charset_unicode.cpp): a valid
// sequence is one step, and so is each invalid unit (the longest start of a
// valid sequence, at least one byte). Runs of ASCII are passed eight bytes
// at a time, so plain text costs no call per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarvokit {

// Whether b may follow `lead` as its first continuation byte.
inline bool utf8_second_byte_ok(unsigned lead, unsigned b) {
    switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
    }
}

// One character (or invalid unit) on from p, which is before end.
inline char const* utf8_step(char const* p, char const* end) {
    unsigned lead = static_cast<unsigned char>(*p++);
    if (lead < 0x80) return p;
    // The common two-byte character first.
    if (lead >= 0xC2 && lead <= 0xDF)
        return p < end && (static_cast<unsigned char>(*p) & 0xC0) == 0x80 ? p + 1 : p;
    int more;
    if (lead >= 0xC2 && lead <= 0xDF) more = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) more = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) more = 3;
    else return p;
    for (int i = 0; i < more && p < end; ++i, ++p) {
        unsigned b = static_cast<unsigned char>(*p);
        if (!(i == 0 ? utf8_second_byte_ok(lead, b) : b >= 0x80 && b <= 0xBF)) break;
    }
    return p;
}

// Whether the eight bytes at p are all ASCII.
inline bool utf8_ascii8(char const* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Characters in [p, end).
inline size_t utf8_count(char const* p, char const* end) {
    size_t n = 0;
    while (p < end) {
        while (end - p >= 8 && static_cast<unsigned char>(*p) < 0x80 && utf8_ascii8(p)) {
            p += 8;
            n += 8;
        }
        if (p < end) {
            p = utf8_step(p, end);
            ++n;
        }
    }
    return n;
}

// Up to n characters on from p, stopping at end.
inline char const* utf8_skip(char const* p, char const* end, size_t n) {
    while (n > 0 && p < end) {
        if (static_cast<unsigned char>(*p) < 0x80 && n >= 8 && end - p >= 8 && utf8_ascii8(p)) {
            p += 8;
            n -= 8;
        } else {
            p = utf8_step(p, end);
            --n;
        }
    }
    return p;
}

}  // namespace tarvokit
