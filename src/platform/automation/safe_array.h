// One-dimensional safe arrays of the automation layer: bytes (VT_UI1) or
// tagged values (VT_VARIANT), with their lower bound and element count.
#pragma once

#include <cstdint>

#include "platform/automation/auto_variant.h"

namespace tarvokit::automation {

struct SafeArray {
    uint16_t element_vt;  // VT_UI1 or VT_VARIANT
    int32_t lower_bound;
    uint32_t count;
    void* data;  // count bytes, or count AutoVariants
};

// A new array of `count` zero bytes or empty values; null for another
// element type or when memory runs out.
SafeArray* safe_array_create(uint16_t element_vt, int32_t lower_bound, uint32_t count);
// Clears every value element, frees the data and the array (null: nothing).
void safe_array_destroy(SafeArray* array);

}  // namespace tarvokit::automation
