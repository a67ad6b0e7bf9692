// NodeCache: the parsed nodes of one index file, most recently used first.
//
// Nodes are found by a hash of their file offset; the least recently used
// entry is reused once the cache is full. A hit allocates nothing; the
// pointer it returns stays valid until the next store or clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tables/index/index_format.h"

namespace tarvokit {

class NodeCache {
public:
    explicit NodeCache(size_t capacity);

    // The cached node at `offset`, moved to the front; null on a miss.
    index_node_st const* find(uint64_t offset);
    // Puts a copy of `node` in front, over an entry of the same offset or
    // over the least recently used one when full.
    void store(index_node_st const& node);
    void clear();

    size_t size() const noexcept { return map_.size(); }
    size_t capacity() const noexcept { return capacity_; }
    // A new capacity (at least 1) empties the cache.
    void set_capacity(size_t nodes);

private:
    static constexpr uint32_t none = 0xFFFFFFFFu;
    struct Entry {
        index_node_st node;
        uint32_t prev;
        uint32_t next;
    };

    void unlink(uint32_t slot);
    void push_front(uint32_t slot);

    size_t capacity_;
    std::vector<Entry> entries_;
    std::unordered_map<uint64_t, uint32_t> map_;
    uint32_t head_ = none;
    uint32_t tail_ = none;
};

}  // namespace tarvokit
