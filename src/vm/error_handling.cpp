// What a frame does with an intercepted runtime error: record it for
// AERROR(), build the exception object, search the CATCH clauses of the
// running frames, and for programs of a module ask the error dialog.
#include "vm/error_handling.h"

#include <cstring>

#include "codegen/program.h"
#include "tarvokit/trace.h"
#include "vm/interpreter.h"

namespace tarvokit {
namespace {

// {VmOpReturn, null}: where Ignore continues after the last statement.
VmOp const* const* return_array() {
    static VmOp const* const array[2] = {new VmOpReturn, nullptr};
    return array;
}

bool inside(VmOpTry const* op, VmOp const* const* pc) {
    auto start = const_cast<VmOp const* const*>(op->start.position);
    auto end = const_cast<VmOp const* const*>(op->end.position);
    return start <= pc && pc < end;
}

// Runs a WHEN condition; the exception becomes its slot 1 when it has one.
bool when_matches(VmStack* stack, Program const* when, Variant* exception) {
    Memvar* slot = nullptr;
    if (when->frame_slots == 1) {
        if (stack->esp == stack->slots) throw RuntimeError(error_stack_overflow);
        slot = stack->esp - 1;
        exception->copy(&slot->value);
        slot->state = memvar_local;
    }
    Variant r;
    VmFrame const* floor = stack->search_floor;
    stack->search_floor = stack->frame;
    try {
        execute_program(stack, 0, false, when, &r);
        stack->search_floor = floor;
    } catch (...) {
        stack->search_floor = floor;
        if (slot != nullptr && slot->state == memvar_local) {
            // The frame never started or did not end in order: clear it.
            slot->value.release(stack);
            slot->state = memvar_undefined;
        }
        throw;
    }
    bool matched = static_cast<bool>(r);  // 107 for a value that is not logical
    r.release(stack);
    return matched;
}

// Retry: back to the first operation of the failing statement.
void to_statement_start(VmFrame* frame) {
    VmOp const* const* code = const_cast<VmOp const* const*>(frame->program->code);
    VmOp const* const* p = frame->pc;
    while (p > code && p[-1]->statement == (*p)->statement) --p;
    frame->pc = p;
}

// Ignore: past every operation of the failing statement.
void past_statement(VmFrame* frame) {
    VmOp const* const* p = frame->pc;
    int64_t key = (*p)->statement;
    while (*p != nullptr && (*p)->statement == key) ++p;
    frame->pc = *p != nullptr ? p : return_array();
}

}  // namespace

bool find_handler(VmStack* stack, Variant* exception, VmFrame const** frame, int64_t* handler,
                  uint32_t* symbol) {
    TARVOKIT_TRACE();
    for (VmFrame const* f = stack->frame; f != nullptr && f != stack->search_floor;
         f = f->previous) {
        for (FrameTryEntry const* e = f->tries; e != nullptr; e = e->next) {
            VmOpTry const* op = e->op;
            if (op->catches.empty() || !inside(op, f->pc)) continue;
            for (TryCatchEntry const* c : op->catches) {
                if (!when_matches(stack, c->when, exception)) continue;
                *frame = f;
                *handler = static_cast<int64_t>(
                    f->program->index_of(const_cast<VmOp const* const*>(c->handler.position)));
                *symbol = c->symbol;
                return true;
            }
        }
    }
    return false;
}

RuntimeErrorRecovery handle_exception(VmStack* stack, how_to_handle_st& h) {
    TARVOKIT_TRACE();
    RuntimeError const& e = stack->last_error;
    stack->clear_errors();
    stack->push_error(Error(e.number, e.message, e.parameter));
    // No debugger is ever connected here, so the hook is not consulted.
    make_error_exception(stack, e.number, e.message, e.parameter, &h.exception);
    if (find_handler(stack, &h.exception, &h.frame, &h.handler, &h.symbol)) return recovery_catch;
    VmFrame* frame = stack->frame;
    if (frame == nullptr || frame->program->module == nullptr) return recovery_propagate;
    switch (report_error_and_ask(stack)) {
    case button_retry:
        to_statement_start(frame);
        return recovery_resume;
    case button_ignore:
        past_statement(frame);
        return recovery_resume;
    default:  // Cancel, and any other answer
        print_stack_trace(stack);
        return recovery_propagate;
    }
}

void vm_throw_value(VmStack* stack, Variant const* value) {
    TARVOKIT_TRACE();
    Variant exception;
    make_thrown_exception(stack, value, &exception);
    VmFrame const* frame;
    int64_t handler;
    uint32_t symbol;
    bool found;
    try {
        found = find_handler(stack, &exception, &frame, &handler, &symbol);
    } catch (...) {
        exception.release(stack);
        throw;
    }
    if (!found) {
        exception.release(stack);
        throw RuntimeError(error_unhandled_structured_exception);
    }
    RuntimeThrow t(frame, symbol, handler);
    std::memcpy(static_cast<void*>(&t.value), static_cast<void const*>(&exception), sizeof(Variant));
    exception.type = type_false;
    throw t;
}

}  // namespace tarvokit
