// Key building of the mapped collations.
//
// Each character of the text is mapped through the byte's entry (or a
// contraction starting at it) to primary weights, written straight into the
// key, and secondary weights, collected aside and appended after all the
// primaries (KeyWeights).
#include "text/mapped_collation.h"

#include <algorithm>
#include <cstring>

#include "tarvokit/trace.h"

namespace tarvokit {

Mapped_Collation::Mapped_Collation(collation_st const* row, Charset const* charset,
                                   collation_entry_st const* table, size_t count)
    : Collation(row, charset, 0x00, 2), entries{} {
    auto is_contraction = [](collation_entry_st const& e) { return e.type >= 6 && e.type <= 8; };
    for (size_t i = 0; i < count; ++i)
        if (!is_contraction(table[i])) entries[table[i].chars[0]] = table[i];
    for (size_t i = 0; i < count; ++i) {
        collation_entry_st const& e = table[i];
        if (!is_contraction(e)) continue;
        uint32_t first = e.chars[0], second = e.chars[1], third = e.chars[2];
        if (e.type == 8) {
            entries[first].has_triple = 1;
            triples[first << 16 | second << 8 | third] = e;
        } else {
            entries[first].has_pair = 1;
            pairs[first << 8 | second] = e;
        }
    }
}

Mapped_Collation::Mapped_Collation(Mapped_Collation const& other, size_t key_bytes)
    : Mapped_Collation(other) {
    key_bytes_per_char = key_bytes;
}

size_t Mapped_Collation::widest_char() const {
    size_t widest = 0;
    for (int b = 0; b < 256; ++b) {
        unsigned char byte = static_cast<unsigned char>(b), primaries[8], secondaries[8];
        KeyWeights w{primaries, sizeof primaries, secondaries, sizeof secondaries};
        weigh(&byte, 1, w);
        widest = std::max(widest, w.primary_count + w.secondary_count);
    }
    return widest;
}

// Maps the character at `pos` of `text[0, len)` and returns the bytes it
// took. An expansion maps its two bytes as a text of their own; `expand`
// stops a table from expanding an expansion again.
size_t Mapped_Collation::map_char(unsigned char const* text, size_t pos, size_t len, KeyWeights& w,
                                  bool expand) const {
    unsigned char const* p = text + pos;
    size_t left = len - pos;
    collation_entry_st const& e = entries[p[0]];
    if (e.has_triple && left >= 3) {
        auto it = triples.find(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
        if (it != triples.end()) {
            w.primary(it->second.primary1);
            return 3;
        }
    }
    if (e.has_pair && left >= 2) {
        auto it = pairs.find(uint32_t{p[0]} << 8 | p[1]);
        if (it != pairs.end()) {
            w.primary(it->second.primary1);
            if (it->second.type == 7) w.secondary(it->second.secondary1);
            return 2;
        }
    }
    switch (e.type) {
    case 0:
        w.primary(e.primary1);
        break;
    case 1:
        w.primary(e.primary1);
        w.secondary(e.secondary1);
        break;
    case 2:
        if (expand) {
            unsigned char const parts[2] = {e.primary1, e.primary2};
            for (size_t i = 0; i < 2;) i += map_char(parts, i, 2, w, false);
        }
        break;
    case 3:
        w.primary(e.primary1);
        w.primary(e.primary2);
        break;
    case 4:
        w.primary(e.primary1);
        w.primary(e.primary2);
        w.secondary(e.secondary1);
        break;
    case 5:
        w.primary(e.primary1);
        w.primary(e.primary2);
        w.secondary(e.secondary1);
        w.secondary(e.secondary2);
        break;
    default:
        break;
    }
    return 1;
}

void Mapped_Collation::weigh(unsigned char const* text, size_t len, KeyWeights& w) const {
    for (size_t pos = 0; pos < len;) pos += map_char(text, pos, len, w, true);
}

size_t Mapped_Collation::create_char_key(char const* bytes, size_t size, bool pad_key, char* out,
                                         size_t out_size) {
    TARVOKIT_TRACE();
    auto const* text = reinterpret_cast<unsigned char const*>(bytes);
    while (size > 0 && text[size - 1] == 0x20) --size;
    size_t room = out_size / key_bytes_per_char;
    size_t used = std::min(size, room);

    unsigned char secondaries[1024];
    KeyWeights w{reinterpret_cast<unsigned char*>(out), out_size, secondaries, sizeof secondaries};
    weigh(text, used, w);
    return w.finish(pad_key, used == room, pad, out_size);
}

}  // namespace tarvokit
