// DIMENSION and STORE as the compiler calls them: each receives its target
// by reference and returns the value the compiled code then assigns to it.
#include "tarvokit/array.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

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
    int64_t rows = VarGetInt64(Param(stack, 1));
    Variant const* columns_argument = Param(stack, 2);
    int64_t columns = columns_argument->is_null() ? 0 : VarGetInt64(columns_argument);
    if (rows < 0 || columns < 0) throw RuntimeError(error_invalid_argument);
    Variant* target = target_of(Param(stack, 3));
    Array* array = target->dimension(stack, static_cast<size_t>(rows), static_cast<size_t>(columns));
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
