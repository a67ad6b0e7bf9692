// Memory hints through madvise; see memory_advice.h.
#include "platform/memory_advice.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tarvokit {

// Rounds the block inward to page boundaries, as madvise refuses an unaligned start.
void advise_large_pages(void* block, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    static long const page = sysconf(_SC_PAGESIZE);
    if (block == nullptr || page <= 0) return;
    uintptr_t const mask = static_cast<uintptr_t>(page) - 1;
    // With 4096-byte pages, 10000 bytes at address 4100 give 8192 to 12288, one page.
    uintptr_t first = (reinterpret_cast<uintptr_t>(block) + mask) & ~mask;
    uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~mask;
    // With no whole page inside, last - first could wrap.
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace tarvokit
