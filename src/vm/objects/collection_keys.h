// The keys of a Collection: a hash index from key to entry for lookups, and
// the ascending key order for the key iterators, kept only once one asks.
//
// Keys are case-sensitive and equal when their code points are, whatever
// their character sets. The hash is the machine collation's code-point
// hash; a key of ASCII bytes in a character set that keeps ASCII as it is
// hashes its bytes directly, which gives the same number.
//
// The order is a list of the keys sorted by code point. Adding a key after
// the last keeps it; any other added key leaves it stale, and the next walk
// sorts it again. A removed key stays in the list and the walks pass over
// keys that the index no longer holds; once those are half the list it is
// stale too. So neither a removal nor a walk that removes as it goes costs
// more than O(log n) amortised.
#pragma once

#include <cstddef>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "vm/objects/collection_entries.h"
#include "tarvokit/string.h"

namespace tarvokit {

struct CollectionKeyHash {
    size_t operator()(String const& key) const;
};

struct CollectionKeyEqual {
    bool operator()(String const& a, String const& b) const;
};

class CollectionKeys {
public:
    // The entry under the key, or null.
    collection_entry_st* find(String const& key) const;
    // Maps the entry's key to the entry; false (and no change) when the key
    // is present. A failure to allocate changes nothing.
    bool insert(collection_entry_st* e);
    // Erases the key of a keyed entry when it maps to that entry.
    void erase(collection_entry_st* e);
    void clear();

    // In ascending key order, for the key iterators (under the collection's
    // shared lock at least): the first or last keyed entry, the one after
    // or before `key`; null when there is none.
    collection_entry_st* first() const;
    collection_entry_st* last() const;
    collection_entry_st* after(String const& key) const;
    collection_entry_st* before(String const& key) const;

private:
    // Sorts the order when it is stale; under order_lock.
    void ensure_order() const;
    // The entry of the first key from `at` (forward) or before it (backward)
    // that the index holds, or null.
    collection_entry_st* held_from(std::vector<String>::const_iterator at) const;
    collection_entry_st* held_before(std::vector<String>::const_iterator at) const;

    std::unordered_map<String, collection_entry_st*, CollectionKeyHash, CollectionKeyEqual> index;
    // The walks read under the collection's shared lock, so that sorting
    // (a change of these members) is serialised by a lock of its own.
    mutable std::mutex order_lock;
    mutable std::vector<String> order;
    mutable size_t order_removed = 0;  // keys of the list that the index no longer holds
    mutable bool order_current = false;
};

}  // namespace tarvokit
