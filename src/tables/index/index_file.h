// IndexFile: one open compound index file, shared by all its tags.
//
// It reads and writes tag headers and nodes (every block checked as it is
// read; damage is dbf_index_file_corrupted naming this file), keeps the
// node cache, the end offset where new blocks go, and the index lock: one
// exclusive byte at 0x7FFFFFFE that serialises changes between processes,
// and the change stamp by which readers that take no lock learn whether a
// change ran while they read.
#pragma once

#include <cstddef>
#include <cstdint>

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

    // Takes ownership of `file`.
    IndexFile(File* file, Charset const* charset);
    ~IndexFile();
    IndexFile(IndexFile const&) = delete;
    IndexFile& operator=(IndexFile const&) = delete;

    File* file() const noexcept { return file_; }
    Charset const* charset() const noexcept { return charset_; }
    bool shared() const noexcept;

    void read_header(idx_header_st* header, uint64_t offset);
    void write_header(idx_header_st* header, uint64_t offset);
    // The node at `offset`, parsed with the options of `tag`.
    void read_node(Index const* tag, uint64_t offset, index_node_st* node);
    // The cached node at `offset`, read first on a miss: no copy. The
    // pointer is valid until the next node is read or written.
    index_node_st const* node_view(Index const* tag, uint64_t offset);
    // Writes the block, then caches the node.
    void write_node(index_node_st* node);

    bool lock();
    void unlock();
    bool locked() const noexcept { return locked_; }
    uint64_t lock_counter() const noexcept { return lock_counter_; }

    // Where the next block is allocated; the file's size when opened and
    // whenever the lock is taken or another process is seen to grow it.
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
    void begin_changes() noexcept { in_changes_ = true; }
    // Writes the mark now, if this scope has not yet.
    void mark_changing();
    // The end of the scope: clean puts the old bytes back; a scope left by
    // a failure after a write keeps the mark.
    void end_changes(bool clean);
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
    // follow keep the mark, and end_changes(true) clears it.
    void begin_repair();
    static constexpr uint8_t change_mark[4] = {'T', 'V', 'K', '~'};
    static constexpr int64_t change_mark_offset = 16;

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
    bool mark_set_without_writer();
    void lock_byte_shared();
    void unlock_byte_shared() noexcept;
    // The stamp with `count` marks written and the given mark bytes.
    void write_stamp(uint8_t const* mark, uint32_t count);
    // Takes `bytes` as the last look's stamp when it bears no mark.
    void remember_stamp(uint8_t const* bytes) noexcept;

    File* file_;
    Charset const* charset_;
    uint64_t end_ = 0;
    bool locked_ = false;
    uint64_t lock_counter_ = 0;
    uint64_t node_reads_ = 0;
    bool damaged_ = false;
    bool in_changes_ = false;
    bool marked_ = false;
    uint8_t replaced_[4] = {};
    // The stamp as this process last read or wrote it under the lock it
    // holds now (mark_known_), so a change need not read it again.
    uint8_t mark_bytes_[stamp_size] = {};
    bool mark_known_ = false;
    // The stamp of the last look without a mark (seen_known_).
    uint8_t seen_[stamp_size] = {};
    bool seen_known_ = false;
    NodeCache cache_;
};

}  // namespace tarvokit
