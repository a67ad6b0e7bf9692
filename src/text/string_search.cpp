// Character-level members of String: length, substrings, finding
// characters and texts, splitting and replacing.
//
// Characters are read through the text's own Charset, so every encoding
// behaves alike; fixed-width character sets use arithmetic, and needles in
// the text's own fixed-width set are compared as raw units. Substrings and
// split pieces are views that share the text's buffer.
#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

size_t min_bytes(Charset const* cs) { return cs->get_row().min_bytes; }
size_t max_bytes(Charset const* cs) { return cs->get_row().max_bytes; }

// Whether count * width < room, without overflow.
bool before(size_t count, size_t width, size_t room) {
    return count < room / width + (room % width != 0);
}

// Characters in `size` bytes of a fixed width: a partial last unit counts.
size_t units_of(size_t size, size_t width) { return size / width + (size % width != 0); }

// Steps up to `n` characters from `p`, stopping at `end`.
char const* skip_chars(Charset const* cs, char const* p, char const* end, size_t n) {
    if (cs == Charset::utf8) return utf8_skip(p, end, n);
    for (; n > 0 && p < end; --n) cs->scan(&p, end);
    return p;
}

char32_t fold(char32_t c) {
    return static_cast<char32_t>(u_tolower(u_toupper(static_cast<UChar32>(c))));
}

bool find_char(String const& s, char32_t c, bool folded, int* index, size_t* begin, size_t* end) {
    Charset const* cs = s.get_charset();
    char32_t want = folded ? fold(c) : c;
    char const* p = s.read();
    for (int i = 0; p < s.end(); ++i) {
        char const* at = p;
        char32_t got = cs->next(&p, s.end());
        if ((folded ? fold(got) : got) == want) {
            *index = i;
            *begin = static_cast<size_t>(at - s.read());
            *end = static_cast<size_t>(p - s.read());
            return true;
        }
    }
    *index = 0;
    *begin = 0;
    return false;
}

// The needle (of those given, in list order) that matches at `at`, with
// the end of the match and its length in characters of the text.
struct Match {
    size_t needle = 0;
    char const* end = nullptr;
    size_t chars = 0;
};

bool raw_match(char const* at, char const* end, const_string_st const* needles, size_t n,
               size_t width, Match* m) {
    for (size_t i = 0; i < n; ++i) {
        size_t len = static_cast<size_t>(needles[i].end - needles[i].begin);
        if (len == 0 || len > static_cast<size_t>(end - at)) continue;
        if (std::memcmp(at, needles[i].begin, len) != 0) continue;
        *m = Match{i, at + len, len / width};
        return true;
    }
    return false;
}

bool decoded_match(Charset const* cs, char const* at, char const* end,
                   const_string_st const* needles, size_t n, Match* m) {
    for (size_t i = 0; i < n; ++i) {
        char const* t = at;
        char const* q = needles[i].begin;
        if (q >= needles[i].end) continue;
        size_t chars = 0;
        while (q < needles[i].end && t < end) {
            if (cs->next(&t, end) != needles[i].charset->next(&q, needles[i].end)) break;
            ++chars;
            if (q >= needles[i].end) {
                *m = Match{i, t, chars};
                return true;
            }
        }
    }
    return false;
}

// Whether every byte of the needle is ASCII.
bool ascii_needle(const_string_st const& needle) {
    unsigned char any = 0;
    for (char const* p = needle.begin; p < needle.end; ++p) any |= static_cast<unsigned char>(*p);
    return any < 0x80;
}

// Whether a UTF-8 needle may be sought byte for byte in UTF-8 text: it
// decodes without U+FFFD, so it starts with no continuation byte (every
// byte match begins where a character of the text begins) and no invalid
// unit of the text, which reads as U+FFFD, can match it.
bool plain_utf8_needle(const_string_st const& needle) {
    if (needle.charset != Charset::utf8 || needle.begin >= needle.end) return false;
    for (char const* p = needle.begin; p < needle.end;)
        if (Charset::utf8->next(&p, needle.end) == 0xFFFD) return false;
    return true;
}

// How a single needle may be sought with memmem in the text's bytes: not at
// all, in text of one byte per character, or in UTF-8 text. A needle of
// ASCII bytes in ASCII or UTF-8 means the same characters in either set;
// a byte beyond ASCII in ASCII text reads as U+FFFD and matches no ASCII
// character, as no byte of a match can be one.
enum class ByteSearch { none, single_bytes, utf8 };

