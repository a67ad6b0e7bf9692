// The engine's allocator: mimalloc when the build enables it, the C library's
// malloc otherwise (sanitizer builds, which must see every allocation).
#pragma once

#include <cstddef>

namespace tarvokit {

// Whether code above may keep freed blocks for reuse instead of giving
// them back: not in the sanitizer builds, whose allocator must see every
// block's life.
#ifdef TARVOKIT_MIMALLOC
constexpr bool allocator_blocks_may_be_kept = true;
#else
constexpr bool allocator_blocks_may_be_kept = false;
#endif

void* mem_alloc(size_t size);
void* mem_realloc(void* block, size_t size);
void mem_free(void* block) noexcept;

// Sets the allocator's options for the engine as it loads: its error
// messages off (they would reach the host's console), huge pages for its
// segments unless the environment says (MIMALLOC_LARGE_OS_PAGES), and the
// delay below, unless the environment sets that delay
// (MIMALLOC_PURGE_DELAY or MIMALLOC_DECOMMIT_DELAY, any letter case, as
// mimalloc reads them). The first call also maps the first arena (below).
void allocator_start() noexcept;

// The milliseconds a page that fell free stays committed before mimalloc
// gives it back to the kernel, unless the environment says otherwise.
constexpr long allocator_purge_delay_ms = 10000;

// The arena the engine maps for mimalloc's first segments as it loads
// (allocator.cpp says why): where it lies, its size and mimalloc's id for
// it; a null start when the mapping failed and mimalloc maps its own.
#ifdef TARVOKIT_MIMALLOC
constexpr size_t allocator_first_arena_size = size_t(32) << 20;

struct allocator_arena_st {
    void* start = nullptr;
    size_t size = 0;
    int id = 0;
};
allocator_arena_st allocator_first_arena() noexcept;
#endif

// Whether the environment `env` (a null-ended list of NAME=VALUE) sets
// the allocator option `option` ("purge_delay"): MIMALLOC_ and the name,
// in any letter case.
bool allocator_option_in_environment(char const* const* env, char const* option) noexcept;

}  // namespace tarvokit
