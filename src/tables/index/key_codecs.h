// The byte forms of numbers in index keys: big-endian, with the sign
// handled so that memcmp order is the order of the values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/value_types.h"

namespace tarvokit {

// 8 bytes; RuntimeError 1001 for an output under 8 bytes.
void keyN8(double value, uint8_t* out, size_t size);
// 8 bytes: the count of 1/10,000 units narrowed to 64 bits, sign flipped.
void keyY8(money_type_st const& value, uint8_t* out, size_t size);
// 4 bytes: the low 32 bits, sign flipped.
void keyI4(integer_type_st const& value, uint8_t* out, size_t size);

}  // namespace tarvokit
