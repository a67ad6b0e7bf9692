// The Unicode collations and the machine collations of the code pages.
#include "text/collation_classes.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

int order(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// ASCII, the text of nearly every name and keyword, maps without ICU.
uint32_t upper(char32_t c) {
    if (c < 0x80) return c >= U'a' && c <= U'z' ? c - (U'a' - U'A') : c;
    return static_cast<uint32_t>(u_toupper(static_cast<UChar32>(c)));
}

}  // namespace

int Unicode_Machine::compare(char32_t a, char32_t b) const { return order(a, b); }

int Unicode_Machine_CI::compare(char32_t a, char32_t b) const { return order(upper(a), upper(b)); }

// An ASCII byte of a set that keeps ASCII as it is, and an ASCII unit of
// UTF-32, is its character without the set's decoder: names and keywords
// are hashed a character at a time, the keyword table's whole at start.
unsigned int Unicode_Machine_CI::hash(char const* begin, char const* end, Charset const* cs) const {
    TARVOKIT_TRACE();
    uint32_t h = 2166136261u;
    if (cs == Charset::utf32le) {
        while (end - begin >= 4) {
            uint32_t unit;
            std::memcpy(&unit, begin, 4);
            char32_t c = unit;
            if (unit < 0x80) begin += 4;
            else c = cs->next(&begin, end);
            h = (h ^ upper(c)) * 16777619u;
        }
    } else if (cs->keeps_ascii()) {
        while (begin < end) {
            auto byte = static_cast<unsigned char>(*begin);
            char32_t c = byte;
            if (byte < 0x80) ++begin;
            else c = cs->next(&begin, end);
            h = (h ^ upper(c)) * 16777619u;
        }
    }
    while (begin < end) h = (h ^ upper(cs->next(&begin, end))) * 16777619u;
    return h;
}

size_t Generic_Machine_Coll::create_char_key(char const* bytes, size_t size, bool pad_key,
                                             char* out, size_t out_size) {
    TARVOKIT_TRACE();
    size_t n = std::min(size, out_size);
    if (n > 0) std::memcpy(out, bytes, n);
    if (n < out_size && pad_key) {
        std::memset(out + n, static_cast<unsigned char>(pad), out_size - n);
        return out_size;
    }
    return n;
}

}  // namespace tarvokit
