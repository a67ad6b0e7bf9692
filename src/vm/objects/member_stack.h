// The value slots as member operations use them: arguments of a member
// callback, pushing copies and popping with release.
//
// For a call or read the caller pushes the object value and then the
// arguments; for a write the object value, the new value, then the
// subscripts. Argument k of argc (from 1, in push order) is the k-th of the
// last argc slots; the object value lies just below the first.
#pragma once

#include <cstddef>
#include <cstring>

#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit {

class Symtable;

inline Variant* member_argument(VmStack* stack, size_t argc, size_t k) {
    return &(stack->esp + (argc - k))->value;
}

inline Variant* member_object_value(VmStack* stack, size_t argc) {
    return &(stack->esp + argc)->value;
}

// Pushes a copy of `value` (a reference gives its target's value); 9010
// when the slots are full.
void push_copy(VmStack* stack, Variant const* value);
// Pushes an object value of `object` (which has a control block).
void push_object(VmStack* stack, Object* object);
// Releases the top value with the stack and pops it. A release that fails
// (DESTROY raising) frees the value without a stack before the error
// leaves, so no slot above the top keeps a value.
void pop_release(VmStack* stack);
void pop_release(VmStack* stack, size_t count);

// The runtime's symbol table (the stack must belong to a runtime).
Symtable& object_symbols(VmStack* stack);

// Moves a value bitwise into a cleared `dst`; `src` becomes .F.
inline void move_value(Variant* dst, Variant* src) noexcept {
    std::memcpy(static_cast<void*>(dst), static_cast<void const*>(src), sizeof(Variant));
    src->type = type_false;
}

}  // namespace tarvokit