ByteSearch byte_search(Charset const* cs, const_string_st const& needle) {
    if (needle.begin >= needle.end) return ByteSearch::none;
    bool ascii_family = needle.charset == Charset::ascii || needle.charset == Charset::utf8;
    if (cs == Charset::utf8) {
        if (plain_utf8_needle(needle) || (ascii_family && ascii_needle(needle)))
            return ByteSearch::utf8;
        return ByteSearch::none;
    }
    if (!cs->is_fixed() || max_bytes(cs) != 1) return ByteSearch::none;
    if (needle.charset == cs) return ByteSearch::single_bytes;
    if (cs == Charset::ascii && ascii_family && ascii_needle(needle)) return ByteSearch::single_bytes;
    return ByteSearch::none;
}

// Characters in [p, end) of text the byte search runs in.
size_t chars_between(ByteSearch kind, char const* p, char const* end) {
    return kind == ByteSearch::utf8 ? utf8_count(p, end) : static_cast<size_t>(end - p);
}

// One needle found by memmem; the characters between matches are counted
// by arithmetic or by the UTF-8 word steps.
int scan_bytes(ByteSearch kind, String const& text, const_string_st const& needle,
               size_t needle_index, size_t& pos, string_scan_callback callback, void* ctx) {
    size_t size = static_cast<size_t>(needle.end - needle.begin);
    size_t chars = chars_between(kind, needle.begin, needle.end);
    int count = 0;
    char const* p = text.read();
    char const* end = text.end();
    while (static_cast<size_t>(end - p) >= size) {
        auto* hit = static_cast<char const*>(
            memmem(p, static_cast<size_t>(end - p), needle.begin, size));
        if (hit == nullptr) break;
        pos += chars_between(kind, p, hit);
        ++count;
        if (!callback(text, hit, hit + size, pos, needle_index, chars, ctx)) return count;
        pos += chars;
        p = hit + size;
    }
    pos += chars_between(kind, p, end);
    return count;
}

// Calls on_match(hit) for each match of a needle the byte search may take,
// left to right, without counting characters.
template <typename OnMatch>
void each_byte_match(char const* p, char const* end, const_string_st const& needle,
                     OnMatch on_match) {
    size_t size = static_cast<size_t>(needle.end - needle.begin);
    while (static_cast<size_t>(end - p) >= size) {
        auto* hit = static_cast<char const*>(
            memmem(p, static_cast<size_t>(end - p), needle.begin, size));
        if (hit == nullptr) return;
        on_match(hit);
        p = hit + size;
    }
}

int scan_needles(String const& text, const_string_st const* needles, size_t n,
                 size_t needle_base, size_t& pos, string_scan_callback callback, void* ctx) {
    Charset const* cs = text.get_charset();
    if (n == 1) {
        ByteSearch kind = byte_search(cs, needles[0]);
        if (kind != ByteSearch::none)
            return scan_bytes(kind, text, needles[0], needle_base, pos, callback, ctx);
    }
    bool raw = cs->is_fixed();
    for (size_t i = 0; raw && i < n; ++i) raw = needles[i].charset == cs;
    size_t width = raw ? min_bytes(cs) : 0;

    int count = 0;
    char const* p = text.read();
    char const* end = text.end();
    while (p < end) {
        Match m;
        bool found = raw ? raw_match(p, end, needles, n, width, &m)
                         : decoded_match(cs, p, end, needles, n, &m);
        if (!found) {
            if (raw) p += width;
            else cs->scan(&p, end);
            ++pos;
            continue;
        }
        ++count;
        if (!callback(text, p, m.end, pos, needle_base + m.needle, m.chars, ctx)) return count;
        pos += m.chars;
        p = m.end;
    }
    return count;
}

const_string_st slice(String const& s) { return {s.read(), s.end(), s.get_charset()}; }

}  // namespace

// A fixed-width text whose size is no multiple of the width ends in a
// partial unit: it counts as one (invalid) character, as next() reads it.
size_t String::length() const {
    TARVOKIT_TRACE();
    if (charset_->is_fixed()) return units_of(size_, max_bytes(charset_));
    return charset_->count_chars(data_, end());
}

