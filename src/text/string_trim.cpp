// Trimming, the blank test and case mapping of String.
//
// Trimming moves the view (data and size) and never copies bytes: forwards
// with Charset::next, backwards with Charset::prev (checked, see step_back).
// An invalid unit reads as U+FFFD, which is neither blank nor white space.
#include <unicode/uchar.h>

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

bool is_blank(char32_t c) { return u_isblank(static_cast<UChar32>(c)); }
bool is_space(char32_t c) { return c == U' '; }
bool is_tab(char32_t c) { return c == U'\t'; }
bool is_space_or_tab(char32_t c) { return c == U' ' || c == U'\t'; }

// One character back from *p. Charset::prev skips invalid bytes until it
// finds a valid character; when the character it finds does not end at *p,
// the bytes after it are an invalid unit, which reads as U+FFFD here (one
// byte back), so that trimming never passes over non-blank bytes.
char32_t step_back(Charset const* cs, char const** p, char const* start) {
    char const* at = *p;
    char32_t c = cs->prev(&at, start);
    char const* after = at;
    cs->next(&after, *p);
    if (after == *p) {
        *p = at;
        return c;
    }
    *p -= 1;
    return 0xFFFD;
}

// Whether `t` matches the start of [p, end) character by character under
// `coll`; on a match *p moves past the matched characters.
bool match_front(Collation const* coll, String const& t, char const** p, char const* end,
                 Charset const* cs) {
    char const* at = *p;
    char const* q = t.read();
    while (q < t.end()) {
        if (at >= end) return false;
        char32_t tc = t.get_charset()->next(&q, t.end());
        if (coll->compare(tc, cs->next(&at, end)) != 0) return false;
    }
    *p = at;
    return true;
}

// The same at the end of [start, *p), stepping backwards.
bool match_back(Collation const* coll, String const& t, char const** p, char const* start,
                Charset const* cs) {
    char const* at = *p;
    char const* q = t.end();
    while (q > t.read()) {
        if (at <= start) return false;
        char32_t tc = step_back(t.get_charset(), &q, t.read());
        if (coll->compare(tc, step_back(cs, &at, start)) != 0) return false;
    }
    *p = at;
    return true;
}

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

size_t utf8_width(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

char* put_utf8(char32_t c, char* out) {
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

char32_t map_char(char32_t c, bool to_upper) {
    UChar32 u = static_cast<UChar32>(c);
    return static_cast<char32_t>(to_upper ? u_toupper(u) : u_tolower(u));
}

char map_ascii(char c, bool to_upper) {
    char first = to_upper ? 'a' : 'A';
    return static_cast<unsigned char>(c - first) < 26 ? static_cast<char>(c ^ 0x20) : c;
}

bool all_ascii(String const& s) { return ascii_only(s.read(), s.end()); }

// Eight ASCII bytes with their letters of one case mapped to the other:
// a byte gets 0x20 flipped when it lies in [first, first + 26).
uint64_t map_ascii8(uint64_t w, bool to_upper) {
    constexpr uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    uint64_t first = to_upper ? 'a' : 'A';
    uint64_t at_or_above = w + ones * (0x80 - first);        // high bit: byte >= first
    uint64_t above = w + ones * (0x80 - (first + 26));       // high bit: byte > last
    return w ^ ((at_or_above & ~above & high) >> 2);
}

// Writes the mapping of UTF-8 [p, end) at out, as long as it fits before
// out_end; returns where the writing stopped, or null when it did not fit.
// ASCII runs are mapped eight bytes at a time, other characters through
// ICU; an invalid unit becomes U+FFFD, as the conversion from UTF-32 writes
// it.
char* map_utf8_into(char const* p, char const* end, char* out, char const* out_end,
                    bool to_upper) {
    while (p < end) {
        if (end - p >= 8 && out_end - out >= 8 && utf8_ascii8(p)) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            w = map_ascii8(w, to_upper);
            std::memcpy(out, &w, 8);
            p += 8;
            out += 8;
            continue;
        }
        if (static_cast<unsigned char>(*p) < 0x80) {
            if (out == out_end) return nullptr;
            *out++ = map_ascii(*p++, to_upper);
            continue;
        }
        char32_t mapped = map_char(utf8_decode(&p, end), to_upper);
        if (static_cast<size_t>(out_end - out) < utf8_width(mapped)) return nullptr;
        out = put_utf8(mapped, out);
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
            size += utf8_width(map_char(utf8_decode(&p, end), to_upper));
        }
    }
    return size;
}

// UTF-8 (and ASCII text that is all ASCII) maps straight into one buffer.
// Nearly every mapping keeps each character's width, so the text's own size
// is tried first; only when the result outgrows it (U+0250 maps to U+2C6F,
// an invalid byte becomes the three of U+FFFD) is it sized by a first pass.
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

// The characters are mapped one by one into UTF-32LE, sized by length(),
// which counts the same steps of next() (a partial last unit is one invalid
// character); the loop still stops at the end of the room, whatever the
// character set does.
String map_case(String const& s, bool to_upper) {
    if (s.get_charset() == Charset::binary) return map_ascii_case(s, to_upper);
    if (s.get_charset() == Charset::utf8 || (s.get_charset() == Charset::ascii && all_ascii(s)))
        return map_utf8_case(s, to_upper);
    String units(s.length() * 4, Charset::utf32le);
    if (units.size() > 0) {
        char* out = units.write();
        char const* out_end = out + units.size();
        Charset const* cs = s.get_charset();
        for (char const* p = s.read(); p < s.end() && out < out_end; out += 4) {
            UChar32 c = static_cast<UChar32>(cs->next(&p, s.end()));
            uint32_t mapped = static_cast<uint32_t>(to_upper ? u_toupper(c) : u_tolower(c));
            std::memcpy(out, &mapped, 4);  // x86-64 is little-endian, as UTF-32LE
        }
        units.resize(static_cast<size_t>(out - units.read()));
    }
    units.convert(s.get_charset(), ConNone, CstranSubstitute);
    return units;
}

}  // namespace

