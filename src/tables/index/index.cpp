// Index: opening a tag's header, its empty nodes, node reads and the
// version check against other processes.
#include "tables/index/index.h"

#include <cstring>

#include "services/file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index_file.h"

namespace tarvokit {

Index::Index(IndexFile* file, uint64_t header_offset) : file_(file), header_offset_(header_offset) {
    file_->read_header(&header_, header_offset_);
    epoch_seen_ = file_->epoch();
    lock_counter_seen_ = file_->lock_counter();
    if (header_offset_ == 0) bind_key(IndexKeyType::character, false, false);
}

Index* Index::unreadable(IndexFile* file, uint64_t header_offset) {
    return new Index(file, header_offset, true);
}

void Index::corrupted() const {
    damage_seen_ = true;
    damaged_root_ = header_.root;
    damaged_version_ = header_.version;
    file_->corrupted();
}

void Index::read_node(uint64_t offset, index_node_st* node) const {
    file_->read_node(this, offset, node);
}

// The header checked at the file's current epoch is still the file's while
// the stamp is proved unchanged: under the lock, under a shared hold, or in
// a reader's move whose stamp is looked at after it.
void Index::check_shared_version() {
    if (!file_->shared()) return;
    if (epoch_seen_ == file_->epoch() && file_->versions_settled()) {
        lock_counter_seen_ = file_->lock_counter();
        return;
    }
    uint64_t epoch = file_->epoch();
    // The first words say whether anything changed; the whole header is
    // parsed again only then.
    uint8_t head[12];
    if (!file_->read_bytes(header_offset_, head, sizeof head)) corrupted();
    if (load_le32(head + 8) != header_.version || load_le32(head) != header_.root) reload_header();
    epoch_seen_ = epoch;
    lock_counter_seen_ = file_->lock_counter();
}

// A header that fails its checks leaves the one held as it was.
void Index::reload_header() {
    idx_header_st fresh;
    try {
        file_->read_header(&fresh, header_offset_);
    } catch (dbf_index_file_corrupted const&) {
        corrupted();
    }
    header_ = std::move(fresh);
    written_header_.valid = false;
    file_->cache().clear();
    file_->refresh_end();
    ++changes_;
}

// ---- empty nodes ----

namespace {

void init_common(index_node_st* node, size_t size, uint64_t key_length, bool leaf) {
    node->reset(size);
    node->key_length = key_length;
    node->leaf = leaf;
    node->left = node->right = idx_no_sibling;
}

}  // namespace

void Index::init_basic_node(index_node_st* node, uint64_t key_length, bool leaf) const {
    init_common(node, node_size(), header_.binary ? 0 : key_length, leaf);
}

void Index::init_compact_node(index_node_st* node, uint64_t key_length, uint64_t max_record,
                              uint64_t max_duplicate, uint64_t max_trailing, bool leaf) const {
    compact_geometry_st g =
        calc_compact_node_geometry(max_record, max_duplicate, max_trailing, node_size());
    init_common(node, node_size(), key_length, leaf);
    node->compact = true;
    node->free_bytes = static_cast<uint32_t>(compact_area(node));
    node->bytes_per_entry = g.bytes_per_entry;
    node->record_mask = g.record_mask;
    node->record_bits = g.record_bits;
    node->duplicate_mask = g.duplicate_mask;
    node->duplicate_bits = g.duplicate_bits;
    node->trailing_mask = g.trailing_mask;
    node->trailing_bits = g.trailing_bits;
}

void Index::init_bitmap_node(index_node_st* node, uint64_t first_record) const {
    init_common(node, node_size(), 0, true);
    node->bitmap = true;
    node->first_record = first_record;
}

void Index::clone_node(index_node_st const* source, index_node_st* target) const {
    init_common(target, source->size, source->key_length, source->leaf);
    target->compact = source->compact;
    target->bitmap = source->bitmap;
    if (source->compact) {
        target->free_bytes = static_cast<uint32_t>(compact_area(target));
        target->bytes_per_entry = source->bytes_per_entry;
        target->record_mask = source->record_mask;
        target->record_bits = source->record_bits;
        target->duplicate_mask = source->duplicate_mask;
        target->duplicate_bits = source->duplicate_bits;
        target->trailing_mask = source->trailing_mask;
        target->trailing_bits = source->trailing_bits;
    }
}

}  // namespace tarvokit