String String::substr(size_t pos, size_t len) const {
    TARVOKIT_TRACE();
    size_t w = min_bytes(charset_);
    char const* text_end = end();
    char const* b;
    char const* e;
    bool fixed = charset_->is_fixed();
    if (!before(pos, w, size_)) b = text_end;
    else b = fixed ? data_ + pos * w : skip_chars(charset_, data_, text_end, pos);
    size_t room = static_cast<size_t>(text_end - b);
    if (!before(len, w, room)) e = text_end;
    else e = fixed ? b + len * w : skip_chars(charset_, b, text_end, len);
    return String(*this, b, e);
}

size_t String::align(size_t n) {
    TARVOKIT_TRACE();
    if (charset_->is_fixed()) {
        size_t w = max_bytes(charset_);
        if (n < units_of(size_, w)) size_ = n * w;
        return units_of(size_, w);
    }
    char const* p = data_;
    size_t count = 0;
    while (count < n && p < end()) {
        if (!charset_->scan(&p, end())) break;  // an invalid unit is kept, not counted
        ++count;
    }
    size_ = static_cast<uint64_t>(p - data_);
    return count;
}

bool String::chrstr(char32_t c, int* index, size_t* begin, size_t* end) const {
    TARVOKIT_TRACE();
    return find_char(*this, c, false, index, begin, end);
}

bool String::christr(char32_t c, int* index, size_t* begin, size_t* end) const {
    TARVOKIT_TRACE();
    return find_char(*this, c, true, index, begin, end);
}

int String::scan(const_string_st const& needle, size_t& pos, string_scan_callback callback,
                 void* ctx) const {
    TARVOKIT_TRACE();
    // The single-needle form reports needle index 1.
    return scan_needles(*this, &needle, 1, 1, pos, callback, ctx);
}

int String::scan(const_string_st const* needles, size_t n, size_t& pos,
                 string_scan_callback callback, void* ctx) const {
    TARVOKIT_TRACE();
    return scan_needles(*this, needles, n, 0, pos, callback, ctx);
}

bool String::strstr(String const& needle, size_t* char_pos, size_t* byte_begin, size_t* byte_end,
                    size_t skip) const {
    TARVOKIT_TRACE();
    struct Wanted {
        size_t skip;
        bool found;
        size_t char_pos, begin, end;
    } want{skip, false, 0, 0, 0};
    auto on_match = [](String const& text, char const* b, char const* e, size_t pos, size_t,
                       size_t, void* ctx) {
        auto* w = static_cast<Wanted*>(ctx);
        if (w->skip > 0) {
            --w->skip;
            return true;
        }
        *w = Wanted{0, true, pos, static_cast<size_t>(b - text.read()),
                    static_cast<size_t>(e - text.read())};
        return false;
    };
    size_t pos = 0;
    scan(slice(needle), pos, on_match, &want);
    if (!want.found) return false;
    *char_pos = want.char_pos;
    *byte_begin = want.begin;
    *byte_end = want.end;
    return true;
}

void String::explode(const_string_st const* separators, size_t n, bool keep_separator,
                     void (*piece)(String const& text, void* ctx), void* ctx) const {
    TARVOKIT_TRACE();
    struct Pieces {
        char const* start;
        bool keep;
        void (*piece)(String const& text, void* ctx);
        void* ctx;
    } pieces{data_, keep_separator, piece, ctx};
    auto on_match = [](String const& text, char const* b, char const* e, size_t, size_t, size_t,
                       void* c) {
        auto* p = static_cast<Pieces*>(c);
        p->piece(String(text, p->start, p->keep ? e : b), p->ctx);
        p->start = e;
        return true;
    };
    size_t pos = 0;
    scan(separators, n, pos, on_match, &pieces);
    if (pieces.start < end()) piece(String(*this, pieces.start, end()), ctx);
}

