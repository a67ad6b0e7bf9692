// Seeks in a tag: by key prefix forwards or backwards with exact,
// strictly-beyond or nearest acceptance, and by full key and record
// number. Keys are compared with memcmp; nothing is allocated.
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tarvokit/raw_key.h"

namespace tarvokit {

namespace {

// Position of entry i of n in a slice of the tag that ends at p and is w wide.
double position_of(double p, double w, int32_t i, int32_t n) {
    return p - (1.0 - static_cast<double>(i + 1) / n) * w;
}

// memcmp's order of two keys of n bytes, without a call for the short keys
// of most tags.
int compare_key(uint8_t const* a, uint8_t const* b, size_t n) noexcept {
    for (; n >= 4; a += 4, b += 4, n -= 4) {
        uint32_t x = load_be32(a), y = load_be32(b);
        if (x != y) return x < y ? -1 : 1;
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != *b) return *a < *b ? -1 : 1;
    return 0;
}

}  // namespace

// The first entry of a compact leaf whose key is not below `key` over
// `length` bytes and, when `by_record` and the key is equal, whose record
// is not below `record` (a record is only sought with a whole key).
// Keys ascend, so while the previous key is below the sought one and
// shares m bytes with it, an entry that shares more than m bytes with the
// previous key is below as well: it is passed over without decoding its
// key (the first m + 1 bytes of the iterator's key stay those of every
// such entry, and an entry that shares m bytes or fewer needs no more of
// them). The others are decoded on top of the iterator's key and compared
// from the bytes they share with it; the entry found is decoded whole.
// Past the end the iterator holds the last entry, its key finished from
// the last one decoded. By record, the bytes the entry before the one
// found (past the end: the last) shares with the sought key are kept on
// the iterator for an insert there (see leaf_edit.h): m is just that at
// the top of each turn, as the previous key was either compared or passed
// over as sharing the same m bytes.
template <bool by_record>
SeekResult Index::seek_compact_leaf(index_node_st const* node, key_iterator_st* it,
                                    uint8_t const* key, size_t length, uint64_t record) const {
    uint32_t const kl = static_cast<uint32_t>(node->key_length);
    uint8_t const rbits = node->record_bits, dbits = node->duplicate_bits;
    uint64_t const rmask = node->record_mask, dmask = node->duplicate_mask, tmask = node->trailing_mask;
    uint8_t const* raw = node->raw;
    uint8_t* const out = it->key;
    uint8_t const pad = pad_;
    uint32_t const end = node->size, bpe = node->bytes_per_entry;
    int32_t const count = node->count;
    uint32_t area = end;
    size_t m = 0;
    int32_t decoded = -1;
    for (int32_t i = 0; i < count; ++i) {
        uint64_t v = compact_entry_bits(raw, end, bpe, i);
        uint32_t d = static_cast<uint32_t>((v >> rbits) & dmask);
        uint32_t t = static_cast<uint32_t>((v >> (rbits + dbits)) & tmask);
        uint32_t tail = kl - d - t;
        area -= tail;
        if (d > m) continue;  // below, like the previous key
        put_compact_key(out, idx_key_capacity, d, tail, t, raw + area, end - area, pad);
        decoded = i;
        size_t const shared_before = m;
        m = d;
        while (m < length && out[m] == key[m]) ++m;
        SeekResult r = seek_none;
        if (m == length) {
            r = seek_found;
            if constexpr (by_record) {
                uint64_t found = v & rmask;
                r = found == record ? seek_found : found > record ? seek_nearest : seek_none;
            }
        } else if (out[m] > key[m]) {
            r = seek_nearest;
        }
        if (r != seek_none) {
            it->entry = i;
            it->area_offset = area;
            it->tail_length = tail;
            it->duplicate = d;
            it->trailing = t;
            it->record = it->pointer = v & rmask;
            it->shared_before = by_record ? static_cast<int32_t>(shared_before) : -1;
            return r;
        }
    }
    if (node->count > 0) finish_last_compact_entry(node, it, decoded);
    it->entry = node->count;
    it->shared_before = by_record ? static_cast<int32_t>(m) : -1;
    return seek_none;
}

namespace {

// memcmp's order of a basic entry's key (n bytes) and, when `by_record`,
// record against the sought ones.
template <bool by_record>
bool basic_entry_below(uint8_t const* entry, size_t key_length, uint8_t const* key, size_t n,
                       uint64_t record) noexcept {
    int c = compare_key(entry, key, n);
    if constexpr (by_record) return c < 0 || (c == 0 && load_be32(entry + key_length) < record);
    return c < 0;
}

}  // namespace

// A binary search over fixed-size entries: the first whose key is not
// below `key` over `length` bytes and, when `by_record` and equal, whose
// record is not below `record`; the count when every entry is below.
template <bool by_record>
int32_t Index::basic_lower_bound(index_node_st const* node, uint8_t const* key, size_t length,
                                 uint64_t record) const {
    size_t kl = node->key_length;
    size_t n = length > kl ? kl : length;
    size_t size = kl + 8;
    uint8_t const* base = node->raw + 12;
    int32_t lo = 0, hi = node->count;
    if (n == 4) {
        uint32_t sought = load_be32(key);
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            uint8_t const* entry = base + mid * size;
            uint32_t k = load_be32(entry);
            bool below = k < sought;
            if constexpr (by_record) below = below || (k == sought && load_be32(entry + kl) < record);
            if (below) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    }
    while (lo < hi) {
        int32_t mid = lo + (hi - lo) / 2;
        if (basic_entry_below<by_record>(base + mid * size, kl, key, n, record)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

SeekResult Index::seek_first_key(index_node_st const* node, key_iterator_st* it, uint8_t const* key,
                                  size_t length) const {
    if (node->compact) return seek_compact_leaf<false>(node, it, key, length, 0);
    if (!node->bitmap) {
        size_t n = length > node->key_length ? node->key_length : length;
        it->entry = basic_lower_bound<false>(node, key, length, 0);
        if (it->entry == node->count) return seek_none;
        decode(node, it);
        return compare_key(it->key, key, n) == 0 ? seek_found : seek_nearest;
    }
    // A binary tag's interior entries carry no key bytes.
    for (int32_t i = 0; i < node->count; ++i) {
        it->entry = i;
        decode(node, it);
        int c = std::memcmp(it->key, key, length);
        if (c >= 0) return c == 0 ? seek_found : seek_nearest;
    }
    it->entry = node->count;
    return seek_none;
}

// The entry of (key, record) in one node, or the first above it; past the
// end (seek_none) the iterator holds the last entry.
SeekResult Index::seek_entry(index_node_st const* node, key_iterator_st* it, uint8_t const* key,
                             uint64_t record) const {
    if (node->bitmap) return seek_bitmap_entry(node, it, record);
    size_t kl = node->key_length;
    if (node->compact) return seek_compact_leaf<true>(node, it, key, kl, record);
    int32_t at = basic_lower_bound<true>(node, key, kl, record);
    if (at == node->count) {
        if (at > 0) goto_last_key(node, it);
        it->entry = at;
        return seek_none;
    }
    it->entry = at;
    decode(node, it);
    return it->record == record && compare_key(it->key, key, kl) == 0 ? seek_found : seek_nearest;
}

SeekResult Index::seek_bitmap_entry(index_node_st const* node, key_iterator_st* it,
                                    uint64_t record) const {
    if (record < node->first_record || record - node->first_record >= static_cast<uint64_t>(node->count)) {
        it->entry = node->count;
        return seek_none;
    }
    it->entry = static_cast<int32_t>(record - node->first_record);
    decode(node, it);
    return seek_found;
}

// The entry of an interior node whose child holds the first key not below
// `key`: a binary search over the fixed-size entries, the last entry when
// every key is below. Only the child is needed on the way down, so nothing
// is decoded.
int32_t Index::interior_entry(index_node_st const* node, uint8_t const* key, size_t length) const {
    int32_t at = basic_lower_bound<false>(node, key, length, 0);
    return at < node->count ? at : node->count - 1;
}

SeekResult Index::internal_seek(uint8_t const* key, size_t length, index_node_st* node,
                                key_iterator_st* it) {
    if (refused_ || file_->damaged()) corrupted();
    check_version();
    // Down through the cached nodes themselves; only the leaf is copied.
    index_node_st const* at = file_->node_view(this, header_.root);
    double p = 1.0, w = 1.0;
    for (int depth = 0; !at->leaf; ++depth) {
        if (depth >= max_depth || at->count == 0) corrupted();
        int32_t entry = interior_entry(at, key, length);
        p = position_of(p, w, entry, at->count);
        w /= at->count;
        size_t kl = at->key_length;
        at = file_->node_view(this, load_be32(at->raw + 12 + entry * (kl + 8) + kl + 4));
    }
    SeekResult r = seek_first_key(at, it, key, length);
    *node = *at;
    if (it->entry < node->count) {
        it->position = position_of(p, w, it->entry, node->count);
        it->width = w / node->count;
    } else {
        it->position = p;
        it->width = node->count > 0 ? w / node->count : w;
    }
    return r;
}

SeekResult Index::internal_seek_record(uint8_t const* key, uint64_t record, index_node_st* node,
                                       key_iterator_st* it) {
    if (refused_ || file_->damaged()) corrupted();
    check_version();
    read_node(header_.root, node);
    SeekResult r = seek_entry(node, it, key, record);
    for (int depth = 0; !node->leaf; ++depth) {
        if (depth >= max_depth || node->count == 0) corrupted();
        if (r == seek_none) goto_last_key(node, it);
        read_node(it->pointer, node);
        r = seek_entry(node, it, key, record);
    }
    return r;
}

SeekResult Index::seek(uint8_t const* key, size_t length, index_node_st* node, key_iterator_st* it,
                       SeekDir direction, int acceptance) {
    if (length > key_length()) throw dbf_invalid_index_key_len();
    bool forward = direction == seek_forward;
    if (forward && (acceptance & 3) != seek_beyond) return internal_seek(key, length, node, it);
    uint8_t sought[idx_key_capacity];
    std::memcpy(sought, key, length);
    char* raw = reinterpret_cast<char*>(sought);
    // Strictly beyond: the next key in the direction of travel, inclusive.
    // A key that wraps has nothing beyond it.
    if ((acceptance & 3) == seek_beyond && !(forward ? IncreaseRawKey(raw, length)
                                                     : ShrinkRawKey(raw, length))) {
        if (forward) {
            go_bottom(node, it);
            it->entry = node->count;
        } else {
            go_top(node, it);
            it->entry = -1;
        }
        return seek_none;
    }
    if (forward) return internal_seek(sought, length, node, it);

    // Backward: the first key above the sought bytes, then one step back.
    uint8_t above[idx_key_capacity];
    std::memcpy(above, sought, length);
    if (!IncreaseRawKey(reinterpret_cast<char*>(above), length)) {
        check_version();
        go_bottom(node, it);
        if (node->count == 0) return seek_none;
    } else if (internal_seek(above, length, node, it) == seek_none) {
        goto_last_key(node, it);
        if (node->count == 0) return seek_none;
    } else {
        go_prev(node, it);
        if (it->entry < 0) return seek_none;
    }
    int c = std::memcmp(it->key, sought, length);
    return c < 0 ? seek_nearest : c > 0 ? seek_none : seek_found;
}

SeekResult Index::seek_record(uint8_t const* key, uint64_t record, index_node_st* node,
                              key_iterator_st* it) {
    return internal_seek_record(key, record, node, it);
}

bool Index::find_record_entry(uint64_t record, uint8_t* key) {
    index_node_st node;
    key_iterator_st it;
    for (go_top(&node, &it); it.entry >= 0 && it.entry < node.count; go_next(&node, &it)) {
        if (it.record != record) continue;
        std::memcpy(key, it.key, key_length());
        return true;
    }
    return false;
}

}  // namespace tarvokit
