// Interior nodes left with one entry. Deletes take a node out of its level
// only when it is empty, so after many changes a tag's interior levels
// would hold nodes of one entry each: a tag of long keys (two or three
// entries to a node) would grow deep and several times the size a build
// makes. A node below the root left with one entry moves it into a
// neighbour under the same parent that has room and leaves its level; a
// root left with one entry gives way to its only child.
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

bool has_room(index_node_st const* n) {
    return (static_cast<size_t>(n->count) + 1) * entry_size(n) <= basic_area(n);
}

}  // namespace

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
// Its neighbour takes the entry at the end that keeps the parent's last
// key: the right one at its front, whose last key stays; the left one at
// its end, whose parent entry then becomes the node's, which bounds the
// same keys.
void Index::gather_lone_entry(size_t depth, index_node_st* node) {
    if (node->leaf || node->count != 1) return;
    if (depth == 0) return lower_root(node);
    index_node_st parent = *waypoint_node(depth - 1);
    int32_t j = path_[depth - 1].it.entry;
    if (j < 0 || j >= parent.count || child_of(&parent, j) != node->offset) corrupted();
    size_t const size = entry_size(node);
    index_node_st sibling;
    int32_t gone = j;
    if (j + 1 < parent.count) {
        read_node(child_of(&parent, j + 1), &sibling);
        if (sibling.leaf || sibling.key_length != node->key_length || !has_room(&sibling)) return;
        std::memmove(entry_at(&sibling, 1), entry_at(&sibling, 0), static_cast<size_t>(sibling.count) * size);
        std::memcpy(entry_at(&sibling, 0), entry_at(node, 0), size);
    } else if (j > 0) {
        read_node(child_of(&parent, j - 1), &sibling);
        if (sibling.leaf || sibling.key_length != node->key_length || !has_room(&sibling)) return;
        std::memcpy(entry_at(&sibling, sibling.count), entry_at(node, 0), size);
        store_be32(entry_at(&parent, j) + parent.key_length + 4, static_cast<uint32_t>(sibling.offset));
        gone = j - 1;
    } else {
        return;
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