void String::ltrim(bool (*pred)(char32_t)) {
    TARVOKIT_TRACE();
    char const* p = data_;
    while (p < end()) {
        char const* next = p;
        if (!pred(charset_->next(&next, end()))) break;
        p = next;
    }
    size_ -= static_cast<uint64_t>(p - data_);
    data_ = p;
}

void String::rtrim(bool (*pred)(char32_t)) {
    TARVOKIT_TRACE();
    char const* p = end();
    while (p > data_) {
        char const* prev = p;
        if (!pred(step_back(charset_, &prev, data_))) break;
        p = prev;
    }
    size_ = static_cast<uint64_t>(p - data_);
}

// UTF-8 and ASCII text trims its ASCII blanks (space and tab, the only
// ASCII characters u_isblank accepts) byte by byte; at a byte beyond ASCII
// the character walk takes over. A single-byte set with a table reads each
// byte's character from it.
namespace {
bool byte_ordered(Charset const* cs) { return cs == Charset::utf8 || cs == Charset::ascii; }
bool ascii_blank(char c) { return c == ' ' || c == '\t'; }
bool mapped_blank(char16_t const* map, char c) {
    char16_t u = map[static_cast<unsigned char>(c)];
    return u == u' ' || u == u'\t' || (u >= 0x80 && is_blank(u));
}
}  // namespace

void String::ltrim() {
    if (byte_ordered(charset_)) {
        char const* p = data_;
        while (p < end() && ascii_blank(*p)) ++p;
        size_ -= static_cast<uint64_t>(p - data_);
        data_ = p;
        if (p == end() || static_cast<unsigned char>(*p) < 0x80) return;
    } else if (char16_t const* map = charset_->single_byte_map()) {
        char const* p = data_;
        while (p < end() && mapped_blank(map, *p)) ++p;
        size_ -= static_cast<uint64_t>(p - data_);
        data_ = p;
        return;
    }
    ltrim(is_blank);
}

void String::rtrim() {
    if (byte_ordered(charset_)) {
        char const* p = end();
        while (p > data_ && ascii_blank(p[-1])) --p;
        size_ = static_cast<uint64_t>(p - data_);
        if (p == data_ || static_cast<unsigned char>(p[-1]) < 0x80) return;
    } else if (char16_t const* map = charset_->single_byte_map()) {
        char const* p = end();
        while (p > data_ && mapped_blank(map, p[-1])) --p;
        size_ = static_cast<uint64_t>(p - data_);
        return;
    }
    rtrim(is_blank);
}

void String::alltrim() {
    ltrim();
    rtrim();
}

void String::ltrim_classic_space() { ltrim(is_space); }
void String::ltrim_classic_tab() { ltrim(is_tab); }
void String::ltrim_classic_space_or_tab() { ltrim(is_space_or_tab); }

void String::rtrim_endl() {
    TARVOKIT_TRACE();
    rtrim();
    if (size_ == 0) return;
    auto is_line_end = [](char32_t c) { return c == U'\r' || c == U'\n'; };
    char const* p = end();
    char32_t last = step_back(charset_, &p, data_);
    if (!is_line_end(last)) return;
    if (p > data_) {
        char const* q = p;
        char32_t before = step_back(charset_, &q, data_);
        if (is_line_end(before) && before != last) p = q;  // CR LF or LF CR
    }
    size_ = static_cast<uint64_t>(p - data_);
}

void String::ltrim(String const& t) {
    TARVOKIT_TRACE();
    size_t step = 0;
    t.get_charset()->calculate(t.read(), t.end(), charset_, &step, CstranSubstitute);
    if (t.size() == 0 || step == 0) return;
    Collation const* coll = Collation::unicode_machine;
    while (size_ >= step &&
           coll->compare_exact_off(data_, end(), charset_, t.read(), t.end(), t.get_charset()) == 0) {
        data_ += step;
        size_ -= step;
    }
}

void String::ltrim(Collation const* coll, String const* (*first)(void*),
                   String const* (*next)(void*), void* ctx) {
    TARVOKIT_TRACE();
    for (String const* t = first(ctx); t != nullptr;) {
        char const* p = data_;
        if (t->size() > 0 && match_front(coll, *t, &p, end(), charset_) && p > data_) {
            size_ -= static_cast<uint64_t>(p - data_);
            data_ = p;
            t = first(ctx);  // start again with the first trim text
        } else {
            t = next(ctx);
        }
    }
}

void String::rtrim(Collation const* coll, String const* (*first)(void*),
                   String const* (*next)(void*), void* ctx) {
    TARVOKIT_TRACE();
    for (String const* t = first(ctx); t != nullptr;) {
        char const* p = end();
        if (t->size() > 0 && match_back(coll, *t, &p, data_, charset_) && p < end()) {
            size_ = static_cast<uint64_t>(p - data_);
            t = first(ctx);
        } else {
            t = next(ctx);
        }
    }
}

bool String::is_empty() const {
    TARVOKIT_TRACE();
    char const* p = end();
    while (p > data_)
        if (!u_isspace(static_cast<UChar32>(step_back(charset_, &p, data_)))) return false;
    return true;
}

String String::lower() const {
    TARVOKIT_TRACE();
    return map_case(*this, false);
}

String String::upper() const {
    TARVOKIT_TRACE();
    return map_case(*this, true);
}

}  // namespace tarvokit
