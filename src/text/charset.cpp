// The Charset base class: the statics, the defaults of the virtual slots and
// the character-stepping helpers every character set shares.
//
// The chunked conversion through UTF-16 (calculate, convert) is in
// charset_convert.cpp; the registry in charset_registry.cpp.
#include "tarvokit/charset.h"

#include "tarvokit/trace.h"
#include "text/utf8_steps.h"

namespace tarvokit {

Charset const* Charset::ascii = nullptr;
Charset const* Charset::binary = nullptr;
Charset const* Charset::utf8 = nullptr;
Charset const* Charset::utf16le = nullptr;
Charset const* Charset::utf32le = nullptr;

namespace {
constexpr char32_t replacement_char = 0xFFFD;
}

Charset::Charset(charset_st const& r, bool flagged)
    : row(r), fixed(r.min_bytes == r.max_bytes), nocptrans(flagged) {}

Charset::~Charset() = default;

// Without a decoder of its own a character set trusts none of its bytes.
void Charset::verify(char const*, size_t size, size_t*, size_t*, size_t* invalid_count,
                     size_t* first_invalid) const {
    *invalid_count += size;
    if (size > 0 && *first_invalid == 0) *first_invalid = 1;
}

CstranError Charset::out(char const**, char const*, char16_t**, char16_t const*) const {
    return CstranFailed;
}

CstranError Charset::in(char16_t const**, char16_t const*, char**, char const*,
                        CstranRecovery) const {
    return CstranFailed;
}

int Charset::convert(char const* src, char const* src_end, char* dst, char const* dst_end,
                     Charset const* target, CstranRecovery rec) const {
    return convert(&src, src_end, &dst, dst_end, target, rec);
}

size_t Charset::count_chars(char const* begin, char const* end) const {
    if (end <= begin) return 0;
    if (fixed) {
        // A partial last unit is one (invalid) character, as next() reads it.
        size_t size = static_cast<size_t>(end - begin);
        return size / row.min_bytes + (size % row.min_bytes != 0);
    }
    if (this == Charset::utf8) return utf8_count(begin, end);
    size_t n = 0;
    while (begin < end) {
        next(&begin, end);
        ++n;
    }
    return n;
}

char32_t Charset::peek_next(char const* p, char const* end) const {
    return next(&p, end);
}

bool Charset::scan(char const** cursor, char const* end) const {
    return next(cursor, end) != replacement_char;
}

// A fixed-width set steps back one character width. Any other set tries ever
// earlier start positions until one decodes to a valid character. Positions
// lie on multiples of the narrowest character counted from `start`, so that
// UTF-16 and UTF-32 text is never read from the middle of a unit.
char32_t Charset::prev(char const** cursor, char const* start) const {
    TARVOKIT_ASSERT(*cursor > start);
    char const* end = *cursor;
    size_t unit = static_cast<size_t>(row.min_bytes);
    auto step_back = [&](char const* pos) {
        return start + (static_cast<size_t>(pos - start) - 1) / unit * unit;
    };
    char const* pos = step_back(end);
    char const* p = pos;
    char32_t c = next(&p, end);
    if (!fixed) {
        while (c == replacement_char && pos > start) {
            pos = step_back(pos);
            p = pos;
            c = next(&p, end);
        }
    }
    *cursor = pos;
    return c;
}

Charset const* Charset::bom_variant() const {
    static constexpr struct {
        uint64_t plain, twin;
    } twins[] = {{36, 59}, {37, 60}, {38, 61}, {39, 62}, {40, 63}};
    for (auto const& t : twins)
        if (t.plain == row.csid) return load_charset_by_key(t.twin);
    return nullptr;
}

}  // namespace tarvokit