String String::strmultitran(const_string_st* search, size_t n, const_string_st* replace) const {
    TARVOKIT_TRACE();
    // Sizes of the replacements in this text's character set, and where
    // each starts among the converted replacements.
    size_t local[32];
    std::unique_ptr<size_t[]> heap;
    size_t* sizes = local;
    if (n > 16) {
        heap.reset(new size_t[2 * n]);
        sizes = heap.get();
    }
    size_t* starts = sizes + n;
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        sizes[i] = 0;
        replace[i].charset->calculate(replace[i].begin, replace[i].end, charset_, &sizes[i],
                                      CstranSubstitute);
        total += sizes[i];
    }
    // The replacements converted once, back to back, so that each match
    // copies bytes instead of converting again.
    char local_bytes[256];
    std::unique_ptr<char[]> heap_bytes;
    char* converted = local_bytes;
    if (total > sizeof local_bytes) {
        heap_bytes.reset(new char[total]);
        converted = heap_bytes.get();
    }
    for (size_t i = 0, at = 0; i < n; at += sizes[i], ++i) {
        starts[i] = at;
        replace[i].charset->convert(replace[i].begin, replace[i].end, converted + at,
                                    converted + at + sizes[i], charset_, CstranSubstitute);
    }

    // One needle the byte search takes: the matches are counted, then the
    // pieces between them copied, with no character counted.
    if (n == 1 && byte_search(charset_, search[0]) != ByteSearch::none) {
        size_t found = 0;
        size_t needle = static_cast<size_t>(search[0].end - search[0].begin);
        each_byte_match(data_, end(), search[0], [&](char const*) { ++found; });
        String result(size_ - found * needle + found * sizes[0], charset_);
        if (result.size() == 0) return result;
        char* out = result.write();
        char const* copied = data_;
        each_byte_match(data_, end(), search[0], [&](char const* hit) {
            std::memcpy(out, copied, static_cast<size_t>(hit - copied));
            out += hit - copied;
            std::memcpy(out, converted, sizes[0]);
            out += sizes[0];
            copied = hit + needle;
        });
        std::memcpy(out, copied, static_cast<size_t>(end() - copied));
        return result;
    }

    struct Pass {
        size_t const* sizes;
        size_t const* starts;
        char const* converted;
        int64_t difference = 0;
        char const* copied = nullptr;  // second pass: text copied up to here
        char* out = nullptr;
        char* out_end = nullptr;
    } pass{sizes, starts, converted};

    size_t pos = 0;
    scan(search, n, pos,
         [](String const&, char const* b, char const* e, size_t, size_t i, size_t, void* ctx) {
             auto* p = static_cast<Pass*>(ctx);
             p->difference += static_cast<int64_t>(p->sizes[i]) - (e - b);
             return true;
         },
         &pass);

    String result(static_cast<size_t>(static_cast<int64_t>(size_) + pass.difference), charset_);
    if (result.size() == 0) return result;
    pass.out = result.write();
    pass.out_end = pass.out + result.size();
    pass.copied = data_;
    pos = 0;
    // The second pass finds the same matches as the first (stepping through
    // text gives the same characters every time); every write is still
    // bounded by the room, so that a disagreement cuts the result short
    // instead of writing past it.
    scan(search, n, pos,
         [](String const&, char const* b, char const* e, size_t, size_t i, size_t, void* ctx) {
             auto* p = static_cast<Pass*>(ctx);
             size_t keep = static_cast<size_t>(b - p->copied);
             if (keep > static_cast<size_t>(p->out_end - p->out)) return false;
             std::memcpy(p->out, p->copied, keep);
             p->out += keep;
             p->copied = e;
             if (p->sizes[i] > static_cast<size_t>(p->out_end - p->out)) return false;
             std::memcpy(p->out, p->converted + p->starts[i], p->sizes[i]);
             p->out += p->sizes[i];
             return true;
         },
         &pass);
    size_t tail = std::min(static_cast<size_t>(end() - pass.copied),
                           static_cast<size_t>(pass.out_end - pass.out));
    std::memcpy(pass.out, pass.copied, tail);
    result.resize(static_cast<size_t>(pass.out + tail - result.read()));
    return result;
}

String String::strtran(String search, String replacement) const {
    TARVOKIT_TRACE();
    const_string_st s = slice(search), r = slice(replacement);
    return strmultitran(&s, 1, &r);
}

int String::cmp(String const& other, Collation const* coll) const {
    return cmp(&other, coll);
}

int String::cmp(String const* other, Collation const* coll) const {
    TARVOKIT_TRACE();
    return coll->compare(data_, end(), charset_, other->data_, other->end(), other->charset_);
}

}  // namespace tarvokit
