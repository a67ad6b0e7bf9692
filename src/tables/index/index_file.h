// IndexFile: one open compound index file, shared by all its tags.
//
// It reads and writes tag headers and nodes (every block checked as it is
// read; damage is dbf_index_file_corrupted naming this file), keeps the
// node cache, the end offset where new blocks go, and the index lock: one
// exclusive byte at 0x7FFFFFFE that serialises changes between processes,
// and the change stamp by which readers that take no lock learn whether a
// change ran while they read.
//
// Every block, the stamp and the mark are read and written through a shared
// mapping of the file (SharedMap) where it holds them, and through the file
// otherwise; the two show the same bytes, so the rules below are the same
// either way.
//
// A commit's changes are deferred: the nodes and tag headers it writes stay
// in memory (dirty nodes in the cache) and go to the file in offset order,
// runs of adjacent blocks in one call, before the change mark is cleared.
// In a shared file that happens when the statement ends. A file no other
// process can open (not FileShared) takes no byte lock, and its mark stays
// from the first change of a run of statements to the run's end (at close,
// or before any change of another kind): a process killed in the run leaves
// the mark, and the next writer builds the tags again from the table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/shared_map.h"
#include "tables/index/index_format.h"
#include "tables/index/node_cache.h"

namespace tarvokit {

class Charset;
class File;
class Index;

class IndexFile {
public:
    // Node data the cache may hold per index file: enough for the upper
    // levels and the leaves of a tag of a million short keys.
    static constexpr size_t default_cache_bytes = size_t{16} << 20;
    static constexpr int64_t lock_offset = 0x7FFFFFFE;

    // Takes ownership of `file`. A private file (a cursor's, which only
    // this engine reads) takes keys up to 240 characters of `charset` in
    // wide nodes (index_format.h); any other keeps the format's 240 bytes.
    IndexFile(File* file, Charset const* charset, bool private_file = false);
    ~IndexFile();
    IndexFile(IndexFile const&) = delete;
    IndexFile& operator=(IndexFile const&) = delete;

    File* file() const noexcept { return file_; }
    Charset const* charset() const noexcept { return charset_; }
    bool shared() const noexcept;
    // Whether only this engine reads the file (a cursor's).
    bool private_file() const noexcept { return private_file_; }
    // The longest key a tag of this file may have (idx_key_limit).
    size_t key_limit() const noexcept { return key_limit_; }

    // Reads `length` bytes at `offset`; false when the file holds fewer
    // (or another program cut it under the mapping): a block that cannot
    // be read whole is damage.
    bool read_bytes(uint64_t offset, void* target, size_t length);
    // Writes `length` bytes at `offset`: a store into the mapping where it
    // holds them, else a write call (blocks appended at the end), after
    // which the mapping knows that the file holds them. A write call
    // refused part way leaves the file cut back to whole blocks.
    void write_bytes(uint64_t offset, void const* source, size_t length);

    void read_header(idx_header_st* header, uint64_t offset);
    // Writes the header (kept until the scope's end in a deferred scope).
    void write_header(idx_header_st* header, uint64_t offset);
    // Whether a deferred scope or run already holds a header for `offset`:
    // its tag's version has been raised for it.
    bool header_pending(uint64_t offset) const noexcept;
    // The node at `offset`, parsed with the options of `tag`.
    void read_node(Index const* tag, uint64_t offset, index_node_st* node);
    // The cached node at `offset`, read first on a miss: no copy. The
    // pointer is valid while the cache's generation holds (see NodeCache):
    // at least until the next node is read or written.
    index_node_st const* node_view(Index const* tag, uint64_t offset);
    // Writes the block, then caches the node (which takes the serial of its
    // cached copy); in a deferred scope the node is cached dirty and
    // written when the scope (or run) ends.
    void write_node(index_node_st* node);
    // In a deferred scope, the cached node `view` (a node_view of this
    // file) to be changed where it is, counted as written: it moves to the
    // front with a new serial and is dirty. Null outside one (the caller
    // then writes a copy): a node changed in place there could not be
    // given back when its write fails.
    index_node_st* edit_cached_node(index_node_st const* view);

