// Mapped_Collation: the language collations of the xBase code pages.
//
// Each one turns text into index keys through a weight table: one entry per
// byte of the code page plus the language's contractions (ch, ll, aa ...).
// A key holds all primary weights (letters, ignoring accents and case)
// followed by all secondary weights (accents), so that texts differing only
// in accents sort next to each other and a prefix of the primaries serves
// partial matches. The tables are generated (collation_weights.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "tarvokit/collation.h"

namespace tarvokit {

// One entry of a weight table. Types:
//   0 primary1                      1 primary1, secondary secondary1
//   2 expands to the two bytes primary1 primary2 of the same code page
//   3 primary1 primary2             4 primary1 primary2, secondary1
//   5 primary1 primary2, secondary1 secondary2
//   6 two-byte contraction: primary1
//   7 two-byte contraction: primary1, secondary1
//   8 three-byte contraction: primary1
struct collation_entry_st {
    int32_t type;
    unsigned char chars[3];  // the byte, then further bytes of a contraction
    uint8_t primary1, primary2;
    uint8_t secondary1, secondary2;
    uint8_t has_pair, has_triple;  // set in a collation's own copy only
};
static_assert(sizeof(collation_entry_st) == 16, "weight tables are sized in 16-byte entries");

// The two weight streams of a key being built: primaries straight into the
// key, secondaries aside until the text ends. Each is bounded by its
// capacity, whatever the sizes the caller asks for.
struct KeyWeights {
    unsigned char* primaries;
    size_t primary_capacity;
    unsigned char* secondaries;
    size_t secondary_capacity;
    size_t primary_count = 0;
    size_t secondary_count = 0;

    void primary(uint8_t w) {
        if (primary_count < primary_capacity) primaries[primary_count++] = w;
    }
    void secondary(uint8_t w) {
        if (secondary_count < secondary_capacity) secondaries[secondary_count++] = w;
    }
    // The key of `out_size` bytes: the secondaries after the primaries, then
    // `pad`. An unpadded key of a text that did not fill the key is its
    // primaries alone: the length that partial matches compare.
    size_t finish(bool pad_key, bool filled, char pad, size_t out_size) {
        if (!pad_key && !filled) return primary_count;
        size_t n = std::min(secondary_count, out_size - primary_count);
        std::memcpy(primaries + primary_count, secondaries, n);
        std::memset(primaries + primary_count + n, static_cast<unsigned char>(pad),
                    out_size - primary_count - n);
        return out_size;
    }
};

// A key holds get_key_bytes_per_char() bytes for each character of its
// text: two (a primary and a secondary weight) in the tags of files other
// programs read, which is the format's count and cuts the weights of
// characters that expand (Æ weighs as A and E); widest_char() in a private
// index's (GetPrivateCollationFromGroup), so that every character's weights
// fit.
class Mapped_Collation : public Collation {
public:
    Mapped_Collation(collation_st const* row, Charset const* charset,
                     collation_entry_st const* table, size_t count);
    // The same weights, keyed with `key_bytes_per_char` bytes a character.
    Mapped_Collation(Mapped_Collation const& other, size_t key_bytes_per_char);

    // The most key bytes one character can take: its primaries and
    // secondaries, an expansion's two characters included.
    size_t widest_char() const;

    using Collation::create_char_key;
    size_t create_char_key(char const* bytes, size_t size, bool pad, char* out,
                           size_t out_size) override;

    // Adds the weights of `len` bytes of the code page to `w`, contractions
    // included.
    void weigh(unsigned char const* text, size_t len, KeyWeights& w) const;

    collation_entry_st const& entry(unsigned char byte) const { return entries[byte]; }
    size_t pair_count() const { return pairs.size(); }
    size_t triple_count() const { return triples.size(); }

private:
    size_t map_char(unsigned char const* text, size_t pos, size_t len, KeyWeights& w,
                    bool expand) const;

    collation_entry_st entries[256];
    std::unordered_map<uint32_t, collation_entry_st> pairs;    // first << 8 | second
    std::unordered_map<uint32_t, collation_entry_st> triples;  // first << 16 | second << 8 | third
};

}  // namespace tarvokit
