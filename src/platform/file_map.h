// Read-only mappings of open files into memory.
//
// A shared mapping shows the file's page cache itself: writes made through
// any descriptor of the file are seen in it at once, with no copy per read.
// Touching a mapped page that lies wholly beyond the file's end raises
// SIGBUS, so callers read only the part they know the file to hold.
#pragma once

#include <cstddef>

namespace tarvokit {

// Maps `length` bytes of `fd` from offset 0 for reading (the length may
// reach beyond the file's current end); null when the system refuses.
void const* os_map_read(int fd, size_t length) noexcept;
void os_unmap(void const* block, size_t length) noexcept;

}  // namespace tarvokit
