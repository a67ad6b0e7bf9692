// Nodes left nearly empty, and full nodes that need not split. Deletes
// take a node out of its level only when it is empty, and a split leaves
// two half-full nodes, so after many changes a tag's leaves would hold an
// entry or two each and its interior levels nodes of one entry: a tag of
// long keys (two or three entries to a node) would grow deep and several
// times the size a build makes. So:
// - a leaf below the root left less than half full by a delete moves its
//   entries to the front of its right neighbour when they fit there, and
//   leaves its level;
// - an interior node below the root left with one entry moves it into a
//   neighbour that has room and leaves its level; a root left with one
//   entry gives way to its only child;
// - a full interior node gives an entry to a neighbour under the same
//   parent that has room before it would split, and a full leaf of a tag
//   shares its entries with such a neighbour.
#include <algorithm>
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"

namespace tarvokit {

namespace {

size_t entry_size(index_node_st const* n) { return n->key_length + 8; }

uint8_t* entry_at(index_node_st* n, int32_t i) {
    return n->raw + idx_basic_offset + static_cast<size_t>(i) * entry_size(n);
}

uint64_t child_of(index_node_st* n, int32_t i) { return load_be32(entry_at(n, i) + n->key_length + 4); }

// A node of at most this many entries shares with a neighbour instead of
// splitting. A split of a node of a few long keys leaves halves of an entry
// or two, which is what leaves such a tag half empty; a node of many
// entries splits into halves that take many inserts each, while sharing it
// would cost a rewrite of two nodes (and a fresh check of the children
// whose entries moved) the more often, the fuller the nodes are.
constexpr int32_t few_entries = 16;

bool has_room(index_node_st const* n) {
    return (static_cast<size_t>(n->count) + 1) * entry_size(n) <= basic_area(n);
}

}  // namespace

// `node` (at `depth`, as written after a delete) is a compact leaf below
// the root. When less than half its area is used and its entries and its
// right neighbour's fit in one node, that neighbour (under the same parent
// or the next one) takes them at its front: its own last key, which its
// parent's entry repeats, stays. The node then leaves its level as an
// emptied one does. True when it did.
bool Index::merge_leaf_right(size_t depth, index_node_st* node) {
    if (depth == 0 || !node->compact || node->count == 0 || node->right == idx_no_sibling) return false;
    size_t const area = compact_area(node);
    size_t const used = area - node->free_bytes;
    if (used * 2 >= area) return false;
    index_node_st right;
    read_node(node->right, &right);
    if (!right.leaf || right.left != node->offset) corrupted();
    if (!right.compact || right.key_length != node->key_length ||
        used + (compact_area(&right) - right.free_bytes) > compact_area(&right))
        return false;
    // The right neighbour's first key is encoded afresh after the node's
    // last one, never longer than it was: the entries fit.
    index_node_st merged;
    clone_node(&right, &merged);
    size_t const kl = node->key_length;
    uint8_t last[idx_key_capacity];
    size_t n = decode_to_scratch(node);
    for (size_t i = 0; i < n; ++i) {
        uint8_t const* prev = i == 0 ? nullptr : &scratch_keys_[(i - 1) * kl];
        if (!compact_append(&merged, prev, &scratch_keys_[i * kl], scratch_records_[i], pad_)) return false;
    }
    std::memcpy(last, &scratch_keys_[(n - 1) * kl], kl);
    n = decode_to_scratch(&right);
    for (size_t i = 0; i < n; ++i) {
        uint8_t const* prev = i == 0 ? last : &scratch_keys_[(i - 1) * kl];
        if (!compact_append(&merged, prev, &scratch_keys_[i * kl], scratch_records_[i], pad_)) return false;
    }
    merged.offset = right.offset;
    merged.left = node->left;
    merged.right = right.right;
    file_->write_node(&merged);
    if (node->left != idx_no_sibling) relink(node->left, true, right.offset);
    leave_parent(depth, node);
    return true;
}

// `node` (at `depth`), already unlinked from its neighbours, leaves its
// parent's entries and is freed.
void Index::leave_parent(size_t depth, index_node_st const* node) {
    index_node_st parent = *waypoint_node(depth - 1);
    key_iterator_st& pit = path_[depth - 1].it;
    if (pit.entry < 0 || pit.entry >= parent.count || pit.pointer != node->offset) corrupted();
    path_[depth - 1].generation = 0;
    file_->free_node(node->offset, node->size);
    unlink_child_node_recursive(depth - 1, &parent, &pit);
}

// After a delete that wrote more than its leaf: `node` (at `depth`, as
// written) and the nodes above it. The first of them left with one entry
// is gathered (which goes on upwards as far as it empties parents); one
// a split left with one entry is thus gathered by a later delete that
// passes it. A delete that wrote its leaf alone changes nothing else,
// since an insert's descent kept meanwhile stands on the rest.
void Index::gather_on_path(size_t depth, index_node_st* node) {
    if (!node->leaf && node->count == 1) return gather_lone_entry(depth, node);
    for (size_t d = depth; d-- > 0;) {
        index_node_st const* view = waypoint_node(d);
        if (view->count != 1) continue;
        index_node_st lone = *view;
        return gather_lone_entry(d, &lone);
    }
}

// `node` (at `depth`, as written) is an interior node of the update's path.
// A neighbour under the same parent takes the entry at the end that keeps
// the parent's last key: the right one at its front, whose last key stays;
// the left one at its end, whose parent entry then becomes the node's,
// which bounds the same keys. Failing those, the right neighbour under the
// next parent takes it at its front, and the node leaves its parent as an
// emptied one does.
void Index::gather_lone_entry(size_t depth, index_node_st* node) {
    if (node->leaf || node->count != 1) return;
    if (depth == 0) return lower_root(node);
    if (!gather_under_parent(depth, node)) move_lone_entry_right(depth, node);
}

bool Index::gather_under_parent(size_t depth, index_node_st* node) {
    index_node_st parent = *waypoint_node(depth - 1);
    int32_t j = path_[depth - 1].it.entry;
    if (j < 0 || j >= parent.count || child_of(&parent, j) != node->offset) corrupted();
    size_t const size = entry_size(node);
    index_node_st sibling;
    int32_t gone = j;
    if (j + 1 < parent.count) {
        read_node(child_of(&parent, j + 1), &sibling);
        if (sibling.leaf || sibling.key_length != node->key_length || !has_room(&sibling)) return false;
        std::memmove(entry_at(&sibling, 1), entry_at(&sibling, 0), static_cast<size_t>(sibling.count) * size);
        std::memcpy(entry_at(&sibling, 0), entry_at(node, 0), size);
    } else if (j > 0) {
        read_node(child_of(&parent, j - 1), &sibling);
        if (sibling.leaf || sibling.key_length != node->key_length || !has_room(&sibling)) return false;
        std::memcpy(entry_at(&sibling, sibling.count), entry_at(node, 0), size);
        store_be32(entry_at(&parent, j) + parent.key_length + 4, static_cast<uint32_t>(sibling.offset));
        gone = j - 1;
    } else {
        return false;
    }
    ++sibling.count;
    file_->write_node(&sibling);
    if (node->left != idx_no_sibling) relink(node->left, true, node->right);
    if (node->right != idx_no_sibling) relink(node->right, false, node->left);
    file_->free_node(node->offset, node->size);
    // Never the parent's last entry: nothing above it changes.
    uint8_t* at = entry_at(&parent, gone);
    std::memmove(at, at + size, static_cast<size_t>(parent.count - gone - 1) * size);
    --parent.count;
    std::memset(entry_at(&parent, parent.count), 0, size);
    file_->write_node(&parent);
    path_[depth - 1].generation = 0;
    gather_lone_entry(depth - 1, &parent);
    return true;
}

// The right neighbour's own entries, and so its parent's entry for it,
// stay as they were; the keys it takes are below them.
void Index::move_lone_entry_right(size_t depth, index_node_st* node) {
    if (node->right == idx_no_sibling) return;
    index_node_st right;
    read_node(node->right, &right);
    if (right.leaf || right.left != node->offset) corrupted();
    if (right.key_length != node->key_length || !has_room(&right)) return;
    size_t const size = entry_size(node);
    std::memmove(entry_at(&right, 1), entry_at(&right, 0), static_cast<size_t>(right.count) * size);
    std::memcpy(entry_at(&right, 0), entry_at(node, 0), size);
    ++right.count;
    right.left = node->left;
    file_->write_node(&right);
    if (node->left != idx_no_sibling) relink(node->left, true, right.offset);
    leave_parent(depth, node);
}

// `node` (at `depth`, an interior node as the split below it left it in
// memory) is full and is to take (key, record, child) at `*at`. When a
// neighbour under the same parent has room, it takes the node's entry at
// the far end from `*at` and the node takes the new one without splitting:
// a split of a node of two or three entries would leave one of them, and
// the tag's interior levels deep and half empty. The parent's entry for
// whichever of the two changed its last key is set to it (never the
// parent's last entry, so nothing above changes); the node itself is
// written by the caller. The entry the update's way goes on through (the
// new one, or the one after it when `after`) stays in the node. False,
// nothing changed, when neither neighbour has room, and for a node of many
// entries (few_entries).
bool Index::insert_beside_full(size_t depth, index_node_st* node, int32_t* at, bool after, uint8_t const* key,
                               uint64_t record, uint64_t child) {
    if (depth == 0 || node->leaf || node->count > few_entries) return false;
    index_waypoint_st& up = path_[depth - 1];
    index_node_st parent = *waypoint_node(depth - 1);
    int32_t const j = up.it.entry;
    if (j < 0 || j >= parent.count || child_of(&parent, j) != node->offset) corrupted();
    if (parent.key_length != node->key_length) return false;
    size_t const size = entry_size(node);
    index_node_st sibling;
    int32_t const way = *at + (after ? 1 : 0);
    if (j + 1 < parent.count && way < node->count &&
        room_in_child(&parent, j + 1, node, &sibling)) {
        std::memmove(entry_at(&sibling, 1), entry_at(&sibling, 0), static_cast<size_t>(sibling.count) * size);
        std::memcpy(entry_at(&sibling, 0), entry_at(node, node->count - 1), size);
        --node->count;
        std::memset(entry_at(node, node->count), 0, size);
        if (!insert_basic_key(node, *at, key, record, child)) corrupted();
        std::memcpy(entry_at(&parent, j), entry_at(node, node->count - 1), node->key_length + 4);
    } else if (j > 0 && *at > 0 && room_in_child(&parent, j - 1, node, &sibling)) {
        std::memcpy(entry_at(&sibling, sibling.count), entry_at(node, 0), size);
        std::memmove(entry_at(node, 0), entry_at(node, 1), static_cast<size_t>(node->count - 1) * size);
        --node->count;
        std::memset(entry_at(node, node->count), 0, size);
        --*at;
        if (!insert_basic_key(node, *at, key, record, child)) corrupted();
        std::memcpy(entry_at(&parent, j - 1), entry_at(&sibling, sibling.count), node->key_length + 4);
    } else {
        return false;
    }
    ++sibling.count;
    file_->write_node(&sibling);
    file_->write_node(&parent);
    up.generation = 0;
    goto_key(&parent, &up.it, j);
    return true;
}

// `node` (at `depth`, a compact leaf of a tag below the root, as the
// descent read it) is full and is to take (key, record) at `it->entry`.
// A neighbour under the same parent with room shares the entries with it
// instead of a split: the left one takes the node's first entries at its
// end (its parent entry becomes its new last key), or the right one takes
// the node's last entries at its front (the node's parent entry becomes
// the node's new last key); either way the new entry stays in `node`,
// whose iterator ends on it, and nothing above the parent changes. The
// leaf is written by the caller. False, nothing changed, when neither
// neighbour can, and for a key past the tag's last entry, which a split
// leaves in a leaf of its own as a build would; for a leaf of many
// entries (few_entries); and in the tag directory, whose changes keep the
// old nodes until the parent names the new ones.
bool Index::insert_sharing_leaf(size_t depth, index_node_st* node, key_iterator_st* it, uint8_t const* key,
                                uint64_t record) {
    if (depth == 0 || !node->compact || header_offset_ == 0 || node->count == 0 || node->count > few_entries)
        return false;
    int32_t const at = it->entry < 0 ? 0 : it->entry > node->count ? node->count : it->entry;
    if (at == node->count && node->right == idx_no_sibling) return false;
    index_waypoint_st& up = path_[depth - 1];
    index_node_st parent = *waypoint_node(depth - 1);
    int32_t const j = up.it.entry;
    if (j < 0 || j >= parent.count || child_of(&parent, j) != node->offset) corrupted();
    index_node_st sibling;
    int32_t changed = -1;  // the parent's entry for the leaf whose last key moved
    int32_t placed = 0;
    if (j > 0 && at > 0 && leaf_with_room(&parent, j - 1, node, &sibling) &&
        share_leaves(&sibling, node, sibling.count + at, key, record, sibling.count + 1, sibling.count + at,
                     &placed)) {
        changed = j - 1;
    } else if (j + 1 < parent.count && at < node->count && leaf_with_room(&parent, j + 1, node, &sibling) &&
               share_leaves(node, &sibling, at, key, record, at + 1, node->count, &placed)) {
        changed = j;
    } else {
        return false;
    }
    index_node_st const* left = changed == j ? node : &sibling;
    key_iterator_st last;
    goto_last_key(left, &last);
    uint8_t* entry = entry_at(&parent, changed);
    std::memcpy(entry, last.key, parent.key_length);
    store_be32(entry + parent.key_length, static_cast<uint32_t>(last.record));
    file_->write_node(&sibling);
    file_->write_node(&parent);
    up.generation = 0;
    goto_key(&parent, &up.it, j);
    goto_key(node, it, placed);
    it->shared_before = -1;  // the leaf is not as the seek went through it
    return true;
}

// Child `i` of `parent` read into `sibling` when it is a compact leaf like
// `node` with room for an entry's fixed bytes at least.
bool Index::leaf_with_room(index_node_st* parent, int32_t i, index_node_st const* node,
                           index_node_st* sibling) {
    read_node(child_of(parent, i), sibling);
    if (sibling->left != node->offset && sibling->right != node->offset) corrupted();
    return sibling->leaf && sibling->compact && sibling->key_length == node->key_length &&
           sibling->free_bytes > sibling->bytes_per_entry;
}

// The entries of the neighbours `left` and `right` and (key, record) at
// `at` among them, shared out again: the first `p` to `left`, the rest to
// `right`, for the `p` in [lo, hi] nearest to equal halves by bytes at
// which both fit. `*placed` is then the new entry's place in the node
// that holds it. False, both as they were, when no such `p` fits.
bool Index::share_leaves(index_node_st* left, index_node_st* right, int32_t at, uint8_t const* key,
                         uint64_t record, int32_t lo, int32_t hi, int32_t* placed) {
    if (lo > hi || record > left->record_mask || record > right->record_mask) return false;
    size_t const kl = left->key_length;
    size_t const nl = decode_to_scratch(left);
    size_t const total = nl + decode_to_scratch(right, nl) + 1;
    uint8_t* const keys = scratch_keys_.data();
    uint64_t* const records = scratch_records_.data();
    size_t const i = static_cast<size_t>(at);
    std::memmove(keys + (i + 1) * kl, keys + i * kl, (total - 1 - i) * kl);
    std::memmove(records + i + 1, records + i, (total - 1 - i) * sizeof(uint64_t));
    std::memcpy(keys + i * kl, key, kl);
    records[i] = record;
    // Equal halves by the bytes of the keys without their trailing pad.
    auto weight = [&](size_t e) {
        size_t w = kl;
        while (w > 0 && keys[e * kl + w - 1] == pad_) --w;
        return w + left->bytes_per_entry;
    };
    size_t all = 0;
    for (size_t e = 0; e < total; ++e) all += weight(e);
    size_t p = 0;
    for (size_t sum = 0; p < total && (sum += weight(p)) * 2 <= all;) ++p;
    p = std::clamp(p, static_cast<size_t>(lo), static_cast<size_t>(hi));
    // Fewer entries to the left can only help the left node, more only
    // the right one: a turn back means that no `p` fits.
    index_node_st l, r;
    int step = 0;
    for (;;) {
        clone_node(left, &l);
        clone_node(right, &r);
        bool left_fits = true, right_fits = true;
        for (size_t e = 0; e < total && left_fits && right_fits; ++e) {
            bool const to_left = e < p;
            uint8_t const* prev = (e == 0 || e == p) ? nullptr : keys + (e - 1) * kl;
            if (!compact_append(to_left ? &l : &r, prev, keys + e * kl, records[e], pad_))
                (to_left ? left_fits : right_fits) = false;
        }
        if (left_fits && right_fits) break;
        int const towards = left_fits ? 1 : -1;
        if (step == -towards || (towards < 0 ? p <= static_cast<size_t>(lo) : p >= static_cast<size_t>(hi)))
            return false;
        step = towards;
        p += static_cast<size_t>(towards);
    }
    *placed = i < p ? at : at - static_cast<int32_t>(p);
    l.offset = left->offset;
    l.left = left->left;
    l.right = left->right;
    r.offset = right->offset;
    r.left = right->left;
    r.right = right->right;
    *left = l;
    *right = r;
    return true;
}

// Child `i` of `parent` read into `sibling` when it is an interior node
// like `node` with room for one more entry.
bool Index::room_in_child(index_node_st* parent, int32_t i, index_node_st const* node,
                          index_node_st* sibling) {
    read_node(child_of(parent, i), sibling);
    return !sibling->leaf && sibling->key_length == node->key_length && has_room(sibling);
}

// The header names the new root when the change writes it (bump_version).
void Index::lower_root(index_node_st* root) {
    index_node_st child;
    read_node(child_of(root, 0), &child);
    if (child.left != idx_no_sibling || child.right != idx_no_sibling) corrupted();
    child.root = true;
    file_->write_node(&child);
    header_.root = child.offset;
    file_->free_node(root->offset, root->size);
}

}  // namespace tarvokit
