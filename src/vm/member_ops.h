// The member operations of the interpreter (46, 47, 68, 69, 82) in terms of
// the object layer: each finds the object in the slot below its argument
// slots, asks it through its virtual operation and leaves the stack as the
// operation's table row says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit {

class VmStack;

// [result][object][args] -> [result]; with `pointer` the result must be a
// reference (9004).
void vm_call_method(VmStack* stack, uint32_t member, size_t argc, bool pointer);
// [result][object][subscripts] -> [result]; with `pointer` 9014 unless the
// result is a reference.
void vm_read_property(VmStack* stack, uint32_t member, size_t argc, bool pointer);
// [object][value][subscripts] -> nothing; argc counts value and subscripts.
void vm_write_property(VmStack* stack, uint32_t member, size_t argc);

}  // namespace tarvokit
