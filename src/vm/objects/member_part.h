// What a built-in member callback works on: its part (from the member
// context) and its arguments.
#pragma once

#include "vm/objects/member_stack.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

// The part that holds the running member, as the class that made it.
template <typename T>
T* member_part(VmStack* stack) {
    return static_cast<T*>(stack->class_part);
}

// The new value of a write (argument 1), a reference followed.
inline Variant* assigned_value(VmStack* stack, size_t argc) {
    Variant* v = member_argument(stack, argc, 1);
    return v->type == type_pointer ? v->pointer_target() : v;
}

// The text of a written character value; 11 for any other value.
inline String assigned_text(VmStack* stack, size_t argc) {
    String text;
    member_argument(stack, argc, 1)->cast(&text);
    return text;
}

}  // namespace tarvokit
