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
// the check is for, which then need not go down again (index_update.cpp).
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"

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
void Index::check_child(index_waypoint_st const& parent, index_node_st const* child) const {
    index_node_st const& p = parent.node;
    int32_t j = parent.it.entry;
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

// Each neighbour on the node's level links back to it.
void Index::check_siblings(index_node_st const* node) const {
    for (bool right : {false, true}) {
        uint64_t offset = right ? node->right : node->left;
        if (offset == idx_no_sibling) continue;
        index_node_st sibling;
        read_node(offset, &sibling);
        if (sibling.leaf != node->leaf || (right ? sibling.left : sibling.right) != node->offset)
            corrupted();
    }
}

// The checks of a node this process checked before (marked on its cached
// copy, see index_node_st) are not run again: it has changed since only
// through this process's changes, which keep what they found true. The
// marks go on the cached nodes once the whole way has passed.
void Index::check_update(uint8_t const* key, uint64_t record, uint64_t max_record, bool present) {
    index_node_st leaf;
    key_iterator_st it;
    checked_descent_.valid = false;  // a check always reads its way again
    SeekResult r = internal_seek_record_for_update(key, record, &leaf, &it);
    if (present ? r != seek_found || leaf.bitmap != header_.binary : r == seek_found && !leaf.bitmap)
        corrupted();
    for (size_t d = 0; d < path_.size(); ++d) {
        index_waypoint_st const& parent = path_[d];
        index_node_st const* child = d + 1 < path_.size() ? &path_[d + 1].node : &leaf;
        if (!parent.node.checked) {
            check_path_node(&parent.node, max_record);
            check_siblings(&parent.node);
        }
        if (child->checked_parent != parent.node.offset || child->checked_entry != parent.it.entry)
            check_child(parent, child);
    }
    if (!leaf.checked) {
        check_path_node(&leaf, max_record);
        check_siblings(&leaf);
    }
    // The marks go on the copies on the way too, which the change that
    // follows takes over and writes back.
    for (size_t d = 0; d <= path_.size(); ++d) {
        index_node_st const* node = d < path_.size() ? &path_[d].node : &leaf;
        index_node_st const* cached = file_->node_view(this, node->offset);
        for (index_node_st const* marked : {cached, node}) {
            marked->checked = true;
            marked->checked_parent = d > 0 ? path_[d - 1].node.offset : idx_no_sibling;
            marked->checked_entry = d > 0 ? path_[d - 1].it.entry : -1;
        }
    }
    keep_checked_descent(key, record, r, &leaf, &it);
}

}  // namespace tarvokit
