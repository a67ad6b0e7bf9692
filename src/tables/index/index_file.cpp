// IndexFile: block reads with their checks, the node cache in front of
// them, the mapping or the file beneath them, the index lock, and the
// deferred writing of a commit's nodes.
#include "tables/index/index_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_io.h"
#include "services/file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

IndexFile::IndexFile(File* file, Charset const* charset, bool private_file)
    : file_(file),
      charset_(charset),
      cache_(default_cache_bytes / sizeof(index_node_st)),
      private_file_(private_file),
      key_limit_(idx_key_limit(private_file, charset ? charset->get_row().max_bytes : 1)) {
    cache_.set_spill(&IndexFile::spill, this);
    refresh_end();
    if (auto* disk = dynamic_cast<DiskFile*>(file_))
        map_.attach(disk->descriptor(), (file_->flags & FileWrite) != 0, end_);
}

// Closing ends the run: a failure leaves the mark, which the next writer
// repairs. A scope still open (a failure on the way) keeps its mark.
IndexFile::~IndexFile() {
    try {
        end_run();
    } catch (...) {
    }
    try {
        unlock();
    } catch (...) {
    }
    delete file_;
}

bool IndexFile::shared() const noexcept { return (file_->flags & FileShared) != 0; }

void IndexFile::corrupted() const { throw dbf_index_file_corrupted(this); }

void IndexFile::refresh_end() {
    int64_t size = file_seek_end(file_);
    end_ = size > 0 ? static_cast<uint64_t>(size) : 0;
    map_.measured(end_);
}

bool IndexFile::read_bytes(uint64_t offset, void* target, size_t length) {
    switch (map_.read(offset, target, length)) {
    case SharedMap::Copy::copied:
        return true;
    case SharedMap::Copy::cut:
        return false;
    case SharedMap::Copy::outside:
        break;
    }
    if (offset > INT64_MAX || file_->readex(static_cast<int64_t>(offset), target, length) != length) return false;
    map_.grew(offset + length);
    return true;
}

// A store cut short by another program's cut is made again by the write
// call, which writes at the file's true end as it would have without the
// mapping. A write refused part way (a full disk, the file-size limit)
// may have extended the file by part of a block: the file is cut back to
// whole blocks, which it was before (every write past its end is of whole
// blocks), so that the next writer can take the lock and repair it.
void IndexFile::write_bytes(uint64_t offset, void const* source, size_t length) {
    if (map_.write(offset, source, length) == SharedMap::Copy::copied) return;
    try {
        file_->writeex(static_cast<int64_t>(offset), source, length);
    } catch (...) {
        cut_to_whole_blocks();
        throw;
    }
    map_.grew(offset + length);
}

void IndexFile::cut_to_whole_blocks() noexcept {
    try {
        int64_t size = file_seek_end(file_);
        if (size <= 0 || size % static_cast<int64_t>(idx_node_size) == 0) return;
        file_->truncate(size - size % static_cast<int64_t>(idx_node_size));
        map_.measured(static_cast<uint64_t>(size - size % static_cast<int64_t>(idx_node_size)));
    } catch (...) {
    }
}

void IndexFile::read_header(idx_header_st* header, uint64_t offset) {
    TARVOKIT_TRACE();
    if (offset % idx_node_size != 0 || offset > INT64_MAX) corrupted();
    if (!read_bytes(offset, header->raw, idx_header_size)) corrupted();
    if (!parse_header(header, charset_, offset == 0, key_limit_)) corrupted();
}

// The directory's header holds the mark's place: it is never deferred, and
// its bytes 16 to 31, the stamp and the free chains' heads, are written on
// their own (a header read earlier holds them as they were then).
void IndexFile::write_header(idx_header_st* header, uint64_t offset) {
    if (in_changes_ && !scope_marked_) mark_changing();
    serialise_header(header);
    if (deferred_ && offset != 0) {
        for (pending_header_st& h : headers_) {
            if (h.offset != offset) continue;
            std::memcpy(h.raw, header->raw, idx_header_size);
            return;
        }
        pending_header_st fresh;
        fresh.offset = offset;
        std::memcpy(fresh.raw, header->raw, idx_header_size);
        headers_.push_back(fresh);
        return;
    }
    if (offset != 0) return write_bytes(offset, header->raw, idx_header_size);
    constexpr size_t kept_end = free_heads_offset + 8;
    write_bytes(0, header->raw, change_mark_offset);
    write_bytes(kept_end, header->raw + kept_end, idx_header_size - kept_end);
}

