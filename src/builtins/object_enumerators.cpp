// GET_ENUMERATOR(): what a FOR EACH loop walks. An object supplies its own
// enumerator through its GET_ENUMERATOR member; arrays are walked by an
// ArrayIterator object. The FOXOBJECT form reaches the same handler.
#include "builtins/null_argument.h"
#include "vm/objects/collection_object.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object_creation.h"
#include "vm/objects/object.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"

namespace tarvokit {

namespace {

constexpr unsigned symbol_get_enumerator = 94;

}  // namespace

void get_enumerator(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* value = Param(stack, 1);
    if (value->type == type_pointer) value = value->pointer_target();
    if (value->type == type_array) {
        static String const iterator_class("ArrayIterator");
        createobject_internal(stack, getclass(stack, iterator_class), nullptr, 0, result);
        static_cast<ArrayIterator_Object*>(payload_object(*result))->set_array(value);
        return;
    }
    if (value->type != type_object || is_null_argument(value))
        throw RuntimeError(error_invalid_argument);
    Object* object = payload_object(*value);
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
