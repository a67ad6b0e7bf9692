// The debug re-check of a change's descent (see index_recheck.h): the way
// down a change is about to write along, whether kept from its check,
// taken from the insert before it, or found along a known way or at the
// remembered end, is compared with a descent from the root that searches
// every node.
#include <cstring>
#include <vector>

#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tables/index/index_recheck.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// The iterators agree on the entry, and inside the node on its key and
// record (past the end a shortcut need not hold the last key).
bool same_position(key_iterator_st const& a, key_iterator_st const& b, int32_t count,
                   size_t key_length) {
    if (a.entry != b.entry) return false;
    if (a.entry < 0 || a.entry >= count) return true;
    return a.record == b.record && std::memcmp(a.key, b.key, key_length) == 0;
}

}  // namespace

void Index::recheck_descent(uint8_t const* key, uint64_t record, SeekResult result) {
    if constexpr (!index_recheck) return;
    std::vector<index_waypoint_st> const used = path_;
    descent_leaf_st const leaf = *leaf_;
    SeekResult const again = descend_from_root(key, record, false);
    bool same = again == result && path_.size() == used.size();
    for (size_t d = 0; same && d < used.size(); ++d) {
        index_node_st const* node = waypoint_node(d);
        same = used[d].offset == path_[d].offset &&
               same_position(used[d].it, path_[d].it, node->count, node->key_length);
    }
    index_node_st const& now = leaf_->node;
    same = same && leaf.node.offset == now.offset && leaf.node.size == now.size &&
           leaf.node.count == now.count && std::memcmp(leaf.node.raw, now.raw, now.size) == 0 &&
           same_position(leaf.it, leaf_->it, now.count, now.key_length);
    if (!same) throw assert_failed_exception();
}

}  // namespace tarvokit