bool IndexFile::header_pending(uint64_t offset) const noexcept {
    for (pending_header_st const& h : headers_)
        if (h.offset == offset) return true;
    return false;
}

// The block is parsed into a node of its own and copied out only when it
// passed every check: a block that fails leaves the caller's node as it was.
void IndexFile::read_node(Index const* tag, uint64_t offset, index_node_st* node) {
    bool compact = tag->header().compact, binary = tag->header().binary;
    uint64_t key_length = tag->key_length();
    if (index_node_st const* hit = cache_.find(offset)) {
        // A block cached for a tag of another shape is parsed again.
        if (hit->key_length == (binary ? 0 : key_length) &&
            hit->compact == (hit->leaf && compact && !binary) && hit->bitmap == (hit->leaf && binary)) {
            *node = *hit;
            return;
        }
        // A block of another size is damage: tags never share blocks.
        if (hit->size != tag->node_size()) tag->corrupted();
        index_node_st fresh = *hit;
        if (!parse_node(&fresh, key_length, compact, binary, tag->pad(), end_)) tag->corrupted();
        cache_.store(fresh);  // stays dirty when it was
        *node = fresh;
        return;
    }
    size_t const size = tag->node_size();
    if (!node_offset_ok(offset, end_, size)) {
        // Another process may have grown the file since it was measured.
        refresh_end();
        if (!node_offset_ok(offset, end_, size)) tag->corrupted();
    }
    index_node_st fresh;
    if (size != fresh.size) fresh.reset(size);
    fresh.offset = offset;
    ++node_reads_;
    if (!read_bytes(offset, fresh.raw, size)) tag->corrupted();
    if (!parse_node(&fresh, key_length, compact, binary, tag->pad(), end_)) {
        // A child offset past the end as measured may name a block another
        // process has added since.
        uint64_t measured = end_;
        refresh_end();
        if (end_ == measured || !parse_node(&fresh, key_length, compact, binary, tag->pad(), end_))
            tag->corrupted();
    }
    cache_.store(fresh);
    *node = fresh;
}

index_node_st const* IndexFile::node_view(Index const* tag, uint64_t offset) {
    bool binary = tag->header().binary;
    if (index_node_st const* hit = cache_.find(offset)) {
        if (hit->key_length == (binary ? 0 : tag->key_length()) &&
            hit->compact == (hit->leaf && tag->header().compact && !binary) &&
            hit->bitmap == (hit->leaf && binary))
            return hit;
    }
    index_node_st node;
    read_node(tag, offset, &node);
    return cache_.find(offset);
}

void IndexFile::write_node(index_node_st* node) {
    if (in_changes_ && !scope_marked_) mark_changing();
    serialise_node(node);
    if (node->offset + node->size > end_) end_ = node->offset + node->size;
    if (deferred_) {
        node->serial = cache_.store(*node, true)->serial;
        return;
    }
    write_bytes(node->offset, node->raw, node->size);
    node->serial = cache_.store(*node)->serial;
}

index_node_st* IndexFile::edit_cached_node(index_node_st const* view) {
    if (!deferred_) return nullptr;
    if (in_changes_ && !scope_marked_) mark_changing();
    index_node_st* node = cache_.edit(view);
    serialise_node(node);
    return node;
}

// A file no other process can open takes no byte lock: its mark, end and
// stamp are this process's own, read once (the mark at open tells a change
// cut short; one of this process's runs is not damage).
bool IndexFile::lock() {
    if (locked_) return true;
    if (shared()) return lock_shared_file();
    locked_ = true;
    ++lock_counter_;
    if (!mark_known_ && !marked_) {
        mark_known_ = read_bytes(change_mark_offset, mark_bytes_, stamp_size);
        damaged_ = damaged_ || (mark_known_ && std::memcmp(mark_bytes_, change_mark, sizeof change_mark) == 0);
    }
    return true;
}

