// Stepping a raw index key by one, read as a big-endian unsigned number.
#pragma once

#include <cstddef>

#include "tarvokit/export.h"

namespace tarvokit {

// A null key of a length above 0 raises RuntimeError 11; a key of length 0
// (null or not) is left as it is, and both answer false for it.

// key + 1; false when every byte carried (the key wrapped to all 0x00).
TARVOKIT_API bool IncreaseRawKey(char* key, size_t length);
// key - 1; false when every byte borrowed (the key wrapped to all 0xFF).
TARVOKIT_API bool ShrinkRawKey(char* key, size_t length);

}  // namespace tarvokit
