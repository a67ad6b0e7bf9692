// Operand: factory, destroy step, Expression and evaluate().
#include "objects/operand_object.h"

#include "objects/member_part.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

Operand_Object* operand(VmStack* stack) { return member_part<Operand_Object>(stack); }

}  // namespace

operand_program_services_st operand_program_services = {nullptr, nullptr, nullptr};

Object* create_operand(VmStack*, Class* cls) { return new Operand_Object(cls); }

Operand_Object::~Operand_Object() { free_program(); }

void Operand_Object::free_program() noexcept {
    if (program != nullptr && operand_program_services.free != nullptr)
        operand_program_services.free(program);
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
    if (operand_program_services.build != nullptr)
        self->program = operand_program_services.build(stack, self->Expression);
}

// Without a compiled program there is nothing to run: a syntax error, as
// for the text that failed to compile.
void operand_evaluate_call(VmStack* stack, size_t, Variant* result) {
    TARVOKIT_TRACE();
    Operand_Object* self = operand(stack);
    if (self->program == nullptr || operand_program_services.run == nullptr)
        throw RuntimeError(error_syntax);
    operand_program_services.run(stack, self->program, result);
}

}  // namespace tarvokit
