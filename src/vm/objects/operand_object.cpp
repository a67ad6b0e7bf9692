// Operand: factory, destroy step, Expression and evaluate().
#include "vm/objects/operand_object.h"

#include "vm/objects/member_part.h"
#include "program/program.h"
#include "tarvokit/trace.h"
#include "vm/compiler_host.h"
#include "vm/interpreter.h"

namespace tarvokit {

namespace {

Operand_Object* operand(VmStack* stack) { return member_part<Operand_Object>(stack); }

}  // namespace

Object* create_operand(VmStack*, Class* cls) { return new Operand_Object(cls); }

Operand_Object::~Operand_Object() { free_program(); }

void Operand_Object::free_program() noexcept {
    delete program;
    program = nullptr;
}

void Operand_Object::destroy(VmStack* stack) {
    Object::destroy(stack);
    free_program();
}

void operand_Expression_read(VmStack* stack, size_t, Variant* result) {
    result->set(operand(stack)->Expression);
}

// The old program goes first; a value that is not text (11) leaves the old
// text, a text that does not compile is kept without a program.
void operand_Expression_write(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    Operand_Object* self = operand(stack);
    self->free_program();
    self->Expression = assigned_text(stack, argc);
    self->program = compiler_of(stack).compile_operand_expression(stack, self->Expression);
}

// Without a compiled program there is nothing to run: a syntax error, as
// for the text that failed to compile.
void operand_evaluate_call(VmStack* stack, size_t, Variant* result) {
    TARVOKIT_TRACE();
    Operand_Object* self = operand(stack);
    if (self->program == nullptr) throw RuntimeError(error_syntax);
    // On the caller's frame, so the expression sees its variables.
    if (stack->frame)
        run_program_code(stack, self->program, result);
    else
        execute_program(stack, 0, false, self->program, result);
}

}  // namespace tarvokit
