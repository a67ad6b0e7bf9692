// The check that refuses a value past the engine's size limit
// (base/value_limits.h) with error 43, where the size is known only as the
// value grows: readers of sources of no known end (a pipe, a device, a line
// that never ends) check what they have gathered, and the string allocator
// checks each buffer it is asked for.
#pragma once

#include <cstddef>

#include "base/value_limits.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

inline void refuse_past_value_limit(size_t bytes) {
    if (bytes > max_value_bytes) throw RuntimeError(error_not_enough_memory);
}

}  // namespace tarvokit