// Under the lock the mark is the whole truth: set, a change was cut short;
// clear, a damage seen before has been repaired since. The bytes read are
// kept for the first change under this lock. The stamp this process last
// saw or wrote proves that nobody changed the file since: the measured end
// and the tags' headers stay as they are.
bool IndexFile::lock_shared_file() {
    if (!file_->lock(lock_offset, 1)) throw file_lock_failed();
    locked_ = true;
    ++lock_counter_;
    mark_known_ = read_bytes(change_mark_offset, mark_bytes_, stamp_size);
    damaged_ = mark_known_ && std::memcmp(mark_bytes_, change_mark, sizeof change_mark) == 0;
    uint64_t epoch = epoch_;
    if (mark_known_) remember_stamp(mark_bytes_);
    else ++epoch_;
    if (epoch_ != epoch) refresh_end();
    return true;
}

void IndexFile::lock_for_changes() {
    lock();
    if (end_ % idx_node_size == 0) return;
    unlock();
    corrupted();
}

void IndexFile::unlock() {
    if (!locked_) return;
    locked_ = false;
    if (!shared()) return;
    mark_known_ = false;
    free_known_ = false;
    file_->unlock(lock_offset, 1);
}

// A dirty node that leaves the cache goes to the file: the mark is down.
void IndexFile::spill(void* self, index_node_st const& node) {
    auto* file = static_cast<IndexFile*>(self);
    file->write_bytes(node.offset, node.raw, node.size);
}

// Nodes the mapping holds are stored one by one; the rest, appended past
// the file's end, go in runs of adjacent blocks, one write call each.
void IndexFile::write_back() {
    run_bytes_.clear();  // what a refused write left there
    cache_.take_dirty(&dirty_);
    std::sort(dirty_.begin(), dirty_.end(),
              [](index_node_st const* a, index_node_st const* b) { return a->offset < b->offset; });
    constexpr size_t run_limit = size_t{256} << 10;
    uint64_t start = 0;
    auto flush = [&] {
        if (run_bytes_.empty()) return;
        write_bytes(start, run_bytes_.data(), run_bytes_.size());
        run_bytes_.clear();
    };
    for (index_node_st const* node : dirty_) {
        if (run_bytes_.empty() && map_.write(node->offset, node->raw, node->size) == SharedMap::Copy::copied)
            continue;
        if (!run_bytes_.empty() && (node->offset != start + run_bytes_.size() || run_bytes_.size() >= run_limit))
            flush();
        if (run_bytes_.empty()) start = node->offset;
        run_bytes_.insert(run_bytes_.end(), node->raw, node->raw + node->size);
    }
    flush();
    dirty_.clear();
    if (free_heads_dirty_) write_free_heads();
    // Mostly a tag or two, already in order: sorting moves whole headers.
    auto by_offset = [](pending_header_st const& a, pending_header_st const& b) { return a.offset < b.offset; };
    if (!std::is_sorted(headers_.begin(), headers_.end(), by_offset))
        std::sort(headers_.begin(), headers_.end(), by_offset);
    for (pending_header_st const& h : headers_) write_bytes(h.offset, h.raw, idx_header_size);
    headers_.clear();
}

// What a failed scope kept is dropped with every cached node: the tags'
// trees are built again before the next change.
void IndexFile::drop_pending() noexcept {
    cache_.discard();
    headers_.clear();
    forget_free_changes();
    std::vector<Index*> holders;
    holders.swap(holders_);
    for (Index* tag : holders) tag->drop_held();
}

void IndexFile::spoil_run() noexcept {
    drop_pending();
    damaged_ = true;
    marked_ = false;
}

void IndexFile::remove_holder(Index* tag) noexcept {
    auto at = std::find(holders_.begin(), holders_.end(), tag);
    if (at != holders_.end()) holders_.erase(at);
}

