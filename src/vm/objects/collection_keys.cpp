// The key index and key order of a Collection.
#include "vm/objects/collection_keys.h"

#include <algorithm>
#include <cstring>

#include "text/name_map.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"

namespace tarvokit {

namespace {

// Finds entries by key through a hash index and serves the ascending key walks from a separate
// sorted list. The index alone decides which keys are held; the list may still name removed ones,
// so a walk looks up each key it meets before it returns an entry. Insert and erase change the
// list without order_lock, which only keeps walks apart from each other, so their caller must hold
// the collection's lock exclusively.
bool key_less(String const& a, String const& b) { return StringLessThan_Unicode_Machine{}(a, b); }

}  // namespace

// FNV-1a over the code points, as Collation::hash makes it: ASCII bytes are
// their own code points where the character set keeps ASCII.
size_t CollectionKeyHash::operator()(String const& key) const {
    char const* p = key.read();
    char const* end = p + key.size();
    Charset const* cs = key.get_charset();
    if (cs->keeps_ascii()) {
        uint32_t h = 2166136261u;
        for (char const* q = p; q < end; ++q) {
            auto c = static_cast<unsigned char>(*q);
            // One byte from 0x80 up discards the partial result and hashes the whole key by code
            // point, so that equal keys hash alike across character sets.
            if (c >= 0x80) return Collation::unicode_machine->hash(p, end, cs);
            h = (h ^ c) * 16777619u;
        }
        return h;
    }
    return Collation::unicode_machine->hash(p, end, cs);
}

bool CollectionKeyEqual::operator()(String const& a, String const& b) const {
    if (a.get_charset() == b.get_charset() && a.size() == b.size() &&
        std::memcmp(a.read(), b.read(), a.size()) == 0)
        return true;
    // Different bytes can still spell the same code points in another character set, so only this
    // comparison may answer no.
    return compare_string_cs(view_of(a), view_of(b)) == 0;
}

collection_entry_st* CollectionKeys::find(String const& key) const {
    auto it = index.find(key);
    return it != index.end() ? it->second : nullptr;
}

bool CollectionKeys::insert(collection_entry_st* e) {
    if (!index.try_emplace(e->key, e).second) return false;
    if (!order_current) return true;
    // A key removed and then added again also fails this test, so the list never gets it twice.
    if (!order.empty() && !key_less(order.back(), e->key)) {
        order_current = false;  // sorted again by the next walk
        return true;
    }
    try {
        order.push_back(e->key);
    } catch (...) {
        // The index already holds the key, so a failed append only makes the list stale and the
        // insert still succeeds.
        order_current = false;
    }
    return true;
}

void CollectionKeys::erase(collection_entry_st* e) {
    auto it = index.find(e->key);
    if (it == index.end() || it->second != e) return;
    index.erase(it);
    // With 4 listed keys the second removal gives 4 > 4 and keeps the list; the third gives 6 > 4
    // and makes it stale.
    if (order_current && 2 * ++order_removed > order.size()) order_current = false;
}

void CollectionKeys::clear() {
    index.clear();
    order.clear();
    order_current = false;
}

void CollectionKeys::ensure_order() const {
    if (order_current) return;
    order.clear();
    order_removed = 0;
    order.reserve(index.size());
    for (auto const& mapped : index) order.push_back(mapped.first);
    std::sort(order.begin(), order.end(), key_less);
    // Set last, so that a failed allocation above leaves the list stale for the next walk to
    // rebuild.
    order_current = true;
}

collection_entry_st* CollectionKeys::held_from(std::vector<String>::const_iterator at) const {
    for (; at != order.end(); ++at)
        if (collection_entry_st* e = find(*at)) return e;
    return nullptr;
}

collection_entry_st* CollectionKeys::held_before(std::vector<String>::const_iterator at) const {
    while (at != order.begin())
        if (collection_entry_st* e = find(*--at)) return e;
    return nullptr;
}

collection_entry_st* CollectionKeys::first() const {
    std::lock_guard guard(order_lock);
    ensure_order();
    return held_from(order.cbegin());
}

collection_entry_st* CollectionKeys::last() const {
    std::lock_guard guard(order_lock);
    ensure_order();
    return held_before(order.cend());
}

collection_entry_st* CollectionKeys::after(String const& key) const {
    std::lock_guard guard(order_lock);
    ensure_order();
    // The key may be gone from the index: with a, c, e listed and c removed, the walk from c still
    // reaches e.
    return held_from(std::upper_bound(order.cbegin(), order.cend(), key, key_less));
}

collection_entry_st* CollectionKeys::before(String const& key) const {
    std::lock_guard guard(order_lock);
    ensure_order();
    return held_before(std::lower_bound(order.cbegin(), order.cend(), key, key_less));
}

}  // namespace tarvokit
