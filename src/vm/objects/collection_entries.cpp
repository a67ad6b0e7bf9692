// The entry list of a Collection: slots, emptied slots and the Fenwick tree
// that counts the held ones.
#include "vm/objects/collection_entries.h"

#include <bit>

namespace tarvokit {

namespace {
size_t lowbit(size_t i) { return i & (~i + 1); }
}  // namespace

collection_entry_st* CollectionEntries::at(int64_t place) const {
    if (place < 0 || static_cast<size_t>(place) >= live) return nullptr;
    if (!has_holes()) return slots[static_cast<size_t>(place)];
    // Descend the tree to the slot that holds the (place + 1)-th entry.
    size_t m = slots.size();
    size_t at = 0;
    size_t wanted = static_cast<size_t>(place) + 1;
    for (size_t step = std::bit_floor(m); step > 0; step >>= 1) {
        if (at + step <= m && tree[at + step] < wanted) {
            at += step;
            wanted -= tree[at];
        }
    }
    return slots[at];
}

size_t CollectionEntries::place_of(collection_entry_st const* e) const {
    return has_holes() ? held_before(e->position) : e->position;
}

size_t CollectionEntries::held_before(size_t n) const {
    size_t sum = 0;
    for (size_t i = n; i > 0; i -= lowbit(i)) sum += tree[i];
    return sum;
}

void CollectionEntries::push_back(collection_entry_st* e) {
    e->position = slots.size();
    slots.push_back(e);
    if (!tree.empty()) {
        // The new last node counts its own slot and those of the nodes it covers.
        size_t i = slots.size();
        try {
            tree.push_back(1 + held_before(i - 1) - held_before(i - lowbit(i)));
        } catch (...) {
            slots.pop_back();
            throw;
        }
    }
    ++live;
}

void CollectionEntries::build_tree() {
    size_t m = slots.size();
    std::vector<size_t> counts(m + 1, 0);
    for (size_t i = 1; i <= m; ++i) {
        counts[i] += slots[i - 1] != nullptr ? 1 : 0;
        size_t parent = i + lowbit(i);
        if (parent <= m) counts[parent] += counts[i];
    }
    tree.swap(counts);
}

void CollectionEntries::erase(collection_entry_st* e) {
    if (tree.empty()) build_tree();  // the first emptied slot; a failure changes nothing
    size_t m = slots.size();
    slots[e->position] = nullptr;
    --live;
    for (size_t i = e->position + 1; i <= m; i += lowbit(i)) --tree[i];
    if (m - live > live) close_up();
}

void CollectionEntries::close_up() {
    size_t to = 0;
    for (collection_entry_st* e : slots) {
        if (e == nullptr) continue;
        e->position = to;
        slots[to++] = e;
    }
    slots.resize(to);
    std::vector<size_t>().swap(tree);
}

std::vector<collection_entry_st*> CollectionEntries::take_all() {
    if (has_holes()) close_up();
    std::vector<collection_entry_st*> taken;
    taken.swap(slots);
    live = 0;
    return taken;
}

}  // namespace tarvokit