    bool lock();
    // The lock for a change. A file whose length is not a whole number of
    // blocks is refused as damage (the lock given back) before anything is
    // written: a block added at its end would not start on a block
    // boundary. Such a file is still read.
    void lock_for_changes();
    void unlock();
    bool locked() const noexcept { return locked_; }
    uint64_t lock_counter() const noexcept { return lock_counter_; }
    // Counts the times the stamp was found changed (by another process) or
    // unknown: a tag header checked at the same epoch is still the file's
    // while the stamp is proved unchanged (see versions_settled).
    uint64_t epoch() const noexcept { return epoch_; }
    // Whether nothing can have changed since the epoch's stamp without the
    // stamp showing it: under the lock, under a shared hold, or inside a
    // guarded reader's move whose stamp is looked at after it.
    bool versions_settled() const noexcept { return locked_ || held_ || guarded_; }
    // A reader's move that looks at the stamp after it (stamp_unchanged).
    void guard_move(bool on) noexcept { guarded_ = on; }
    // The most records the tags' entries may name, as the table measured it
    // under the lock: kept while the epoch lasts, since no other process
    // can have added an entry without changing the stamp (0 when unknown).
    uint64_t record_bound() const noexcept { return bound_epoch_ == epoch_ ? record_bound_ : 0; }
    void prove_record_bound(uint64_t bound) noexcept {
        record_bound_ = bound;
        bound_epoch_ = epoch_;
    }

    // Where the next block is allocated; the file's size when opened and
    // whenever the lock is taken or another process is seen to grow it
    // (the mapping's known length follows each measure).
    uint64_t end_offset() const noexcept { return end_; }
    void refresh_end();
    // Reserves `size` bytes at the end of the file (under the index lock).
    uint64_t allocate(uint64_t size) {
        uint64_t at = end_;
        end_ += size;
        return at;
    }
    // The most 512-byte blocks the file holds: the bound of every walk.
    uint64_t block_count() const noexcept { return end_ / idx_node_size; }

    NodeCache& cache() noexcept { return cache_; }
    // Nodes read from the file (cache misses), for tests and statistics.
    uint64_t node_reads() const noexcept { return node_reads_; }

    [[noreturn]] void corrupted() const;

    // ---- the change mark ----
    // A change of this file was cut short (another process died in it):
    // every use of its tags is refused until the file is replaced.
    bool damaged() const noexcept { return damaged_; }
    // Starts a writing scope: the mark goes into the directory header before
    // the scope's first write and the bytes it replaced come back at its end.
    // A deferred scope (a commit's changes of entries) keeps its nodes and
    // headers in memory until then and takes its new nodes from the free
    // chains; any other scope first ends an open run.
    void begin_changes(bool deferred = false);
    // Writes the mark now, if this scope (or run) has not yet.
    void mark_changing();
    // The end of the scope: clean writes what it kept and puts the old bytes
    // back (a deferred scope of an unshared file leaves that to the run's
    // end); a scope left by a failure after a write keeps the mark and
    // drops what it kept.
    void end_changes(bool clean);
    // The end of a scope that failed with every write past the end it
    // found, which the caller has cut the file back to: the stamp gets back
    // the bytes it had before the scope (mark and count), so the file is
    // as it was. A scope that went on an open run ends as a clean one.
    void withdraw_changes();
    // Ends an unshared file's run: its nodes and headers are written, then
    // the mark is cleared. Nothing when no run is open; a run found damaged
    // keeps its mark.
    void end_run();
    bool run_open() const noexcept { return marked_ && !in_changes_; }
    bool in_changes() const noexcept { return in_changes_; }
    // A change that could not be finished (an entry held back that could
    // not be put in, a write refused): what the run kept is dropped and its
    // mark stays, so the next writer builds the tags again.
    void spoil_run() noexcept;

