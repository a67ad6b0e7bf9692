// Random bytes from the kernel (getrandom(2)), for names that must not be
// guessed. Independent of the language's seeded generators.
#pragma once

#include <cstddef>

namespace tarvokit {

// Fills all n bytes; false only if the kernel refuses.
bool os_random_bytes(void* out, size_t n) noexcept;

}  // namespace tarvokit
