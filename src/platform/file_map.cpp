// Shared mappings over mmap(2) and mremap(2).
#include "platform/file_map.h"

#include <sys/mman.h>

namespace tarvokit {

// These calls turn MAP_FAILED into null, so one test covers every refusal; callers keep the
// length, which os_remap and os_unmap need again.
void const* os_map_read(int fd, size_t length) noexcept {
    if (length == 0) return nullptr;
    void* block = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return nullptr;
    return block;
}

void* os_map_write(int fd, size_t length) noexcept {
    if (length == 0) return nullptr;
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (block == MAP_FAILED) return nullptr;
    return block;
}

void* os_remap(void* block, size_t old_length, size_t new_length) noexcept {
    // The block may move, so after success pointers into the old address are dead.
    void* moved = ::mremap(block, old_length, new_length, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) return nullptr;
    return moved;
}

void os_unmap(void const* block, size_t length) noexcept {
    // Null is skipped, so the result of a refused or zero-length mapping may be passed here.
    if (block != nullptr) ::munmap(const_cast<void*>(block), length);
}

}  // namespace tarvokit
