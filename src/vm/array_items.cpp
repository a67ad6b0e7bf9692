// Elements of arrays (and of objects through their "[]" member) with the
// subscripts on top of the stack.
#include "tarvokit/array.h"
#include "tarvokit/trace.h"
#include "vm/interpreter.h"
#include "vm/member_ops.h"

namespace tarvokit {
namespace {

// Reads and writes one array element, taking its subscripts from the stack, where the last one
// pushed lies at esp and earlier ones at higher addresses. Both entry points switch on the
// container's type: arrays are handled here with one or two subscripts, objects go to the member
// operations, and other types raise error_not_array.
size_t subscript(Memvar const* slot) {
    return static_cast<size_t>(static_cast<int64_t>(slot->value));
}

}  // namespace

void read_array_item(VmStack* stack, size_t n, Variant* container, Variant* result) {
    TARVOKIT_TRACE();
    Memvar const* first = stack->esp + n - 1;  // the deepest subscript
    switch (container->type) {
    case type_array: {
        Array const& a = container->array();
        Variant const* element;
        if (n == 1) element = a.read(subscript(first));
        else if (n == 2) element = a.read(subscript(first), subscript(first - 1));
        else throw RuntimeError(error_invalid_argument);
        // The element is looked up before the old result is released, so a wrong number of
        // subscripts throws with the result untouched.
        result->release(stack);
        element->copy(result);
        return;
    }
    case type_object:
        return vm_object_subscript_read(stack, n, container, result);
    default:
        throw RuntimeError(error_not_array);
    }
}

void write_array_item(VmStack* stack, size_t n, Variant* container) {
    TARVOKIT_TRACE();
    // Here n counts the value too. For a[2, 3] = x, n is 3: x lies at esp + 2, the row 2 at esp +
    // 1 and the column 3 at esp.
    Memvar const* value = stack->esp + n - 1;
    switch (container->type) {
    case type_array: {
        Array& a = container->array();
        size_t subscripts = n - 1;
        if (subscripts != 1 && subscripts != 2) throw RuntimeError(error_invalid_argument);
        size_t row = subscript(value - 1);
        Variant* element = subscripts == 1 ? a.write(stack, row)
                                           : a.write(stack, row, subscript(value - 2));
        value->value.copy(element);
        return;
    }
    case type_object:
        return vm_object_subscript_write(stack, n, container);
    default:
        throw RuntimeError(error_not_array);
    }
}

}  // namespace tarvokit
