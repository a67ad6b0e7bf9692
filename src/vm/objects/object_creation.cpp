// CreateObject, createobject_internal and the lookup of classes by name.
#include "vm/objects/object_creation.h"

#include <cstdint>
#include <memory>

#include "program/program.h"
#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/com_object.h"
#include "vm/objects/member_stack.h"
#include "vm/objects/object.h"
#include "vm/objects/user_class.h"
#include "vm/vm_state.h"
#include "vm/session_core.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/required_pointer.h"
#include "text/symtable.h"
#include "vm/module.h"
#include "vm/vm_frame.h"

namespace tarvokit {

namespace {

// The module of the running program, whose classes a name finds first.
Module const* running_module(VmStack* stack) {
    VmFrame const* frame = stack->frame;
    return frame != nullptr && frame->program != nullptr ? frame->program->module : nullptr;
}

Class* module_class(Module const* module, uint32_t symbol) {
    if (module == nullptr) return nullptr;
    auto it = module->classes.find(symbol);
    return it != module->classes.end() ? it->second : nullptr;
}

Class* find_class(VmStack* stack, Module const* module, String const& name) {
    VmState* vm = stack->vm;
    uint32_t symbol = vm->symbols.symbolize(name);
    if (Class* cls = module_class(module, symbol)) return cls;
    if (Class* cls = vm->classes.find(symbol)) return cls;
    // An automation server registered under the name as ProgID; its class is
    // kept in the registry, so its type information is read once.
    COM_Class* com = nullptr;
    if (COM_Class::create_class_from_prog_id(stack, name, &com) != 0) return nullptr;
    return vm->classes.add(std::unique_ptr<Class>(com));
}

// Classes found by name, kept per thread by the address of the name's text:
// a call site's literal class name is one text on every run, so the site
// looks its class up once while the class set keeps its generation. An
// entry holds a copy of the name, so its text is neither freed nor changed
// while kept; a name made anew on each call misses and is looked up.
struct found_class_st {
    uint64_t generation = 0;  // never a generation of the class set
    VmState const* vm = nullptr;
    Module const* module = nullptr;
    String name;
    Class* cls = nullptr;
};

constexpr size_t found_class_slots = 16;
thread_local found_class_st found_classes[found_class_slots];

found_class_st& found_class_slot(String const& name) {
    auto place = reinterpret_cast<uintptr_t>(name.read());
    return found_classes[(place >> 4 ^ place >> 9) % found_class_slots];
}

}  // namespace

Class* getclass(VmStack* stack, String const& name) {
    TARVOKIT_TRACE();
    if (stack->vm == nullptr) return nullptr;
    Module const* module = running_module(stack);
    // Read before the lookup: a class the lookup itself adds (an automation
    // class) moves the generation, and the answer is kept from the next one.
    uint64_t generation = class_set_generation();
    found_class_st& kept = found_class_slot(name);
    if (kept.generation == generation && kept.name.read() == name.read() &&
        kept.name.size() == name.size() && kept.name.get_charset() == name.get_charset() &&
        kept.vm == stack->vm && kept.module == module)
        return kept.cls;
    Class* cls = find_class(stack, module, name);
    if (cls != nullptr) {
        kept.generation = generation;
        kept.vm = stack->vm;
        kept.module = module;
        kept.name = name;
        kept.cls = cls;
    }
    return cls;
}

void createobject_internal(VmStack* stack, Class* cls, Memvar* holder, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Object* object = nullptr;
    cls->create_instance(stack, &object);
    object->creator_stack = stack->id;
    object->session_id = stack->data_session != nullptr ? stack->data_session->id : 0;
    result->set_new_object(object);
    // The parts of a user class register themselves as they are made.
    if (object->cls->factory != create_user_object) object->cls->add_instance(object);
    if (!object->has_event_method(SYM_INIT)) return;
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
    Class* cls = getclass(required(stack), name);
    if (cls == nullptr) throw RuntimeError(error_class_definition_not_found, name);
    Object* object = nullptr;
    cls->create_instance(stack, &object);
    return object_ptr<Object>(object);
}

}  // namespace tarvokit
