// CreateObject, createobject_internal and the lookup of classes by name.
#include "vm/objects/object_creation.h"

#include <memory>

#include "program/program.h"
#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/com_object.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "vm/vm_state.h"
#include "vm/session_core.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "vm/module.h"
#include "vm/vm_frame.h"

namespace tarvokit {

namespace {

Class* module_class(VmStack* stack, uint32_t symbol) {
    VmFrame const* frame = stack->frame;
    if (frame == nullptr || frame->program == nullptr || frame->program->module == nullptr)
        return nullptr;
    auto const& classes = frame->program->module->classes;
    auto it = classes.find(symbol);
    return it != classes.end() ? it->second : nullptr;
}
}  // namespace

Class* getclass(VmStack* stack, String const& name) {
    TARVOKIT_TRACE();
    if (stack->vm == nullptr) return nullptr;
    VmState* vm = stack->vm;
    uint32_t symbol = vm->symbols.symbolize(name);
    if (Class* cls = module_class(stack, symbol)) return cls;
    if (Class* cls = vm->classes.find(symbol)) return cls;
    // An automation server registered under the name as ProgID; its class is
    // kept in the registry, so its type information is read once.
    COM_Class* com = nullptr;
    if (COM_Class::create_class_from_prog_id(stack, name, &com) != 0) return nullptr;
    return vm->classes.add(std::unique_ptr<Class>(com));
}

void createobject_internal(VmStack* stack, Class* cls, Memvar* holder, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = nullptr;
    cls->create_instance(stack, &object);
    object->creator_stack = stack->id;
    object->session_id = stack->data_session != nullptr ? stack->data_session->id : 0;
    result->set_new_object(object);
    object->cls->add_instance(object);
    ClassMember const* init = nullptr;
    Object* part = nullptr;
    if (!object->get_member(SYM_INIT, &init, &part) || init->call == nullptr) return;
    holder->value.release(stack);
    holder->value.set(object);
    Variant ignored;
    try {
        object->virtual_call(stack, SYM_INIT, argc, &ignored);
    } catch (...) {
        ignored.release(stack);
        throw;
    }
    ignored.release(stack);
}

// No INIT runs; the object is neither registered as a live instance nor
// stamped with the stack and session.
object_ptr<Object> CreateObject(VmStack* stack, String const& name, Variant const*, size_t) {
    TARVOKIT_TRACE();
    Class* cls = getclass(stack, name);
    if (cls == nullptr) throw RuntimeError(error_class_definition_not_found, name);
    Object* object = nullptr;
    cls->create_instance(stack, &object);
    return object_ptr<Object>(object);
}

}  // namespace tarvokit