    // A change made for the open run inside whatever scope is under way:
    // the scope's own failure before its first write still leaves the run
    // as it was (enter returns what leave puts back).
    bool enter_run_change() noexcept {
        bool was = scope_marked_;
        if (marked_) scope_marked_ = true;
        return was;
    }
    void leave_run_change(bool was) noexcept { scope_marked_ = was; }

    // ---- entries held back (Index::hold_entry) ----
    // The tags holding one: each is put in before the run's mark is
    // cleared, and dropped with what a failed scope kept.
    void add_holder(Index* tag) { holders_.push_back(tag); }
    void remove_holder(Index* tag) noexcept;
    // Looks for the mark. Under the lock a mark is a change cut short;
    // without it, the lock byte is first waited for and held shared while
    // the mark is read, so a writer still at work is waited out and only a
    // mark left by a dead one counts.
    void check_mark();
    // A reader's look after a failure or at a file found damaged: waits
    // out a writer as above, forgets the cached nodes, and answers whether
    // the file is sound now (a damaged one may have been repaired since).
    bool settle();
    // Starts the repair of a damaged file under the lock: the writes that
    // follow keep the mark, and end_changes(true) clears it. Every tree is
    // built again, so the free chains start empty; with the directory
    // (null: none readable) and the header offsets of the tags to be built
    // (each the header of one entry of the directory), every other block
    // is given to the new trees first, and what they leave joins the chain.
    void begin_repair(Index const* directory = nullptr,
                      std::vector<uint64_t> const* tag_headers = nullptr);
    static constexpr uint8_t change_mark[4] = {'T', 'V', 'K', '~'};
    static constexpr int64_t change_mark_offset = 16;

    // ---- blocks given back ----
    // A node that no tree reaches any more (one split into two new nodes,
    // one that left its level) is released: when its scope ends well it
    // joins a chain of free blocks of its size, which later changes take
    // their new nodes from before the file grows. A block therefore comes
    // back only in a later statement than the one that unlinked it, after
    // that statement's stamp changed, so a reader that could still reach
    // it through the tree it read finds its look at the stamp changed and
    // makes its move again. A failed scope drops what it released.
    //
    // The chains live in bytes of the directory's header that other
    // programs keep (free_heads_offset) and in the free blocks themselves
    // (free_block_magic, the block's own offset and the next one's); a
    // block taken that does not bear them, as another program's file may
    // have there, ends the chain: its blocks are left where they are. The
    // header's free-list word is never read or written.
    void release_node(uint64_t offset, size_t size);
    // The same for a node a delete took out of its tree: the delete that
    // unlinked it allocates nothing, so the block joins its chain at once
    // and the inserts of the same statement may take it (the statement's
    // stamp covers them all).
    void free_node(uint64_t offset, size_t size) { push_free(offset, size); }
    // Where a new node of `size` bytes goes: in a change of the tags'
    // entries or a repair the head of its chain when there is one, else
    // the file's end (allocate).
    uint64_t allocate_node(size_t size);
    static constexpr int64_t free_heads_offset = 24;
    static constexpr uint8_t free_block_magic[8] = {'T', 'V', 'K', 'f', 'r', 'e', 'e', '1'};

