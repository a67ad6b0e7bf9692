// Shared mappings of open files into memory.
//
// A shared mapping shows the file's page cache itself: writes made through
// any descriptor of the file are seen in it at once, with no copy per read,
// and stores into a writable one reach the page cache at once, as a write
// call's bytes do (they outlive the process; like a write call's, they reach
// the disk when the system writes the page back). This holds for local file
// systems; over NFS and the like other machines see a mapping's stores late.
// Touching a mapped page that lies wholly beyond the file's end raises
// SIGBUS, so callers touch only the part they know the file to hold.
#pragma once

#include <cstddef>

namespace tarvokit {

// Maps `length` bytes of `fd` from offset 0 for reading (the length may
// reach beyond the file's current end); null when the system refuses.
void const* os_map_read(int fd, size_t length) noexcept;
// The same for reading and writing (`fd` open for both).
void* os_map_write(int fd, size_t length) noexcept;
// A mapping made longer (or shorter), moved when it must be; null when the
// system refuses, the old mapping then still in place.
void* os_remap(void* block, size_t old_length, size_t new_length) noexcept;
void os_unmap(void const* block, size_t length) noexcept;

}  // namespace tarvokit
