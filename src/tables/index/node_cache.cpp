// The node cache of an index file: a use-ordered list threaded through a
// vector of entries, and a hash map from node offset to entry.
#include "tables/index/node_cache.h"

namespace tarvokit {

NodeCache::NodeCache(size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {}

void NodeCache::set_capacity(size_t nodes) {
    capacity_ = nodes < 1 ? 1 : nodes;
    clear();
    entries_.shrink_to_fit();
}

void NodeCache::clear() {
    map_.clear();
    entries_.clear();
    head_ = tail_ = none;
}

void NodeCache::unlink(uint32_t slot) {
    Entry& e = entries_[slot];
    if (e.prev != none) entries_[e.prev].next = e.next;
    else head_ = e.next;
    if (e.next != none) entries_[e.next].prev = e.prev;
    else tail_ = e.prev;
    e.prev = e.next = none;
}

void NodeCache::push_front(uint32_t slot) {
    Entry& e = entries_[slot];
    e.prev = none;
    e.next = head_;
    if (head_ != none) entries_[head_].prev = slot;
    head_ = slot;
    if (tail_ == none) tail_ = slot;
}

index_node_st const* NodeCache::find(uint64_t offset) {
    auto it = map_.find(offset);
    if (it == map_.end()) return nullptr;
    uint32_t slot = it->second;
    if (slot != head_) {
        unlink(slot);
        push_front(slot);
    }
    return &entries_[slot].node;
}

void NodeCache::store(index_node_st const& node) {
    auto it = map_.find(node.offset);
    uint32_t slot;
    if (it != map_.end()) {
        slot = it->second;
        unlink(slot);
    } else if (entries_.size() < capacity_) {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.push_back(Entry{{}, none, none});
        map_.emplace(node.offset, slot);
    } else {
        slot = tail_;
        unlink(slot);
        map_.erase(entries_[slot].node.offset);
        map_.emplace(node.offset, slot);
    }
    entries_[slot].node = node;
    push_front(slot);
}

}  // namespace tarvokit
