// Frames and calls: execute_program runs a program in a frame of its own and
// intercepts the interrupts that reach it; UserFunction::exec and
// run_program_code are the other ways in.
//
// An interrupt is turned into a resumption (the dialog's Retry and Ignore),
// a jump to a CATCH handler of this frame, or an orderly end: the handler
// saves pc in `resume`, points pc at the leave array and notes what to throw;
// the leave operation pops to the frame's bottom and returns, the frame
// releases its variables, and only then does the interrupt go on outward.
// Memory the system refuses (std::bad_alloc) is error 43.
#include <cstring>
#include <new>

#include "base/value_limits.h"
#include "tarvokit/trace.h"
#include "vm/error_handling.h"
#include "vm/interpreter.h"

namespace tarvokit {
namespace {
// Frames beyond the limit that the WHEN conditions of a CATCH search may
// take, with the functions they call.
constexpr uint64_t handler_search_room = 32;

// {VmOpLeave, null}, shared by every frame of the process.
VmOp const* const* leave_array() {
    static VmOp const* const array[2] = {new VmOpLeave, nullptr};
    return array;
}

void end_frame(VmFrame& frame, Deferred& deferred, Deferred what) {
    frame.resume = frame.pc;
    frame.pc = leave_array();
    deferred = what;
}

Variant* follow(Variant* v) { return v->type == type_pointer ? v->p.target : v; }

// The CATCH TO variable of this frame receives the exception (moved in).
void deliver(VmStack* stack, uint32_t symbol, Variant* exception) {
    Memvar* m;
    stack->alloc_undefined_memvar(symbol, &m);
    Variant* dst = follow(&m->value);
    dst->release(stack);
    std::memcpy(static_cast<void*>(dst), static_cast<void const*>(exception), sizeof(Variant));
    exception->type = type_false;
}

void park_transfer(VmStack* stack, VmFrame const* frame, uint32_t symbol, int64_t target,
                   Variant* value) {
    RuntimeThrow& p = stack->pending_throw;
    p.value.release(stack);
    std::memcpy(static_cast<void*>(&p.value), static_cast<void const*>(value), sizeof(Variant));
    value->type = type_false;
    p.frame = frame;
    p.symbol = symbol;
    p.target = target;
}

void on_throw(VmStack* stack, VmFrame& frame, RuntimeThrow const& t, Deferred& deferred) {
    RuntimeThrow& p = stack->pending_throw;
    if (p.frame != t.frame) {
        Variant copy;
        t.value.copy(&copy);
        park_transfer(stack, t.frame, t.symbol, t.target, &copy);
    }
    if (t.frame != &frame) return end_frame(frame, deferred, Deferred::transfer);
    Variant copy;
    t.value.copy(&copy);
    deliver(stack, t.symbol, &copy);
    p.value.release(stack);
    p.frame = nullptr;  // delivered: a later frame at this address is another frame
    frame.pc = frame.program->code + t.target;
}

void on_error(VmStack* stack, VmFrame& frame, RuntimeError const& e, Deferred& deferred) {
    if (e.reported) return end_frame(frame, deferred, Deferred::error);
    stack->last_error = e;
    stack->last_error.reported = true;
    how_to_handle_st h;
    RuntimeErrorRecovery r;
    try {
        r = handle_exception(stack, h);
    } catch (RuntimeError const& inner) {
        // A WHEN condition failed: its error replaces this one.
        h.exception.release(stack);
        stack->last_error = inner;
        stack->last_error.reported = true;
        return end_frame(frame, deferred, Deferred::error);
    } catch (RuntimeQuit const& q) {
        h.exception.release(stack);
        return end_frame(frame, deferred, q.exit_code == 1 ? Deferred::cancel : Deferred::quit);
    }
    switch (r) {
    case recovery_resume:
        h.exception.release(stack);
        return;
    case recovery_catch:
        if (h.frame == &frame) {
            deliver(stack, h.symbol, &h.exception);
            frame.pc = frame.program->code + h.handler;
            return;
        }
        park_transfer(stack, h.frame, h.symbol, h.handler, &h.exception);
        return end_frame(frame, deferred, Deferred::transfer);
    default:
        h.exception.release(stack);
        return end_frame(frame, deferred, Deferred::error);
    }
}

// A frame past the limit: 103, except for the WHEN conditions of a CATCH
// search (and what they call), which get a fixed room beyond it, so that an
// error raised at the limit, 103 among them, is caught like any other.
[[gnu::cold]] void check_nesting(VmStack* stack) {
    if (stack->search_floor == nullptr ||
        stack->frame->depth >= max_frame_depth + handler_search_room)
        throw RuntimeError(error_nesting_level_exceeded);
}

// The interrupt a frame ended by goes on outward once the frame is gone.
[[noreturn, gnu::cold]] void throw_deferred(VmStack* stack, Deferred deferred) {
    switch (deferred) {
    case Deferred::quit: throw RuntimeQuit(0);
    case Deferred::cancel: throw RuntimeQuit(1);
    case Deferred::error: throw RuntimeError(stack->last_error);
    default: throw RuntimeThrow(stack->pending_throw);
    }
}

}  // namespace

// No trace guard: a call is one of the commonest operations, and the
// interpreter and the entry points that lead here hold guards of their own.
void execute_program(VmStack* stack, size_t argc, bool extra_slot, Program const* program,
                     Variant* result) {
    if (argc > program->parameters) throw RuntimeError(error_must_specify_additional_parameters);
    size_t n = argc + (extra_slot ? 1 : 0);
    if (stack->frame != nullptr && stack->frame->depth >= max_frame_depth) check_nesting(stack);
    Memvar* bottom = frame_bottom_for(stack, program, n);
    if (bottom == nullptr) throw RuntimeError(error_stack_overflow);

    VmFrame frame(stack, program, result, argc, false);
    start_frame(stack, &frame, stack->esp + n, bottom);

    // The loop runs this frame and the calls it makes inline; an interrupt
    // is handled for the frame on top, this one or an inline call, and the
    // loop goes on in that frame (or in its leave array).
    for (;;) {
        VmFrame& top = *stack->frame;
        try {
            vm_execute_opcode(stack, top.pc, top.result);
            break;
        } catch (RuntimeError const& e) {
            on_error(stack, *stack->frame, e, stack->frame->deferred);
        } catch (RuntimeQuit const& q) {
            end_frame(*stack->frame, stack->frame->deferred,
                      q.exit_code == 1 ? Deferred::cancel : Deferred::quit);
        } catch (RuntimeThrow const& t) {
            on_throw(stack, *stack->frame, t, stack->frame->deferred);
        } catch (std::bad_alloc const&) {
            // The system refused memory: the program sees error 43.
            on_error(stack, *stack->frame, RuntimeError(error_not_enough_memory),
                     stack->frame->deferred);
        }
    }
    if (stack->esp != frame.saved_esp || stack->undo_top != frame.saved_undo_top ||
        stack->frame_privates != nullptr)
        __release_variables(stack, frame.saved_undo_top, frame.saved_esp);
    if (__builtin_expect(frame.deferred != Deferred::none, 0)) throw_deferred(stack, frame.deferred);
}

void leave_inline_frame(VmStack* stack) {
    VmFrame* frame = stack->frame;
    Deferred deferred = frame->deferred;
    if (stack->esp != frame->saved_esp || stack->undo_top != frame->saved_undo_top ||
        stack->frame_privates != nullptr) {
        // The registers go back even when a release raises.
        struct Restore {
            VmFrame* frame;
            ~Restore() { frame->restore(); }
        } restore{frame};
        __release_variables(stack, frame->saved_undo_top, frame->saved_esp);
    } else {
        frame->restore();
    }
    if (deferred != Deferred::none) throw_deferred(stack, deferred);
}

// Defined beside exec, so that the class's table of virtual functions,
// which names exec, is made by the interpreter's layer.
UserFunction::~UserFunction() { delete program; }

void UserFunction::exec(VmStack* stack, size_t argc, bool extra_slot, Variant* result) const {
    TARVOKIT_TRACE();
    stack->call_argc = argc;
    execute_program(stack, argc, extra_slot, program, result);
}

void run_program_code(VmStack* stack, Program const* program, Variant* result) {
    TARVOKIT_TRACE();
    VmOp const* const* pc = const_cast<VmOp const* const*>(program->code);
    vm_execute_opcode(stack, pc, result);
}

}  // namespace tarvokit
