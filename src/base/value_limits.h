// The largest block of memory one value of a program may take, and the
// error that refuses more.
//
// Strings and arrays take their size from the program (SPACE(n),
// DIMENSION a[n], a concatenation). A size beyond this limit, or an
// allocation the system refuses, raises error 43 ("There is not enough
// memory to complete this operation.") that TRY catches, instead of asking
// the system for gigabytes that a machine shared with other processes may
// or may not give. One gibibyte keeps every length within the 32-bit
// lengths that ICU and the file formats use, with room for conversions.
#pragma once

#include <cstddef>

#include "tarvokit/error_numbers.h"

namespace tarvokit {

inline constexpr size_t max_value_bytes = size_t{1} << 30;

}  // namespace tarvokit
