// Keys of the engine's case-insensitive containers.
//
// Names of the language are never upper-cased for lookup: containers keep
// them as first inserted and compare and hash them through
// Collation::unicode_machine_ci, so texts in any character set and any case
// meet. Hash maps may also be searched with a text_view_st (bytes not held
// in a String), such as a token of the source text.
#pragma once

#include <cstddef>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"

namespace tarvokit {

// A text that is not a String: bytes, length, character set.
struct text_view_st {
    char const* bytes;
    size_t length;
    Charset const* charset;
};

inline text_view_st view_of(String const& s) { return {s.read(), s.size(), s.get_charset()}; }
inline text_view_st view_of(text_view_st const& v) { return v; }

// The 32-bit case-insensitive hash of a text.
inline unsigned int hash_string_ci(text_view_st const& t) {
    return Collation::unicode_machine_ci->hash(t.bytes, t.bytes + t.length, t.charset);
}
inline unsigned int hash_string_ci(String const& s) { return hash_string_ci(view_of(s)); }

inline int compare_string(Collation const* coll, text_view_st const& a, text_view_st const& b) {
    return coll->compare(a.bytes, a.bytes + a.length, a.charset, b.bytes, b.bytes + b.length,
                         b.charset);
}

// Comparison as `coll` (one of the machine collations) makes it. Names and
// keys are nearly always ASCII: while both texts, in the same ASCII or UTF-8
// character set, hold ASCII bytes, they are compared byte by byte, each
// mapped by `fold` first (what the collation does to ASCII); at the first
// other byte, a character boundary in both, the collation takes the rest.
template <typename Fold>
int compare_ascii_first(Collation const* coll, text_view_st const& a, text_view_st const& b,
                        Fold fold) {
    if (a.charset != b.charset || (a.charset != Charset::utf8 && a.charset != Charset::ascii))
        return compare_string(coll, a, b);
    size_t common = a.length < b.length ? a.length : b.length;
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = static_cast<unsigned char>(a.bytes[i]);
        unsigned char y = static_cast<unsigned char>(b.bytes[i]);
        if ((x | y) >= 0x80)
            return compare_string(coll, {a.bytes + i, a.length - i, a.charset},
                                  {b.bytes + i, b.length - i, b.charset});
        x = fold(x);
        y = fold(y);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// Case-insensitive comparison as Collation::unicode_machine_ci makes it
// (ASCII letters upper-cased).
inline int compare_string_ci(text_view_st const& a, text_view_st const& b) {
    return compare_ascii_first(Collation::unicode_machine_ci, a, b, [](unsigned char c) {
        return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
    });
}

// Comparison in code-point order as Collation::unicode_machine makes it.
inline int compare_string_cs(text_view_st const& a, text_view_st const& b) {
    return compare_ascii_first(Collation::unicode_machine, a, b, [](unsigned char c) { return c; });
}

// Ordering of String keys, case-insensitive: keys that differ only in case
// are the same key.
struct StringLessThan_Unicode_Machine_CI {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(A const& a, B const& b) const {
        return compare_string_ci(view_of(a), view_of(b)) < 0;
    }
};

// Ordering of String keys that keep their case (code-point order).
struct StringLessThan_Unicode_Machine {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(A const& a, B const& b) const {
        return compare_string_cs(view_of(a), view_of(b)) < 0;
    }
};

// Hash and equality of case-insensitive hash maps keyed by String.
struct StringHash_Unicode_Machine_CI {
    using is_transparent = void;
    template <typename T>
    size_t operator()(T const& t) const {
        return hash_string_ci(view_of(t));
    }
};

struct StringEqual_Unicode_Machine_CI {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(A const& a, B const& b) const {
        return compare_string_ci(view_of(a), view_of(b)) == 0;
    }
};

// In an ordered map with StringLessThan_Unicode_Machine_CI: the first node
// whose key is not before `key`, which is also the place to insert it.
template <typename Map>
auto lower_bound_string_ci(Map& map, String const& key) {
    return map.lower_bound(key);
}

// Whether `node` (from lower_bound_string_ci) holds a key equal to `key`.
template <typename Map, typename Node>
bool is_match_string_ci(Map& map, Node node, String const& key) {
    return node != map.end() && !map.key_comp()(key, node->first);
}

// In a hash map keyed by String with the hash and equality above: the node
// whose key equals `key` case-insensitively, or end().
template <typename Map>
auto find_string_ci_key(Map& map, String const& key) {
    return map.find(key);
}

template <typename Map>
auto find_string_ci(Map& map, text_view_st const& view) {
    return map.find(view);
}

}  // namespace tarvokit
