// Object creation and inheritance: CREATEOBJECT(), NEWOBJECT() and
// DODEFAULT().
//
// CREATEOBJECT and NEWOBJECT find the class, make the object and run its
// INIT with the arguments after the fixed ones; the slot of the last fixed
// argument serves as THIS. DODEFAULT continues the member being run in the
// parent class.
#include "vm/objects/class.h"
#include "vm/objects/member_scope.h"
#include "vm/objects/object.h"
#include "vm/objects/object_creation.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/memvar.h"
#include "vm/module.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// The value slot of argument i (arguments sit in whole stack slots).
Memvar* argument_slot(VmStack* stack, size_t i) {
    return reinterpret_cast<Memvar*>(Param(stack, i));
}

Class* class_by_name(VmStack* stack, String const& name) {
    Class* cls = getclass(stack, name);
    if (!cls) throw RuntimeError(error_class_definition_not_found, name);
    return cls;
}

// The class `name` of the program file `file`, loaded through the program
// cache.
Class* try_find_class_in_module(VmStack* stack, String const& name, String const& file) {
    uint32_t symbol = stack->vm->symbols.symbolize(name);
    Module const* module = nullptr;
    stack->vm->load_module(file, stack, &module);
    auto found = module->classes.find(symbol);
    if (found == module->classes.end()) throw RuntimeError(error_class_definition_not_found, name);
    return found->second;
}

bool is_null_or_empty(Variant const* v) {
    return v->type == type_null || (v->is_string() && VarGetString(v).size() == 0);
}

}  // namespace

void stackcall_createobject(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc == 0 || !Param(stack, 1)->is_string()) throw RuntimeError(error_invalid_argument);
    Variant const* name = Param(stack, 1);
    // VarGetString's rule, without a counted copy of the text.
    if (name->type != type_string) throw RuntimeError(error_operand_type_mismatch);
    Class* cls = class_by_name(stack, name->string());
    createobject_internal(stack, cls, argument_slot(stack, 1), argc - 1, result);
}

void stackcall_newobject(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc == 0 || !Param(stack, 1)->is_string()) throw RuntimeError(error_invalid_argument);
    String name = VarGetString(Param(stack, 1));
    Class* cls;
    if (argc >= 2 && Param(stack, 2)->type != type_null)
        cls = try_find_class_in_module(stack, name, VarGetString(Param(stack, 2)));
    else
        cls = class_by_name(stack, name);
    if (argc >= 3 && !is_null_or_empty(Param(stack, 3)))
        throw RuntimeError(error_feature_not_available, String("inApp"));
    size_t fixed = argc < 3 ? argc : 3;
    createobject_internal(stack, cls, argument_slot(stack, fixed), argc - fixed, result);
}

void dodefault(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Object* part = stack->class_part;
    if (!part || !part->next || argc == 0) return;
    Object* self = stack->this_object;
    Variant* this_slot = Param(stack, 1);
    this_slot->release(stack);
    this_slot->set(self);

    MemberCallScope scope(stack);
    ClassMember const* member = nullptr;
    Object* holder = nullptr;
    if (!part->next->get_member(scope.member_symbol, &member, &holder)) return;
    if (member->visibility & VISIBLE_HIDDEN)
        throw RuntimeError(error_property_not_found, member->name);
    scope.set(self, holder, scope.member_symbol, scope.access_mode);
    size_t passed = argc - 1;
    switch (scope.access_mode) {
    case ACCESS_READ:
        if (member->access) member->access(stack, passed, result);
        return;
    case ACCESS_ASSIGN:
        if (member->assign) member->assign(stack, passed);
        return;
    case ACCESS_CALL:
        if (member->call) member->call(stack, passed, result);
        return;
    default:
        throw RuntimeError(error_feature_not_available);
    }
}

}  // namespace tarvokit
