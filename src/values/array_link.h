// What the Variant asks of the array module.
//
// An array value (tag 12) holds an Array in its payload. The Variant's
// per-tag work on it (acquire, release, copying one in, STORE and EMPTY())
// goes through these functions, which the array module defines next to
// Array itself.
#pragma once

#include <cstddef>

namespace tarvokit {

class Array;
class Variant;
class VmStack;

// Copy-constructs an Array value at `place` from `a` (storage references + 1).
void array_copy_construct(void* place, Array const& a);
// Storage references + 1 for an Array that was copied bitwise.
void array_acquire(Array& a);
// Array::release: drops the storage reference; the last one releases the
// elements with the stack and frees the storage.
void array_release(Array& a, VmStack* stack);
// The number of elements.
size_t array_count(Array const& a);
// Element n (1-based, in range), read only.
Variant const* array_element(Array const& a, size_t n);
// Array::write: storage made private, element n released and left .F.
Variant* array_write(Array& a, VmStack* stack, size_t n);

}  // namespace tarvokit
