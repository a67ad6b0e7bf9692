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
// mimalloc reads them).
void allocator_start() noexcept;

// The milliseconds a page that fell free stays committed before mimalloc
// gives it back to the kernel, unless the environment says otherwise.
constexpr long allocator_purge_delay_ms = 10000;

// Whether the environment `env` (a null-ended list of NAME=VALUE) sets
// the allocator option `option` ("purge_delay"): MIMALLOC_ and the name,
// in any letter case.
bool allocator_option_in_environment(char const* const* env, char const* option) noexcept;

}  // namespace tarvokit
