// GET_ENUMERATOR(): what a FOR EACH loop walks. An object supplies its own
// enumerator through its GET_ENUMERATOR member; arrays are walked by an
// ArrayIterator object. The FOXOBJECT form reaches the same handler.
#include "builtins/null_argument.h"
#include "objects/member_stack.h"
#include "objects/object.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

constexpr unsigned symbol_get_enumerator = 94;
constexpr int error_invalid_argument = 11;
constexpr int error_not_available = 1001;

}  // namespace

void get_enumerator(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* value = Param(stack, 1);
    if (value->type == type_pointer) value = value->pointer_target();
    if (value->type == type_array) {
        // The ArrayIterator class has no members that run yet.
        throw RuntimeError(error_not_available);
    }
    if (value->type != type_object || is_null_argument(value))
        throw RuntimeError(error_invalid_argument);
    Object* object = value->o.object;
    push_object(stack, object);
    try {
        object->virtual_call(stack, symbol_get_enumerator, 0, result);
    } catch (...) {
        pop_release(stack);
        throw;
    }
    pop_release(stack);
}

}  // namespace tarvokit
