// CreateObject and the lookup of classes by name.
#include "objects/object_creation.h"

#include "objects/class.h"
#include "objects/class_registry.h"
#include "objects/member_stack.h"
#include "objects/object.h"
#include "runtime/runtime.h"
#include "runtime/runtime_data.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {
constexpr int error_class_not_found = 1733;
}

Class* getclass(VmStack* stack, String const& name) {
    TARVOKIT_TRACE();
    if (stack->runtime == nullptr) return nullptr;
    RuntimeData* data = stack->runtime->data;
    return data->classes.find(data->symbols.symbolize(name));
}

// No INIT runs; the object is neither registered as a live instance nor
// stamped with the stack and session.
object_ptr<Object> CreateObject(VmStack* stack, String const& name, Variant const*, size_t) {
    TARVOKIT_TRACE();
    Class* cls = getclass(stack, name);
    if (cls == nullptr) throw RuntimeError(error_class_not_found, name);
    Object* object = nullptr;
    cls->create_instance(stack, &object);
    return object_ptr<Object>(object);
}

}  // namespace tarvokit
