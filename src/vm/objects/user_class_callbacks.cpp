// The member callbacks of user classes: methods and hook procedures run as
// program code, properties read and written in the part's values.
//
// Each callback finds its part in the member context of the stack (the class
// part) and the member in the member symbol. The part's lock is held only
// while a value is copied in or out; values that leave a property are
// released after it, so DESTROY of a released object never runs under it.
#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "program/program.h"
#include "vm/objects/member_part.h"
#include "vm/objects/member_scope.h"
#include "vm/objects/property_item.h"
#include "vm/objects/user_class.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

UserObject* user_part(VmStack* stack) { return member_part<UserObject>(stack); }
UserClass const* user_class(VmStack* stack) {
    return static_cast<UserClass const*>(stack->class_part->cls);
}

Variant* stored_value(VmStack* stack) {
    Variant* v = user_part(stack)->property(stack->member_symbol);
    if (v == nullptr) throw RuntimeError(error_property_not_found);
    return v;
}

// Runs a procedure of the class with the argc arguments on the stack and
// the object value below them as THIS.
void run_method(VmStack* stack, UserMethod const* m, size_t argc, Variant* result) {
    if (m == nullptr) throw_assert_failed();
    m->function->exec(stack, argc, true, result);
}

}  // namespace

void user_class_generic_call(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    run_method(stack, user_class(stack)->method(stack->member_symbol), argc, result);
}

void user_class_generic_access(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (stack->access_mode == ACCESS_READ)
        return run_method(stack, user_class(stack)->access_hook(stack->member_symbol), argc, result);
    if (stack->access_mode == ACCESS_INNER_READ) return user_class_generic_read(stack, argc, result);
    throw_assert_failed();
}

void user_class_generic_access_ref(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (stack->access_mode == ACCESS_READ)
        return run_method(stack, user_class(stack)->access_hook(stack->member_symbol), argc, result);
    if (stack->access_mode == ACCESS_INNER_READ)
        return user_class_generic_read_ref(stack, argc, result);
    throw_assert_failed();
}

void user_class_generic_assign(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    if (stack->access_mode == ACCESS_ASSIGN) {
        Variant ignored;
        try {
            run_method(stack, user_class(stack)->assign_hook(stack->member_symbol), argc, &ignored);
        } catch (...) {
            ignored.release(stack);
            throw;
        }
        ignored.release(stack);
        return;
    }
    if (stack->access_mode == ACCESS_INNER_ASSIGN) return user_class_generic_write(stack, argc);
    throw_assert_failed();
}

void user_class_generic_read(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    UserObject* part = user_part(stack);
    Variant held;
    {
        std::shared_lock guard(part->lock);
        stored_value(stack)->copy(&held);
    }
    if (argc == 0) return move_value(result, &held);
    try {
        read_property_item(stack, argc, &held, result);
    } catch (...) {
        held.release(stack);
        throw;
    }
    held.release(stack);
}

bool user_class_copy_property(UserObject* part, uint32_t symbol, Variant* out) {
    std::shared_lock guard(part->lock);
    Variant const* v = part->property(symbol);
    if (v == nullptr) return false;
    v->copy(out);
    return true;
}

namespace {

// Replaces *stored (a plain value or a string) with a copy of *value; the
// part's lock is held exclusive by `guard` and given up before the old
// value goes.
void store_plain(std::unique_lock<PartLock>& guard, Variant* stored, Variant const* value) {
    Variant old;
    move_value(&old, stored);
    value->copy(stored);
    guard.unlock();
    old.release(nullptr);
}

}  // namespace

bool user_class_store_property(UserObject* part, uint32_t symbol, Variant const* value) {
    std::unique_lock guard(part->lock);
    Variant* stored = part->property(symbol);
    if (stored == nullptr || stored->type > type_string) return false;
    store_plain(guard, stored, value);
    return true;
}

bool user_class_store_value(UserObject* part, size_t index, Variant const* value) {
    std::unique_lock guard(part->lock);
    Variant* stored = part->value_at(index);
    if (stored->type > type_string) return false;
    if (stored->type < type_string && value->type < type_string) {
        // Plain values on both sides: nothing to count or give back.
        std::memcpy(static_cast<void*>(stored), static_cast<void const*>(value), sizeof(Variant));
        return true;
    }
    store_plain(guard, stored, value);
    return true;
}

void user_class_generic_read_ref(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc != 0) throw RuntimeError(error_no_property_pointer);
    UserObject* part = user_part(stack);
    std::shared_lock guard(part->lock);
    stored_value(stack)->ref(stack, result, stack->this_object);
}

void user_class_generic_write(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    UserObject* part = user_part(stack);
    std::unique_lock guard(part->lock);
    Variant* stored = stored_value(stack);
    if (argc > 1) return write_property_item(stack, argc, stored, guard);
    Variant old;
    move_value(&old, stored);
    assigned_value(stack, argc)->copy(stored);
    guard.unlock();
    old.release(stack);
}

}  // namespace tarvokit
