// The automation layer's string form: UTF-16 units with their byte length
// in the four bytes before the first unit and a terminating zero unit after
// the last, handed around as a pointer to the first unit.
//
// Automation interfaces pass text this way; the layer knows no language
// type, so the engine converts its own strings at its edge.
#pragma once

#include <cstdint>

namespace tarvokit::automation {

using bstr = char16_t*;

// A new string of `length` units copied from `units` (zero-filled when
// `units` is null); null when memory runs out or the length does not fit.
bstr alloc_string(char16_t const* units, uint32_t length);
// The number of UTF-16 units (0 for null).
uint32_t string_length(bstr const s);
// Frees a string of alloc_string (null does nothing).
void free_string(bstr s);

}  // namespace tarvokit::automation
