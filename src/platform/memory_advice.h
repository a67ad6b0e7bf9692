// Hints to the operating system about how the engine will use a block of
// memory. They change no contents and may be ignored.
#pragma once

#include <cstddef>

namespace tarvokit {

// The block is large and will be written front to back soon: back it with
// large pages where the system offers them, so that filling it takes a few
// page faults instead of one per small page. Only the whole pages inside the
// block are advised.
void advise_large_pages(void* block, size_t bytes) noexcept;

}  // namespace tarvokit
