// NodeCache: the parsed nodes of one index file, most recently used first.
//
// Nodes are found by a hash of their file offset; the least recently used
// entry is reused once the cache is full. A hit allocates nothing; the
// pointer it returns stays valid until the next store or clear.
#pragma once

#include <cstddef>
#include <cstdint>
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

    size_t size() const noexcept { return nodes_.size(); }
    size_t capacity() const noexcept { return capacity_; }
    // A new capacity (at least 1) empties the cache.
    void set_capacity(size_t nodes);

private:
    static constexpr uint32_t none = 0xFFFFFFFFu;
    // The use order, apart from the nodes so that moving an entry to the
    // front touches a few bytes, not the neighbours' nodes.
    struct Link {
        uint32_t prev;
        uint32_t next;
    };

    void unlink(uint32_t slot);
    void push_front(uint32_t slot);
    // Open addressing with linear probing over offsets: the bucket of
    // `offset`, holding it or empty.
    size_t bucket_of(uint64_t offset) const noexcept;
    void erase_bucket(size_t bucket);
    void grow_table();

    size_t capacity_;
    std::vector<index_node_st> nodes_;
    std::vector<Link> links_;
    struct Bucket {
        uint64_t offset;  // empty_bucket when unused
        uint32_t slot;
    };
    std::vector<Bucket> buckets_;
    size_t mask_ = 0;
    uint32_t head_ = none;
    uint32_t tail_ = none;
};

}  // namespace tarvokit
