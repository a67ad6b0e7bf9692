// __DEBUG_SET_TRACE_CALLBACK(name, point): the test hook that runs a program
// function each time an index node splits on the calling thread.
//
// The call of the named function, without arguments, is compiled in the
// caller's module into the one trace program of the process, and the
// thread's first split hook (after both halves are written) is set to
// trace_idx_split_after_write_right_left. The hook runs the program on the
// stack that evaluates the table change and drops its value; an error it
// raises ends the statement that caused the split.
//
// Threads replace the program while others run it, so it is held through an
// atomic shared pointer: each run takes its own reference, and a replaced
// program is freed after its last run. The program runs only on stacks of
// the runtime it was compiled for, and is dropped when that runtime goes.
#include "builtins/split_trace_callback.h"

#include <atomic>
#include <memory>
#include <string>

#include "codegen/build_input.h"
#include "program/program.h"
#include "vm/vm_state.h"
#include "tables/cursor/table_context.h"
#include "tables/index/split_trace.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

struct TraceProgram {
    Runtime* runtime;
    std::unique_ptr<Program> program;
};

std::atomic<std::shared_ptr<TraceProgram const>> trace_program;

// A name as a function name is written: a letter or "_" (or any non-ASCII
// character) first, then also digits. Anything else would compile into
// another expression than a call.
bool is_function_name(std::string const& name) {
    if (name.empty()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
        if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
    }
    return true;
}

}  // namespace

// The split hook: runs the trace program on the stack evaluating on this
// thread. A split outside any evaluation (no stack) runs nothing.
void trace_idx_split_after_write_right_left(void*, index_node_st const*,
                                            key_iterator_st const*) {
    VmStack* stack = TableContext::current_stack();
    if (stack == nullptr) return;
    std::shared_ptr<TraceProgram const> trace = trace_program.load();
    if (!trace || trace->runtime != runtime_handle(stack)) return;
    Memvar* entry = stack->esp;
    Variant value;
    try {
        run_program_code(stack, trace->program.get(), &value);
    } catch (...) {
        value.release(stack);
        stack->pop_to(entry);
        throw;
    }
    value.release(stack);
}

void __debug_set_trace_callback(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* name_argument = Param(stack, 1);
    if (!name_argument->is_string()) throw RuntimeError(error_invalid_argument);
    std::string name = VarGetString(name_argument).u8str();
    if (!is_function_name(name)) throw RuntimeError(error_invalid_argument);
    std::string call = name + "()";
    BuildInput input(stack);
    input.set_module_context_from_frame(stack);
    input.import_library(stack->vm->builtin_library);
    Program const* compiled = nullptr;
    input.build_expression(String::fromBytes(call.data(), call.size(), Charset::utf8), &compiled);
    auto trace = std::make_shared<TraceProgram>();
    trace->runtime = runtime_handle(stack);
    trace->program.reset(const_cast<Program*>(compiled));
    trace_program.store(std::move(trace));
    split_trace().hooks[split_after_halves] = trace_idx_split_after_write_right_left;
    result->set_bool(true);
}

void drop_split_trace_program(Runtime* runtime) {
    std::shared_ptr<TraceProgram const> current = trace_program.load();
    while (current && current->runtime == runtime &&
           !trace_program.compare_exchange_weak(current, nullptr)) {
    }
}

}  // namespace tarvokit
