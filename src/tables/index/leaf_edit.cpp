// In-place edits of a compact leaf (see leaf_edit.h).
//
// The fixed-size entries lie at the front of the key area, the tails from
// its end backwards in entry order; the free gap lies between them. An
// edit at entry `at` leaves the entries and tails in front of it where
// they are, rewrites the tails of the entry and its successor just below
// them, and moves the tails behind by the difference; the entries behind
// move by one slot.
#include "tables/index/leaf_edit.h"

#include <cstring>

namespace tarvokit {

namespace {

constexpr uint32_t area_end = idx_compact_area_offset + idx_compact_area;

// The entries of a leaf decoded forwards, each key built on top of the
// one before, as a reader walks them.
struct leaf_walk_st {
    leaf_walk_st(index_node_st const* n, uint8_t p) : node(n), pad(p) {}

    index_node_st const* node;
    uint8_t pad;
    int32_t entry = -1;
    uint32_t tails = 0;  // bytes of the tails of entries 0 .. entry
    uint32_t tail = 0;   // of this entry
    compact_entry_st info{};
    uint8_t key[idx_max_key];

    void step() {
        ++entry;
        info = read_compact_key_info(node, entry);
        tail = static_cast<uint32_t>(node->key_length) - info.duplicate - info.trailing;
        tails += tail;
        std::memcpy(key + info.duplicate, node->raw + area_end - tails, tail);
        std::memset(key + info.duplicate + tail, pad, info.trailing);
    }
};

uint32_t tail_of(index_node_st const* n, compact_counts_st c) {
    return static_cast<uint32_t>(n->key_length) - c.duplicate - c.trailing;
}

uint32_t tails_in_use(index_node_st const* n) {
    return static_cast<uint32_t>(idx_compact_area) - n->free_bytes -
           static_cast<uint32_t>(n->count) * n->bytes_per_entry;
}

// Moves the tails that lie between the gap and `old_top` so that they end
// at `new_top`.
void move_tails_behind(index_node_st* n, uint32_t old_top, uint32_t new_top) {
    uint32_t low = area_end - tails_in_use(n);
    std::memmove(n->raw + new_top - (old_top - low), n->raw + low, old_top - low);
}

// Moves the entries from `from` on to start at slot `to`.
void move_entries(index_node_st* n, int32_t from, int32_t to) {
    uint8_t* entries = n->raw + idx_compact_area_offset;
    size_t bpe = n->bytes_per_entry;
    std::memmove(entries + static_cast<size_t>(to) * bpe, entries + static_cast<size_t>(from) * bpe,
                 static_cast<size_t>(n->count - from) * bpe);
}

void zero_gap(index_node_st* n) {
    std::memset(n->raw + idx_compact_area_offset + static_cast<size_t>(n->count) * n->bytes_per_entry,
                0, n->free_bytes);
}

// The iterator decoded on `entry`, whose tail starts at `area_offset`.
void place(key_iterator_st* it, index_node_st const* n, int32_t entry, uint8_t const* key,
           uint64_t record, compact_counts_st c, uint32_t area_offset) {
    it->entry = entry;
    std::memcpy(it->key, key, n->key_length);
    it->record = it->pointer = record;
    it->duplicate = c.duplicate;
    it->trailing = c.trailing;
    it->tail_length = tail_of(n, c);
    it->area_offset = area_offset;
}

}  // namespace

bool compact_insert_at(index_node_st* n, int32_t at, uint8_t const* key, uint64_t record,
                       uint8_t pad, key_iterator_st* it) {
    if (record > n->record_mask || at < 0 || at > n->count) return false;
    leaf_walk_st w(n, pad);
    while (w.entry + 1 < at) w.step();
    uint32_t const before = w.tails;
    compact_counts_st mine = compact_counts(n, at > 0 ? w.key : nullptr, key, pad);
    uint32_t my_tail = tail_of(n, mine);
    bool const has_next = at < n->count;
    compact_counts_st next{};
    uint32_t next_tail = 0, old_next_tail = 0;
    if (has_next) {
        w.step();
        old_next_tail = w.tail;
        next = compact_counts(n, key, w.key, pad);
        next_tail = tail_of(n, next);
    }
    int64_t growth = int64_t{n->bytes_per_entry} + my_tail + next_tail - old_next_tail;
    if (growth > int64_t{n->free_bytes}) return false;

    uint32_t my_top = area_end - before, next_top = my_top - my_tail;
    move_tails_behind(n, my_top - old_next_tail, next_top - next_tail);
    std::memcpy(n->raw + next_top, key + mine.duplicate, my_tail);
    if (has_next) std::memcpy(n->raw + next_top - next_tail, w.key + next.duplicate, next_tail);
    move_entries(n, at, at + 1);
    ++n->count;
    n->free_bytes = static_cast<uint32_t>(n->free_bytes - growth);
    write_compact_node_info(n, at, record, mine.duplicate, mine.trailing);
    if (has_next) write_compact_node_info(n, at + 1, w.info.record, next.duplicate, next.trailing);
    zero_gap(n);
    place(it, n, at, key, record, mine, next_top);
    return true;
}

bool compact_remove_at(index_node_st* n, int32_t at, uint8_t pad, key_iterator_st* it) {
    if (at < 0 || at >= n->count) return false;
    leaf_walk_st w(n, pad);
    while (w.entry + 1 < at) w.step();
    uint32_t const before = w.tails;
    uint8_t prev[idx_max_key];
    if (at > 0) std::memcpy(prev, w.key, n->key_length);
    w.step();
    uint32_t const old_tail = w.tail;
    bool const has_next = at + 1 < n->count;
    compact_counts_st next{};
    uint32_t next_tail = 0, old_next_tail = 0;
    if (has_next) {
        w.step();
        old_next_tail = w.tail;
        next = compact_counts(n, at > 0 ? prev : nullptr, w.key, pad);
        next_tail = tail_of(n, next);
    }
    int64_t growth = int64_t{next_tail} - old_tail - old_next_tail - n->bytes_per_entry;
    if (growth > int64_t{n->free_bytes}) return false;

    uint32_t next_top = area_end - before;
    move_tails_behind(n, next_top - old_tail - old_next_tail, next_top - next_tail);
    if (has_next) std::memcpy(n->raw + next_top - next_tail, w.key + next.duplicate, next_tail);
    move_entries(n, at + 1, at);
    --n->count;
    n->free_bytes = static_cast<uint32_t>(n->free_bytes - growth);
    if (has_next) {
        write_compact_node_info(n, at, w.info.record, next.duplicate, next.trailing);
        place(it, n, at, w.key, w.info.record, next, next_top - next_tail);
    } else {
        it->entry = n->count;
    }
    zero_gap(n);
    return true;
}

}  // namespace tarvokit
