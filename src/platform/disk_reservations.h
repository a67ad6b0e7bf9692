// Disk space a process holds ahead of need, given back when a write finds
// the disk full.
//
// A file written through a mapping is grown in large steps ahead of its
// contents (tables/dbf/record_map.h), so that a store into the mapping can
// never fault for want of space. On a nearly full disk those blocks would
// refuse the writes of other files that fit without them. So every holder
// of such a reservation registers a way to give it back, and a write that
// fails with ENOSPC asks this thread's holders to give theirs back and is
// tried once more. Only the calling thread's holders are asked: a holder
// is used by one thread at a time, and giving back changes its file's
// length under it.
#pragma once

namespace tarvokit {

// Cuts the holder's file back to what it holds; noexcept, and it may
// withdraw the holder (disk_reservation_withdraw) as it does.
using disk_give_back_fn = void (*)(void* holder) noexcept;

// Registers `holder`, bound to the calling thread (again: nothing new).
void disk_reservation_hold(void* holder, disk_give_back_fn give_back);
// Forgets `holder` (not registered: nothing).
void disk_reservation_withdraw(void* holder) noexcept;
// Asks the calling thread's holders to give their space back; true when
// there was one to ask (a write refused for want of space may then fit).
bool disk_reservations_give_back() noexcept;

// The bytes the file system of the file open on `fd` has free for this
// process; -1 when it cannot tell.
long long os_free_disk_bytes(int fd) noexcept;

}  // namespace tarvokit
