// The standard streams over POSIX: whether a descriptor is a terminal, and
// writes that neither fail visibly nor end the process.
#pragma once

#include <cstddef>

namespace tarvokit {

// isatty(3).
bool os_is_terminal(int fd) noexcept;

// Writes all n bytes, continuing short writes and retrying EINTR. A failed
// write is dropped: a closed pipe raises no SIGPIPE (it is blocked on this
// thread around the write, and one it caused is consumed), so output to a
// reader that went away never kills the process. False when bytes were lost.
bool os_write_quietly(int fd, void const* data, size_t n) noexcept;

}  // namespace tarvokit
