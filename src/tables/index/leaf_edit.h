// In-place edits of a compact leaf: one entry inserted or removed by
// moving the bytes of the others aside. Only the entry itself and its
// successor are encoded, since the successor's duplicate count is taken
// against the key in front of it, which the edit changes. The node then
// holds the very bytes that encoding all its entries afresh in order
// (compact_append over an empty leaf of the same geometry) would give,
// its free gap zeroed.
#pragma once

#include <cstdint>

#include "tables/index/index.h"
#include "tables/index/key_runs.h"

namespace tarvokit {

// How `key` is stored after `prev` (null: as the first entry) in compact
// leaf `n`: the bytes it shares with `prev`, and its trailing pad bytes,
// which are not stored. The shared prefix never reaches into the trailing
// pad of either key; both counts stop at their field's mask.
struct compact_counts_st {
    uint32_t duplicate;
    uint32_t trailing;
};

// The counts from the trailing pad bytes of `key` and of `prev` (the
// latter unused without `prev`).
inline compact_counts_st counts_after_pads(index_node_st const* n, uint8_t const* prev,
                                           uint8_t const* key, uint32_t t, uint32_t prev_t) {
    if (t > n->trailing_mask) t = n->trailing_mask;
    uint32_t d = 0;
    if (prev != nullptr) {
        uint32_t limit = static_cast<uint32_t>(n->key_length) - (t > prev_t ? t : prev_t);
        d = shared_prefix(prev, key, limit);
        if (d > n->duplicate_mask) d = n->duplicate_mask;
    }
    return {d, t};
}

// Those of a key of 32 bytes or more, whose pad runs are measured eight
// bytes at a time (leaf_edit.cpp).
compact_counts_st wide_compact_counts(index_node_st const* n, uint8_t const* prev,
                                      uint8_t const* key, uint8_t pad);

// A short key's pad runs are short: their bytes are counted one by one,
// inline where the counts are used.
inline compact_counts_st compact_counts(index_node_st const* n, uint8_t const* prev,
                                        uint8_t const* key, uint8_t pad) {
    uint32_t const kl = static_cast<uint32_t>(n->key_length);
    if (kl >= 32) return wide_compact_counts(n, prev, key, pad);
    uint32_t t = 0, prev_t = 0;
    while (t < kl && key[kl - 1 - t] == pad) ++t;
    if (prev != nullptr)
        while (prev_t < kl && prev[kl - 1 - prev_t] == pad) ++prev_t;
    return counts_after_pads(n, prev, key, t, prev_t);
}

// Inserts (key, record) as entry `at` (0 .. count) of compact leaf `n`,
// whose keys stay in order; the iterator is then decoded on the new entry.
// False, with node and iterator unchanged, when the entry does not fit as
// the leaf stands: no room, or a record number wider than its field.
// An iterator that a seek by this key and record left on entry `at` (its
// shared_before known) saves the walk to `at` from the leaf's start: the
// entry there is decoded in it, and the bytes the key shares with the one
// before tell its duplicate count, unless they end in a pad byte (the
// other key's trailing pad could then reach into them).
bool compact_insert_at(index_node_st* n, int32_t at, uint8_t const* key, uint64_t record,
                       uint8_t pad, key_iterator_st* it);

// Removes entry `at` of compact leaf `n`; the iterator is then decoded on
// the entry that took its place, or just past the last one. False, with
// node and iterator unchanged, when the successor's longer tail does not
// fit (a leaf this engine encoded always has room for it).
bool compact_remove_at(index_node_st* n, int32_t at, uint8_t pad, key_iterator_st* it);

}  // namespace tarvokit
