// Case mapping of text: String::upper, String::lower, map_case_in_place and
// map_case_owned (the same in a text's own buffer) and proper_case.
//
// Every character maps through ICU's simple case mappings (one code point
// to one code point). How the bytes get there depends on the set:
//   UTF-8        mapped straight into one buffer, ASCII runs eight bytes
//                at a time, other characters decoded and encoded here;
//   one byte a character  a table look-up per byte (case_tables.cpp);
//   binary       ASCII letters only, every other byte kept (so ASCII text
//                without a byte beyond ASCII too, with no table);
//   other sets   the character walk: decoded, mapped, and the code points
//                converted back into the set.
// The result is always in the text's own set. A character whose other case
// the set lacks keeps its own case, in every set, as it does in UTF-8.
#include <unicode/uchar.h>

#include <cstring>

#include <emmintrin.h>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "text/string_case.h"
#include "text/utf8_steps.h"

namespace tarvokit {

char32_t upper_char(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }
char32_t lower_char(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }

bool ends_word(char32_t c) { return u_isspace(static_cast<UChar32>(c)); }

char32_t proper_char(char32_t c, bool* word_start) {
    if (ends_word(c)) {
        *word_start = true;
        return c;
    }
    bool upper = *word_start && u_isalpha(static_cast<UChar32>(c));
    *word_start = false;
    return upper ? upper_char(c) : lower_char(c);
}

namespace {

// Whether `cs` can write `c`: every Unicode set can; a set that keeps ASCII
// can write every ASCII character; any other character is tried.
bool set_holds(Charset const* cs, char32_t c) {
    if (cs->get_row().unicode || (c < 0x80 && cs->keeps_ascii())) return true;
    char unit[4];
    std::memcpy(unit, &c, 4);  // x86-64 is little-endian, as UTF-32LE
    char written[16];
    char const* src = unit;
    char* dst = written;
    return Charset::utf32le->convert(&src, unit + 4, &dst, written + sizeof written, cs,
                                     CstranStop) == CstranDone;
}

// The characters as UTF-32LE, each through `map`, sized by length(), which
// counts the same steps of next() (a partial last unit is one invalid
// character); the loop still stops at the end of the room, whatever the
// character set does. Then converted back into the text's set. A character
// whose mapping the set cannot write stays as it is (windows-1252 has µ
// but not its capital), so that mapping case never loses a character.
template <typename Map>
String walk(String const& s, Map map) {
    String units(s.length() * 4, Charset::utf32le);
    Charset const* cs = s.get_charset();
    if (units.size() > 0) {
        char* out = units.write();
        char const* out_end = out + units.size();
        for (char const* p = s.read(); p < s.end() && out < out_end; out += 4) {
            char32_t c = cs->next(&p, s.end());
            char32_t mapped = map(c);
            if (mapped != c && !set_holds(cs, mapped)) mapped = c;
            uint32_t unit = static_cast<uint32_t>(mapped);
            std::memcpy(out, &unit, 4);  // x86-64 is little-endian, as UTF-32LE
        }
        units.resize(static_cast<size_t>(out - units.read()));
    }
    units.convert(cs, ConNone, CstranSubstitute);
    return units;
}

// ---- binary ----

// Binary text has no character set to map case in: its ASCII letters are
// mapped and every other byte stays, one byte per byte.
String map_ascii_case(String const& s, bool to_upper) {
    String out = String::fromBytes(s.read(), s.size(), s.get_charset());
    char* p = out.write();
    for (size_t i = 0; i < out.size(); ++i) {
        char c = p[i];
        if (to_upper && c >= 'a' && c <= 'z') p[i] = static_cast<char>(c - 'a' + 'A');
        if (!to_upper && c >= 'A' && c <= 'Z') p[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// PROPER of binary text: its ASCII bytes follow the rule, and every other
// byte stays as it is, inside a word.
String proper_bytes(String const& s) {
    String result(s.size(), s.get_charset());
    char* out = result.write();
    bool word_start = true;
    for (char const* p = s.read(); p < s.end(); ++p, ++out) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            *out = *p;
            word_start = false;
        } else {
            *out = static_cast<char>(proper_char(c, &word_start));
        }
    }
    return result;
}

// ---- eight ASCII bytes at a time ----

char map_ascii(char c, bool to_upper) {
    char first = to_upper ? 'a' : 'A';
    return static_cast<unsigned char>(c - first) < 26 ? static_cast<char>(c ^ 0x20) : c;
}

// Eight ASCII bytes with their letters of one case mapped to the other:
// a byte gets 0x20 flipped when it lies in [first, first + 26).
uint64_t map_ascii8(uint64_t w, bool to_upper) {
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    uint64_t first = to_upper ? 'a' : 'A';
    uint64_t at_or_above = w + ones * (0x80 - first);        // high bit: byte >= first
    uint64_t above = w + ones * (0x80 - (first + 26));       // high bit: byte > last
    return w ^ ((at_or_above & ~above & high) >> 2);
}

// Maps the eight bytes at p into out when they are all ASCII.
bool map_ascii_block(char const* p, char* out, bool to_upper) {
    if (!utf8_ascii8(p)) return false;
    uint64_t w;
    std::memcpy(&w, p, 8);
    w = map_ascii8(w, to_upper);
    std::memcpy(out, &w, 8);
    return true;
}

// ---- UTF-8 ----

// Writes the mapping of UTF-8 [p, end) at out, as long as it fits before
// out_end; returns where the writing stopped, or null when it did not fit.
// ASCII runs are mapped eight bytes at a time, other characters through
// ICU; an invalid unit becomes U+FFFD, as the conversion from UTF-32 writes
// it.
char* map_utf8_into(char const* p, char const* end, char* out, char const* out_end,
                    bool to_upper) {
    while (p < end) {
        if (end - p >= 8 && out_end - out >= 8 && map_ascii_block(p, out, to_upper)) {
            p += 8;
            out += 8;
            continue;
        }
        if (static_cast<unsigned char>(*p) < 0x80) {
            if (out == out_end) return nullptr;
            *out++ = map_ascii(*p++, to_upper);
            continue;
        }
        char32_t c = utf8_decode(&p, end);
        char32_t mapped = to_upper ? upper_char(c) : lower_char(c);
        if (static_cast<size_t>(out_end - out) < utf8_width(mapped)) return nullptr;
        out = utf8_put(mapped, out);
    }
    return out;
}

// The bytes the mapping of UTF-8 [p, end) takes.
size_t mapped_utf8_size(char const* p, char const* end, bool to_upper) {
    size_t size = 0;
    while (p < end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            ++p;
            ++size;
        } else {
            char32_t c = utf8_decode(&p, end);
            size += utf8_width(to_upper ? upper_char(c) : lower_char(c));
        }
    }
    return size;
}

// UTF-8 maps straight into one buffer. Nearly every mapping keeps each
// character's width, so the text's own size is tried first; only when the
// result outgrows it (U+0250 maps to U+2C6F, an invalid byte becomes the
// three of U+FFFD) is it sized by a first pass.
String map_utf8_case(String const& s, bool to_upper) {
    Charset const* cs = s.get_charset();
    if (s.size() == 0) return String(size_t{0}, cs);
    String out(s.size(), cs);
    char* q = out.write();
    char* stop = map_utf8_into(s.read(), s.end(), q, q + s.size(), to_upper);
    if (stop != nullptr) {
        out.resize(static_cast<size_t>(stop - q));
        return out;
    }
    size_t size = mapped_utf8_size(s.read(), s.end(), to_upper);
    String grown(size, cs);
    q = grown.write();
    map_utf8_into(s.read(), s.end(), q, q + size, to_upper);
    return grown;
}

// An invalid unit reads as U+FFFD; PROPER copies it as it stands.
bool is_invalid_unit(char32_t c, char const* begin, char const* end) {
    return c == 0xFFFD && !(end - begin == 3 && std::memcmp(begin, "\xEF\xBF\xBD", 3) == 0);
}

// PROPER of UTF-8: a first pass sizes the result by the mapped characters,
// since a mapping may change a character's byte length.
String proper_utf8(String const& s) {
    Charset const* cs = s.get_charset();
    size_t size = 0;
    bool word_start = true;
    for (char const* p = s.read(); p < s.end();) {
        char const* at = p;
        char32_t c = utf8_decode(&p, s.end());
        char32_t mapped = proper_char(c, &word_start);
        size += is_invalid_unit(c, at, p) ? static_cast<size_t>(p - at) : utf8_width(mapped);
    }
    String result(size, cs);
    char* out = size > 0 ? result.write() : nullptr;
    word_start = true;
    for (char const* p = s.read(); p < s.end();) {
        char const* at = p;
        char32_t c = utf8_decode(&p, s.end());
        char32_t mapped = proper_char(c, &word_start);
        if (is_invalid_unit(c, at, p)) {
            std::memcpy(out, at, static_cast<size_t>(p - at));
            out += p - at;
        } else {
            out = utf8_put(mapped, out);
        }
    }
    return result;
}

// ---- one byte a character ----

// Whether a text holds a byte its set's table leaves to the walk.
bool needs_walk(String const& s, ByteCaseTable const* t) {
    if (!t->any_walk) return false;
    for (char const* p = s.read(); p < s.end(); ++p)
        if (t->walk[static_cast<unsigned char>(*p)]) return true;
    return false;
}

// Sixteen ASCII bytes at p mapped into out (SSE2, which every x86-64 has):
// a byte gets 0x20 flipped when it lies in [first, first + 26). False, and
// nothing written, when a byte is not ASCII.
template <bool to_upper>
bool map_ascii_block16(char const* p, char* out) {
    __m128i b = _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
    if (_mm_movemask_epi8(b) != 0) return false;
    // b - first, seen as signed bytes from -128: below -128 + 26 exactly in range.
    constexpr char first = to_upper ? 'a' : 'A';
    __m128i shifted = _mm_add_epi8(b, _mm_set1_epi8(static_cast<char>(-128 - first)));
    __m128i in_range = _mm_cmplt_epi8(shifted, _mm_set1_epi8(-128 + 26));
    b = _mm_xor_si128(b, _mm_and_si128(in_range, _mm_set1_epi8(0x20)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), b);
    return true;
}

template <bool to_upper>
void map_by_table_span(char const* p, char* out, size_t from, size_t to,
                       unsigned char const* table) {
    for (size_t k = from; k < to; ++k)
        out[k] = static_cast<char>(table[static_cast<unsigned char>(p[k])]);
}

// [0, n) of a text of at least `width` bytes in blocks of `width` ASCII
// bytes, a block holding another byte by the table; a text whose length
// is no multiple of the block ends with a block that overlaps the one
// before, which maps the same bytes again to the same bytes (a mapped
// ASCII letter maps to itself), also in place.
template <bool to_upper, size_t width, typename Block>
void map_in_blocks(char const* p, char* out, size_t n, unsigned char const* table, Block block) {
    size_t i = 0;
    for (; n - i >= width; i += width)
        if (!block(p + i, out + i)) map_by_table_span<to_upper>(p, out, i, i + width, table);
    if (i < n && !block(p + n - width, out + n - width))
        map_by_table_span<to_upper>(p, out, i, n, table);
}

// UPPER and LOWER by the table, from p to out (which may be p). In a set
// that keeps ASCII as it is, blocks of sixteen (or, in a shorter text,
// eight) ASCII bytes map at once, as the table would map them.
template <bool to_upper>
void map_bytes(char const* p, char* out, size_t n, unsigned char const* table, bool keeps_ascii) {
    if (keeps_ascii && n >= 16)
        return map_in_blocks<to_upper, 16>(p, out, n, table, [](char const* from, char* into) {
            return map_ascii_block16<to_upper>(from, into);
        });
    if (keeps_ascii && n >= 8)
        return map_in_blocks<to_upper, 8>(p, out, n, table, [](char const* from, char* into) {
            return map_ascii_block(from, into, to_upper);
        });
    map_by_table_span<to_upper>(p, out, 0, n, table);
}

void map_by_table(char const* p, char* out, size_t n, ByteCaseTable const* t, bool keeps_ascii,
                  bool to_upper) {
    if (to_upper) map_bytes<true>(p, out, n, t->upper, keeps_ascii);
    else map_bytes<false>(p, out, n, t->lower, keeps_ascii);
}

String proper_by_table(String const& s, ByteCaseTable const* t, Charset const* cs) {
    String result(s.size(), cs);
    if (s.size() == 0) return result;
    char* out = result.write();
    bool word_start = true;
    for (char const* p = s.read(); p < s.end(); ++p, ++out) {
        auto b = static_cast<unsigned char>(*p);
        bool ends = t->ends_word[b];
        *out = static_cast<char>(word_start || ends ? t->title[b] : t->lower[b]);
        word_start = ends;
    }
    return result;
}

ByteCaseTable const* usable_table(String const& s) {
    ByteCaseTable const* t = byte_case_table(s.get_charset());
    return t != nullptr && !needs_walk(s, t) ? t : nullptr;
}

String map_case(String const& s, bool to_upper) {
    Charset const* cs = s.get_charset();
    if (cs == Charset::binary) return map_ascii_case(s, to_upper);
    if (cs == Charset::utf8) return map_utf8_case(s, to_upper);
    // ASCII bytes in a set that keeps them as they are need no table (whose
    // first use in a process walks all 256 bytes of the set through ICU, a
    // tenth of a short CGI request): names, field names above all, are
    // mostly that.
    if (cs->keeps_ascii() && ascii_only(s.read(), s.end())) return map_ascii_case(s, to_upper);
    if (ByteCaseTable const* t = usable_table(s)) {
        String result(s.size(), cs);
        if (s.size() > 0) map_by_table(s.read(), result.write(), s.size(), t, cs->keeps_ascii(), to_upper);
        return result;
    }
    return walk(s, to_upper ? upper_char : lower_char);
}

}  // namespace

String walk_each(String const& s, char32_t (*map)(char32_t)) { return walk(s, map); }

String walk_proper(String const& s) {
    bool word_start = true;
    return walk(s, [&](char32_t c) { return proper_char(c, &word_start); });
}

// A text no other value holds, in a set that maps byte for byte, is mapped
// in its own buffer: no allocation.
bool map_case_in_place(String& s, bool to_upper) {
    if (s.buffer()->refs.load() != 1) return false;
    ByteCaseTable const* t = usable_table(s);
    if (t == nullptr) return false;
    char* p = s.write();  // the text's own buffer: nothing is copied
    map_by_table(p, p, s.size(), t, s.get_charset()->keeps_ascii(), to_upper);
    return true;
}

String map_case_owned(String s, bool to_upper) {
    if (map_case_in_place(s, to_upper)) return s;
    return map_case(s, to_upper);
}

String String::lower() const {
    TARVOKIT_TRACE();
    return map_case(*this, false);
}

String String::upper() const {
    TARVOKIT_TRACE();
    return map_case(*this, true);
}

// Text that is all ASCII, in UTF-8 or another set that keeps ASCII bytes
// as they are, maps by the ASCII set's table, which gives its bytes what
// the walk gives them.
String proper_case(String const& s) {
    TARVOKIT_TRACE();
    Charset const* cs = s.get_charset();
    if (cs == Charset::binary) return proper_bytes(s);
    if (cs == Charset::utf8) {
        if (!ascii_only(s.read(), s.end())) return proper_utf8(s);
        return proper_by_table(s, byte_case_table(Charset::ascii), cs);
    }
    if (cs->keeps_ascii() && ascii_only(s.read(), s.end()))
        return proper_by_table(s, byte_case_table(Charset::ascii), cs);
    if (ByteCaseTable const* t = usable_table(s)) return proper_by_table(s, t, cs);
    return walk_proper(s);
}

}  // namespace tarvokit