// Each tag takes itself off the list as it puts its entry in.
void IndexFile::put_in_held() {
    while (!holders_.empty()) holders_.back()->put_held();
}

}  // namespace tarvokit

namespace tarvokit {

// The stamp written is this process's own: with the mark cleared it is the
// next look's, since the cache and the headers hold what was written.
void IndexFile::write_stamp(uint8_t const* mark, uint32_t count) {
    uint8_t bytes[stamp_size];
    std::memcpy(bytes, mark, sizeof change_mark);
    store_le32(bytes + sizeof change_mark, count);
    write_bytes(change_mark_offset, bytes, stamp_size);
    std::memcpy(mark_bytes_, bytes, stamp_size);
    mark_known_ = locked_ || !shared();
    if (std::memcmp(bytes, change_mark, sizeof change_mark) != 0) {
        std::memcpy(seen_, bytes, stamp_size);
        seen_known_ = true;
    }
}

void IndexFile::begin_changes(bool deferred) {
    if (!deferred) end_run();
    in_changes_ = true;
    deferred_ = deferred;
    reuse_ = deferred;
    scope_marked_ = false;
    scope_wrote_mark_ = false;
}

void IndexFile::mark_changing() {
    if (!in_changes_) return;
    scope_marked_ = true;
    if (marked_) return;
    if (!mark_known_ && !read_bytes(change_mark_offset, mark_bytes_, stamp_size))
        corrupted();
    std::memcpy(replaced_, mark_bytes_, sizeof replaced_);
    std::memcpy(replaced_stamp_, mark_bytes_, stamp_size);
    write_stamp(change_mark, load_le32(mark_bytes_ + sizeof change_mark) + 1);
    marked_ = true;
    scope_wrote_mark_ = true;
}

void IndexFile::end_changes(bool clean) {
    bool deferred = deferred_;
    deferred_ = false;
    in_changes_ = false;
    reuse_ = false;
    if (!clean) released_.clear();
    // A scope that failed before its first write leaves a run as it was.
    if (!marked_ || (!clean && !scope_marked_)) return;
    if (!clean) return spoil_run();
    try {
        link_released();
    } catch (...) {
        spoil_run();
        throw;
    }
    if (deferred && !shared()) return;  // the run goes on
    clear_mark();
}

void IndexFile::withdraw_changes() {
    if (!in_changes_ || !scope_wrote_mark_) {
        end_changes(true);
        return;
    }
    in_changes_ = false;
    deferred_ = false;
    reuse_ = false;
    marked_ = false;
    scope_wrote_mark_ = false;
    drop_pending();
    try {
        write_stamp(replaced_stamp_, load_le32(replaced_stamp_ + sizeof change_mark));
    } catch (...) {
        damaged_ = true;  // the mark stays: the next writer rebuilds the tags
        throw;
    }
}

void IndexFile::end_run() {
    if (!marked_ || in_changes_) return;
    if (damaged_) {
        drop_pending();
        marked_ = false;
        return;
    }
    clear_mark();
}

// What was kept goes to the file before the mark is cleared, the entries
// held back first (a failure there has spoiled the run).
void IndexFile::clear_mark() {
    put_in_held();
    try {
        write_back();
    } catch (...) {
        spoil_run();
        throw;
    }
    if (!mark_known_ && !read_bytes(change_mark_offset, mark_bytes_, stamp_size))
        corrupted();
    write_stamp(replaced_, load_le32(mark_bytes_ + sizeof change_mark) + 1);
    damaged_ = false;
    marked_ = false;
}

bool IndexFile::mark_set() {
    uint8_t bytes[4] = {};
    if (!read_bytes(change_mark_offset, bytes, sizeof bytes)) return false;
    return std::memcmp(bytes, change_mark, sizeof bytes) == 0;
}

// Waits while a writer holds the lock byte, then holds it shared. A file
// that is not on disk has no other process to wait for.
void IndexFile::lock_byte_shared() {
    auto* disk = dynamic_cast<DiskFile*>(file_);
    if (disk == nullptr) return;
    if (int r = os_lock_range(disk->descriptor(), lock_offset, 1, false); r < 0) {
        if (r == -EINTR) throw file_lock_interrupted();
        throw file_lock_failed();
    }
}

void IndexFile::unlock_byte_shared() noexcept {
    if (auto* disk = dynamic_cast<DiskFile*>(file_)) os_unlock_range(disk->descriptor(), lock_offset, 1);
}

// The lock byte held shared for the read: no writer can be between its
// mark and its last write meanwhile.
bool IndexFile::mark_set_without_writer() {
    hold_shared();
    release_shared();
    return damaged_;
}

void IndexFile::remember_stamp(uint8_t const* bytes) noexcept {
    bool same = seen_known_ && std::memcmp(bytes, seen_, stamp_size) == 0;
    if (!same) ++epoch_;
    seen_known_ = std::memcmp(bytes, change_mark, sizeof change_mark) != 0;
    if (seen_known_) std::memcpy(seen_, bytes, stamp_size);
}

bool IndexFile::stamp_unchanged() {
    uint8_t bytes[stamp_size];
    if (!read_bytes(change_mark_offset, bytes, stamp_size)) corrupted();
    bool same = seen_known_ && std::memcmp(bytes, seen_, stamp_size) == 0;
    remember_stamp(bytes);
    return same;
}

void IndexFile::hold_shared() {
    lock_byte_shared();
    uint8_t bytes[stamp_size] = {};
    try {
        if (!read_bytes(change_mark_offset, bytes, stamp_size)) corrupted();
    } catch (...) {
        unlock_byte_shared();
        throw;
    }
    remember_stamp(bytes);
    damaged_ = !seen_known_;
    held_ = true;
}

void IndexFile::release_shared() noexcept {
    held_ = false;
    unlock_byte_shared();
}

// Reading the mark and then probing the lock would race a writer that
// ends its change in between; the shared hold closes that gap.
void IndexFile::check_mark() {
    if (damaged_) return;
    if (!mark_set()) return;
    if (locked_ || mark_set_without_writer()) damaged_ = true;
}

bool IndexFile::settle() {
    if (locked_) return !damaged_;
    damaged_ = mark_set_without_writer();
    cache_.clear();
    refresh_end();
    ++epoch_;
    return !damaged_;
}

// The nodes and headers a failed scope kept belong to the trees the repair
// abandons, and so do the blocks on the free chains.
void IndexFile::begin_repair(Index const* directory, std::vector<uint64_t> const* tag_headers) {
    drop_pending();
    in_changes_ = true;
    deferred_ = false;
    reuse_ = true;
    marked_ = scope_marked_ = true;
    std::memset(replaced_, 0, sizeof replaced_);
    free_heads_[0] = free_heads_[1] = 0;
    free_known_ = free_heads_dirty_ = true;
    // Blocks allocated past the file's length went with what was dropped.
    refresh_end();
    if (directory != nullptr && tag_headers != nullptr) reclaim_blocks(directory, *tag_headers);
}

}  // namespace tarvokit

