// The engine's allocator: mimalloc when the build enables it, the C library's
// malloc otherwise (sanitizer builds, which must see every allocation).
#pragma once

#include <cstddef>

namespace tarvokit {

void* mem_alloc(size_t size);
void* mem_realloc(void* block, size_t size);
void mem_free(void* block) noexcept;

}  // namespace tarvokit
