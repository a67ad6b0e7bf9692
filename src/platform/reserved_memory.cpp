// Reserved blocks through anonymous mappings; see reserved_memory.h.
#include "platform/reserved_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace tarvokit {

void* os_reserve_zeroed(size_t bytes) noexcept {
    // mmap refuses a length of zero, so zero bytes are mapped as one; os_release_reserved makes
    // the same substitution to unmap the same length.
    void* block = mmap(nullptr, bytes == 0 ? 1 : bytes, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void os_release_reserved(void* block, size_t bytes) noexcept {
    if (block != nullptr) munmap(block, bytes == 0 ? 1 : bytes);
}

std::vector<std::pair<char*, char*>> os_touched_ranges(char* begin, char* end) {
    std::vector<std::pair<char*, char*>> ranges;
    if (begin >= end) return ranges;
    static uintptr_t const page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    // mincore needs a page-aligned start, so begin is rounded down and the page count rounded up:
    // with 4096-byte pages, begin 0x1800 and end 0x3001 give first 0x1000 and 3 pages.
    uintptr_t first = reinterpret_cast<uintptr_t>(begin) & ~(page - 1);
    size_t pages = (reinterpret_cast<uintptr_t>(end) - first + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(first), pages * page, resident.data()) != 0) {
        ranges.emplace_back(begin, end);
        return ranges;
    }
    for (size_t i = 0; i < pages;) {
        if (!(resident[i] & 1)) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < pages && (resident[j] & 1)) ++j;
        char* from = reinterpret_cast<char*>(first + i * page);
        char* to = reinterpret_cast<char*>(first + j * page);
        // A run starts and ends on page boundaries, which may lie outside the request, so both
        // ends are clipped to [begin, end).
        ranges.emplace_back(from < begin ? begin : from, to > end ? end : to);
        i = j;
    }
    return ranges;
}

}  // namespace tarvokit
