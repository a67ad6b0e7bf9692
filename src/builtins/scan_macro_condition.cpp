// The initialiser of a SCAN whose line holds runtime macros: the statement
// text joined at run time is parsed as one SCAN, its FOR and WHILE clauses
// are compiled into two Operand objects (a missing clause as .T.) that the
// compiled loop then evaluates, and without REST or WHILE the current
// table goes to its first record, as GO TOP does for a plain SCAN.
#include <memory>

#include "codegen/build_input.h"
#include "program/program.h"
#include "frontend/option.h"
#include "frontend/statement.h"
#include "frontend/statement_types.h"
#include "vm/objects/operand_object.h"
#include "tables/cursor/table_object.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Compiles the clause (or .T. without one) into a new Operand object stored
// in the by-reference argument i.
void store_condition(VmStack* stack, BuildInput& input, Option const* clause, size_t i) {
    std::unique_ptr<Operand> always;
    Operand const* condition = clause != nullptr ? clause->value : nullptr;
    if (condition == nullptr) {
        always.reset(input.parse_expression(String(".T.")));
        condition = always.get();
    }
    Program const* compiled = nullptr;
    input.compile_operand(condition, &compiled);
    std::unique_ptr<Program> program(const_cast<Program*>(compiled));
    object_ptr<Object> handle = CreateObject(stack, String("operand"), nullptr, 0);
    auto* operand = static_cast<Operand_Object*>(handle.get());
    operand->free_program();
    operand->program = program.release();
    Variant* target = Param(stack, i);
    if (target->type == type_pointer) target = target->pointer_target();
    Variant value;
    value.set(handle.get());
    target->assign_move(value, stack);
}

Option const* clause_of(BasicCommand const* scan, char const* name) {
    return scan->options != nullptr ? scan->options->find(name) : nullptr;
}

}  // namespace

// __init_scan_from_macro(text, @for, @while)
void __init_scan_from_macro(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    BuildInput input(stack);
    input.set_module_context_from_frame(stack);
    std::unique_ptr<Statement> statement(input.parse_statement(text));
    if (statement->kind != STMT_SCAN) throw RuntimeError(error_syntax);
    auto const* scan = static_cast<BasicCommand const*>(statement.get());
    Option const* rest = clause_of(scan, "REST");
    Option const* filter = clause_of(scan, "FOR");
    Option const* condition = clause_of(scan, "WHILE");
    if ((filter != nullptr && filter->value == nullptr) ||
        (condition != nullptr && condition->value == nullptr))
        throw RuntimeError(error_syntax);
    store_condition(stack, input, filter, 2);
    store_condition(stack, input, condition, 3);
    if (rest == nullptr && condition == nullptr) stack->current_table(nullptr, true)->movefirst(stack);
    result->set_bool(false);
}

}  // namespace tarvokit
