// The interpreter's entry points: running a program with a frame of its
// own, running operations on the current frame, and the pieces of the
// calling convention shared with built-ins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "program/program.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Deepest nesting of frames; the next call raises 103.
inline constexpr uint64_t max_frame_depth = 128;
// Deepest nesting of macro statements run by RUN_STATEMENT_TEXT.
inline constexpr uint32_t max_statement_text_depth = 128;

// Runs the operations from *pc until one returns (RETURN_VALUE,
// RETURN_POINTER, RETURN, LEAVE), moving *pc as it goes; return operations
// write *result.
void vm_execute_opcode(VmStack* stack, VmOp const* const*& pc, Variant* result);

// Calls `program` with the top argc slots (argc + 1 with extra_slot) as its
// first frame slots, in a frame of its own; the value goes to *result.
void execute_program(VmStack* stack, size_t argc, bool extra_slot, Program const* program,
                     Variant* result);

// Ends the inline frame on top (see vm_frame.h) after its loop stopped
// running it: releases its variables, puts the registers back, and throws
// the interrupt it ended by, if any.
void leave_inline_frame(VmStack* stack);

// frame_bottom_for a frame with slots past its first n.
inline Memvar* frame_bottom_past(VmStack const* stack, Program const* program, size_t n) {
    size_t k = program->frame_slots;
    Memvar* base = stack->esp + n;
    // Compared in bytes: no division by the slot size.
    if (k * sizeof(Memvar) > static_cast<size_t>(reinterpret_cast<char const*>(base) -
                                                 reinterpret_cast<char const*>(stack->slots)))
        return nullptr;
    return base - k;
}

// The lowest slot of the frame of `program` called with the top n slots
// (argc, plus THIS) as its first; null when the stack has no room for it.
// A frame without slots past those (no LOCALs) is on the stack already: its
// lowest slot is the top.
inline Memvar* frame_bottom_for(VmStack const* stack, Program const* program, size_t n) {
    return program->frame_slots <= n ? stack->esp : frame_bottom_past(stack, program, n);
}

// Points the stack's registers at the frame just entered: its slots end at
// base and start at bottom, the first hold the arguments, and the slots of
// the LPARAMETERS the frame starts past become LOCALs (one, the commonest,
// without a loop). The slots are marked last: a byte store may alias
// anything, and the registers just written stay in the caller's registers
// past it.
inline void start_frame(VmStack* stack, VmFrame* frame, Memvar* base, Memvar* bottom) {
    stack->frame_base = base;
    stack->frame_bottom = bottom;
    stack->esp = bottom;
    stack->frame_privates = nullptr;
    uint64_t marked = frame->program->entry_locals;
    if (marked == 1) {
        base[-1].state = memvar_local;
        return;
    }
    for (uint64_t i = marked; i != 0; --i) (base - i)->state = memvar_local;
}

// Entering a frame saves the stack's registers (vm_stack.h puts them back)
// and starts at the program's entry; `resume` is set only when the frame
// ends after an interrupt.
inline VmFrame::VmFrame(VmStack* s, Program const* p, Variant* r, uint64_t argument_count,
                        bool is_inline, bool is_method) noexcept
    : depth(s->frame != nullptr ? s->frame->depth + 1 : 1),
      previous(s->frame),
      pc(p->entry),
      program(p),
      tries(nullptr),
      saved_frame_base(s->frame_base),
      saved_frame_bottom(s->frame_bottom),
      saved_esp(s->esp),
      saved_undo_top(s->undo_top),
      argc(argument_count),
      stack(s),
      saved_frame_privates(s->frame_privates),
      result(r),
      inline_call(is_inline),
      method_call(is_method),
      deferred(Deferred::none),
      spare(0) {
    s->frame = this;
}

static_assert(VmStack::frame_pool_size == max_frame_depth + 1);

// Enters the frame of a program called from a frame's own loop, which then
// runs it inline (vm_frame.h): the top n slots (argc arguments, and THIS
// below them for a method) become its first slots, its frame comes from the
// stack's pool. Checks what execute_program checks first (argument count,
// nesting, room): null, nothing changed, when the call must go through
// execute_program, which raises the error. A method's frame is marked as
// one (`method`); its caller sets the member context.
inline VmFrame* enter_inline_frame(VmStack* stack, Program const* program, size_t argc, size_t n,
                                   Variant* result, bool method = false) {
    uint64_t depth = stack->frame->depth;
    if (argc > program->parameters || depth >= max_frame_depth) return nullptr;
    // frame_bottom_for, with the test of a frame without LOCALs kept apart
    // from the null test (as one, a call costs a fib(30) 1.5% more).
    Memvar* bottom = stack->esp;
    if (program->frame_slots > n && (bottom = frame_bottom_past(stack, program, n)) == nullptr)
        return nullptr;
    Memvar* base = stack->esp + n;
    auto* frame = new (stack->frame_pool_entry(depth + 1))
        VmFrame(stack, program, result, argc, true, method);
    start_frame(stack, frame, base, bottom);
    return frame;
}

// Runs a program on the running frame's registers (or the stack's, with no
// frame), intercepting nothing.
void run_program_code(VmStack* stack, Program const* program, Variant* result);

// Releases the top n slots (value and state) and pops them.
inline void pop_arguments(VmStack* stack, size_t n) {
    Memvar* sp = stack->esp;
    Memvar* end = sp + n;
    for (Memvar* m = sp; m != end; ++m) {
        m->value.release(stack);
        m->state = memvar_undefined;
    }
    stack->esp = end;
}

// Releases the slots from the top up to `end` (what a frame that ends
// leaves on the stack) while they hold scalars and strings, whose release
// runs no code: true with the top at `end`. False with the top at the first
// slot holding another value (an object's release may run its DESTROY), for
// the general way to go on from there.
[[gnu::always_inline]] inline bool release_plain_slots(VmStack* stack, Memvar* end) noexcept {
    for (Memvar* m = stack->esp; m != end; ++m) {
        if (m->value.type > type_string) {
            stack->esp = m;
            return false;
        }
        m->value.release(stack);
        m->state = memvar_undefined;
    }
    stack->esp = end;
    return true;
}

// The native argument window of a built-in call, put back when it ends.
class NativeWindowScope {
public:
    NativeWindowScope(VmStack* stack, void* base, uint64_t count) noexcept
        : stack_(stack), base_(stack->window_base), count_(stack->window_count) {
        stack->window_base = base;
        stack->window_count = count;
    }
    ~NativeWindowScope() {
        stack_->window_base = base_;
        stack_->window_count = count_;
    }
    NativeWindowScope(NativeWindowScope const&) = delete;
    NativeWindowScope& operator=(NativeWindowScope const&) = delete;

private:
    VmStack* stack_;
    void* base_;
    uint64_t count_;
};

// Built-in calls with the arguments on top of the stack: with a result slot
// just above them (CALL_NATIVE), or without (CALL_NATIVE_VOID). The
// arguments stay for the caller.
void call_native(VmStack* stack, native_function fn, size_t argc, Memvar* result_slot);
void call_native_void(VmStack* stack, native_statement fn, size_t argc);

// The late call by name (CALL_BY_NAME): argc arguments on top, the result
// slot above.
void call_by_name(VmStack* stack, uint32_t symbol, size_t argc, Memvar* result_slot);

// Element access with the subscripts (and, writing, the value below them) on
// top of the stack.
void read_array_item(VmStack* stack, size_t n, Variant* container, Variant* result);
void write_array_item(VmStack* stack, size_t n, Variant* container);

}  // namespace tarvokit
