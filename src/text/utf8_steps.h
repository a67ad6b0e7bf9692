// Stepping over UTF-8 text without decoding it: the character counts and
// skips behind String::length and String::substr, the cut of a text at a
// byte limit on a character boundary; and the decoding and encoding of one
// character.
//
// A step moves exactly as UTF8::next moves (charset_unicode.cpp): a valid
// sequence is one step, and so is each invalid unit (the longest start of a
// valid sequence, at least one byte). Runs of ASCII and two-byte characters
// are passed sixteen bytes at a time (SSE2, which every x86-64 has), so
// plain and Latin text cost no call per character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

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

// How many bytes of UTF-8 [p, p + size) fit in `limit` bytes without
// splitting a character: all of them when they fit, else `limit` backed off
// to the start of the character it would cut. A cut lands on a boundary as
// utf8_step sees it: a stray continuation byte, its own invalid unit, may
// end the kept text.
inline size_t utf8_cut(char const* p, size_t size, size_t limit) {
    if (size <= limit) return size;
    auto continues = [&](size_t i) { return (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80; };
    size_t start = limit;
    while (start > 0 && limit - start < 3 && continues(start)) --start;
    return start < limit && utf8_step(p + start, p + size) > p + limit ? start : limit;
}

// The character at *p (before end), *p moving past it: as UTF8::next
// answers, U+FFFD for an invalid unit.
inline char32_t utf8_decode(char const** p, char const* end) {
    char const* at = *p;
    unsigned lead = static_cast<unsigned char>(*at);
    if (lead < 0x80) {
        *p = at + 1;
        return lead;
    }
    char const* q = utf8_step(at, end);
    *p = q;
    auto cont = [](char b) { return static_cast<char32_t>(static_cast<unsigned char>(b) & 0x3F); };
    switch (q - at) {
    case 2:
        if (lead >= 0xC2 && lead <= 0xDF) return (lead & 0x1F) << 6 | cont(at[1]);
        break;
    case 3:
        if (lead >= 0xE0 && lead <= 0xEF)
            return (lead & 0x0F) << 12 | cont(at[1]) << 6 | cont(at[2]);
        break;
    case 4:
        return (lead & 0x07) << 18 | cont(at[1]) << 12 | cont(at[2]) << 6 | cont(at[3]);
    default:
        break;
    }
    return 0xFFFD;
}

// The bytes code point c takes in UTF-8.
inline size_t utf8_width(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// Writes code point c at out in UTF-8; returns the end of what it wrote.
inline char* utf8_put(char32_t c, char* out) {
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Whether the eight bytes at p are all ASCII.
inline bool utf8_ascii8(char const* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ull) == 0;
}

// Whether every byte of [p, end) is ASCII, eight bytes at a time.
inline bool ascii_only(char const* p, char const* end) {
    for (; end - p >= 8; p += 8)
        if (!utf8_ascii8(p)) return false;
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// A block of sixteen bytes at p (which starts a character) taken whole
// when it holds only ASCII, complete two-byte sequences (C2..DF and one
// continuation byte) and complete three-byte sequences whose lead accepts
// any continuation byte after it (E1..EC, EE, EF; E0 and ED bound their
// second byte and are left to utf8_step): such bytes step exactly as
// utf8_step would. A sequence cut by the block's end is left for the next
// step, so the block then covers fewer bytes. Returns the characters
// covered, with *bytes the bytes covered and *starts a bit for each byte
// that starts one, or 0 when the block holds anything else.
inline size_t utf8_block(char const* p, size_t* bytes, unsigned* starts) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
    unsigned high = static_cast<unsigned>(_mm_movemask_epi8(b));
    if (high == 0) {
        *bytes = 16;
        *starts = 0xFFFFu;
        return 16;
    }
    // As signed bytes: continuation bytes 80..BF are below -64, the leads
    // C2..DF lie in -62..-33, E1..EF in -31..-17 (ED is -19).
    auto mask = [](__m128i m) { return static_cast<unsigned>(_mm_movemask_epi8(m)); };
    unsigned continuation = mask(_mm_cmplt_epi8(b, _mm_set1_epi8(-64)));
    unsigned lead2 = mask(_mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(-63)),
                                        _mm_cmplt_epi8(b, _mm_set1_epi8(-32))));
    unsigned lead3 = mask(_mm_andnot_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(-19)),
                                           _mm_and_si128(_mm_cmpgt_epi8(b, _mm_set1_epi8(-32)),
                                                         _mm_cmplt_epi8(b, _mm_set1_epi8(-16)))));
    unsigned covered = 0xFFFFu;
    unsigned cut = (lead2 & 0x8000u) | (lead3 & 0xC000u);  // sequences the end cuts
    if (cut != 0) covered = (1u << __builtin_ctz(cut)) - 1;
    high &= covered;
    continuation &= covered;
    lead2 &= covered;
    lead3 &= covered;
    unsigned expected = ((lead2 << 1) | (lead3 << 1) | (lead3 << 2)) & 0xFFFFu;
    if (high != (continuation | lead2 | lead3) || continuation != expected) return 0;
    *starts = ~continuation & covered;
    // The bytes and starts counted without a popcount instruction, which
    // the baseline x86-64 lacks (the builtin would call the runtime).
    auto count = [](unsigned v) {
        v = v - ((v >> 1) & 0x5555u);
        v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
        v = (v + (v >> 4)) & 0x0F0Fu;
        return static_cast<size_t>((v + (v >> 8)) & 0x1Fu);
    };
    *bytes = count(covered);
    return count(*starts);
}

inline size_t utf8_block(char const* p, size_t* bytes) {
    unsigned starts;
    return utf8_block(p, bytes, &starts);
}

// Characters in [p, end).
inline size_t utf8_count(char const* p, char const* end) {
    size_t n = 0;
    while (p < end) {
        size_t bytes, chars;
        while (end - p >= 16 && (chars = utf8_block(p, &bytes)) != 0) {
            p += bytes;
            n += chars;
        }
        if (p < end) {
            p = utf8_step(p, end);
            ++n;
        }
    }
    return n;
}

// Up to n characters on from p, stopping at end. In a block taken whole
// that holds more than n characters, the start of character n is read from
// the block's bits.
inline char const* utf8_skip(char const* p, char const* end, size_t n) {
    while (n > 0 && p < end) {
        size_t bytes;
        unsigned starts;
        size_t chars = end - p >= 16 ? utf8_block(p, &bytes, &starts) : 0;
        if (chars == 0) {
            p = utf8_step(p, end);
            --n;
        } else if (chars <= n) {
            p += bytes;
            n -= chars;
        } else {
            for (; n > 0; --n) starts &= starts - 1;
            return p + __builtin_ctz(starts);
        }
    }
    return p;
}

}  // namespace tarvokit
