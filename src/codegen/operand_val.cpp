// Operand::val: the value of a syntax-tree operand, compiled and run on the
// caller's frame.
#include <memory>

#include "codegen/codegen.h"
#include "codegen/linker.h"
#include "tarvokit/runtime_error.h"
#include "vm/interpreter.h"

namespace tarvokit {

void Operand::val(VmStack* stack, Variant* result) const {
    Compiler compiler(stack, MODE_EXPRESSION);
    compile_operand(this, compiler.root);
    // A program whose compilation failed never runs.
    if (compiler.has_errors()) throw RuntimeError(compiler.errors.front().code);
    std::unique_ptr<Program> program(compiler.finish_program());
    // Calls are bound by name when they run, so the operand may call
    // anything the running program could.
    LinkerInfo info{stack->vm};
    link_anonymous_program(info, program.get());
    if (stack->frame)
        run_program_code(stack, program.get(), result);
    else
        execute_program(stack, 0, false, program.get(), result);
}

}  // namespace tarvokit
