// Trimming and the blank test of String (case mapping: string_case.cpp).
//
// Trimming moves the view (data and size) and never copies bytes: forwards
// with Charset::next, backwards with Charset::prev (checked, see step_back).
// An invalid unit reads as U+FFFD, which is neither blank nor white space.
#include <unicode/uchar.h>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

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

}  // namespace tarvokit
