// Copies between memory and a shared mapping of a file that other programs
// may cut short while it is mapped.
//
// Touching a mapped page that lies wholly past the file's end raises
// SIGBUS. A table shared with other processes is mapped on the strength of
// what its header counts, but a program outside this engine may still cut
// the file; a copy through these functions then answers false instead of
// killing the process, and the caller reports the damage (or does the same
// work through the file, where a short read or a write at the true end is
// an ordinary result). The first call installs a SIGBUS handler that turns
// a fault inside such a copy into the false answer and hands every other
// SIGBUS to the handler that was there before it (the default: the process
// ends, as it would have without this one).
//
// A guarded copy costs a register save (sigsetjmp without the signal mask)
// and two thread-local stores: cheap beside the system call it replaces.
#pragma once

#include <cstddef>

namespace tarvokit {

// Copies `length` bytes from the mapped `source` to `target`; false when a
// mapped page past the file's end was touched (`target` then holds part of
// the bytes).
bool os_mapped_read(void* target, void const* source, size_t length) noexcept;
// Copies `length` bytes from `source` into the mapped `target`; false as
// above (part of the bytes may have been stored).
bool os_mapped_write(void* target, void const* source, size_t length) noexcept;
// Stores the `width` bytes at `source` into the mapped `target` with one
// store instruction (platform/store_once.h); false as above (nothing
// stored).
bool os_mapped_store_once(void* target, void const* source, size_t width) noexcept;

}  // namespace tarvokit
