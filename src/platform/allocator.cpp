// Allocation entry points of the engine; see allocator.h.
#include "platform/allocator.h"

#include <cstdlib>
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

}  // namespace tarvokit
