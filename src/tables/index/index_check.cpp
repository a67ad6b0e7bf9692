// The checks a change of a tag runs before it writes anything.
//
// A change descends from the root to one leaf and may split, fix up or
// unlink the nodes on that way and relink their neighbours. A damaged node
// there would have the change write into the wrong place, or fail half-way
// through with some blocks written, so the whole way is checked first:
// every node as read (keys in order, children inside the file, see
// parse_node), the records the nodes name against the table's count, each
// child's keys against the entries of its parent around it, and the
// sibling links of each node. A tag that any read has found damaged is
// refused outright. Everything here only reads the file; what passed is
// marked on the cached nodes, so that the next change on the same way
// checks only what it has not seen. The way down is kept for the change
// the check is for, which then need not go down again (index_update.cpp);
// the check of a delete takes the way the entry's insert left, when the
// tag has not changed since.
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tables/index/index_recheck.h"

namespace tarvokit {

namespace {

uint64_t basic_record(index_node_st const* node, int32_t i) {
    return load_be32(node->raw + 12 + static_cast<size_t>(i) * (node->key_length + 8) + node->key_length);
}

}  // namespace

// No entry names a record the table does not have.
void Index::check_path_node(index_node_st const* node, uint64_t max_record) const {
    if (node->bitmap) {
        if (node->count > 0 && node->first_record + static_cast<uint64_t>(node->count) - 1 > max_record)
            corrupted();
        return;
    }
    for (int32_t i = 0; i < node->count; ++i) {
        uint64_t record = node->compact ? read_compact_key_info(node, i).record : basic_record(node, i);
        if (record > max_record) corrupted();
    }
}

// The child's keys lie between the parent's entry before the one that
// chose it and that entry itself (a binary tag's entries carry records
// only, which the child's records may not pass).
void Index::check_child(index_node_st const* parent, int32_t j, index_node_st const* child) const {
    index_node_st const& p = *parent;
    if (j < 0 || j >= p.count) corrupted();
    if (child->count == 0) return;  // an emptied leaf other writers may leave
    key_iterator_st first, last;
    goto_first_key(child, &first);
    goto_last_key(child, &last);
    if (child->bitmap) {
        if (last.record > basic_record(&p, j)) corrupted();
        return;
    }
    size_t kl = p.key_length;
    uint8_t const* entry = p.raw + 12 + static_cast<size_t>(j) * (kl + 8);
    if (std::memcmp(last.key, entry, kl) > 0) corrupted();
    if (j > 0 && std::memcmp(entry - (kl + 8), first.key, kl) > 0) corrupted();
}

// Each neighbour on the node's level links back to it. The node may be a
// cached one, which reading a neighbour may move: what is needed of it is
// taken first.
void Index::check_siblings(index_node_st const* node) const {
    uint64_t const self = node->offset, links[2] = {node->left, node->right};
    bool const leaf = node->leaf;
    for (int right = 0; right < 2; ++right) {
        if (links[right] == idx_no_sibling) continue;
        index_node_st sibling;
        read_node(links[right], &sibling);
        if (sibling.leaf != leaf || (right ? sibling.left : sibling.right) != self) corrupted();
    }
}

// The checks of a node this process checked before (marked on its cached
// copy, see index_node_st) are not run again: it has changed since only
// through this process's changes, which keep what they found true. The
// marks go on the cached nodes once the whole way has passed.
//
// The interior nodes on the way are the cached ones, viewed in place: one
// that reading another moves is read again (waypoint_node), and a child
// read again while its parent is in view is taken as a copy.
index_way_st Index::check_update(uint8_t const* key, uint64_t record, uint64_t max_record,
                                  bool present, index_way_st const& inserted) {
    // A check reads its way again, but for the delete of an entry whose
    // insert kept its way (the tag unchanged since).
    park_checked_descent();
    SeekResult r = descend_for_update(key, record, present && !header_.binary ? inserted : index_way_st{},
                                      true);
    index_node_st const& leaf = leaf_->node;
    if (present ? r != seek_found || leaf.bitmap != header_.binary : r == seek_found && !leaf.bitmap)
        corrupted();
    size_t const depth = path_.size();
    for (size_t d = 0; d < depth; ++d) {
        index_waypoint_st const& parent = path_[d];
        index_node_st const* child = d + 1 < depth ? waypoint_node(d + 1) : &leaf;
        if (index_recheck || child->checked_parent != parent.offset ||
            child->checked_entry != parent.it.entry) {
            index_node_st const* view = waypoint_node(d);
            if (child != &leaf && path_[d + 1].generation != file_->cache().generation())
                check_child_copy(d);
            else
                check_child(view, parent.it.entry, child);
        }
        if (index_node_st const* view = waypoint_node(d); index_recheck || !view->checked) {
            check_path_node(view, max_record);
            check_siblings(view);
        }
    }
    if (index_recheck || !leaf.checked) {
        check_path_node(&leaf, max_record);
        check_siblings(&leaf);
    }
    // The marks go on the cached nodes, and on the copy of the leaf, which
    // the change that follows takes over and writes back.
    for (size_t d = 0; d <= depth; ++d) {
        mark_checked(d < depth ? waypoint_node(d) : cached_leaf(), d);
        if (d == depth) mark_checked(&leaf, d);
    }
    return keep_checked_descent(key, record, r);
}

index_node_st const* Index::cached_leaf() {
    if (leaf_generation_ == file_->cache().generation()) return leaf_view_;
    return file_->node_view(this, leaf_->node.offset);
}

void Index::mark_checked(index_node_st const* node, size_t depth) const {
    node->checked = true;
    node->checked_parent = depth > 0 ? path_[depth - 1].offset : idx_no_sibling;
    node->checked_entry = depth > 0 ? path_[depth - 1].it.entry : -1;
}

// Rare: the child of waypoint `depth`, viewed, moved out of the cache as
// its parent was viewed; the pair is checked on a copy of the child.
void Index::check_child_copy(size_t depth) {
    index_node_st child;
    read_node(path_[depth + 1].offset, &child);
    check_child(waypoint_node(depth), path_[depth].it.entry, &child);
}

}  // namespace tarvokit
