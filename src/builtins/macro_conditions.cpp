// The initialisers of IF and DO WHILE conditions written with runtime
// macros: the statement text joined at run time is parsed once per run of
// the statement, its condition compiled into an Operand object, and the
// object stored in the variable the compiled code then evaluates.
#include <memory>

#include "codegen/build_input.h"
#include "frontend/statement.h"
#include "frontend/statement_types.h"
#include "program/program.h"
#include "vm/objects/operand_object.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

void init_condition_from_macro(VmStack* stack, int kind, Variant* result) {
    String text = VarGetString(Param(stack, 1));
    BuildInput input(stack);
    input.set_module_context_from_frame(stack);
    std::unique_ptr<Statement> statement(input.parse_statement(text));
    if (statement->kind != kind) throw RuntimeError(error_syntax);
    auto const* node = static_cast<Cmd_Condition const*>(statement.get());
    if (node->condition == nullptr) throw RuntimeError(error_syntax);
    Program const* compiled = nullptr;
    input.compile_operand(node->condition, &compiled);
    std::unique_ptr<Program> program(const_cast<Program*>(compiled));
    object_ptr<Object> handle = CreateObject(stack, String("operand"), nullptr, 0);
    auto* operand = static_cast<Operand_Object*>(handle.get());
    operand->free_program();
    operand->program = program.release();
    Variant* target = Param(stack, 2);
    if (target->type == type_pointer) target = target->pointer_target();
    Variant value;
    value.set(handle.get());
    target->assign_move(value, stack);
    result->set_bool(false);
}

}  // namespace

void __init_if_from_macro(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    init_condition_from_macro(stack, STMT_IF, result);
}

void __init_do_while_from_macro(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    init_condition_from_macro(stack, STMT_DO_WHILE, result);
}

}  // namespace tarvokit
