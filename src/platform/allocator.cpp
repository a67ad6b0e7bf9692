// Allocation entry points of the engine and the allocator's set-up; see
// allocator.h.
#include "platform/allocator.h"

#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef TARVOKIT_MIMALLOC
#include <mimalloc.h>
#endif

namespace tarvokit {

void* mem_alloc(size_t size) {
#ifdef TARVOKIT_MIMALLOC
    void* p = mi_malloc(size == 0 ? 1 : size);
#else
    void* p = std::malloc(size == 0 ? 1 : size);
#endif
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* mem_realloc(void* block, size_t size) {
#ifdef TARVOKIT_MIMALLOC
    void* p = mi_realloc(block, size == 0 ? 1 : size);
#else
    void* p = std::realloc(block, size == 0 ? 1 : size);
#endif
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void mem_free(void* block) noexcept {
#ifdef TARVOKIT_MIMALLOC
    mi_free(block);
#else
    std::free(block);
#endif
}

bool allocator_option_in_environment(char const* const* env, char const* option) noexcept {
    static constexpr char prefix[] = "mimalloc_";
    size_t prefix_length = sizeof prefix - 1, option_length = std::strlen(option);
    for (; env != nullptr && *env != nullptr; ++env) {
        char const* entry = *env;
        if (strncasecmp(entry, prefix, prefix_length) == 0 &&
            strncasecmp(entry + prefix_length, option, option_length) == 0 &&
            entry[prefix_length + option_length] == '=')
            return true;
    }
    return false;
}

#ifdef TARVOKIT_MIMALLOC
namespace {

allocator_arena_st first_arena;

// mimalloc maps a segment of its own at an address it picks from 2 TiB up,
// far from every other mapping of the process, so the kernel builds a
// branch of page tables from the top level down for it alone (and, with
// huge pages asked for, mimalloc first tries reserved huge pages, which a
// machine seldom has). The first arena is mapped by the engine instead,
// where the kernel puts mappings, beside the libraries, and handed to
// mimalloc, which takes its segments from arenas first: on a virtual
// machine whose page tables go through the hypervisor that took a tenth
// off a small CGI request's processor time. It is one segment's size and
// alignment; the memory is reserved, not committed, and later segments
// come from mimalloc as before.
bool reserve_first_arena(bool huge_pages) noexcept {
    size_t const size = allocator_first_arena_size;
    void* mapped = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return false;
    char* raw = static_cast<char*>(mapped);
    char* start = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + size - 1) & ~(size - 1));
    if (start != raw) munmap(raw, static_cast<size_t>(start - raw));
    munmap(start + size, static_cast<size_t>(raw + 2 * size - (start + size)));
    if (huge_pages) madvise(start, size, MADV_HUGEPAGE);
    // Mapped readable and writable (committed, in mimalloc's words), of
    // ordinary pages as far as mimalloc knows, zeroed, on any node, and
    // open to every heap.
    bool const committed = true, large_pages = false, zeroed = true, exclusive = false;
    int const any_node = -1;
    mi_arena_id_t id = 0;
    if (!mi_manage_os_memory_ex(start, size, committed, large_pages, zeroed, any_node, exclusive, &id)) {
        munmap(start, size);
        return false;
    }
    first_arena = {start, size, id};
    return true;
}

}  // namespace

allocator_arena_st allocator_first_arena() noexcept { return first_arena; }
#endif

// mimalloc gives the pages that fell free back to the kernel after a delay
// counted on the wall clock (25 ms by default) and faults them in again at
// the next allocation. A compiler that builds and drops trees, or a
// program that fills and empties arrays, then spends about half its
// processor time in those system calls and page faults, the more so on a
// loaded machine where the same work takes longer on the wall clock. A
// delay of seconds keeps the pages for the next use and still returns
// what a long-running program no longer needs. Newer mimalloc calls the
// delay purge_delay and takes decommit_delay as its older name.
//
// Its segments are asked for as huge pages (the kernel's transparent huge
// pages where no reserved ones exist): mimalloc spreads a program's first
// blocks over a page per size class, so a short program, a CGI request
// above all, otherwise takes about a hundred page faults before its work
// starts, and with huge pages a few.
//
// The first segments come from an arena the engine maps itself (see
// reserve_first_arena), and are asked for as huge pages in the same way.
void allocator_start() noexcept {
#ifdef TARVOKIT_MIMALLOC
    mi_option_disable(mi_option_show_errors);
    if (!allocator_option_in_environment(environ, "large_os_pages"))
        mi_option_enable(mi_option_large_os_pages);
    static bool const arena_reserved =
        reserve_first_arena(mi_option_is_enabled(mi_option_large_os_pages));
    (void)arena_reserved;
    if (allocator_option_in_environment(environ, "purge_delay") ||
        allocator_option_in_environment(environ, "decommit_delay"))
        return;
#if MI_MALLOC_VERSION >= 210
    mi_option_set(mi_option_purge_delay, allocator_purge_delay_ms);
#else
    mi_option_set(mi_option_decommit_delay, allocator_purge_delay_ms);
#endif
#endif
}

}  // namespace tarvokit
