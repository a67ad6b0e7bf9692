// RecordMap: a table file's bytes read, and for a table open for writing
// also written, through a shared mapping of the file (platform/shared_map.h)
// instead of with one system call each.
//
// Reading: random reads of single records (a SEEK, a GO, a record lock's
// fresh copy, the header under the append lock) cost a system call each
// through the file, a copy through the mapping. The mapping shows the page
// cache, so another process's writes to the file are seen at the next read
// (on a local file system: NFS and the like are not supported). What the
// file is known to hold bounds every read from it: the bound grows when a
// read from the file finds more or a write call of this process puts more
// there, and shrinks when the table cuts its file back, so no page beyond
// the file's end is touched by this engine's doing. The caller reads only
// what cannot be cut meanwhile (records the header counts: processes of
// this engine cut back only an uncounted append).
//
// Another program may still cut the file below its count while it is
// mapped. Copies through a mapping another process may share are guarded:
// a copy that touches a page past the new end answers `cut` instead of
// faulting, the bound shrinks to the file's measured length, and the
// caller reports the damage or does the work through the file. A cut
// inside a page is not seen by the mapping; the damage shows at the next
// read through the file or open (a count the file does not hold is
// refused).
//
// Three modes:
// - reading (attach): copies only; mapped at the first read that finds
//   bytes in the file.
// - sharing (attach_shared, a table open for writing that other processes
//   share): stores into the mapping take the place of write calls for
//   bytes the file is known to hold (a changed record, the header, when
//   one store_once covers the change: see DbfFile::commit_at). They
//   reach the page cache at once, as a write call's bytes do: other
//   processes see them at once and they outlive a killed process. The
//   mapping never changes the file's length, which other processes
//   measure: bytes past the known end (an appended record) are written
//   with a write call, and wrote() then extends the bound.
// - alone (attach_writable, a file no other process may open): every store
//   goes into the mapping. The file is grown in large steps ahead of the
//   stores, its new bytes zero; settle() cuts it back to its true length
//   (at close, and before anything reads it by name or changes its
//   length). A process killed before that leaves only zero bytes past what
//   it wrote, which no record begins with, and the redo slot at the file's
//   end (redo_slot.h), through which a record too wide for one store is
//   rewritten (store_whole). Each step of growth reserves its blocks
//   (os_reserve) before anything is stored there: a full disk or the
//   file-size limit fails the growth, the mapping is given up, and the
//   write call that takes the store's place reports the error; a store
//   never faults for want of space. Its copies are guarded too, for a
//   program outside this engine that cuts the file: a store or read that
//   touches a page past the new end answers `cut` and the table reports
//   the damage. Neither growth nor settling extends a file found shorter
//   than this mapping left it. Near a full disk a step takes at most half
//   the free space past what the store needs, and a write of this thread
//   that finds the disk full gets the step's blocks back (the file settled
//   to the bytes stored) before it is tried again: growing ahead never
//   refuses a write that fits without it (platform/disk_reservations.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/shared_map.h"

namespace tarvokit {

class RecordMap {
public:
    using Copy = SharedMap::Copy;

    RecordMap() = default;
    ~RecordMap() { reset(); }
    RecordMap(RecordMap const&) = delete;
    RecordMap& operator=(RecordMap const&) = delete;

    // Maps the file open on `fd` for reading from now on (-1: none).
    void attach(int fd) noexcept {
        reset();
        map_.bind(fd);
    }
    // Maps the file open on `fd` (for reading and writing), known to hold
    // `length` bytes, for reading and writing in place; false (nothing
    // mapped) when the system refuses.
    bool attach_shared(int fd, uint64_t length) noexcept;
    // Maps the file open on `fd`, `length` bytes long, for reading and
    // writing, its length this process's to change, with a redo slot for
    // images of `slot_image` bytes; false (nothing mapped) when the system
    // refuses.
    bool attach_writable(int fd, uint64_t length, size_t slot_image) noexcept;
    bool attached() const noexcept { return map_.fd() >= 0; }
    // Whether the file's length is this mapping's (alone): grown ahead,
    // settled, and what a failed append wrote zeroed instead of cut.
    bool alone() const noexcept { return mode_ == Mode::alone; }
    // Whether the mapping holds the `length` bytes at `offset`.
    bool holds(uint64_t offset, size_t length) const noexcept { return map_.holds(offset, length); }
    // Copies the `length` bytes at `offset` into `out`: `outside` when the
    // mapping does not hold them (read them through the file), `cut` when
    // another program cut the file below them (`out` then holds part of
    // them).
    Copy copy(uint64_t offset, void* out, size_t length) noexcept {
        return map_.read(offset, out, length);
    }
    // A read from the file found `size` bytes in it: the mapping covers
    // them (and the rest of the file) from now on, mapped again, larger,
    // when needed.
    void found(uint64_t size) noexcept;
    // A write call of this process put bytes up to `size` in the file.
    void wrote(uint64_t size) noexcept {
        if (mode_ == Mode::sharing) found(size);
    }
    // Stores `length` bytes at `offset`. `outside` when the caller must
    // write them through the file instead: reading, or sharing and the
    // bytes lie past the known end; alone and the file cannot grow (the
    // mapping is then given up). `cut` when another program cut the file
    // below them (part of them may be stored).
    Copy store(uint64_t offset, void const* data, size_t length) noexcept;
    // Stores the `width` bytes at `offset` with one store instruction
    // (platform/store_once.h), so that a process killed meanwhile leaves
    // them all old or all new. `outside` when the caller must write them
    // through the file instead: reading, or the mapping does not hold
    // them; `cut` as above (nothing stored).
    Copy store_once(uint64_t offset, void const* data, size_t width) noexcept;
    // Alone: rewrites the `length` bytes at `offset` (the slot's image
    // length, bytes the mapping holds) through the redo slot, so that a
    // process killed meanwhile leaves them whole or an armed slot that
    // makes them whole; the slot is cleared after. `outside` when the
    // caller must write them through the file instead, `cut` as above.
    Copy store_whole(uint64_t offset, void const* data, size_t length) noexcept;
    // The file's bytes from `size` on are no longer to be read; a mapping
    // alone also zeroes what was stored there (a failed append).
    void cut(uint64_t size) noexcept;
    // Alone: the file cut to its true length `size` when it was grown past
    // it. False when the system refused, or when the file is shorter than
    // `size` (another program cut it: it is left as it is).
    bool settle(uint64_t size) noexcept;
    // Unmaps; a mapping alone is settled by its owner first.
    void reset() noexcept;

private:
    enum class Mode : uint8_t { reading, sharing, alone };

    Copy store_alone(uint64_t offset, void const* data, size_t length) noexcept;
    Copy grow(uint64_t end) noexcept;
    uint64_t within_free_space(uint64_t need, uint64_t want) const noexcept;
    static void give_back(void* self) noexcept;
    bool clear_slot() noexcept;
    bool cut_short() const noexcept;
    size_t reserved() const noexcept;

    SharedMap map_;
    Mode mode_ = Mode::reading;
    uint64_t length_ = 0;  // alone: the file's length now (grown ahead)
    size_t slot_image_ = 0;  // alone: the redo slot's image length (0: no slot)
    bool slot_used_ = false;  // alone: the slot at the file's end holds a seal
};

}  // namespace tarvokit
