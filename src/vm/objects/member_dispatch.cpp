// Member dispatch: finding a member along the parts, checking visibility
// against the running code, switching the member context and the data
// session, and running the member's callback.
//
// The cost of one member operation is the lookups of the symbol in each
// part until one holds it (without a lock while the part reads its class's
// tables), a few copies of the context into locals and the callback.
#include "vm/objects/class.h"
#include "vm/objects/member_scope.h"
#include "vm/objects/object.h"
#include "vm/objects/session_rule.h"
#include "vm/objects/user_class.h"
#include "vm/vm_state.h"
#include "vm/session_core.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

[[noreturn]] void throw_not_found(VmStack* stack, unsigned symbol) {
    if (stack->vm == nullptr) throw RuntimeError(error_property_not_found);
    throw RuntimeError(error_property_not_found, stack->vm->symbols.resolve(symbol));
}

bool visible(VmStack const* stack, Object const* self, member_view_st const& m) {
    return member_visible(stack, self, m.part, m.visibility);
}

// Read and write modes: the same member of the same part entered again from
// inside its own read (or write) runs in the inner mode, with the context
// left as it is.
void enter(MemberCallScope& scope, Object* self, member_view_st const& m, unsigned symbol,
           uint32_t mode, uint32_t inner) {
    if (scope.access_mode == mode && scope.member_symbol == symbol && scope.class_part == m.part)
        scope.stack->access_mode = inner;
    else
        scope.set(self, m.part, symbol, mode);
}

}  // namespace

DataSessionScope::DataSessionScope(VmStack* stack, Object const* object) noexcept
    : stack(stack), saved(stack->data_session) {
    if (runs_in_current_session(stack, object)) return;
    auto it = stack->data_sessions.find(object->session_id);
    if (it != stack->data_sessions.end()) stack->data_session = it->second;
}

// A call with arguments of a property without a call callback, obj.a(2),
// reads an element of the array the property holds, as obj.a[2] does.
void Object::virtual_call(VmStack* stack, unsigned symbol, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    member_view_st m;
    if (!find_member(symbol, &m) || !visible(stack, this, m)) throw_not_found(stack, symbol);
    if (m.call == nullptr) {
        if (argc == 0 || m.access == nullptr) throw_not_found(stack, symbol);
        return virtual_access(stack, symbol, argc, result);
    }
    DataSessionScope session(stack, this);
    MemberCallScope scope(stack);
    scope.set(this, m.part, symbol, ACCESS_CALL);
    m.call(stack, argc, result);
}

void Object::virtual_access(VmStack* stack, unsigned symbol, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    member_view_st m;
    if (!find_member(symbol, &m) || m.access == nullptr || !visible(stack, this, m))
        throw_not_found(stack, symbol);
    DataSessionScope session(stack, this);
    MemberCallScope scope(stack);
    enter(scope, this, m, symbol, ACCESS_READ, ACCESS_INNER_READ);
    m.access(stack, argc, result);
}

void Object::virtual_access_ref(VmStack* stack, unsigned symbol, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    member_view_st m;
    if (!find_member(symbol, &m)) throw_not_found(stack, symbol);
    if (m.access_ref == nullptr) {
        if (m.access != nullptr) throw RuntimeError(error_no_property_pointer);
        throw_not_found(stack, symbol);
    }
    if (!visible(stack, this, m)) throw RuntimeError(error_property_read_only);
    DataSessionScope session(stack, this);
    MemberCallScope scope(stack);
    enter(scope, this, m, symbol, ACCESS_READ, ACCESS_INNER_READ);
    m.access_ref(stack, argc, result);
}

bool Object::read_plain_property(VmStack* stack, unsigned symbol, Variant* result) {
    member_view_st m;
    if (!find_member(symbol, &m) || m.access != user_class_generic_read || !visible(stack, this, m))
        return false;
    return user_class_copy_property(static_cast<UserObject*>(m.part), symbol, result);
}

bool Object::write_plain_property(VmStack* stack, unsigned symbol, Variant const* value) {
    member_view_st m;
    if (!find_member(symbol, &m) || m.assign != user_class_generic_write || !visible(stack, this, m))
        return false;
    return user_class_store_property(static_cast<UserObject*>(m.part), symbol, value);
}

void Object::virtual_assign(VmStack* stack, unsigned symbol, size_t argc) {
    TARVOKIT_TRACE();
    member_view_st m;
    if (!find_member(symbol, &m) || m.assign == nullptr || !visible(stack, this, m))
        throw_not_found(stack, symbol);
    DataSessionScope session(stack, this);
    MemberCallScope scope(stack);
    enter(scope, this, m, symbol, ACCESS_ASSIGN, ACCESS_INNER_ASSIGN);
    m.assign(stack, argc);
}

}  // namespace tarvokit
