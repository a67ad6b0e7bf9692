// Member operations on values that must be objects (CALL_METHOD,
// CALL_METHOD_POINTER, READ_PROPERTY, READ_PROPERTY_POINTER, WRITE_PROPERTY)
// and subscripts sent to an object's "[]" member. The object's virtual
// operation finds its arguments in the top slots and the member context.
//
// Method calls, path-root property reads and plain property writes keep
// what the lookup by name found for an object's class in the operation's
// member site: the next object of the class goes straight to the part that
// holds the member (a procedure of a user class runs in its frame at once,
// inline on the caller's loop when called from a frame's own loop, see
// method_frames.h; a plain property is copied in or out by its index),
// after the same visibility check. An entry applies only while the object's parts up to
// that one read their class's tables, which never change once compiled; a
// part with members of its own (ADDPROPERTY) takes the full path. A write
// whose object stayed in the path root's LOCAL reads it there and is
// popped without a counted copy of the object.
#include "vm/member_ops.h"

#include <cstring>
#include <shared_mutex>
#include <typeinfo>

#include "program/program.h"
#include "vm/objects/object.h"
#include "vm/objects/user_class.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "vm/interpreter.h"
#include "vm/method_frames.h"

namespace tarvokit {
namespace {
constexpr uint64_t no_index = MemberSiteEntry::no_index;

// The object the operation applies to: 1924 unless the slot holds one.
Object* object_in(Memvar const* slot) { return static_cast<Object*>(slot->value); }

// object_in with the usual case inline.
inline Object* live_object_in(Memvar const* slot) {
    return holds_live_object(&slot->value) ? payload_object(slot->value) : object_in(slot);
}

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
    if (stack->esp == stack->slots) throw RuntimeError(error_stack_overflow);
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

// ---- member sites ----

// Keeps what find_member found for self's class in `part`; nothing while a
// part up to that one has tables of its own. Returns the entry, or null.
MemberSiteEntry const* remember(MemberSite const& site, Object* self, member_view_st const& m,
                                Program const* program, uint64_t index) {
    if (self->cls == nullptr) return nullptr;
    uint32_t depth = 0;
    for (Object* p = self;; p = p->next, ++depth) {
        if (p == nullptr || p->has_own_tables()) return nullptr;
        if (p == m.part) break;
    }
    return site.add({self->cls->serial, m.part->cls, depth, m.visibility, program, index, nullptr});
}

// A method for the site: its procedure when the object dispatches as every
// user object does and the member is a procedure of a user class, else an
// entry sending the call down the full path. Null when nothing is kept.
Object* learn_method(VmOpCallMethod const* op, Object* self, MemberSiteEntry const** out) {
    member_view_st m;
    if (!self->find_member(op->symbol, &m)) return nullptr;
    Program const* program = nullptr;
    if (m.call == user_class_generic_call && typeid(*self) == typeid(UserObject)) {
        if (auto const* cls = dynamic_cast<UserClass const*>(m.part->cls)) {
            UserMethod const* method = cls->method(op->symbol);
            if (method != nullptr) program = method->function->program;
        }
    }
    MemberSiteEntry const* e = remember(op->site, self, m, program, no_index);
    if (e == nullptr) return nullptr;
    *out = e;
    return m.part;
}

// A property for the site: its value's index when it is a plain property
// of a user class (no hook for the kind of access), else an entry sending
// the access down the full path.
Object* learn_property(MemberSite const& site, uint32_t symbol, bool write, Object* self,
                       MemberSiteEntry const** out) {
    member_view_st m;
    if (!self->find_member(symbol, &m)) return nullptr;
    uint64_t index = no_index;
    bool plain = write ? m.assign == user_class_generic_write : m.access == user_class_generic_read;
    if (plain) {
        auto* part = static_cast<UserObject*>(m.part);
        if (Variant const* v = part->property(symbol)) index = part->value_index(v);
    }
    MemberSiteEntry const* e = remember(site, self, m, nullptr, index);
    if (e == nullptr) return nullptr;
    *out = e;
    return m.part;
}

// user_class_store_value: plain values on both sides while the process has
// one thread are copied at once (no other section can be open on the part,
// nothing is counted).
inline bool store_at(UserObject* part, uint64_t index, Variant const* value) {
    Variant* stored = part->value_at(index);
    if (process_has_one_thread() && stored->type < type_string && value->type < type_string) {
        std::memcpy(static_cast<void*>(stored), static_cast<void const*>(value), sizeof(Variant));
        return true;
    }
    return user_class_store_value(part, index, value);
}

// The part and entry of the site for self, learnt when missing.
inline Object* site_part(MemberSite const& site, uint32_t symbol, bool write, Object* self,
                         MemberSiteEntry const** out) {
    Object* part = cached_part(site, self, out);
    return part != nullptr ? part : learn_property(site, symbol, write, self, out);
}

}  // namespace

// Assigned here, where the session's type is complete.
void restore_data_session(VmStack* stack, SessionCore* saved) noexcept { stack->data_session = saved; }

// No trace frames of their own on these two: every call they make that
// runs code (the method's frame, the object's own operations) has one.
void vm_call_method_at(VmStack* stack, VmOpCallMethod const* op) {
    size_t argc = op->count;
    Memvar* result = stack->esp + argc + 1;
    Object* self = live_object_in(stack->esp + argc);
    MemberSiteEntry const* e = nullptr;
    Object* part = cached_part(op->site, self, &e);
    if (part == nullptr) part = learn_method(op, self, &e);
    if (part == nullptr || e->program == nullptr ||
        !member_visible(stack, self, part, e->visibility)) {
        // The full path, which also raises the errors.
        through_temporary(stack, &result->value,
                          [&](Variant* tmp) { self->virtual_call(stack, op->symbol, argc, tmp); });
    } else {
        Program const* program = e->program;
        auto run = [&](Variant* tmp) {
            MemberCallScope scope(stack);
            scope.set(self, part, op->symbol, ACCESS_CALL);
            stack->call_argc = argc;
            execute_program(stack, argc, true, program, tmp);
        };
        through_temporary(stack, &result->value, [&](Variant* tmp) {
            if (runs_in_current_session(stack, self)) {
                DataSessionScope session(stack);
                run(tmp);
            } else {
                DataSessionScope session(stack, self);
                run(tmp);
            }
        });
    }
    pop_member_slots(stack, argc + 1);
}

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
        throw RuntimeError(error_temporary_by_reference);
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

void vm_read_property_at(VmStack* stack, VmOpReadProperty const* op) {
    // The object in its slot read as a path root is read, and then popped.
    if (op->count == 0 && vm_read_root_property(stack, &stack->esp->value, op, &stack->esp[1].value))
        return pop_arguments(stack, 1);
    vm_read_property(stack, op->symbol, op->count, false);
}

void vm_write_property(VmStack* stack, uint32_t member, size_t argc) {
    TARVOKIT_TRACE();
    Object* o = object_in(stack->esp + argc);
    if (argc != 1 || !o->write_plain_property(stack, member, assigned(stack->esp)))
        o->virtual_assign(stack, member, argc);
    pop_arguments(stack, argc + 1);
}

void vm_write_property_at(VmStack* stack, VmOpWriteProperty const* op) {
    size_t argc = op->count;
    Object* self = live_object_in(stack->esp + argc);
    bool done = false;
    if (argc == 1) {
        MemberSiteEntry const* e = nullptr;
        Object* part = site_part(op->site, op->symbol, true, self, &e);
        if (part == nullptr)
            done = self->write_plain_property(stack, op->symbol, assigned(stack->esp));
        else if (e->index != no_index && member_visible(stack, self, part, e->visibility))
            done = store_at(static_cast<UserObject*>(part), e->index, assigned(stack->esp));
    }
    if (!done) self->virtual_assign(stack, op->symbol, argc);
    pop_member_slots(stack, argc + 1);
}

bool vm_read_root_property(VmStack* stack, Variant const* root, VmOpReadProperty const* op,
                           Variant* result) {
    if (!holds_live_object(root) || result->type > 9) return false;
    result->type = type_false;
    Object* self = payload_object(*root);
    MemberSiteEntry const* e = nullptr;
    Object* part = site_part(op->site, op->symbol, false, self, &e);
    if (part == nullptr) return self->read_plain_property(stack, op->symbol, result);
    if (e->index == no_index || !member_visible(stack, self, part, e->visibility)) return false;
    auto* holder = static_cast<UserObject*>(part);
    // While the process has one thread no writer can hold the part here (a
    // section never runs code): the copy needs no shared section.
    if (process_has_one_thread()) {
        holder->value_at(e->index)->copy(result);
        return true;
    }
    std::shared_lock guard(holder->lock);
    holder->value_at(e->index)->copy(result);
    return true;
}

void vm_write_root_property(VmStack* stack, Memvar const* root, VmOpWriteProperty const* op) {
    Memvar* object_slot = stack->esp + 1;
    if (!holds_live_object(&root->value)) {
        // The full write raises what the root's value calls for.
        root->value.copy(&object_slot->value);
        return vm_write_property_at(stack, op);
    }
    Object* self = payload_object(root->value);
    Variant const* value = assigned(stack->esp);
    MemberSiteEntry const* e = nullptr;
    Object* part = site_part(op->site, op->symbol, true, self, &e);
    bool done;
    if (part == nullptr)
        done = self->write_plain_property(stack, op->symbol, value);
    else
        done = e->index != no_index && member_visible(stack, self, part, e->visibility) &&
               store_at(static_cast<UserObject*>(part), e->index, value);
    if (done) {
        pop_arguments(stack, 1);
        ++stack->esp;  // the empty slot
        return;
    }
    // The object's own write, with the object where the root would have put it.
    root->value.copy(&object_slot->value);
    self->virtual_assign(stack, op->symbol, 1);
    pop_member_slots(stack, 2);
}

bool vm_store_site_property(VmStack* stack, UserObject* part, uint64_t index) {
    if (!user_class_store_value(part, index, assigned(stack->esp))) return false;
    pop_arguments(stack, 1);
    ++stack->esp;  // the empty slot
    return true;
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
