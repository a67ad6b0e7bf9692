// Placeholder definitions of the array hand-over functions (array_link.h)
// until the array module arrives with Array and ArrayStorage; it replaces
// this file. No array value can be made before then, so reaching any of
// these is a broken invariant.
#include "values/array_link.h"

#include "tarvokit/trace.h"

namespace tarvokit {

void array_copy_construct(void*, Array const&) { throw_assert_failed(); }
void array_acquire(Array&) { throw_assert_failed(); }
void array_release(Array&, VmStack*) { throw_assert_failed(); }
size_t array_count(Array const&) { throw_assert_failed(); }
Variant const* array_element(Array const&, size_t) { throw_assert_failed(); }
Variant* array_write(Array&, VmStack*, size_t) { throw_assert_failed(); }

}  // namespace tarvokit