namespace tarvokit {

// ---- blocks given back ----

// Outside a scope (tests that write nodes bare) a block is left as it is.
void IndexFile::release_node(uint64_t offset, size_t size) {
    if (in_changes_) released_.push_back(released_block_st{offset, size});
}

uint64_t IndexFile::allocate_node(size_t size) {
    if (!reuse_) return allocate(size);
    if (size == idx_node_size && !reclaimed_.empty()) {
        uint64_t at = reclaimed_.back();
        reclaimed_.pop_back();
        return at;
    }
    load_free_heads();
    uint32_t& head = free_heads_[chain_of(size)];
    if (head == 0) return allocate(size);
    uint64_t at = head;
    uint8_t bytes[28];
    bool sound = node_offset_ok(at, end_, size) && read_bytes(at, bytes, sizeof bytes) &&
                 std::memcmp(bytes + 12, free_block_magic, sizeof free_block_magic) == 0 &&
                 load_le32(bytes + 20) == at;
    uint32_t next = sound ? load_le32(bytes + 24) : 0;
    if (next != 0 && (next == at || !node_offset_ok(next, end_, size))) next = 0;
    head = next;
    free_heads_dirty_ = true;
    return sound ? at : allocate(size);
}

void IndexFile::load_free_heads() {
    if (free_known_) return;
    uint8_t bytes[8];
    bool read = read_bytes(free_heads_offset, bytes, sizeof bytes);
    free_heads_[0] = read ? load_le32(bytes) : 0;
    free_heads_[1] = read ? load_le32(bytes + 4) : 0;
    free_known_ = true;
}

void IndexFile::write_free_heads() {
    uint8_t bytes[8];
    store_le32(bytes, free_heads_[0]);
    store_le32(bytes + 4, free_heads_[1]);
    write_bytes(free_heads_offset, bytes, sizeof bytes);
    free_heads_dirty_ = false;
}

void IndexFile::forget_free_changes() noexcept {
    released_.clear();
    reclaimed_.clear();
    free_known_ = false;
    free_heads_dirty_ = false;
}

// A free block reads as no node of any tag (its count is more than a
// node holds), so a reader's stale way into it is damage that the reader's
// look at the stamp sorts out. A cached copy of the node it held is not
// written any more.
void IndexFile::push_free(uint64_t offset, size_t size) {
    load_free_heads();
    uint32_t& head = free_heads_[chain_of(size)];
    uint8_t block[idx_wide_node_size] = {};
    store_le16(block + 2, 0xFFFF);
    store_le32(block + 4, idx_no_sibling);
    store_le32(block + 8, idx_no_sibling);
    std::memcpy(block + 12, free_block_magic, sizeof free_block_magic);
    store_le32(block + 20, static_cast<uint32_t>(offset));
    store_le32(block + 24, head);
    cache_.forget_dirty(offset);
    write_bytes(offset, block, size);
    head = static_cast<uint32_t>(offset);
    free_heads_dirty_ = true;
}

void IndexFile::link_released() {
    for (released_block_st const& b : released_) push_free(b.offset, b.size);
    released_.clear();
    link_reclaimed();
}

// What a repair's trees left of the file's blocks, the lowest first in the
// chain.
void IndexFile::link_reclaimed() {
    for (uint64_t at : reclaimed_) push_free(at, idx_node_size);
    reclaimed_.clear();
}

// The blocks that stay through a repair: the directory's header and nodes
// and the tags' headers. Only when the directory names exactly the headers
// of the tags rebuilt is every other block free; else nothing is reclaimed
// (and neither is anything when the directory cannot be walked).
void IndexFile::reclaim_blocks(Index const* directory, std::vector<uint64_t> const& tag_headers) {
    uint64_t blocks = block_count();
    std::vector<bool> kept(blocks, false);
    auto keep = [&](uint64_t offset, uint64_t size) {
        if (offset % idx_node_size != 0 || offset + size > end_) return false;
        for (uint64_t b = offset / idx_node_size; b < (offset + size) / idx_node_size; ++b) kept[b] = true;
        return true;
    };
    keep(0, idx_header_size);
    std::vector<uint64_t> named;
    try {
        std::vector<uint64_t> pending{directory->header().root};
        uint64_t visits = 0;
        while (!pending.empty()) {
            uint64_t at = pending.back();
            pending.pop_back();
            if (++visits > blocks) return;
            index_node_st node;
            directory->read_node(at, &node);
            if (!keep(at, node.size)) return;
            key_iterator_st it;
            for (int32_t i = 0; i < node.count; ++i) {
                directory->goto_key(&node, &it, i);
                (node.leaf ? named : pending).push_back(node.leaf ? it.record : it.pointer);
            }
        }
    } catch (dbf_exception const&) {
        return;
    }
    std::vector<uint64_t> headers = tag_headers;
    std::sort(named.begin(), named.end());
    std::sort(headers.begin(), headers.end());
    if (named != headers) return;
    for (uint64_t h : headers)
        if (!keep(h, idx_header_size)) return;
    for (uint64_t b = blocks; b-- > 0;)
        if (!kept[b]) reclaimed_.push_back(b * idx_node_size);
}

}  // namespace tarvokit
