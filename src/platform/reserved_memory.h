// Memory reserved from the system in one piece and supplied page by page.
//
// A reservation costs no work up front: each page is supplied, already
// zero, when it is first touched, so a large block that a small program
// barely uses (an execution stack) costs only the pages it reached, and
// pages never touched can be skipped when the block is looked over.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tarvokit {

// A zero-filled block of `bytes` (at least one page), or null when the
// system refuses it.
void* os_reserve_zeroed(size_t bytes) noexcept;
// Gives back a block of os_reserve_zeroed with its size; null is ignored.
void os_release_reserved(void* block, size_t bytes) noexcept;

// The parts of [begin, end), inside one reserved block, that lie on pages
// touched so far, as byte ranges in address order with untouched pages
// between them. The rest of the range still reads as zero. When the system
// cannot tell, the whole range.
std::vector<std::pair<char*, char*>> os_touched_ranges(char* begin, char* end);

}  // namespace tarvokit
