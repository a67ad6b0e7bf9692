// Load and unload of the engine library.
//
// It sits above the text layer, whose registries it builds. The constructor
// runs before any other library code: it sets the allocator's options
// (allocator_start), hands ICU the engine's allocator, then builds the character-set
// registry and the collation registry, in that order (collations hold
// character-set pointers). The destructor frees them in reverse order. glibc
// runs it after every exit handler and static destructor, at unload and at
// exit alike, so no engine code runs on freed registries.
#include <unicode/uclean.h>

#include "platform/allocator.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"

namespace tarvokit {
namespace {

void* icu_alloc(void const*, size_t size) { return mem_alloc(size); }
void* icu_realloc(void const*, void* block, size_t size) { return mem_realloc(block, size); }
void icu_free(void const*, void* block) { mem_free(block); }

}  // namespace
}  // namespace tarvokit

// Priority 101 runs ahead of ordinary static initialisers of the library.
__attribute__((constructor(101))) static void tarvokit_library_load() {
    tarvokit::allocator_start();
    UErrorCode status = U_ZERO_ERROR;
    // ICU refuses the hooks once it has allocated; it then keeps its own.
    u_setMemoryFunctions(nullptr, tarvokit::icu_alloc, tarvokit::icu_realloc,
                         tarvokit::icu_free, &status);
    tarvokit::__init_character_sets();
    tarvokit::__init_collations();
}

__attribute__((destructor(101))) static void tarvokit_library_unload() {
    tarvokit::__free_collations();
    tarvokit::__free_character_sets();
}
