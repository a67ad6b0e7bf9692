// The entries of a Collection in insertion order, with places (0-based here,
// 1-based in the language) that close up when an entry goes.
//
// An entry lives in a slot of a list that only grows at its end. Removing
// an entry empties its slot instead of moving every later entry down, so a
// removal costs O(log n), not O(n). While no slot is empty an entry's place
// is its slot. Once one is, a Fenwick tree over the slots (1 for a held
// slot, 0 for an empty one) turns a place into a slot and back in O(log n).
// When the empty slots outnumber the held ones the list is closed up and
// the tree dropped, which keeps the cost of the closing amortised O(1) a
// removal and lets a collection that stops losing entries read places by
// direct index again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvokit/string.h"
#include "tarvokit/variant.h"

namespace tarvokit {

struct collection_entry_st {
    Variant value;
    size_t position = 0;  // its slot in the entry list: its place while no slot is empty
    String key;       // empty without key
    bool has_key = false;
};

class CollectionEntries {
public:
    // Live entries.
    size_t size() const { return live; }

    // The entry at the 0-based place, or null outside 0 .. size() - 1.
    collection_entry_st* at(int64_t place) const;
    // The 0-based place of an entry of this list.
    size_t place_of(collection_entry_st const* e) const;

    // Appends the entry (sets its slot); on a failure to allocate the list
    // is as it was.
    void push_back(collection_entry_st* e);
    // Empties the entry's slot; the entry is the caller's again.
    void erase(collection_entry_st* e);
    // Every entry, in order; the list is left empty.
    std::vector<collection_entry_st*> take_all();

    // Where the slots are stored: it moves when the list grows.
    void const* storage() const { return slots.data(); }

private:
    bool has_holes() const { return live != slots.size(); }
    void build_tree();
    void close_up();
    // Held slots among the first n.
    size_t held_before(size_t n) const;

    std::vector<collection_entry_st*> slots;  // null: an emptied slot
    // Fenwick tree over the slots (1-based; tree[i] counts the held slots
    // of (i - lowbit(i), i]); empty while every slot is held.
    std::vector<size_t> tree;
    size_t live = 0;
};

}  // namespace tarvokit
