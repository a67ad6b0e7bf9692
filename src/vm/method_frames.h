// Inline method frames: a method called from a frame's own loop runs on
// that loop, as a user function does (vm_frame.h). This header holds what
// the interpreter does inline for such a call, entering the method's frame
// through the operation's member site (for a call without arguments, right
// from the read of the variable holding the object) and popping the call's
// slots (pop_member_slots) after it returned, and the member-site lookup it
// shares with the other member operations (member_ops.cpp).
#pragma once

#include <cstddef>

#include "vm/objects/class.h"
#include "vm/objects/member_scope.h"
#include "vm/objects/object.h"
#include "vm/objects/session_rule.h"
#include "program/vm_op.h"
#include "vm/interpreter.h"

namespace tarvokit {

// A value holding an object that is still alive.
inline bool holds_live_object(Variant const* v) noexcept {
    return v->type == type_object && v->o.control != nullptr &&
           v->o.control->strong.load() != 0;
}

// The part of `self` holding the member that an entry of `site` found for
// self's class, and the entry; null when none applies. The usual entry is
// the first, for a member of the object's first part.
[[gnu::always_inline]] inline Object* cached_part(MemberSite const& site, Object* self,
                                                  MemberSiteEntry const** out) {
    Class const* cls = self->cls;
    if (cls == nullptr) return nullptr;
    uint64_t serial = cls->serial;
    for (MemberSiteEntry const* e = site.first(); e != nullptr; e = e->next) {
        if (e->class_serial != serial) continue;
        if (self->has_own_tables()) return nullptr;
        *out = e;
        // The class of the first part is the one the entry was learnt for.
        if (e->depth == 0) return self;
        Object* p = self;
        for (uint32_t i = 0; i != e->depth; ++i) {
            p = p->next;
            if (p == nullptr || p->has_own_tables()) return nullptr;
        }
        return p->cls == e->holder ? p : nullptr;
    }
    return nullptr;
}

// object_add_reference forced inline: while the process has one thread,
// plain increments.
[[gnu::always_inline]] inline void add_object_reference_inline(object_ctl_st* c) noexcept {
    if (!process_has_one_thread()) return object_add_reference(c);
    if (c->strong.load() != 0) c->strong.add_with_one_thread(1);
    c->handles.add_with_one_thread(1);
}

// Drops the reference an object value on the stack holds when it is not
// the last one (a variable or a frame holds the object too): while the
// process has one thread that is two plain decrements, with nothing to
// destroy. False, and nothing changed, otherwise.
inline bool drop_shared_object(Variant* v) noexcept {
    if (v->type != type_object || !process_has_one_thread()) return false;
    object_ctl_st* c = v->o.control;
    if (c->strong.load() < 2 || c->handles.load() < 2) return false;
    c->strong.add_with_one_thread(-1);
    c->handles.add_with_one_thread(-1);
    v->type = type_false;
    return true;
}

// Pops the slot holding the object of a member operation, on top or just
// above it (its arguments are popped already), with the usual case of the
// object inline.
inline void pop_object_slot(VmStack* stack, Memvar* object_slot) {
    if (drop_shared_object(&object_slot->value)) {
        object_slot->state = memvar_undefined;
        stack->esp = object_slot + 1;
        return;
    }
    stack->esp = object_slot;
    pop_arguments(stack, 1);
}

// pop_arguments(stack, n) for the slots of a member operation, whose
// deepest slot holds the object: the arguments go first, then the object,
// in the same order.
inline void pop_member_slots(VmStack* stack, size_t n) {
    Memvar* object_slot = stack->esp + n - 1;
    if (n > 1) pop_arguments(stack, n - 1);
    pop_object_slot(stack, object_slot);
}

// Ends the inline method frame on top once its program returned and pops
// the call's slots, THIS last, once the caller's member context is back.
// A frame that bound no name (the undo array and its privates are as at
// entry) and holds only scalars and strings in its slots and arguments ends
// with one walk over them (release_plain_slots); any other ends the general
// way (leave_inline_frame), which pops again from the first slot the walk
// left, and then pops the arguments.
[[gnu::always_inline]] inline void end_method_frame(VmStack* stack, VmFrame* callee) {
    // THIS is the frame's first slot, the arguments above it.
    Memvar* object_slot = stack->frame_base - 1;
    if (stack->undo_top == callee->saved_undo_top && stack->frame_privates == nullptr &&
        release_plain_slots(stack, object_slot)) {
        callee->restore_call_registers();
        callee->restore_member_context();
    } else {
        uint64_t argc = callee->argc;
        leave_inline_frame(stack);
        pop_arguments(stack, argc);
    }
    pop_object_slot(stack, object_slot);
}

// The part whose method a CALL_METHOD site knows for `self`, and its entry,
// when the call can run inline: a procedure of a user class, visible from
// here and running in the current data session. Null otherwise.
[[gnu::always_inline]] inline Object* inline_method_part(VmStack const* stack,
                                                         VmOpCallMethod const* op, Object* self,
                                                         MemberSiteEntry const** e) {
    Object* part = cached_part(op->site, self, e);
    if (part == nullptr || (*e)->program == nullptr ||
        !member_visible(stack, self, part, (*e)->visibility) || !runs_in_current_session(stack, self))
        return nullptr;
    return part;
}

// Makes the method frame just entered run as a member of `self`: its frame
// keeps the member context and session it replaced (ending it puts them
// back).
[[gnu::always_inline]] inline void start_member_context(VmStack* stack, VmFrame* frame,
                                                        Object* self, Object* part,
                                                        uint32_t symbol, size_t argc) {
    frame->member = {stack->this_object, stack->class_part, stack->member_symbol,
                     stack->access_mode, stack->data_session.get()};
    stack->this_object = self;
    stack->class_part = part;
    stack->member_symbol = symbol;
    stack->access_mode = ACCESS_CALL;
    stack->call_argc = argc;
}

// CALL_METHOD from a frame's own loop, [result][object][args] on top: when
// the operation's member site knows the object's method (inline_method_part),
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
    Object* part = inline_method_part(stack, op, self, &e);
    if (part == nullptr) return false;
    VmFrame* frame = enter_inline_frame(stack, e->program, argc, argc + 1, &object_slot[1].value, true);
    if (frame == nullptr) return false;
    start_member_context(stack, frame, self, part, op->symbol, argc);
    return true;
}

