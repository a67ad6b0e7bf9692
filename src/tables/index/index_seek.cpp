// Seeks in a tag: by key prefix forwards or backwards with exact,
// strictly-beyond or nearest acceptance, and by full key and record
// number. Keys are compared with memcmp; nothing is allocated.
#include <cstring>

#include "tables/dbf/byte_order.h"
#include "tables/dbf/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tarvokit/raw_key.h"

namespace tarvokit {

namespace {

// Position of entry i of n in a slice of the tag that ends at p and is w wide.
double position_of(double p, double w, int32_t i, int32_t n) {
    return p - (1.0 - static_cast<double>(i + 1) / n) * w;
}

}  // namespace

// The first entry of a compact leaf whose key is not below `key` over
// `length` bytes. Keys ascend, so while the previous key is below the
// sought one and shares m bytes with it, an entry that shares more than m
// bytes with the previous key is below as well (no bytes compared); the
// others are compared from the bytes they share with it. The iterator's
// key is kept whole on the way.
SeekResult Index::seek_compact_leaf(index_node_st const* node, key_iterator_st* it,
                                    uint8_t const* key, size_t length) const {
    uint32_t const kl = static_cast<uint32_t>(node->key_length);
    uint32_t const bpe = node->bytes_per_entry;
    uint8_t const rbits = node->record_bits, dbits = node->duplicate_bits;
    uint64_t const rmask = node->record_mask, dmask = node->duplicate_mask, tmask = node->trailing_mask;
    uint8_t const* raw = node->raw;
    uint32_t area = idx_compact_area_offset + idx_compact_area;
    size_t m = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        size_t at = idx_compact_area_offset + static_cast<size_t>(i) * bpe;
        uint64_t v = 0;
        if (at + 8 <= idx_node_size) std::memcpy(&v, raw + at, 8);
        else std::memcpy(&v, raw + at, bpe);
        uint32_t d = static_cast<uint32_t>((v >> rbits) & dmask);
        uint32_t t = static_cast<uint32_t>((v >> (rbits + dbits)) & tmask);
        uint32_t tail = kl - d - t;
        area -= tail;
        std::memcpy(it->key + d, raw + area, tail);
        for (uint32_t j = d + tail; j < kl; ++j) it->key[j] = pad_;
        SeekResult r = seek_none;
        if (d <= m) {
            m = d;
            while (m < length && it->key[m] == key[m]) ++m;
            if (m == length) r = seek_found;
            else if (it->key[m] > key[m]) r = seek_nearest;
        }
        if (r != seek_none) {
            it->entry = i;
            it->area_offset = area;
            it->tail_length = tail;
            it->duplicate = d;
            it->trailing = t;
            it->record = it->pointer = v & rmask;
            return r;
        }
    }
    it->entry = node->count;
    return seek_none;
}

SeekResult Index::seek_first_key(index_node_st const* node, key_iterator_st* it, uint8_t const* key,
                                  size_t length) const {
    if (node->compact) return seek_compact_leaf(node, it, key, length);
    bool in_place = !node->bitmap;
    if (in_place) {
        // Fixed-size entries: a binary search for the first key not below.
        size_t n = length > node->key_length ? node->key_length : length;
        size_t size = node->key_length + 8;
        int32_t lo = 0, hi = node->count;
        while (lo < hi) {
            int32_t mid = lo + (hi - lo) / 2;
            if (std::memcmp(node->raw + 12 + mid * size, key, n) < 0) lo = mid + 1;
            else hi = mid;
        }
        it->entry = lo;
        if (lo == node->count) return seek_none;
        decode(node, it);
        return std::memcmp(it->key, key, n) == 0 ? seek_found : seek_nearest;
    }
    // A binary tag's interior entries carry no key bytes.
    size_t n = in_place && length > node->key_length ? node->key_length : length;
    for (int32_t i = 0; i < node->count; ++i) {
        it->entry = i;
        uint8_t const* current = it->key;
        if (in_place) current = node->raw + 12 + i * (node->key_length + 8);
        else decode(node, it);
        int c = std::memcmp(current, key, n);
        if (c >= 0) {
            if (in_place) decode(node, it);
            return c == 0 ? seek_found : seek_nearest;
        }
    }
    it->entry = node->count;
    return seek_none;
}

SeekResult Index::seek_first_unique_key(index_node_st const* node, key_iterator_st* it,
                                        uint8_t const* key, uint64_t record) const {
    for (int32_t i = 0; i < node->count; ++i) {
        it->entry = i;
        decode(node, it);
        int c = std::memcmp(it->key, key, node->key_length);
        if (c > 0) return seek_nearest;
        if (c == 0 && it->record >= record) return it->record == record ? seek_found : seek_nearest;
    }
    it->entry = node->count;
    return seek_none;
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

SeekResult Index::internal_seek(uint8_t const* key, size_t length, index_node_st* node,
                                key_iterator_st* it) {
    if (refused_ || file_->damaged()) corrupted();
    check_version();
    // Down through the cached nodes themselves; only the leaf is copied.
    index_node_st const* at = file_->node_view(this, header_.root);
    SeekResult r = seek_first_key(at, it, key, length);
    double p = 1.0, w = 1.0;
    for (int depth = 0; !at->leaf; ++depth) {
        if (depth >= max_depth || at->count == 0) corrupted();
        if (r == seek_none) goto_last_key(at, it);
        p = position_of(p, w, it->entry, at->count);
        w /= at->count;
        at = file_->node_view(this, it->pointer);
        r = seek_first_key(at, it, key, length);
    }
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
    auto scan = [&] {
        return node->bitmap ? seek_bitmap_entry(node, it, record)
                            : seek_first_unique_key(node, it, key, record);
    };
    SeekResult r = scan();
    for (int depth = 0; !node->leaf; ++depth) {
        if (depth >= max_depth || node->count == 0) corrupted();
        if (r == seek_none) goto_last_key(node, it);
        read_node(it->pointer, node);
        r = scan();
    }
    return r;
}

SeekResult Index::seek(uint8_t const* key, size_t length, index_node_st* node, key_iterator_st* it,
                       SeekDir direction, int acceptance) {
    if (length > key_length()) throw dbf_invalid_index_key_len();
    uint8_t sought[idx_max_key];
    std::memcpy(sought, key, length);
    char* raw = reinterpret_cast<char*>(sought);
    bool forward = direction == seek_forward;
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
    uint8_t above[idx_max_key];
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

}  // namespace tarvokit