    // ---- the change stamp ----
    // The mark's four bytes and, after them, a count of the marks written
    // (reserved bytes of the directory header, kept by other programs). A
    // change writes both with its mark and again when it clears the mark,
    // so the stamp of a file changes when a change begins and again when it
    // ends. A reader's look reads the eight bytes in one call: the same
    // stamp as at its last look, without the mark, means that nothing it
    // read in between belonged to a change half made.
    static constexpr size_t stamp_size = 8;
    // True when the stamp is the one of this process's last look (or of
    // its last change) and bears no mark. The stamp read is remembered for
    // the next look when it bears no mark.
    bool stamp_unchanged();
    // Holds the lock byte shared: waits while a writer holds it and keeps
    // writers out until release_shared. The stamp read under the hold is
    // the next look's; a mark found then was left by a dead writer and
    // makes the file damaged.
    void hold_shared();
    void release_shared() noexcept;

private:
    bool mark_set();
    void cut_to_whole_blocks() noexcept;
    bool mark_set_without_writer();
    void lock_byte_shared();
    void unlock_byte_shared() noexcept;
    bool lock_shared_file();
    // Writes the dirty nodes in offset order (stores into the mapping, or
    // one write call for each run of adjacent blocks past its end), then
    // the kept headers.
    void write_back();
    void drop_pending() noexcept;
    void put_in_held();
    void clear_mark();
    static void spill(void* self, index_node_st const& node);
    // The stamp with `count` marks written and the given mark bytes.
    void write_stamp(uint8_t const* mark, uint32_t count);
    // Takes `bytes` as the last look's stamp when it bears no mark; a stamp
    // other than the last look's starts a new epoch.
    void remember_stamp(uint8_t const* bytes) noexcept;
    // The free chains: their heads as the file holds them (read under the
    // lock when first needed), the blocks a scope released, linked when it
    // ends well, and the blocks a repair hands out first.
    static size_t chain_of(size_t size) noexcept { return size == idx_node_size ? 0 : 1; }
    void load_free_heads();
    void link_released();
    void link_reclaimed();
    void push_free(uint64_t offset, size_t size);
    void write_free_heads();
    void forget_free_changes() noexcept;
    void reclaim_blocks(Index const* directory, std::vector<uint64_t> const& tag_headers);

    File* file_;
    Charset const* charset_;
    uint64_t end_ = 0;
    bool locked_ = false;
    uint64_t lock_counter_ = 0;
    uint64_t node_reads_ = 0;
    bool damaged_ = false;
    bool in_changes_ = false;
    // The mark is down (this scope's, or the run's an unshared file keeps).
    bool marked_ = false;
    // This scope has reached its writes (mark_changing).
    bool scope_marked_ = false;
    uint8_t replaced_[4] = {};
    // The whole stamp this scope's mark replaced, and whether this scope
    // wrote that mark (no run was open before it).
    uint8_t replaced_stamp_[stamp_size] = {};
    bool scope_wrote_mark_ = false;
    // The stamp as this process last read or wrote it under the lock it
    // holds now (mark_known_), so a change need not read it again.
    uint8_t mark_bytes_[stamp_size] = {};
    bool mark_known_ = false;
    // The stamp of the last look without a mark (seen_known_).
    uint8_t seen_[stamp_size] = {};
    bool seen_known_ = false;
    uint64_t epoch_ = 0;
    uint64_t record_bound_ = 0;
    uint64_t bound_epoch_ = UINT64_MAX;
    bool held_ = false;
    bool guarded_ = false;
    // Deferred writing: the scope's (or run's) headers, and scratch space
    // for write_back.
    bool deferred_ = false;
    struct pending_header_st {
        uint64_t offset;
        uint8_t raw[idx_header_size];
    };
    std::vector<pending_header_st> headers_;
    std::vector<Index*> holders_;
    std::vector<index_node_st const*> dirty_;
    std::vector<uint8_t> run_bytes_;
    uint32_t free_heads_[2] = {};
    bool free_known_ = false;
    bool free_heads_dirty_ = false;
    // Whether this scope takes new nodes from the chains.
    bool reuse_ = false;
    struct released_block_st {
        uint64_t offset;
        size_t size;
    };
    std::vector<released_block_st> released_;
    std::vector<uint64_t> reclaimed_;  // highest offset first
    NodeCache cache_;
    SharedMap map_;
    bool private_file_;
    size_t key_limit_;
};

}  // namespace tarvokit
