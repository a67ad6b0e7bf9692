// DIMENSION and STORE as the compiler calls them: each receives its target
// by reference and returns the value the compiled code then assigns to it.
// (DIMENSION of a variable runs as the interpreter's DIMENSION operation;
// a property, the member of an object, comes here.)
#include "tarvokit/array.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "values/array_sizes.h"

namespace tarvokit {

namespace {

// The variable a by-reference argument denotes.
Variant* target_of(Variant* argument) {
    return argument->type == type_pointer ? argument->pointer_target() : argument;
}

}  // namespace

// dimension(rows, columns or .NULL., target by reference)
void dimension(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    ArraySizes sizes = dimension_sizes(Param(stack, 1), Param(stack, 2));
    Variant* target = target_of(Param(stack, 3));
    Array* array = target->dimension(stack, sizes.rows, sizes.columns);
    result->set_array(array);
}

// store(target by reference, value)
void store(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant* target = target_of(Param(stack, 1));
    Variant const* value = Param(stack, 2);
    if (value->type == type_pointer) value = value->pointer_target();
    if (target->type != type_array) {
        result->assign(*value, stack);
        return;
    }
    Array* array = VarGetArray(target);
    for (size_t n = 1; n <= array->count; ++n) array->store(stack, n, *value);
    result->set_array(array);
}

}  // namespace tarvokit
