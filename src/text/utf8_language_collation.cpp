// Key building of the language collations of UTF-8 text: runs of characters
// the Windows code page holds go through its weight table as that page's
// bytes; any other character is escaped by its code point.
#include "text/utf8_language_collation.h"

#include <algorithm>
#include <iterator>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/mapped_collation.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

// The character a byte of `page` decodes to, when that character encodes
// back to the same byte (a code page may decode two bytes to one
// character, or a byte to none); else 0xFFFD.
char32_t round_trip(Charset const* page, unsigned char byte) {
    char const* p = reinterpret_cast<char const*>(&byte);
    char32_t c = page->next(&p, p + 1);
    if (c == 0xFFFD || c > 0xFFFF) return 0xFFFD;
    char16_t unit = static_cast<char16_t>(c);
    char16_t const* src = &unit;
    char back[4];
    char* dst = back;
    if (page->in(&src, src + 1, &dst, back + sizeof back, CstranStop) != CstranDone ||
        dst != back + 1 || static_cast<unsigned char>(back[0]) != byte)
        return 0xFFFD;
    return c;
}

}  // namespace

Utf8_Language_Collation::Utf8_Language_Collation(collation_st const* row,
                                                 std::unique_ptr<Mapped_Collation> page)
    : Collation(row, Charset::utf8, 0x00,
                std::max(page->widest_char(), escape_bytes)),
      page_(std::move(page)),
      ascii_as_is_(page_->get_charset()->keeps_ascii()) {
    Charset const* cs = page_->get_charset();
    std::fill(std::begin(low_bytes_), std::end(low_bytes_), int16_t{-1});
    for (int b = 0; b < 256; ++b) {
        char32_t c = round_trip(cs, static_cast<unsigned char>(b));
        if (c == 0xFFFD) continue;
        if (c < 0x100) low_bytes_[c] = static_cast<int16_t>(b);
        else high_bytes_.emplace_back(c, static_cast<uint8_t>(b));
    }
    std::sort(high_bytes_.begin(), high_bytes_.end());
}

Utf8_Language_Collation::~Utf8_Language_Collation() = default;

int Utf8_Language_Collation::page_byte(char32_t c) const {
    if (c < 0x100) return low_bytes_[c];
    auto it = std::lower_bound(high_bytes_.begin(), high_bytes_.end(),
                               std::pair<char32_t, uint8_t>(c, 0));
    return it != high_bytes_.end() && it->first == c ? it->second : -1;
}

size_t Utf8_Language_Collation::create_char_key(char const* bytes, size_t size, bool pad_key,
                                                char* out, size_t out_size) {
    TARVOKIT_TRACE();
    while (size > 0 && bytes[size - 1] == 0x20) --size;
    // The key holds as many characters as their worst case fits; `run`
    // collects the page bytes of the characters between two escapes.
    unsigned char run[1024], secondaries[1024];
    size_t room = std::min(out_size / key_bytes_per_char, sizeof run);
    KeyWeights w{reinterpret_cast<unsigned char*>(out), out_size, secondaries, sizeof secondaries};
    size_t chars = 0, run_length = 0;
    char const* p = bytes;
    char const* end = bytes + size;
    for (; p < end && chars < room; ++chars) {
        if (static_cast<unsigned char>(*p) < 0x80 && ascii_as_is_) {
            run[run_length++] = static_cast<unsigned char>(*p++);
            continue;
        }
        char32_t c = utf8_decode(&p, end);
        int byte = page_byte(c);
        if (byte >= 0) {
            run[run_length++] = static_cast<unsigned char>(byte);
            continue;
        }
        page_->weigh(run, run_length, w);
        run_length = 0;
        w.primary(escape);
        w.primary(static_cast<uint8_t>(c >> 16));
        w.primary(static_cast<uint8_t>(c >> 8));
        w.primary(static_cast<uint8_t>(c));
    }
    page_->weigh(run, run_length, w);
    return w.finish(pad_key, chars == room, pad, out_size);
}

}  // namespace tarvokit
