// Building a tag from its entries sorted by key, then record: compact
// leaves filled from left to right, each interior level made of the last
// key and record of the nodes below it, and the tag header written once.
// The blocks of the tree are allocated one after another at the end of the
// file, so they are gathered into runs and a million keys become a few
// dozen large sequential writes instead of a million descents. The entries
// come from a KeySorter; a candidate tag fails on the first two equal keys.
#include <cstring>
#include <vector>

#include "services/file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tables/index/key_sorter.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// The built nodes on their way to the file: consecutive blocks are kept
// in one run and written by one call when the next node does not follow
// them or the run is full. Each node enters the cache as it is added.
// The tag's header, which makes the tree reachable, is written only after
// the last run (flush), and the change mark goes down before the first, so
// a process killed in between leaves the mark and unreachable blocks, as
// one writing block by block would. Left unflushed (a failure), the cache
// is emptied: it may hold nodes the file never received.
class NodeRuns {
public:
    static constexpr size_t run_bytes = size_t{256} << 10;

    explicit NodeRuns(IndexFile* file) : file_(file) { run_.reserve(run_bytes); }
    ~NodeRuns() {
        if (!run_.empty()) file_->cache().clear();
    }
    NodeRuns(NodeRuns const&) = delete;
    NodeRuns& operator=(NodeRuns const&) = delete;

    void add(index_node_st* node) {
        if (!run_.empty() && (node->offset != start_ + run_.size() || run_.size() >= run_bytes))
            flush();
        if (run_.empty()) start_ = node->offset;
        serialise_node(node);
        run_.insert(run_.end(), node->raw, node->raw + node->size);
        file_->cache().store(*node);
    }

    void flush() {
        if (run_.empty()) return;
        file_->mark_changing();
        file_->write_bytes(start_, run_.data(), run_.size());
        run_.clear();
    }

private:
    IndexFile* file_;
    uint64_t start_ = 0;
    std::vector<uint8_t> run_;
};

// The nodes of one level, left to right, with their last entries.
struct level_st {
    std::vector<uint64_t> offsets;
    std::vector<uint8_t> keys;
    std::vector<uint64_t> records;

    void add(uint64_t offset, uint8_t const* key, size_t key_length, uint64_t record) {
        offsets.push_back(offset);
        keys.insert(keys.end(), key, key + key_length);
        records.push_back(record);
    }
};

}  // namespace

void Index::build_sorted(KeySorter* entries, uint64_t max_record) {
    need_lock();
    if (header_.binary) throw assert_failed_exception();
    size_t kl = key_length();
    bool candidate = header_.candidate;

    NodeRuns runs(file_);
    level_st level;
    index_node_st leaf;
    init_empty_root(&leaf, max_record);
    leaf.root = false;
    leaf.offset = header_.root;  // the empty root's block takes the first leaf
    // The previous entry, kept here: the sorter's memory moves on.
    uint8_t prev[idx_key_capacity];
    uint64_t prev_record = 0;
    bool any = false;
    uint8_t const* key;
    uint64_t record;
    while (entries->next(&key, &record)) {
        if (any && candidate && std::memcmp(key, prev, kl) == 0) throw dbf_unique_key_violation(name_);
        if (!compact_append(&leaf, any ? prev : nullptr, key, record, pad_)) {
            if (leaf.count == 0) throw dbf_error_file_corruption();
            index_node_st next;
            clone_node(&leaf, &next);
            next.offset = alloc(node_size());
            next.left = leaf.offset;
            leaf.right = next.offset;
            runs.add(&leaf);
            level.add(leaf.offset, prev, kl, prev_record);
            leaf = next;
            if (!compact_append(&leaf, nullptr, key, record, pad_)) throw dbf_error_file_corruption();
        }
        std::memcpy(prev, key, kl);
        prev_record = record;
        any = true;
    }
    leaf.root = level.offsets.empty();
    runs.add(&leaf);
    if (any) level.add(leaf.offset, prev, kl, prev_record);

    // Interior levels until one node remains.
    size_t per_node = (node_size() - idx_basic_offset) / (kl + 8);
    while (level.offsets.size() > 1) {
        level_st up;
        size_t n = level.offsets.size();
        size_t nodes = (n + per_node - 1) / per_node;
        index_node_st node;
        for (size_t k = 0; k < nodes; ++k) {
            uint64_t offset = k == 0 ? alloc(node_size()) : node.right;
            uint64_t left = k == 0 ? idx_no_sibling : node.offset;
            init_basic_node(&node, kl, false);
            node.offset = offset;
            node.left = left;
            node.root = nodes == 1;
            size_t begin = k * per_node, end = begin + per_node < n ? begin + per_node : n;
            for (size_t j = begin; j < end; ++j) {
                uint8_t* at = node.raw + idx_basic_offset + (j - begin) * (kl + 8);
                std::memcpy(at, &level.keys[j * kl], kl);
                store_be32(at + kl, static_cast<uint32_t>(level.records[j]));
                store_be32(at + kl + 4, static_cast<uint32_t>(level.offsets[j]));
            }
            node.count = static_cast<int32_t>(end - begin);
            node.right = k + 1 < nodes ? alloc(node_size()) : idx_no_sibling;
            runs.add(&node);
            up.add(node.offset, &level.keys[(end - 1) * kl], kl, level.records[end - 1]);
        }
        level = std::move(up);
    }
    runs.flush();
    if (!level.offsets.empty()) header_.root = level.offsets[0];
    bump_version();
}

void Index::start_over(uint64_t max_record) {
    need_lock();
    drop_held();  // the new tree is built from the records, which hold it
    index_node_st root;
    init_empty_root(&root, max_record);
    root.offset = alloc(node_size());
    file_->write_node(&root);
    header_.root = root.offset;
    bump_version();
}

}  // namespace tarvokit
