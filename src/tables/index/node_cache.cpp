// The node cache of an index file: a vector of nodes, their use order as a
// list threaded through a separate vector of links, and an open-addressing
// table from node offset to slot (linear probing, deletion by shifting the
// following entries back; offset and slot side by side, one cache line).
#include "tables/index/node_cache.h"

#include <algorithm>

namespace tarvokit {

namespace {

constexpr uint64_t empty_bucket = ~uint64_t{0};

}  // namespace

NodeCache::NodeCache(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

void NodeCache::set_capacity(size_t nodes) {
    capacity_ = nodes < 1 ? 1 : nodes;
    for (uint32_t slot = 0; slot < nodes_.size(); ++slot)
        if (links_[slot].dirty) spill_(spill_context_, nodes_[slot]);
    drop_all();
    nodes_.shrink_to_fit();
    links_.shrink_to_fit();
    buckets_.clear();
    buckets_.shrink_to_fit();
    mask_ = 0;
}

void NodeCache::clear() {
    if (dirty_count_ == 0) return drop_all();
    // Rare: a reader's reload inside a writing run. The dirty nodes stay.
    std::vector<index_node_st> kept;
    for (uint32_t slot = 0; slot < nodes_.size(); ++slot)
        if (links_[slot].dirty) kept.push_back(nodes_[slot]);
    drop_all();
    for (index_node_st const& node : kept) store(node, true);
}

void NodeCache::discard() { drop_all(); }

void NodeCache::forget_dirty(uint64_t offset) noexcept {
    if (nodes_.empty()) return;
    size_t b = bucket_of(offset);
    if (buckets_[b].offset != offset) return;
    Link& e = links_[buckets_[b].slot];
    if (!e.dirty) return;
    e.dirty = false;
    --dirty_count_;
}

// A cache emptied at every change another process makes holds few nodes
// in a table sized for many: their buckets are emptied one by one.
void NodeCache::drop_all() {
    ++generation_;
    if (nodes_.size() * 8 < buckets_.size()) {
        for (index_node_st const& node : nodes_) erase_bucket(bucket_of(node.offset));
    } else {
        for (Bucket& b : buckets_) b.offset = empty_bucket;
    }
    nodes_.clear();
    links_.clear();
    head_ = tail_ = none;
    dirty_count_ = 0;
    dirty_slots_.clear();
}

void NodeCache::take_dirty(std::vector<index_node_st const*>* out) {
    out->clear();
    for (uint32_t slot : dirty_slots_) {
        if (!links_[slot].dirty) continue;
        links_[slot].dirty = false;
        out->push_back(&nodes_[slot]);
    }
    dirty_slots_.clear();
    dirty_count_ = 0;
}

size_t NodeCache::bucket_of(uint64_t offset) const noexcept {
    size_t b = static_cast<size_t>((offset >> 9) * 0x9E3779B97F4A7C15ull >> 20) & mask_;
    while (buckets_[b].offset != empty_bucket && buckets_[b].offset != offset) b = (b + 1) & mask_;
    return b;
}

// Removes the entry of a bucket, moving back the entries after it that
// would no longer be found.
void NodeCache::erase_bucket(size_t hole) {
    buckets_[hole].offset = empty_bucket;
    for (size_t b = (hole + 1) & mask_; buckets_[b].offset != empty_bucket; b = (b + 1) & mask_) {
        uint64_t offset = buckets_[b].offset;
        size_t home = static_cast<size_t>((offset >> 9) * 0x9E3779B97F4A7C15ull >> 20) & mask_;
        // Moves when its home lies cyclically at or before the hole.
        if (((b - home) & mask_) >= ((b - hole) & mask_)) {
            buckets_[hole].offset = offset;
            buckets_[hole].slot = buckets_[b].slot;
            buckets_[b].offset = empty_bucket;
            hole = b;
        }
    }
}

// The table grows with the nodes held (one more about to come), at most
// half its buckets used: a small index file takes a small table.
void NodeCache::grow_table() {
    size_t need = (nodes_.size() + 1) * 2;
    if (buckets_.size() >= need) return;
    size_t want = buckets_.empty() ? 16 : buckets_.size();
    while (want < need) want *= 2;
    buckets_.assign(want, Bucket{empty_bucket, 0});
    mask_ = want - 1;
    for (uint32_t slot = 0; slot < nodes_.size(); ++slot) {
        size_t b = bucket_of(nodes_[slot].offset);
        buckets_[b].offset = nodes_[slot].offset;
        buckets_[b].slot = slot;
    }
}

void NodeCache::unlink(uint32_t slot) {
    Link& e = links_[slot];
    if (e.prev != none) links_[e.prev].next = e.next;
    else head_ = e.next;
    if (e.next != none) links_[e.next].prev = e.prev;
    else tail_ = e.prev;
    e.prev = e.next = none;
}

void NodeCache::push_front(uint32_t slot) {
    Link& e = links_[slot];
    e.prev = none;
    e.next = head_;
    if (head_ != none) links_[head_].prev = slot;
    head_ = slot;
    if (tail_ == none) tail_ = slot;
}

index_node_st const* NodeCache::find(uint64_t offset) {
    if (nodes_.empty()) return nullptr;
    size_t b = bucket_of(offset);
    if (buckets_[b].offset != offset) return nullptr;
    uint32_t slot = buckets_[b].slot;
    if (slot != head_) {
        unlink(slot);
        push_front(slot);
    }
    return &nodes_[slot];
}

index_node_st* NodeCache::edit(index_node_st const* cached) {
    uint32_t slot = static_cast<uint32_t>(cached - nodes_.data());
    if (slot != head_) {
        unlink(slot);
        push_front(slot);
    }
    mark_dirty(slot);
    nodes_[slot].serial = ++serial_;
    return &nodes_[slot];
}

void NodeCache::mark_dirty(uint32_t slot) {
    if (links_[slot].dirty) return;
    links_[slot].dirty = true;
    ++dirty_count_;
    // A long run that spills keeps relisting slots: the list is made
    // again from the flags before it outgrows the cache.
    if (dirty_slots_.size() > 2 * nodes_.size() + 64) {
        dirty_slots_.clear();
        for (uint32_t s = 0; s < nodes_.size(); ++s)
            if (links_[s].dirty && s != slot) dirty_slots_.push_back(s);
    }
    dirty_slots_.push_back(slot);
}

index_node_st const* NodeCache::store(index_node_st const& node, bool dirty) {
    grow_table();
    size_t b = bucket_of(node.offset);
    uint32_t slot;
    if (buckets_[b].offset == node.offset) {
        slot = buckets_[b].slot;
        unlink(slot);
    } else if (nodes_.size() < capacity_) {
        slot = static_cast<uint32_t>(nodes_.size());
        if (nodes_.size() == nodes_.capacity()) ++generation_;
        nodes_.push_back(node);
        links_.push_back(Link{none, none, false});
        buckets_[b].offset = node.offset;
        buckets_[b].slot = slot;
    } else {
        slot = tail_;
        ++generation_;
        // Written before anything moves: a failed write leaves the cache
        // as it was.
        if (links_[slot].dirty) {
            spill_(spill_context_, nodes_[slot]);
            links_[slot].dirty = false;
            --dirty_count_;
        }
        unlink(slot);
        erase_bucket(bucket_of(nodes_[slot].offset));
        b = bucket_of(node.offset);
        buckets_[b].offset = node.offset;
        buckets_[b].slot = slot;
    }
    nodes_[slot] = node;
    nodes_[slot].serial = ++serial_;
    if (dirty) mark_dirty(slot);
    push_front(slot);
    return &nodes_[slot];
}

}  // namespace tarvokit
