// Travel through a tag: the iterator inside one node (compact leaves are
// decoded forwards in place, their last entry backwards), descents to the
// first and last key, and steps across the leaf level through the sibling
// links.
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"

namespace tarvokit {

// The last entry of a compact leaf, its key built backwards: its own tail
// and pads give the bytes from its duplicate count on, and each entry in
// front gives those from its duplicate count up to the first byte still
// known, until the first byte is known or the entry `decoded` is reached,
// whose whole key the iterator holds: the bytes still unknown are shared
// by every entry from there on, so they stand in the iterator already. On
// the way only the entries' fields are read, no key is decoded whole: a
// change of a tag checks the last key of every node on its way.
void Index::finish_last_compact_entry(index_node_st const* node, key_iterator_st* it,
                                      int32_t decoded) const {
    uint32_t const kl = static_cast<uint32_t>(node->key_length), bpe = node->bytes_per_entry;
    uint8_t const pad = pad_;
    int32_t last = node->count - 1;
    compact_entry_st e = read_compact_key_info(node, last);
    uint32_t tail = kl - e.duplicate - e.trailing;
    uint32_t at = node->size - (static_cast<uint32_t>(compact_area(node)) - node->free_bytes - (last + 1) * bpe);
    it->entry = last;
    it->record = it->pointer = e.record;
    it->duplicate = e.duplicate;
    it->trailing = e.trailing;
    it->tail_length = tail;
    it->area_offset = at;
    std::memcpy(it->key + e.duplicate, node->raw + at, tail);
    std::memset(it->key + e.duplicate + tail, pad, e.trailing);
    uint32_t known = e.duplicate;
    for (int32_t i = last - 1; i > decoded && known > 0; --i) {
        at += tail;
        e = read_compact_key_info(node, i);
        tail = kl - e.duplicate - e.trailing;
        if (e.duplicate >= known) continue;
        uint32_t end = e.duplicate + tail < known ? e.duplicate + tail : known;
        std::memcpy(it->key + e.duplicate, node->raw + at, end - e.duplicate);
        if (end < known) std::memset(it->key + end, pad, known - end);
        known = e.duplicate;
    }
}

// Fills the iterator's key and pointers for its entry; a compact leaf's
// entry is decoded on top of the previous key, which the iterator holds.
void Index::decode(index_node_st const* node, key_iterator_st* it) const {
    uint32_t i = static_cast<uint32_t>(it->entry);
    uint64_t kl = node->key_length;
    if (node->bitmap) {
        it->byte_index = i / 8;
        it->bit_index = i % 8;
        bool set = (node->raw[16 + it->byte_index] >> it->bit_index) & 1;
        it->key[0] = set ? 'T' : 'F';
        it->record = it->pointer = node->first_record + i;
        return;
    }
    if (node->compact) {
        uint32_t const size = node->size;
        compact_entry_st e = read_compact_key_info(node, it->entry);
        uint32_t tail = static_cast<uint32_t>(kl - e.duplicate - e.trailing);
        uint32_t at = (i == 0 ? size : it->area_offset) - tail;
        put_compact_key(it->key, idx_key_capacity, e.duplicate, tail, e.trailing, node->raw + at,
                        size - at, pad_);
        it->duplicate = e.duplicate;
        it->trailing = e.trailing;
        it->tail_length = tail;
        it->area_offset = at;
        it->record = it->pointer = e.record;
        return;
    }
    uint8_t const* at = node->raw + 12 + i * (kl + 8);
    std::memcpy(it->key, at, kl);
    it->record = load_be32(at + kl);
    it->pointer = load_be32(at + kl + 4);
}

void Index::decode_compact_from_start(index_node_st const* node, key_iterator_st* it,
                                      int32_t n) const {
    for (int32_t i = 0; i <= n; ++i) {
        it->entry = i;
        decode(node, it);
    }
}

void Index::goto_first_key(index_node_st const* node, key_iterator_st* it) const {
    it->entry = 0;
    if (node->count > 0) decode(node, it);
}

void Index::goto_next_key(index_node_st const* node, key_iterator_st* it) const {
    if (it->entry >= node->count) throw dbf_error_eof();
    if (it->entry < 0) {
        goto_first_key(node, it);
        return;
    }
    ++it->entry;
    if (it->entry < node->count) decode(node, it);
}

void Index::goto_prev_key(index_node_st const* node, key_iterator_st* it) const {
    if (it->entry <= -1) throw dbf_error_bof();
    int32_t n = it->entry > node->count ? node->count - 1 : it->entry - 1;
    if (n < 0) {
        it->entry = -1;
        return;
    }
    goto_key(node, it, n);
}

void Index::goto_last_key(index_node_st const* node, key_iterator_st* it) const {
    if (node->count == 0) {
        it->entry = 0;
        return;
    }
    if (node->compact) {
        finish_last_compact_entry(node, it, -1);
        return;
    }
    goto_key(node, it, node->count - 1);
}

void Index::goto_key(index_node_st const* node, key_iterator_st* it, int32_t n) const {
    if (n < 0 || n >= node->count) throw dbf_error_eof();
    if (node->compact) {
        decode_compact_from_start(node, it, n);
        return;
    }
    it->entry = n;
    decode(node, it);
}

// From the root down through first (last) entries to a leaf.
void Index::descend_to_edge(index_node_st* node, key_iterator_st* it, bool last) {
    if (refused_ || file_->damaged()) corrupted();
    check_version();
    uint64_t offset = header_.root;
    for (int depth = 0; depth < max_depth; ++depth) {
        read_node(offset, node);
        if (node->leaf) {
            if (last) goto_last_key(node, it);
            else goto_first_key(node, it);
            return;
        }
        if (node->count == 0) corrupted();
        if (last) goto_last_key(node, it);
        else goto_first_key(node, it);
        offset = it->pointer;
    }
    corrupted();
}

void Index::go_top(index_node_st* node, key_iterator_st* it) {
    descend_to_edge(node, it, false);
    it->position = it->width = 0;
    // Leaves emptied by deletions may stand at the start of the level.
    if (node->count == 0 && node->right != idx_no_sibling) go_next(node, it);
}

void Index::go_bottom(index_node_st* node, key_iterator_st* it) {
    descend_to_edge(node, it, true);
    it->position = it->width = 0;
    if (node->count == 0 && node->left != idx_no_sibling) go_prev(node, it);
}

// Crossing to a sibling leaf: it must link back to the leaf left behind
// and continue the key order; anything else (a cycle among them) is damage.
// The sibling is checked in a node and iterator of its own, so that damage
// leaves the caller on the leaf it was on.
void Index::cross_to_sibling(index_node_st* node, key_iterator_st* it, bool right,
                             uint64_t* steps) {
    if (++*steps > file_->block_count()) corrupted();
    index_node_st sibling;
    read_node(right ? node->right : node->left, &sibling);
    if (!sibling.leaf || (right ? sibling.left : sibling.right) != node->offset) corrupted();
    // The iterators are copied over the key bytes the tag uses (a bitmap
    // leaf's one byte, T or F), not the room for the longest key.
    size_t kl = node->key_length;
    size_t key_bytes = kl > 0 ? kl : 1;
    key_iterator_st next;
    copy_position(&next, *it, key_bytes);
    if (right) goto_first_key(&sibling, &next);
    else goto_last_key(&sibling, &next);
    if (node->count > 0 && !node->bitmap && sibling.count > 0 && !sibling.bitmap) {
        int c = std::memcmp(next.key, it->key, kl);
        if (right ? c < 0 : c > 0) corrupted();
    }
    *node = sibling;
    copy_position(it, next, key_bytes);
}

void Index::go_next(index_node_st* node, key_iterator_st* it) {
    double position = it->position, width = it->width;
    if (it->entry < node->count) goto_next_key(node, it);
    uint64_t steps = 0;
    while ((node->count == 0 || it->entry >= node->count) && node->right != idx_no_sibling)
        cross_to_sibling(node, it, true, &steps);
    it->position = position + width;
    it->width = width;
}

void Index::go_prev(index_node_st* node, key_iterator_st* it) {
    double position = it->position, width = it->width;
    if (it->entry > -1) goto_prev_key(node, it);
    uint64_t steps = 0;
    while ((it->entry < 0 || node->count == 0) && node->left != idx_no_sibling)
        cross_to_sibling(node, it, false, &steps);
    if (node->count == 0) it->entry = -1;
    it->position = position - width;
    it->width = width;
}

}  // namespace tarvokit
