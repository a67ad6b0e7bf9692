// What the code generator lends the Operand class: its Expression compiles
// through the expression door (no module context, no libraries) and
// evaluate() runs the program on the caller's frame.
#include <memory>

#include "codegen/build_input.h"
#include "objects/operand_object.h"
#include "vm/interpreter.h"

namespace tarvokit {

namespace {

Program* build_operand_expression(VmStack* stack, String const& text) {
    BuildInput input(stack);
    Program const* program = nullptr;
    input.build_expression(text, &program);
    return const_cast<Program*>(program);
}

void run_operand_expression(VmStack* stack, Program const* program, Variant* result) {
    if (stack->frame)
        run_program_code(stack, program, result);
    else
        execute_program(stack, 0, false, program, result);
}

void free_operand_expression(Program* program) { delete program; }

// Installed when the engine is loaded.
struct install_operand_services {
    install_operand_services() {
        operand_program_services = operand_program_services_st{
            build_operand_expression, run_operand_expression, free_operand_expression};
    }
} const installed;

}  // namespace

}  // namespace tarvokit
