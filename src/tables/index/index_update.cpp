// Changes to a tag's B-tree: inserting and deleting (key, record) entries,
// rewriting a record's bit in a binary tag, splitting full nodes and
// growing the tree at the root, unlinking emptied nodes, and keeping every
// parent entry equal to the last key and record of its child.
//
// A compact leaf takes and loses single entries in place (leaf_edit.cpp);
// it is re-encoded from its decoded entries only when a record outgrows
// its record-number field, which is then widened (only in this leaf).
#include <cstring>
#include <utility>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tables/index/index_recheck.h"
#include "tables/index/leaf_edit.h"
#include "tables/index/split_trace.h"
#include "tarvokit/trace.h"

namespace tarvokit {

split_trace_st& split_trace() noexcept {
    static thread_local split_trace_st hooks;
    return hooks;
}

namespace {


// Where entry i of a basic node starts in its block: past the node's
// 12-byte head, each entry a key, a record and a pointer.
size_t basic_entry_at(index_node_st const* node, int32_t i) {
    return 12 + static_cast<size_t>(i) * (node->key_length + 8);
}

uint8_t* basic_entry(index_node_st* node, int32_t i) { return node->raw + basic_entry_at(node, i); }

void put_basic(uint8_t* at, uint64_t key_length, uint8_t const* key, uint64_t record,
               uint64_t pointer) {
    std::memcpy(at, key, key_length);
    store_be32(at + key_length, static_cast<uint32_t>(record));
    store_be32(at + key_length + 4, static_cast<uint32_t>(pointer));
}

}  // namespace

// The node's fields are read once: the copy of the tail may write anywhere
// as far as the compiler knows. The entry fits its field masks (the counts
// stop at them) and the area (the free bytes take it), so its bits are
// stored without write_compact_node_info's checks.
bool compact_append(index_node_st* n, uint8_t const* prev, uint8_t const* key, uint64_t record,
                    uint8_t pad) {
    uint32_t const kl = static_cast<uint32_t>(n->key_length), bpe = n->bytes_per_entry;
    uint32_t const free = n->free_bytes, size = n->size;
    int32_t const count = n->count;
    uint8_t* const raw = n->raw;
    if (record > n->record_mask) return false;
    auto [d, t] = compact_counts(n, prev, key, pad);
    uint32_t tail = kl - d - t;
    if (bpe + tail > free) return false;
    store_compact_entry_bits(raw, size, bpe, count, compact_entry_value(n, record, d, t));
    // The free gap lies between the entries and the tails: the new tail
    // ends where the gap does.
    uint32_t at = static_cast<uint32_t>(idx_compact_area_offset) + static_cast<uint32_t>(count) * bpe +
                  free - tail;
    std::memcpy(raw + at, key + d, tail);
    n->free_bytes = free - bpe - tail;
    n->count = count + 1;
    return true;
}

void Index::need_lock() const {
    if (!file_->locked()) throw dbf_error_index_file_not_locked();
}

uint64_t Index::alloc(uint64_t size) { return file_->allocate_node(size); }

// A deferred scope (or run) raises the version once, however many of its
// changes rewrite the header it keeps. The header it keeps is this tag's
// own last write: while root, free list and version are as written then,
// it is the header as it now is, and is not serialised again.
void Index::bump_version() {
    bool pending = file_->header_pending(header_offset_);
    if (!pending) header_.version = (header_.version + 1) & 0xFFFFFFFFu;
    ++changes_;
    written_header_st& w = written_header_;
    if (pending && w.valid && w.root == header_.root && w.free_list == header_.free_list &&
        w.version == header_.version)
        return;
    file_->write_header(&header_, header_offset_);
    w = written_header_st{true, header_.root, header_.free_list, header_.version};
}

void Index::init_empty_root(index_node_st* node, uint64_t max_record) const {
    if (header_.binary) {
        init_bitmap_node(node, 0);
        node->count = 1;
    } else {
        uint64_t kl = key_length();
        init_compact_node(node, kl, max_record < 255 ? 255 : max_record, kl, kl, true);
    }
    node->root = true;
}

// ---- compact leaves ----

size_t Index::decode_to_scratch(index_node_st const* node, size_t from) {
    size_t n = static_cast<size_t>(node->count), kl = node->key_length;
    scratch_keys_.resize((from + n + 1) * (kl ? kl : 1));
    scratch_records_.resize(from + n + 1);
    key_iterator_st it;
    for (int32_t i = 0; i < node->count; ++i) {
        it.entry = i;
        decode(node, &it);
        std::memcpy(&scratch_keys_[(from + static_cast<size_t>(i)) * kl], it.key, kl);
        scratch_records_[from + static_cast<size_t>(i)] = it.record;
    }
    return n;
}

bool Index::rebuild_compact(index_node_st* node, size_t count, uint64_t max_record) {
    index_node_st fresh;
    uint64_t kl = node->key_length;
    if (max_record > node->record_mask)
        init_compact_node(&fresh, kl, max_record, node->duplicate_mask, node->trailing_mask, true);
    else
        clone_node(node, &fresh);
    uint8_t const* prev = nullptr;
    for (size_t i = 0; i < count; ++i) {
        uint8_t const* key = &scratch_keys_[i * kl];
        if (!compact_append(&fresh, prev, key, scratch_records_[i], pad_)) return false;
        prev = key;
    }
    std::memcpy(node->raw + idx_compact_area_offset, fresh.raw + idx_compact_area_offset,
                compact_area(node));
    node->count = fresh.count;
    node->free_bytes = fresh.free_bytes;
    node->bytes_per_entry = fresh.bytes_per_entry;
    node->record_mask = fresh.record_mask;
    node->record_bits = fresh.record_bits;
    node->duplicate_mask = fresh.duplicate_mask;
    node->duplicate_bits = fresh.duplicate_bits;
    node->trailing_mask = fresh.trailing_mask;
    node->trailing_bits = fresh.trailing_bits;
    return true;
}

// In place unless the record number is wider than the leaf's field.
bool Index::insert_compact_key(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                               uint64_t record) {
    int32_t at = it->entry < 0 ? 0 : it->entry > node->count ? node->count : it->entry;
    if (record <= node->record_mask) return compact_insert_at(node, at, key, record, pad_, it);
    size_t n = decode_to_scratch(node), kl = node->key_length;
    size_t i = static_cast<size_t>(at);
    std::memmove(&scratch_keys_[(i + 1) * kl], &scratch_keys_[i * kl], (n - i) * kl);
    std::memmove(&scratch_records_[i + 1], &scratch_records_[i], (n - i) * sizeof(uint64_t));
    std::memcpy(&scratch_keys_[i * kl], key, kl);
    scratch_records_[i] = record;
    uint64_t max_record = record > node->record_mask ? record : node->record_mask;
    if (!rebuild_compact(node, n + 1, max_record)) return false;
    goto_key(node, it, static_cast<int32_t>(i));
    return true;
}

// A key past every entry of a compact leaf, with the iterator just off the
// leaf's end after a scan of it (holding its last key): the entry is added
// in place, without decoding and encoding the others. False when it does
// not fit as it is (no room, or a record number wider than the leaf's).
bool Index::append_compact_key(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                               uint64_t record) {
    uint8_t last[idx_key_capacity];
    uint8_t const* prev = nullptr;
    if (node->count > 0) {
        std::memcpy(last, it->key, node->key_length);
        prev = last;
    }
    if (!compact_append(node, prev, key, record, pad_)) return false;
    it->entry = node->count - 1;
    decode(node, it);
    return true;
}

void Index::delete_compact_key(index_node_st* node, key_iterator_st* it) {
    if (compact_remove_at(node, it->entry, pad_, it)) return;
    size_t n = decode_to_scratch(node), kl = node->key_length;
    size_t i = static_cast<size_t>(it->entry);
    std::memmove(&scratch_keys_[i * kl], &scratch_keys_[(i + 1) * kl], (n - i - 1) * kl);
    std::memmove(&scratch_records_[i], &scratch_records_[i + 1], (n - i - 1) * sizeof(uint64_t));
    if (!rebuild_compact(node, n - 1, 0)) throw dbf_error_file_corruption();
    if (it->entry < node->count) goto_key(node, it, it->entry);
    else it->entry = node->count;
}

// ---- bitmap leaves and basic nodes ----

bool Index::insert_bitmap_entry(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                                uint64_t record) const {
    if (node->count == 0) node->first_record = record;
    if (record < node->first_record) corrupted();
    uint64_t bit = record - node->first_record;
    if (bit >= bitmap_bits(node)) return false;
    uint8_t& byte = node->raw[16 + bit / 8];
    uint8_t mask = static_cast<uint8_t>(1u << (bit % 8));
    if (key[0] == 'T') byte |= mask;
    else byte &= static_cast<uint8_t>(~mask);
    if (static_cast<int64_t>(bit) + 1 > node->count) node->count = static_cast<int32_t>(bit + 1);
    it->entry = static_cast<int32_t>(bit);
    decode(node, it);
    return true;
}

bool Index::insert_basic_key(index_node_st* node, int32_t at, uint8_t const* key, uint64_t record,
                             uint64_t pointer) const {
    uint64_t size = node->key_length + 8;
    if ((static_cast<uint64_t>(node->count) + 1) * size > basic_area(node)) return false;
    uint8_t* slot = basic_entry(node, at);
    std::memmove(slot + size, slot, (node->count - at) * size);
    put_basic(slot, node->key_length, key, record, pointer);
    ++node->count;
    return true;
}

void Index::delete_basic_key(index_node_st* node, key_iterator_st* it) const {
    uint64_t size = node->key_length + 8;
    uint8_t* slot = basic_entry(node, it->entry);
    std::memmove(slot, slot + size, (node->count - it->entry - 1) * size);
    --node->count;
    std::memset(basic_entry(node, node->count), 0, size);
    if (it->entry < node->count) decode(node, it);
}

bool Index::insert_leaf_key(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                            uint64_t record) {
    if (node->bitmap) return insert_bitmap_entry(node, it, key, record);
    if (node->compact) return insert_compact_key(node, it, key, record);
    throw assert_failed_exception();
}

// ---- descent ----

// Keys that grow with the records (an autoincrement, a date of entry) go
// to the end of the last leaf, one after the other. The leaf the last
// insert ended is remembered with its last entry, and while the cached leaf
// is the very copy that insert stored (the same serial: nothing has been
// stored over it since, nor has it been read again), an entry past that
// one needs no scan of the leaf: the iterator is the remembered one, just
// past the end.
bool Index::past_remembered_end(index_node_st const* node, uint8_t const* key, uint64_t record,
                                key_iterator_st* it) const {
    if (remembered_end_.offset != node->offset || remembered_end_.serial != node->serial ||
        !node->compact)
        return false;
    int c = std::memcmp(key, remembered_end_.last.key, node->key_length);
    if (c < 0 || (c == 0 && record <= remembered_end_.last.record)) return false;
    copy_position(it, remembered_end_.last, node->key_length);
    it->entry = node->count;
    it->shared_before = -1;
    return true;
}

void Index::remember_end(index_node_st const* node, key_iterator_st const* it) {
    if (!node->compact || it->entry != node->count - 1) return;
    remembered_end_.offset = node->offset;
    remembered_end_.serial = node->serial;
    copy_position(&remembered_end_.last, *it, node->key_length);
}

// A change first checks its way down (check_update), then writes along
// it: the check keeps its descent (path_ and leaf_ stay as it left them)
// and hands the change a value that names it (index_way_st), so the tag is
// gone down once. Only a change given that value takes the descent over,
// and only while it stands: any change of the tag in between (its count of
// changes, root or version moved), a new hold of the lock or a descent
// into the same buffers makes it stale.
index_way_st Index::keep_checked_descent(uint8_t const* key, uint64_t record, SeekResult result) {
    checked_descent_st& c = checked_descent_;
    c.valid = file_->locked();
    c.serial = ++way_serial_;
    std::memcpy(c.key, key, key_length());
    c.record = record;
    c.changes = changes_;
    c.root = header_.root;
    c.version = header_.version;
    c.lock_count = file_->lock_counter();
    c.result = result;
    return {c.valid ? c.serial : 0, result};
}

bool Index::take_checked_descent(index_way_st const& way, uint8_t const* key, uint64_t record,
                                 SeekResult* result) {
    checked_descent_st& c = checked_descent_;
    if (!c.valid || c.serial != way.serial) return false;
    c.valid = false;
    if (c.record != record || c.changes != changes_ || c.root != header_.root ||
        c.version != header_.version || !file_->locked() || c.lock_count != file_->lock_counter() ||
        std::memcmp(c.key, key, key_length()) != 0)
        return false;
    *result = c.result;
    return true;
}

// A check that finds the last check's descent not taken over parks it
// (the insert of a changed key, checked before its delete), in buffers of
// its own, where its value still finds it.
void Index::park_checked_descent() {
    std::memcpy(static_cast<void*>(&parked_), &checked_descent_,
                offsetof(checked_descent_st, key) + key_length());
    checked_descent_.valid = false;
    if (!parked_.valid) return;
    parked_path_.swap(path_);
    std::swap(parked_leaf_, leaf_);
}

// The parked descent stands for the same key and record while the tag is
// as its check saw it but for one delete in between that wrote only a
// leaf other than the parked one (no node left its level, no parent
// entry changed, the root stayed): the nodes on the parked way are then
// as they were.
bool Index::take_parked_descent(index_way_st const& way, uint8_t const* key, uint64_t record,
                                SeekResult* result) {
    checked_descent_st& p = parked_;
    if (!p.valid || p.serial != way.serial) return false;
    p.valid = false;
    leaf_change_st const& l = leaf_change_;
    bool unchanged = p.changes == changes_ && p.version == header_.version;
    bool one_other_leaf = l.valid && l.changes == changes_ && p.changes + 1 == changes_ &&
                          l.version_before == p.version && l.version_after == header_.version &&
                          l.root == p.root && l.leaf != parked_leaf_->node.offset;
    if (p.record != record || !(unchanged || one_other_leaf) || p.root != header_.root ||
        !file_->locked() || p.lock_count != file_->lock_counter() ||
        std::memcmp(p.key, key, key_length()) != 0)
        return false;
    path_.swap(parked_path_);
    std::swap(leaf_, parked_leaf_);
    leaf_generation_ = 0;
    *result = p.result;
    return true;
}

// After an insert into a compact leaf: its descent is set aside for the
// check of the same entry's delete, which is given the value returned
// (see inserted_).
index_way_st Index::keep_inserted_descent(uint8_t const* key, uint64_t record) {
    checked_descent_st& k = inserted_;
    k.valid = leaf_->node.compact;
    if (!k.valid) return {};
    k.serial = ++way_serial_;
    std::memcpy(k.key, key, key_length());
    k.record = record;
    k.changes = changes_;
    k.root = header_.root;
    k.version = header_.version;
    k.result = seek_found;
    inserted_path_.swap(path_);
    std::swap(inserted_leaf_, leaf_);
    return {k.serial, seek_found};
}

bool Index::take_inserted_descent(index_way_st const& way, uint8_t const* key, uint64_t record) {
    checked_descent_st& k = inserted_;
    if (!k.valid || k.serial != way.serial) return false;
    k.valid = false;
    if (k.record != record || k.changes != changes_ || k.root != header_.root ||
        k.version != header_.version || std::memcmp(k.key, key, key_length()) != 0)
        return false;
    path_.swap(inserted_path_);
    std::swap(leaf_, inserted_leaf_);
    leaf_generation_ = 0;
    return true;
}

index_node_st const* Index::waypoint_node(size_t depth) {
    index_waypoint_st& wp = path_[depth];
    NodeCache const& cache = file_->cache();
    if (wp.generation != cache.generation()) {
        wp.view = file_->node_view(this, wp.offset);
        wp.generation = cache.generation();
    }
    return wp.view;
}

namespace {

// Whether a search of the interior node for (key, record), the first entry
// not below it or the last when every one is, chooses entry j: the entry
// before it is below and j is not, or j is the last. The keys of a node
// ascend, so the two neighbours of j decide it as the binary search would.
bool entry_chosen(index_node_st const* node, int32_t j, uint8_t const* key, uint64_t record) {
    if (j < 0 || j >= node->count) return false;
    size_t const kl = node->key_length;
    auto below = [&](int32_t i) {
        uint8_t const* entry = node->raw + basic_entry_at(node, i);
        int c = kl == 4 ? (load_be32(entry) > load_be32(key)) - (load_be32(entry) < load_be32(key))
                        : std::memcmp(entry, key, kl);
        return c < 0 || (c == 0 && load_be32(entry + kl) < record);
    };
    return (j == 0 || below(j - 1)) && (j == node->count - 1 || !below(j));
}

}  // namespace

// From the root along a known way that chose the same root entry, as far
// as each node on it is the one the way went through and chooses the same
// entry again: its waypoints are added to path_ as a search of each node
// would add them, and the node below the last is returned (the root when
// no way fits), for the descent to go on from there. A step's node is
// viewed where the way last saw it while the cache has not moved since.
index_node_st const* Index::follow_known_way(uint8_t const* key, uint64_t record) {
    ++descents_;
    auto view = [&](way_step_st& step) {
        uint64_t const generation = file_->cache().generation();
        if (step.generation != generation) {
            step.view = file_->node_view(this, step.offset);
            step.generation = file_->cache().generation();
        }
        return step.view;
    };
    known_way_st* way = nullptr;
    index_node_st const* root = nullptr;
    for (int n = 0; n < 2 && way == nullptr; ++n) {
        bool const first_newer = known_ways_[0].used >= known_ways_[1].used;
        known_way_st& w = known_ways_[first_newer == (n == 0) ? 0 : 1];
        if (w.steps.empty() || w.steps[0].offset != header_.root) continue;
        root = view(w.steps[0]);
        if (!root->leaf && entry_chosen(root, w.steps[0].entry, key, record)) way = &w;
    }
    if (way == nullptr) return file_->node_view(this, header_.root);
    way->used = descents_;
    index_node_st const* at = root;
    for (size_t d = 0;; ++d) {
        path_.emplace_back(at->offset, leaf_->it, 0, at, file_->cache().generation());
        key_iterator_st& it = path_.back().it;
        it.entry = way->steps[d].entry;
        decode(at, &it);
        // The child the entry names: the way's next step when it is that
        // node and chooses its entry again, else where the descent goes on.
        if (d + 1 == way->steps.size() || way->steps[d + 1].offset != it.pointer)
            return file_->node_view(this, it.pointer);
        at = view(way->steps[d + 1]);
        if (at->leaf || !entry_chosen(at, way->steps[d + 1].entry, key, record)) return at;
    }
}

// A descent that left the known ways keeps its own, over the way it
// followed part of (it goes near there now) or the least recently used.
void Index::keep_way() {
    known_way_st* way = &known_ways_[0];
    for (known_way_st& w : known_ways_) {
        if (w.used == descents_) {
            way = &w;
            break;
        }
        if (w.used < way->used) way = &w;
    }
    way->used = descents_;
    way->steps.clear();
    for (index_waypoint_st const& wp : path_)
        way->steps.push_back({wp.offset, wp.it.entry, wp.view, wp.generation});
}

// `shortcuts`: the known ways and the remembered end may stand in for a
// search of the nodes they name. Inlined into descend_for_update, its hot
// caller (a call there cost the tagged append rows 0.3% of their
// instructions); the debug re-check calls it too. (GCC inlines a function
// that is not declared inline when told to, and warns that it might not.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
[[gnu::always_inline]] SeekResult Index::descend_from_root(uint8_t const* key, uint64_t record, bool shortcuts) {
    path_.clear();
    key_iterator_st* it = &leaf_->it;
    bool const known = shortcuts && !header_.binary;
    index_node_st const* at =
        known ? follow_known_way(key, record) : file_->node_view(this, header_.root);
    size_t const followed = path_.size();
    auto scan = [&] {
        if (shortcuts && at->leaf && past_remembered_end(at, key, record, it)) return seek_none;
        return seek_entry(at, it, key, record);
    };
    SeekResult r = scan();
    for (int depth = static_cast<int>(followed); !at->leaf; ++depth) {
        if (depth >= max_depth || at->count == 0) corrupted();
        if (r == seek_none) goto_last_key(at, it);
        path_.emplace_back(at->offset, *it, key_length(), at, file_->cache().generation());
        at = file_->node_view(this, it->pointer);
        r = scan();
    }
    if (known && path_.size() != followed) keep_way();
    leaf_->node = *at;
    leaf_view_ = at;
    leaf_generation_ = file_->cache().generation();
    return r;
}
#pragma GCC diagnostic pop

// Down through the cached nodes themselves: the interior ones are viewed
// where they are (see waypoint_node), the leaf copied into leaf_->node. A
// change takes over the descent `way` names (its check's, or with
// `inserted` the entry's insert's), when that still stands; else it goes
// down from the root. Either way the buffers of the last check's descent
// are used, so that descent is no longer kept. The debug re-check repeats
// a descent that a shortcut gave (index_recheck.cpp).
SeekResult Index::descend_for_update(uint8_t const* key, uint64_t record, index_way_st const& way,
                                     bool inserted) {
    if (refused_ || file_->damaged()) corrupted();
    check_version();
    if (damage_seen()) file_->corrupted();
    SeekResult r = seek_found;
    bool kept = false;
    if (way.serial != 0) {
        kept = inserted ? take_inserted_descent(way, key, record)
                        : take_checked_descent(way, key, record, &r) ||
                              take_parked_descent(way, key, record, &r);
    }
    checked_descent_.valid = false;
    if (!kept) r = descend_from_root(key, record, true);
    if constexpr (index_recheck) recheck_descent(key, record, r);
    return r;
}

// ---- splits ----

void Index::last_entry_of(index_node_st const* node, uint8_t* key, uint64_t* record) const {
    key_iterator_st it;
    goto_last_key(node, &it);
    std::memcpy(key, it.key, node->key_length);
    *record = it.record;
}

// Both halves of a node that is not split in the append case.
void Index::split_halves(index_node_st const* node, index_node_st* left, index_node_st* right) {
    clone_node(node, left);
    clone_node(node, right);
    if (node->bitmap || node->count < 2) corrupted();
    if (node->compact) {
        size_t n = decode_to_scratch(node), kl = node->key_length;
        // The left half takes the entries that stay below half the area,
        // in a wide node as in a 512-byte one (a fixed share of a small
        // node would leave a wide node's right half still full).
        size_t const half = compact_area(node) / 2;
        size_t k = 0, bytes = 0;
        for (; k < n; ++k) {
            compact_entry_st e = read_compact_key_info(node, static_cast<int32_t>(k));
            bytes += node->bytes_per_entry + (kl - e.duplicate - e.trailing);
            if (bytes >= half) break;
        }
        if (k == 0) k = 1;
        if (k >= n) k = n - 1;
        for (size_t i = 0; i < n; ++i) {
            index_node_st* half = i < k ? left : right;
            uint8_t const* prev = (i == 0 || i == k) ? nullptr : &scratch_keys_[(i - 1) * kl];
            if (!compact_append(half, prev, &scratch_keys_[i * kl], scratch_records_[i], pad_))
                throw dbf_error_file_corruption();
        }
        return;
    }
    int32_t k = node->count / 2;
    uint64_t size = node->key_length + 8;
    std::memcpy(basic_entry(left, 0), basic_entry(const_cast<index_node_st*>(node), 0), k * size);
    std::memcpy(basic_entry(right, 0), basic_entry(const_cast<index_node_st*>(node), k),
                (node->count - k) * size);
    left->count = k;
    right->count = node->count - k;
}

void Index::relink(uint64_t offset, bool set_right, uint64_t value) {
    index_node_st n;
    read_node(offset, &n);
    if (set_right) n.right = value;
    else n.left = value;
    file_->write_node(&n);
}

// Splits `node` (at `depth`: the number of waypoints above it) around the
// insertion point in its iterator. Node and iterator end on the half where
// the entry belongs; returns the node's depth, one more after a root split.
size_t Index::split_node_recursive(size_t depth, index_node_st* node, key_iterator_st* it) {
    int32_t at = it->entry < 0 ? 0 : it->entry;
    bool append = at >= node->count && node->right == idx_no_sibling;
    index_node_st left, right;
    if (append) {
        left = *node;
        left.root = false;
        clone_node(node, &right);
        right.offset = alloc(node_size());
        left.right = right.offset;
        right.left = left.offset;
        right.right = idx_no_sibling;
        file_->write_node(&left);
        file_->write_node(&right);
        call_split_trace(split_after_halves, node, it);
    } else {
        // A tag's left half stays in the node's block, so that a split
        // takes one block, not two and the old one back at the scope's
        // end. The tag directory's halves are both new: a writer killed
        // before the parent names them leaves the old node, and every
        // tag it names, whole (a tag is built again from its records).
        bool const in_place = header_offset_ != 0;
        split_halves(node, &left, &right);
        right.offset = alloc(node_size());
        left.offset = in_place ? node->offset : alloc(node_size());
        left.left = node->left;
        left.right = right.offset;
        right.left = left.offset;
        right.right = node->right;
        file_->write_node(&right);  // the new block first: a full disk refuses it before the old one changes
        file_->write_node(&left);
        call_split_trace(split_after_halves, node, it);
        if (!in_place && node->left != idx_no_sibling) relink(node->left, true, left.offset);
        call_split_trace(split_after_left_neighbour, node, it);
        if (node->right != idx_no_sibling) relink(node->right, false, right.offset);
        call_split_trace(split_after_right_neighbour, node, it);
        if (!in_place) file_->release_node(node->offset, node->size);
    }
    call_split_trace(split_before_parent, node, it);

    bool to_left = !append && at < left.count;
    uint8_t left_key[idx_key_capacity], right_key[idx_key_capacity];
    uint64_t left_record = 0, right_record = 0;
    last_entry_of(&left, left_key, &left_record);
    if (right.count > 0 && !append) {
        last_entry_of(&right, right_key, &right_record);
    } else {
        std::memcpy(right_key, left_key, node->key_length);
        right_record = left_record;
    }
    uint64_t pkl = header_.binary ? 0 : key_length();

    if (depth == 0) {
        index_node_st top;
        key_iterator_st top_it;
        init_basic_node(&top, key_length(), false);
        top.root = true;
        top.offset = alloc(node_size());
        put_basic(basic_entry(&top, 0), pkl, left_key, left_record, left.offset);
        put_basic(basic_entry(&top, 1), pkl, right_key, right_record, right.offset);
        top.count = 2;
        file_->write_node(&top);
        header_.root = top.offset;
        goto_key(&top, &top_it, to_left ? 0 : 1);
        path_.insert(path_.begin(), index_waypoint_st(top.offset, top_it, key_length(), nullptr, 0));
        depth = 1;
    } else {
        index_node_st parent = *waypoint_node(depth - 1);
        key_iterator_st pit = path_[depth - 1].it;
        int32_t j = pit.entry;
        if (j < 0 || j >= parent.count) corrupted();
        // The entry bounds the node's keys from above (check_update made
        // sure before anything was written); it now names the right half.
        uint8_t* entry = basic_entry(&parent, j);
        int bound = std::memcmp(entry, right_key, pkl);
        if (load_be32(entry + pkl + 4) != node->offset || bound < 0 ||
            (bound == 0 && load_be32(entry + pkl) < right_record))
            corrupted();
        store_be32(entry + pkl + 4, static_cast<uint32_t>(right.offset));
        size_t parent_depth = depth - 1;
        if (!insert_basic_key(&parent, j, left_key, left_record, left.offset) &&
            !insert_beside_full(parent_depth, &parent, &j, !to_left, left_key, left_record, left.offset)) {
            pit.entry = j;
            parent_depth = split_node_recursive(parent_depth, &parent, &pit);
            j = pit.entry;
            if (!insert_basic_key(&parent, j, left_key, left_record, left.offset)) corrupted();
        }
        file_->write_node(&parent);
        goto_key(&parent, &pit, to_left ? j : j + 1);
        path_[parent_depth] = index_waypoint_st(parent.offset, pit, key_length(), nullptr, 0);
        depth = parent_depth + 1;
    }

    if (to_left) {
        *node = left;
        it->entry = at;
    } else {
        *node = right;
        it->entry = append ? 0 : at - left.count;
    }
    if (node->bitmap) it->entry = node->count;
    return depth;
}

// ---- parents ----

// A parent is copied only when its entry changes.
void Index::parent_nodes_fixup(size_t depth, index_node_st* node, key_iterator_st* it) {
    uint64_t child_offset = node->offset;
    int32_t child_count = node->count;
    key_iterator_st const* child_it = it;
    for (size_t d = depth; d > 0; --d) {
        index_waypoint_st& wp = path_[d - 1];
        index_node_st const* view = waypoint_node(d - 1);
        if (wp.it.entry < 0 || wp.it.entry >= view->count) corrupted();
        uint64_t pkl = view->key_length;
        size_t at = basic_entry_at(view, wp.it.entry);
        uint8_t const* entry = view->raw + at;
        if (load_be32(entry + pkl + 4) != child_offset) corrupted();
        if (child_it->entry != child_count - 1) return;
        child_offset = view->offset;
        child_count = view->count;
        if (std::memcmp(entry, child_it->key, pkl) != 0 || load_be32(entry + pkl) != child_it->record) {
            if (index_node_st* cached = file_->edit_cached_node(view)) {
                // The entry's key and record, in the cached node and in
                // the waypoint's iterator on it (as decoding would set it).
                std::memcpy(cached->raw + at, child_it->key, pkl);
                store_be32(cached->raw + at + pkl, static_cast<uint32_t>(child_it->record));
                std::memcpy(wp.it.key, child_it->key, pkl);
                wp.it.record = load_be32(cached->raw + at + pkl);
                child_it = &wp.it;
                continue;
            }
            index_node_st parent = *view;
            std::memcpy(parent.raw + at, child_it->key, pkl);
            store_be32(parent.raw + at + pkl, static_cast<uint32_t>(child_it->record));
            file_->write_node(&parent);
            goto_key(&parent, &wp.it, wp.it.entry);
            wp.generation = 0;
        }
        child_it = &wp.it;
    }
}

void Index::unlink_child_node_recursive(size_t depth, index_node_st* node, key_iterator_st* it) {
    if (node->count > 1 || depth == 0) {
        bool was_last = it->entry == node->count - 1;
        if (node->compact) delete_compact_key(node, it);
        else if (node->bitmap) throw dbf_error_not_impl();
        else delete_basic_key(node, it);
        if (depth == 0 && !node->leaf && node->count == 0) {
            // An emptied interior root becomes an empty leaf again.
            uint64_t offset = node->offset;
            uint8_t attributes[2] = {node->raw[0], node->raw[1]};
            init_empty_root(node, 0);
            node->offset = offset;
            node->raw[0] = attributes[0];
            node->raw[1] = attributes[1];
        }
        file_->write_node(node);
        if (was_last && node->count > 0 && depth > 0) {
            goto_last_key(node, it);
            parent_nodes_fixup(depth, node, it);
        }
        if (node->leaf && merge_leaves_ && merge_leaf_right(depth, node)) {
            merged_leaf_ = true;
            return;
        }
        if (!node->leaf || was_last) gather_on_path(depth, node);
        return;
    }
    // The only entry of a non-root node: the node leaves the level.
    if (node->left != idx_no_sibling) relink(node->left, true, node->right);
    if (node->right != idx_no_sibling) relink(node->right, false, node->left);
    leave_parent(depth, node);
}

// ---- the entry points ----

index_way_st Index::insert_key(uint8_t const* key, uint64_t record, index_way_st const& checked) {
    need_lock();
    SeekResult found = descend_for_update(key, record, checked, false);
    index_node_st& node = leaf_->node;
    key_iterator_st& it = leaf_->it;
    if (found == seek_found && !node.bitmap) corrupted();
    size_t depth = path_.size();
    // Keys that grow with the records (an autoincrement, a date of entry)
    // land past the last leaf's end: the common case is added in place.
    bool appended = found == seek_none && node.compact && it.entry == node.count &&
                    append_compact_key(&node, &it, key, record);
    for (int tries = 0; !appended && !insert_leaf_key(&node, &it, key, record); ++tries) {
        if (tries == 0 && insert_sharing_leaf(depth, &node, &it, key, record)) break;
        if (tries == 2) corrupted();
        depth = split_node_recursive(depth, &node, &it);
        it.shared_before = -1;  // the half is not the leaf the seek went through
    }
    file_->write_node(&node);
    remember_end(&node, &it);
    parent_nodes_fixup(depth, &node, &it);
    bump_version();
    last_insert_ = {true, record, header_.version};
    return keep_inserted_descent(key, record);
}

bool Index::delete_key(uint8_t const* key, uint64_t record, index_way_st const& checked) {
    need_lock();
    if (descend_for_update(key, record, checked, false) != seek_found) return false;
    // Below the root, the leaf alone is written when the entry is not its
    // last (whose key the parent's entry repeats; the only one, the leaf
    // leaves its level).
    size_t depth = path_.size();
    bool leaf_only = depth > 0 && leaf_->it.entry != leaf_->node.count - 1;
    leaf_change_st change{leaf_only, 0, header_.version, 0, header_.root, leaf_->node.offset};
    leaf_change_.valid = false;
    merged_leaf_ = false;
    merge_leaves_ = !(last_insert_.valid && last_insert_.record == record &&
                      last_insert_.version == header_.version);
    last_insert_.valid = false;
    unlink_child_node_recursive(depth, &leaf_->node, &leaf_->it);
    change.valid = leaf_only && !merged_leaf_;
    bump_version();
    change.changes = changes_;
    change.version_after = header_.version;
    leaf_change_ = change;
    return true;
}

void Index::replace_bit(uint64_t record, uint8_t const* key, index_way_st const& checked) {
    need_lock();
    if (descend_for_update(key, record, checked, false) != seek_found || !leaf_->node.bitmap)
        corrupted();
    insert_bitmap_entry(&leaf_->node, &leaf_->it, key, record);
    file_->write_node(&leaf_->node);
    bump_version();
}

}  // namespace tarvokit
