// Inline method frames: a method called from a frame's own loop runs on
// that loop, as a user function does (vm_frame.h). This header holds what
// the interpreter does inline for such a call, entering the method's frame
// through the operation's member site and popping the call's slots
// (pop_member_slots) after it returned, and the member-site lookup it
// shares with the other member operations (member_ops.cpp).
#pragma once

#include <cstddef>

#include "objects/class.h"
#include "objects/member_scope.h"
#include "objects/object.h"
#include "objects/session_rule.h"
#include "program/vm_op.h"
#include "vm/interpreter.h"

namespace tarvokit {

// A value holding an object that is still alive.
inline bool holds_live_object(Variant const* v) noexcept {
    return v->type == type_object && v->o.control != nullptr &&
           v->o.control->strong.load() != 0;
}

// The part of `self` holding the member that an entry of `site` found for
// self's class, and the entry; null when none applies.
inline Object* cached_part(MemberSite const& site, Object* self, MemberSiteEntry const** out) {
    Class const* cls = self->cls;
    if (cls == nullptr) return nullptr;
    uint64_t serial = cls->serial;
    for (MemberSiteEntry const* e = site.first(); e != nullptr; e = e->next) {
        if (e->class_serial != serial) continue;
        Object* p = self;
        for (uint32_t i = 0;; ++i) {
            if (p->has_own_tables()) return nullptr;
            if (i == e->depth) break;
            p = p->next;
            if (p == nullptr) return nullptr;
        }
        if (p->cls != e->holder) return nullptr;
        *out = e;
        return p;
    }
    return nullptr;
}

// Drops the reference an object value on the stack holds when it is not
// the last one (a variable or a frame holds the object too): while the
// process has one thread that is two plain decrements, with nothing to
// destroy. False, and nothing changed, otherwise.
inline bool drop_shared_object(Variant* v) noexcept {
    if (v->type != type_object || !process_has_one_thread()) return false;
    object_ctl_st* c = v->o.control;
    if (c->strong.load() < 2 || c->handles.load() < 2) return false;
    c->strong.decrement();
    c->handles.decrement();
    v->type = type_false;
    return true;
}

// pop_arguments(stack, n) for the slots of a member operation, whose
// deepest slot holds the object: the arguments go first, then the object,
// in the same order, with the usual case of the object inline.
inline void pop_member_slots(VmStack* stack, size_t n) {
    Memvar* object_slot = stack->esp + n - 1;
    if (n > 1) pop_arguments(stack, n - 1);
    if (drop_shared_object(&object_slot->value)) {
        object_slot->state = memvar_undefined;
        stack->esp = object_slot + 1;
        return;
    }
    pop_arguments(stack, 1);
}

// CALL_METHOD from a frame's own loop, [result][object][args] on top: when
// the operation's member site knows the object's method as a procedure of
// a user class, visible from here and running in the current data session,
// enters its frame as an inline frame with THIS (the object's slot) as slot
// 1 and the member context set; the loop then runs it. False, nothing
// changed, when the call must take vm_call_method_at (which also learns
// what the site does not know yet, and raises the errors).
[[gnu::always_inline]] inline bool enter_method_frame(VmStack* stack, VmOpCallMethod const* op) {
    size_t argc = op->count;
    Memvar* object_slot = stack->esp + argc;
    if (!holds_live_object(&object_slot->value)) return false;
    Object* self = payload_object(object_slot->value);
    MemberSiteEntry const* e = nullptr;
    Object* part = cached_part(op->site, self, &e);
    if (part == nullptr || e->program == nullptr ||
        !member_visible(stack, self, part, e->visibility) || !runs_in_current_session(stack, self))
        return false;
    VmFrame* frame = enter_inline_frame(stack, e->program, argc, argc + 1, &object_slot[1].value);
    if (frame == nullptr) return false;
    frame->method_call = true;
    frame->member = {stack->this_object, stack->class_part, stack->member_symbol,
                     stack->access_mode, stack->data_session.get()};
    stack->this_object = self;
    stack->class_part = part;
    stack->member_symbol = op->symbol;
    stack->access_mode = ACCESS_CALL;
    stack->call_argc = argc;
    return true;
}

}  // namespace tarvokit
