// The slow paths of the interpreter's operations: everything the dispatch
// loop does not do inline. Each works on the stack's registers, which the
// loop stores before calling (esp, and the frame's pc).
#pragma once

#include <cstddef>
#include <cstdint>

#include "program/vm_op.h"
#include "vm/vm_stack.h"

namespace tarvokit {

class Table_Object;

[[noreturn]] void vm_throw(int number);
[[noreturn]] void vm_throw_named(VmStack* stack, int number, uint32_t symbol);

// ADD to MOD: a, b -> a op b, with the .NULL. rules of each operator.
void op_arithmetic(VmStack* stack, uint8_t opcode);
// EQ to EQEQ: a, b -> logical or .NULL.
void op_compare(VmStack* stack, uint8_t opcode);
// CAST_BOOLEAN to CAST_OBJECT, CHECK_NOT_NULL, CHECK_ARGUMENT on the top
// value.
void op_cast(VmStack* stack, uint8_t opcode, bool null_allowed);
void op_check_not_null(VmStack* stack);
void op_check_argument(VmStack* stack, VmOpCheckArgument const* op);
// FOR_COND: step, limit, counter popped; true when the loop is finished.
bool op_for_finished(VmStack* stack);
// NOT, NEG on the top value.
void op_not(VmStack* stack);
void op_negate(VmStack* stack);
// READ_ADD_WRITE, READ_ADD_WRITE_LOCAL: variable += top; pop.
void op_add_to(VmStack* stack, Memvar* variable);
// APPEND_PAST: a, b -> a + b, where a text `a` grows in place past the end
// of the text held by the variable it was read from: `local` when not
// null, else the variable `symbol` names.
void op_append_past(VmStack* stack, Memvar* local, uint32_t symbol);
// name = name + value (on top) with the name read as a plain name: a field
// of the current table, else the variable (its frame slot when not 0); the
// sum goes to the variable, created when undefined. The site, when given,
// keeps whether the name is a field of the current cursor.
void op_read_add_write_plain(VmStack* stack, uint32_t symbol, uint64_t slot,
                             FieldSite const* site = nullptr);
// STORE: value, target -> value.
void op_store(VmStack* stack);
// WRITE_MEMVAR, WRITE_LOCAL: variable := top; pop (the popped payload is
// moved).
void op_assign(VmStack* stack, Memvar* variable);
// DIMENSION: rows, columns popped; the variable the operation names becomes
// an array of those sizes.
void op_dimension(VmStack* stack, VmOpDimension const* op);
// Pushes a copy of the value (a reference gives its target's value).
void op_push_copy(VmStack* stack, Variant const* value);
// Pushes a reference to the variable.
void op_push_reference(VmStack* stack, Memvar* variable);
// READ_BY_NAME, READ_MEMVAR, TRY_READ_MEMVAR, READ_FILE_OBJECT_OR_MEMVAR:
// pushes the value of a name; 12 when it is not defined (except
// TRY_READ_MEMVAR). READ_FILE_OBJECT_OR_MEMVAR pushes the cursor of the
// work area open under that alias before it looks for a variable of the
// name. READ_BY_NAME's site, when given, keeps whether the name is a field
// of the current cursor.
void op_read_name(VmStack* stack, uint8_t opcode, uint32_t symbol, uint64_t slot,
                  FieldSite const* site = nullptr);
// Pushes a work area's cursor, the root of alias.field.
void op_push_table_object(VmStack* stack, Object* cursor);
// READ_ITEM, READ_LOCAL_ITEM, WRITE_ITEM, WRITE_LOCAL_ITEM on a variable (a
// reference followed).
void op_read_item(VmStack* stack, Memvar* variable, size_t count);
void op_write_item(VmStack* stack, Memvar* variable, size_t count);
// READ_FIELD_BY_INDEX.
void op_read_field(VmStack* stack, uint64_t field);
// TRY: the TRY goes to the front of the frame's list (once per frame).
void op_try(VmStack* stack, VmOpTry const* op);
// RUN_STATEMENT_TEXT: true when the macro statement returned a value (now
// in *result).
bool op_run_statement_text(VmStack* stack, Variant* result);
// UNRESOLVED_CALL reached when running: a late call by the operation's
// name.
void op_unresolved_call(VmStack* stack, VmOpUnresolvedCall const* op);
// RETURN_VALUE, RETURN_POINTER: the top moves into *result.
void op_return_value(VmStack* stack, Variant* result, bool reference);

}  // namespace tarvokit
