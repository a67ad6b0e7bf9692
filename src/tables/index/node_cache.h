// NodeCache: the parsed nodes of one index file, most recently used first.
//
// Nodes are found by a hash of their file offset; the least recently used
// entry is reused once the cache is full. A hit allocates nothing; the
// pointer it returns stays valid while generation() is unchanged (a store
// over the same offset keeps it, and it then shows the stored node).
//
// Every store gives the stored copy a serial of its own, never reused: a
// cached node with the serial it was stored with holds the very block and
// fields it was stored with.
//
// A node may be dirty: changed in memory and not yet written (the index
// file keeps a writing run's nodes here until the run ends). A dirty node
// that must make room is first handed to the spill function, which writes
// it; clear keeps dirty nodes and discard drops them.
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
    // over the least recently used one when full, and returns it (with its
    // new serial). The entry is dirty when `dirty` is or when it replaces a
    // dirty one.
    index_node_st const* store(index_node_st const& node, bool dirty = false);
    // The cached node `cached` (a pointer this cache gave out, valid by
    // generation), for the caller to change in place as store would put a
    // changed copy: moved to the front, dirty, with a new serial. Nothing
    // moves, so the generation stays.
    index_node_st* edit(index_node_st const* cached);
    // Moves on whenever a pointer the cache gave out may name another node
    // or none: an entry reused for another offset, the nodes moved in
    // memory, the cache emptied.
    uint64_t generation() const noexcept { return generation_; }
    // The node at `offset`, when cached dirty, is no longer to be written
    // (its block was given back); it stays cached as a clean copy.
    void forget_dirty(uint64_t offset) noexcept;
    // Drops every clean node.
    void clear();
    // Drops every node, dirty ones too.
    void discard();

    using spill_function = void (*)(void* context, index_node_st const& node);
    void set_spill(spill_function spill, void* context) noexcept {
        spill_ = spill;
        spill_context_ = context;
    }
    size_t dirty_count() const noexcept { return dirty_count_; }
    // The dirty nodes, in no particular order, which count as written from
    // here on; the pointers are valid until the next store.
    void take_dirty(std::vector<index_node_st const*>* out);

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
        bool dirty;
    };

    void unlink(uint32_t slot);
    void mark_dirty(uint32_t slot);
    void push_front(uint32_t slot);
    // Open addressing with linear probing over offsets: the bucket of
    // `offset`, holding it or empty.
    size_t bucket_of(uint64_t offset) const noexcept;
    void erase_bucket(size_t bucket);
    void grow_table();
    void drop_all();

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
    size_t dirty_count_ = 0;
    uint64_t generation_ = 1;
    uint64_t serial_ = 0;
    // The slots made dirty since the last take_dirty (some spilled since,
    // some listed twice): a statement's few, found without a walk of all.
    std::vector<uint32_t> dirty_slots_;
    spill_function spill_ = nullptr;
    void* spill_context_ = nullptr;
};

}  // namespace tarvokit