// A variable holding an object, read as the object of a CALL_METHOD without
// arguments right after it, [result] on top with room for one more slot:
// enter_method_frame without the object pushed and looked at again. The
// frame's THIS slot takes a counted copy of the variable's value. False, nothing
// changed, when the object must be pushed and the call made by CALL_METHOD.
[[gnu::always_inline]] inline bool enter_root_method_frame(VmStack* stack, Variant const* root,
                                                           VmOpCallMethod const* op) {
    object_ctl_st* control = root->o.control;
    if (control == nullptr || !process_has_one_thread() || control->strong.load() == 0)
        return false;
    Object* self = payload_object(*root);
    MemberSiteEntry const* e = nullptr;
    Object* part = inline_method_part(stack, op, self, &e);
    if (part == nullptr) return false;
    Memvar* result_slot = stack->esp;
    Memvar* object_slot = --stack->esp;
    VmFrame* frame = enter_inline_frame(stack, e->program, 0, 1, &result_slot->value, true);
    if (frame == nullptr) {
        stack->esp = result_slot;
        return false;
    }
    object_slot->value.o = root->o;
    object_slot->value.type = type_object;
    control->strong.add_with_one_thread(1);
    control->handles.add_with_one_thread(1);
    start_member_context(stack, frame, self, part, op->symbol, 0);
    return true;
}

}  // namespace tarvokit
