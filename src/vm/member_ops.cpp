// Member operations on values that must be objects (46, 47, 68, 69, 82) and
// subscripts sent to an object's "[]" member. The object's virtual
// operation finds its arguments in the top slots and the member context.
#include "vm/member_ops.h"

#include <cstring>

#include "objects/object.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "vm/interpreter.h"

namespace tarvokit {
namespace {

constexpr int error_temporary_reference = 9004;
constexpr int error_unsafe_pointer = 9014;
constexpr int error_overflow = 9010;

// The object the operation applies to: 1924 unless the slot holds one.
Object* object_in(Memvar const* slot) { return static_cast<Object*>(slot->value); }

// The value a write stores: a reference followed.
Variant const* assigned(Memvar const* slot) {
    Variant const* v = &slot->value;
    return v->type == type_pointer ? v->pointer_target() : v;
}

void move_into(VmStack* stack, Variant* dst, Variant* src) {
    dst->release(stack);
    std::memcpy(static_cast<void*>(dst), static_cast<void const*>(src), sizeof(Variant));
    src->type = type_false;
}

// Runs fn(object, temporary) and moves the answer into *result; the
// temporary is released when fn throws.
template <class Fn>
void through_temporary(VmStack* stack, Variant* result, Fn&& fn) {
    Variant tmp;
    try {
        fn(&tmp);
    } catch (...) {
        tmp.release(stack);
        throw;
    }
    move_into(stack, result, &tmp);
}

void push_copy(VmStack* stack, Variant const* v) {
    if (stack->esp == stack->slots) throw RuntimeError(error_overflow);
    --stack->esp;
    v->copy(&stack->esp->value);
}

// Pushes the object and copies of the n slots that start at `first` (the
// deepest), in order, for the object's "[]" member.
Object* push_subscript_call(VmStack* stack, Variant* container, Memvar const* first, size_t n) {
    Object* o = static_cast<Object*>(*container);
    push_copy(stack, container);
    for (size_t i = 0; i < n; ++i) push_copy(stack, &(first - i)->value);
    return o;
}

}  // namespace

void vm_call_method(VmStack* stack, uint32_t member, size_t argc, bool pointer) {
    TARVOKIT_TRACE();
    Memvar* result = stack->esp + argc + 1;
    Object* o = object_in(stack->esp + argc);
    if (pointer) {
        o->virtual_call(stack, member, argc, &result->value);
    } else {
        through_temporary(stack, &result->value,
                          [&](Variant* tmp) { o->virtual_call(stack, member, argc, tmp); });
    }
    pop_arguments(stack, argc + 1);
    if (pointer && result->value.type != type_pointer)
        throw RuntimeError(error_temporary_reference);
}

void vm_read_property(VmStack* stack, uint32_t member, size_t argc, bool pointer) {
    TARVOKIT_TRACE();
    Memvar* result = stack->esp + argc + 1;
    Object* o = object_in(stack->esp + argc);
    if (pointer) {
        o->virtual_access_ref(stack, member, argc, &result->value);
    } else {
        through_temporary(stack, &result->value,
                          [&](Variant* tmp) { o->virtual_access(stack, member, argc, tmp); });
    }
    pop_arguments(stack, argc + 1);
    if (pointer && result->value.type != type_pointer) throw RuntimeError(error_unsafe_pointer);
}

void vm_write_property(VmStack* stack, uint32_t member, size_t argc) {
    TARVOKIT_TRACE();
    Object* o = object_in(stack->esp + argc);
    if (argc != 1 || !o->write_plain_property(stack, member, assigned(stack->esp)))
        o->virtual_assign(stack, member, argc);
    pop_arguments(stack, argc + 1);
}

bool vm_read_root_property(VmStack* stack, Variant const* root, uint32_t member, Variant* result) {
    if (root->type != type_object || result->type > 9) return false;
    object_ctl_st const* control = root->o.control;
    if (control == nullptr || control->strong.load() == 0) return false;
    result->type = type_false;
    return root->o.object->read_plain_property(stack, member, result);
}

void vm_object_subscript_read(VmStack* stack, size_t n, Variant* container, Variant* result) {
    TARVOKIT_TRACE();
    Memvar* saved = stack->esp;
    Object* o = push_subscript_call(stack, container, saved + n - 1, n);
    through_temporary(stack, result,
                      [&](Variant* tmp) { o->virtual_access(stack, SYM_INDEX_OPERATOR, n, tmp); });
    pop_arguments(stack, n + 1);
}

void vm_object_subscript_write(VmStack* stack, size_t n, Variant* container) {
    TARVOKIT_TRACE();
    Memvar* saved = stack->esp;
    Object* o = push_subscript_call(stack, container, saved + n - 1, n);
    o->virtual_assign(stack, SYM_INDEX_OPERATOR, n);
    pop_arguments(stack, n + 1);
}

}  // namespace tarvokit
