// Allocation entry points of the engine and the allocator's set-up; see
// allocator.h.
#include "platform/allocator.h"

#include <strings.h>
#include <unistd.h>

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
void allocator_start() noexcept {
#ifdef TARVOKIT_MIMALLOC
    mi_option_disable(mi_option_show_errors);
    if (!allocator_option_in_environment(environ, "large_os_pages"))
        mi_option_enable(mi_option_large_os_pages);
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
