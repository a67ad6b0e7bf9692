// Run-time compilation: EVALUATE(), TYPE(), EXECSCRIPT() and the test hook
// __REGRESSION1().
//
// EVALUATE, TYPE and __REGRESSION1 compile their text as one expression in
// the module of the running frame and run it on that frame, so the text
// sees the caller's locals. No frame is entered, so the frame limit cannot
// stop a text that evaluates itself: the nesting is counted with the
// stack's counter of nested statement texts instead, which the macro
// statement shares. EXECSCRIPT compiles a procedure body and calls it in a
// frame of its own with the arguments after the text.
#include <memory>

#include "codegen/build_input.h"
#include "program/program.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/interpreter.h"
#include "vm/memvar.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// One level of nested texts; the level past the limit raises 103.
class TextNesting {
public:
    explicit TextNesting(VmStack* stack) : stack_(stack) {
        if (stack->statement_text_depth >= max_statement_text_depth)
            throw RuntimeError(error_nesting_level_exceeded);
        ++stack->statement_text_depth;
    }
    ~TextNesting() { --stack_->statement_text_depth; }
    TextNesting(TextNesting const&) = delete;
    TextNesting& operator=(TextNesting const&) = delete;

private:
    VmStack* stack_;
};

String text_argument(VmStack* stack, size_t i) {
    Variant const* v = Param(stack, i);
    if (v->type == type_pointer) v = v->pointer_target();
    if (!v->is_string()) throw RuntimeError(error_invalid_argument);
    return VarGetString(v);
}

// Compiles `text` for the running frame's module and runs it on that frame.
// On any exception the operands the text left are released, so the stack is
// as it was at entry.
void evaluate_text(VmStack* stack, String const& text, Variant* result) {
    TextNesting nesting(stack);
    Memvar* entry = stack->esp;
    try {
        BuildInput input(stack);
        input.set_module_context_from_frame(stack);
        input.import_library(stack->vm->builtin_library);
        Program const* compiled = nullptr;
        input.build_expression(text, &compiled);
        std::unique_ptr<Program> program(const_cast<Program*>(compiled));
        run_program_code(stack, program.get(), result);
    } catch (...) {
        stack->pop_to(entry);
        throw;
    }
}

}  // namespace

void evaluate(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    evaluate_text(stack, text_argument(stack, 1), result);
}

// The type letter of the text's value; "U" when compiling or running it
// raises an error. QUIT, CANCEL and THROW pass.
void _type(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String text = text_argument(stack, 1);
    Variant value;
    String letter;
    try {
        evaluate_text(stack, text, &value);
        letter = value.vartype();
    } catch (RuntimeError const&) {
        letter = String("U");
    }
    value.release(stack);
    result->set(letter);
}

void __regression1(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant value;
    try {
        evaluate_text(stack, text_argument(stack, 1), &value);
    } catch (...) {
        value.release(stack);
        throw;
    }
    value.release(stack);
    Variant const* n = Param(stack, 2);
    if (n->type == type_pointer) n = n->pointer_target();
    result->set_integer(VarGetInt64(n));
}

// EXECSCRIPT(text, arguments...): the arguments after the text are the
// script's parameters; more than it declares raise 94 in the call.
void execscript(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String text = text_argument(stack, 1);
    BuildInput input(stack);
    input.set_module_context_from_frame(stack);
    input.import_library(stack->vm->builtin_library);
    std::unique_ptr<Program> program(input.build_script(text, nullptr));
    execute_program(stack, argc - 1, false, program.get(), result);
}

}  // namespace tarvokit
