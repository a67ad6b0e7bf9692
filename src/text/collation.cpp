// The Collation base class: the three text comparisons of the language, the
// code-point hash and the conversion step of key building.
//
// Texts are compared character by character through the virtual
// compare(char32_t, char32_t); only the Unicode collations implement it, so
// only they compare texts. Text labelled binary is compared byte by byte:
// when either side is binary, both sides are read as bytes.
#include "tarvokit/collation.h"

#include <unicode/uchar.h>

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

namespace tarvokit {

Collation* Collation::unicode_machine = nullptr;
Collation* Collation::unicode_machine_ci = nullptr;

Collation::Collation(collation_st const* row, Charset const* charset, char pad,
                     size_t key_bytes_per_char)
    : row(row), charset(charset), pad(pad), key_bytes_per_char(key_bytes_per_char) {}

Collation::Collation(Collation const& other) = default;

Collation::~Collation() = default;

int Collation::compare(char32_t, char32_t) const { throw collation_not_impl(); }

unsigned int Collation::hash(char const* begin, char const* end, Charset const* cs) const {
    TARVOKIT_TRACE();
    uint32_t h = 2166136261u;
    while (begin < end) h = (h ^ static_cast<uint32_t>(cs->next(&begin, end))) * 16777619u;
    return h;
}

size_t Collation::create_char_key(char const*, size_t, bool, char*, size_t) {
    throw collation_not_impl();
}

namespace {

// Reads two texts side by side, both as bytes when either is binary.
struct TextPair {
    char const* a;
    char const* a_end;
    Charset const* a_cs;
    char const* b;
    char const* b_end;
    Charset const* b_cs;
    bool binary;

    TextPair(char const* a, char const* a_end, Charset const* a_cs, char const* b,
             char const* b_end, Charset const* b_cs)
        : a(a), a_end(a_end), a_cs(a_cs), b(b), b_end(b_end), b_cs(b_cs),
          binary(a_cs == Charset::binary || b_cs == Charset::binary) {
        if (binary) this->a_cs = this->b_cs = Charset::binary;
    }

    // Identical bytes read as identical characters under any collation, so
    // for texts in one character set that is single-byte or UTF-8 the
    // common prefix is passed with memcmp, and the walk resumes at the
    // last character boundary before the first difference. A UTF-8
    // sequence never takes in a byte outside 80..BF after its lead, so any
    // other byte starts a character.
    void skip_equal_prefix() {
        if (a_cs != b_cs) return;
        bool utf8 = a_cs == Charset::utf8;
        if (!utf8 && !binary && (a_cs->get_row().min_bytes != 1 || a_cs->get_row().max_bytes != 1))
            return;
        size_t a_len = static_cast<size_t>(a_end - a), b_len = static_cast<size_t>(b_end - b);
        size_t n = a_len < b_len ? a_len : b_len;
        size_t k = 0;
        while (n - k >= 8 && std::memcmp(a + k, b + k, 8) == 0) k += 8;
        while (k < n && a[k] == b[k]) ++k;
        if (utf8) {
            auto starts_character = [](char const* text, size_t len, size_t at) {
                return at == len || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
            };
            while (k > 0 && !(starts_character(a, a_len, k) && starts_character(b, b_len, k))) --k;
        }
        a += k;
        b += k;
    }

    // Compares character by character until one side ends; the first
    // difference is the result, 0 when the shorter text is a prefix.
    int compare_common(Collation const& coll) {
        skip_equal_prefix();
        while (a < a_end && b < b_end) {
            char32_t ca = a_cs->next(&a, a_end);
            char32_t cb = b_cs->next(&b, b_end);
            if (int r = coll.compare(ca, cb)) return r;
        }
        return 0;
    }

    bool blank(char32_t c) const { return binary ? c == 0 : u_isblank(static_cast<UChar32>(c)); }

    bool rest_is_blank(char const* p, char const* end, Charset const* cs) const {
        while (p < end)
            if (!blank(cs->next(&p, end))) return false;
        return true;
    }
};

}  // namespace

int Collation::compare(char const* a, char const* a_end, Charset const* a_cs, char const* b,
                       char const* b_end, Charset const* b_cs) const {
    TARVOKIT_TRACE();
    TextPair t(a, a_end, a_cs, b, b_end, b_cs);
    if (int r = t.compare_common(*this)) return r;
    if (t.a < t.a_end) return 1;
    if (t.b < t.b_end) return -1;
    return 0;
}

int Collation::compare_exact_off(char const* a, char const* a_end, Charset const* a_cs,
                                 char const* b, char const* b_end, Charset const* b_cs) const {
    TARVOKIT_TRACE();
    TextPair t(a, a_end, a_cs, b, b_end, b_cs);
    if (int r = t.compare_common(*this)) return r;
    return t.b < t.b_end ? -1 : 0;
}

int Collation::compare_exact_on(char const* a, char const* a_end, Charset const* a_cs,
                                char const* b, char const* b_end, Charset const* b_cs) const {
    TARVOKIT_TRACE();
    TextPair t(a, a_end, a_cs, b, b_end, b_cs);
    if (int r = t.compare_common(*this)) return r;
    if (t.a < t.a_end) return t.rest_is_blank(t.a, t.a_end, t.a_cs) ? 0 : 1;
    if (t.b < t.b_end) return t.rest_is_blank(t.b, t.b_end, t.b_cs) ? 0 : -1;
    return 0;
}

size_t Collation::create_char_key(String const& text, bool pad, char* out, size_t out_size) {
    return create_char_key(text.read(), text.size(), text.get_charset(), pad, out, out_size);
}

size_t Collation::create_char_key(char const* bytes, size_t size, Charset const* cs, bool pad,
                                  char* out, size_t out_size) {
    TARVOKIT_TRACE();
    if (charset == nullptr) throw collation_not_impl();
    // The plain and the nocptrans instance of a row hold the same bytes.
    if (cs == Charset::binary || cs->get_row().csid == charset->get_row().csid)
        return create_char_key(bytes, size, pad, out, out_size);

    // Longer texts are cut: no key holds more than 960 bytes of text (240
    // characters of a cursor's UTF-8).
    char converted[1024];
    char const* src = bytes;
    char* dst = converted;
    if (cs->convert(&src, bytes + size, &dst, converted + sizeof converted, charset, CstranStop) > 0)
        throw collation_not_impl();
    return create_char_key(converted, static_cast<size_t>(dst - converted), pad, out, out_size);
}

}  // namespace tarvokit
