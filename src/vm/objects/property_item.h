// Subscripted reads and writes of a property value: an array gives or takes
// the element, an object value goes to its default member "[]".
//
// Both take the subscripts (and for a write the new value) from the member
// callback's arguments, and never hold a lock while another object's member
// runs: the caller hands over a copy of the stored value (read) or the
// stored value with the part's lock (write).
#pragma once

#include <cstddef>
#include <mutex>

#include "vm/objects/part_lock.h"
#include "tarvokit/variant.h"

namespace tarvokit {

class VmStack;

// result := stored(subscripts); stored is a copy the caller owns. 11 for
// more than two subscripts on an array, 232 for a value that is neither
// array nor object, array errors (1234, 11) as they come.
void read_property_item(VmStack* stack, size_t argc, Variant const* stored, Variant* result);

// stored(subscripts) := argument 1, argc - 1 subscripts. `lock` guards
// `stored` and is held exclusive on entry; it is released before an object's
// member runs, and the old element is released after it.
void write_property_item(VmStack* stack, size_t argc, Variant* stored,
                         std::unique_lock<PartLock>& lock);

}  // namespace tarvokit
