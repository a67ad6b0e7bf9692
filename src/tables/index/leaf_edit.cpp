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

compact_counts_st wide_compact_counts(index_node_st const* n, uint8_t const* prev,
                                      uint8_t const* key, uint8_t pad) {
    uint32_t const kl = static_cast<uint32_t>(n->key_length);
    uint32_t prev_t = prev != nullptr ? trailing_pad_count(prev, kl, pad) : 0;
    return counts_after_pads(n, prev, key, trailing_pad_count(key, kl, pad), prev_t);
}

namespace {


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
    uint8_t key[idx_key_capacity];

    void step() {
        ++entry;
        info = read_compact_key_info(node, entry);
        tail = static_cast<uint32_t>(node->key_length) - info.duplicate - info.trailing;
        tails += tail;
        std::memcpy(key + info.duplicate, node->raw + node->size - tails, tail);
        std::memset(key + info.duplicate + tail, pad, info.trailing);
    }
};

uint32_t tail_of(index_node_st const* n, compact_counts_st c) {
    return static_cast<uint32_t>(n->key_length) - c.duplicate - c.trailing;
}

uint32_t tails_in_use(index_node_st const* n) {
    return static_cast<uint32_t>(compact_area(n)) - n->free_bytes -
           static_cast<uint32_t>(n->count) * n->bytes_per_entry;
}

// Moves the tails that lie between the gap and `old_top` so that they end
// at `new_top`.
void move_tails_behind(index_node_st* n, uint32_t old_top, uint32_t new_top) {
    uint32_t low = n->size - tails_in_use(n);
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
    it->shared_before = -1;
}

// Where an insert at entry `at` goes: the tails in front of it, the new
// entry's counts, and the entry that follows (none at the end).
struct insert_site_st {
    uint32_t before = 0;
    compact_counts_st mine{};
    bool has_next = false;
    uint8_t next_key[idx_key_capacity];
    uint64_t next_record = 0;
    uint32_t old_next_tail = 0;
};

// The site found by walking the leaf from its start.
void walk_to_site(index_node_st const* n, int32_t at, uint8_t const* key, uint8_t pad,
                  insert_site_st* s) {
    leaf_walk_st w(n, pad);
    while (w.entry + 1 < at) w.step();
    s->before = w.tails;
    s->mine = compact_counts(n, at > 0 ? w.key : nullptr, key, pad);
    s->has_next = at < n->count;
    if (s->has_next) {
        w.step();
        s->old_next_tail = w.tail;
        s->next_record = w.info.record;
        std::memcpy(s->next_key, w.key, n->key_length);
    }
}

// The site from what a seek by key and record left in `it` (see
// leaf_edit.h); false when that does not tell it. The bytes the previous
// key shares with `key`, `shared`, end where the keys differ or at their
// end. The previous key's trailing pad, which compact_counts keeps the
// duplicate count out of, cannot start inside them when their last byte
// is not a pad byte, and is the key's own when the keys are equal.
bool site_from_seek(index_node_st const* n, int32_t at, uint8_t const* key, uint8_t pad,
                    key_iterator_st const* it, insert_site_st* s) {
    if (it->shared_before < 0 || it->entry != at) return false;
    uint32_t const kl = static_cast<uint32_t>(n->key_length);
    uint32_t const shared = static_cast<uint32_t>(it->shared_before);
    if (at > 0 && shared > 0 && shared < kl && key[shared - 1] == pad) return false;
    uint32_t run = 0;
    while (run < kl && key[kl - 1 - run] == pad) ++run;
    uint32_t const t = run > n->trailing_mask ? n->trailing_mask : run;
    uint32_t d = 0;
    if (at > 0) {
        uint32_t const limit = kl - (shared == kl ? run : t);
        d = shared < limit ? shared : limit;
        if (d > n->duplicate_mask) d = n->duplicate_mask;
    }
    s->mine = {d, t};
    s->has_next = at < n->count;
    if (s->has_next) {
        s->before = n->size - it->area_offset - it->tail_length;
        s->old_next_tail = it->tail_length;
        s->next_record = it->record;
        std::memcpy(s->next_key, it->key, kl);
    } else {
        s->before = tails_in_use(n);
    }
    return true;
}

}  // namespace

bool compact_insert_at(index_node_st* n, int32_t at, uint8_t const* key, uint64_t record,
                       uint8_t pad, key_iterator_st* it) {
    if (record > n->record_mask || at < 0 || at > n->count) return false;
    insert_site_st s;
    if (!site_from_seek(n, at, key, pad, it, &s)) walk_to_site(n, at, key, pad, &s);
    compact_counts_st const mine = s.mine;
    uint32_t my_tail = tail_of(n, mine);
    compact_counts_st next{};
    uint32_t next_tail = 0;
    if (s.has_next) {
        next = compact_counts(n, key, s.next_key, pad);
        next_tail = tail_of(n, next);
    }
    int64_t growth = int64_t{n->bytes_per_entry} + my_tail + next_tail - s.old_next_tail;
    if (growth > int64_t{n->free_bytes}) return false;

    uint32_t my_top = n->size - s.before, next_top = my_top - my_tail;
    move_tails_behind(n, my_top - s.old_next_tail, next_top - next_tail);
    std::memcpy(n->raw + next_top, key + mine.duplicate, my_tail);
    if (s.has_next) std::memcpy(n->raw + next_top - next_tail, s.next_key + next.duplicate, next_tail);
    move_entries(n, at, at + 1);
    ++n->count;
    n->free_bytes = static_cast<uint32_t>(n->free_bytes - growth);
    write_compact_node_info(n, at, record, mine.duplicate, mine.trailing);
    if (s.has_next) write_compact_node_info(n, at + 1, s.next_record, next.duplicate, next.trailing);
    zero_gap(n);
    place(it, n, at, key, record, mine, next_top);
    return true;
}

bool compact_remove_at(index_node_st* n, int32_t at, uint8_t pad, key_iterator_st* it) {
    if (at < 0 || at >= n->count) return false;
    leaf_walk_st w(n, pad);
    while (w.entry + 1 < at) w.step();
    uint32_t const before = w.tails;
    uint8_t prev[idx_key_capacity];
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

    uint32_t next_top = n->size - before;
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
        it->shared_before = -1;
    }
    zero_gap(n);
    return true;
}

}  // namespace tarvokit
