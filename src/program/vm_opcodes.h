// The operations of the virtual machine: one list, by number, from which
// come the Opcode enum (OP_<name>, program/vm_op.h), the interpreter's
// dispatch table (one label op_<name> each, vm/interpreter.cpp), the
// printable names (opcode_name, used by the disassembler) and each
// operation's stack effect (opcode_stack_effect: the disassembler's
// listing with effects and the table in docs/operations.md, written from
// this list and its comments by tools/gen_operation_reference.py). The
// codec rows of the operation stream (program/op_codec_table.inc) name
// their opcode from it too.
//
// Numbers are fixed: operation streams and tests keep them, and the list
// must stay dense (0 up to the last, each once, in order), since the
// dispatch table is indexed by them. 67 has never been used; the
// interpreter refuses it like any byte past the last operation. A new
// operation takes the next number at the end.
//
// A stack effect is what the operation pops, then "->", then what it
// pushes, bottom to top, as at the operation's label in the interpreter:
// "a, b -> a + b" pops b, then a, and pushes the sum. "argc args" and
// "count subscripts" stand for as many values as the operand says; "[v]"
// is left only when the jump is taken; "@variable" is a reference.
//
// The comment before each row gives the operation's operands, the fields
// of its VmOp class (program/vm_op.h) that running it reads, in
// parentheses ("()" for none), then what it does, in a line or two: where
// a jump, call or return sends control, the errors it raises by number.
// They are comments, not a fourth field of X, because only the reference
// reads them: the engine's binary does not carry the text, and every user
// of the list keeps its three parameters. tools/gen_operation_reference.py
// writes docs/operations.md from the rows and these comments, and fails on
// a row without one or an operand that no VmOp class has.
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, number, stack effect) for every operation, after its comment
// "(operands) what it does".
#define TARVOKIT_OPCODES(X)                                                    \
    /* () ends this run of the frame after an interrupt: pc goes back to       \
       the frame's resume, the operands are dropped and the frame returns */   \
    X(LEAVE, 0, "operands ->")                                                 \
    /* () drops every operand above the frame's locals (at a CATCH), their     \
       slots left undefined */                                                 \
    X(RESET_ESP, 1, "operands ->")                                             \
    /* () two integers whose sum fits add inline; anything else in the         \
       value layer (an overflow widens) */                                     \
    X(ADD, 2, "a, b -> a + b")                                                 \
    /* () as ADD */                                                            \
    X(SUB, 3, "a, b -> a - b")                                                 \
    /* () as ADD */                                                            \
    X(MUL, 4, "a, b -> a * b")                                                 \
    /* () in the value layer, with the operator's .NULL. rules */              \
    X(DIV, 5, "a, b -> a / b")                                                 \
    /* () in the value layer, with the operator's .NULL. rules */              \
    X(POW, 6, "a, b -> a ^ b")                                                 \
    /* () the remainder, on the divisor's side of zero; two integers (a        \
       divisor other than 0 and -1) take it inline */                          \
    X(MOD, 7, "a, b -> a % b")                                                 \
    /* () .T., .F. or .NULL.; two integers or two numerics compare inline,     \
       and a conditional jump right after takes the result at once */          \
    X(EQ, 8, "a, b -> a = b")                                                  \
    /* () as EQ */                                                             \
    X(LT, 9, "a, b -> a < b")                                                  \
    /* () as EQ */                                                             \
    X(LTEQ, 10, "a, b -> a <= b")                                              \
    /* () as EQ */                                                             \
    X(GT, 11, "a, b -> a > b")                                                 \
    /* () as EQ */                                                             \
    X(GTEQ, 12, "a, b -> a >= b")                                              \
    /* () as EQ */                                                             \
    X(LTGT, 13, "a, b -> a <> b")                                              \
    /* () exact equality: .T., .F. or .NULL., in the value layer */            \
    X(EQEQ, 14, "a, b -> a == b")                                              \
    /* (function, argc) calls the module's function in a frame of its own      \
       (run inline by this loop when it can), then pops the arguments */       \
    X(CALL_USER_FUNCTION, 15, "result, argc args -> result")                   \
    /* (symbol, argc) the late call: the name is looked up when it runs        \
       (vm/late_call.h) */                                                     \
    X(CALL_BY_NAME, 16, "result, argc args -> result")                         \
    /* (function, argc) calls a native function: a built-in or a plug-in's     \
       function, a system variable's getter, or SCAN's end test */             \
    X(CALL_NATIVE, 17, "result, argc args -> result")                          \
    /* (function, argc) calls a native statement: a built-in or a plug-in's    \
       statement, or a system variable's setter */                             \
    X(CALL_NATIVE_VOID, 18, "argc args ->")                                    \
    /* (null_allowed) v must be logical, or .NULL. where null_allowed; 11      \
       otherwise */                                                            \
    X(CAST_BOOLEAN, 19, "v -> v")                                              \
    /* (null_allowed) converts v to an integer; .NULL. passes where            \
       null_allowed, else 11 */                                                \
    X(CAST_INTEGER, 20, "v -> integer")                                        \
    /* (null_allowed) converts v to a numeric, as CAST_INTEGER */              \
    X(CAST_NUMERIC, 21, "v -> numeric")                                        \
    /* (null_allowed) converts v to a currency, as CAST_INTEGER */             \
    X(CAST_MONEY, 22, "v -> currency")                                         \
    /* (null_allowed) converts v to a date, as CAST_INTEGER */                 \
    X(CAST_DATE, 23, "v -> date")                                              \
    /* (null_allowed) converts v to a datetime, as CAST_INTEGER */             \
    X(CAST_DATETIME, 24, "v -> datetime")                                      \
    /* (null_allowed) converts v to a string, as CAST_INTEGER */               \
    X(CAST_STRING, 25, "v -> string")                                          \
    /* (null_allowed) v must be an object, or .NULL. where null_allowed; 11    \
       otherwise */                                                            \
    X(CAST_OBJECT, 26, "v -> v")                                               \
    /* () 11 when v is .NULL. */                                               \
    X(CHECK_NOT_NULL, 27, "v -> v")                                            \
    /* (expected, flags) 11 unless v has the type tag expected; a reference    \
       (its target checked) only where flags require or accept one, .NULL.     \
       where they accept it */                                                 \
    X(CHECK_ARGUMENT, 28, "v -> v")                                            \
    /* (target) jumps to target when v is .T.; a v neither logical nor         \
       .NULL. raises 11, in every conditional jump */                          \
    X(COND_TRUE_JUMP, 29, "v ->")                                              \
    /* (target) jumps to target when v is .T.; v stays either way */           \
    X(COND_TRUE_JUMP_KEEP, 30, "v -> v")                                       \
    /* (target) jumps to target when v is .F. or .NULL. */                     \
    X(COND_FALSE_JUMP, 31, "v ->")                                             \
    /* (target) jumps to target, v left in place, when v is .F. or .NULL.;     \
       pops v otherwise */                                                     \
    X(COND_FALSE_JUMP_KEEP, 32, "v -> [v]")                                    \
    /* () b, or .NULL. when a is .NULL. and b .F.: the value of a OR b once    \
       a was not .T. */                                                        \
    X(OR_MERGE, 33, "a, b -> a OR b")                                          \
    /* (symbol) a reference to the variable, which is created (undefined)      \
       when there is none */                                                   \
    X(READ_POINTER_OR_CREATE, 34, "-> @variable")                              \
    /* (symbol) declares a LOCAL by name, without a frame slot */              \
    X(DEF_LOCAL, 35, "->")                                                     \
    /* (slot, symbol) declares the LOCAL of frame slot slot */                 \
    X(DEF_LOCAL_OFFSET, 36, "->")                                              \
    /* (symbol) declares a PRIVATE of the frame */                             \
    X(DEF_PRIVATE, 37, "->")                                                   \
    /* (slot, symbol) declares a PUBLIC, bound to its frame slot when slot     \
       is not 0 */                                                             \
    X(DEF_PUBLIC, 38, "->")                                                    \
    /* () an empty slot (.F.): the result slot of a call or an element read */ \
    X(ESP_ALLOC, 39, "-> empty")                                               \
    /* () drops v */                                                           \
    X(ESP_FREE, 40, "v ->")                                                    \
    /* (target) FOR's test: jumps to target, past the loop, when the           \
       counter is beyond the limit in the step's direction or a value is       \
       .NULL. */                                                               \
    X(FOR_COND, 41, "step, limit, counter ->")                                 \
    /* (count) frame slots 1 to count (not past the program's slots), which    \
       hold the arguments, become LOCALs */                                    \
    X(INIT_LPARAMETERS, 42, "->")                                              \
    /* (slot, symbol) PARAMETERS: the name becomes a PRIVATE of the frame      \
       holding the argument of frame slot slot (0: undefined), hiding its      \
       binding */                                                              \
    X(INIT_PARAMETER, 43, "->")                                                \
    /* (target) jumps to target */                                             \
    X(JUMP, 44, "->")                                                          \
    /* () compiles text as a macro statement and runs it on this frame; a      \
       RETURN with a value inside it returns from this program */              \
    X(RUN_STATEMENT_TEXT, 45, "text ->")                                       \
    /* (symbol, count, site) calls the object's method symbol through the      \
       member site; a procedure of a user class the site knows runs inline */  \
    X(CALL_METHOD, 46, "result, object, count args -> result")                 \
    /* (symbol, count) calls the method as CALL_METHOD does; its result        \
       must be a reference (9004) */                                           \
    X(CALL_METHOD_POINTER, 47, "result, object, count args -> result")         \
    /* () returns v (a reference gives its target's value) */                  \
    X(RETURN_VALUE, 48, "v ->")                                                \
    /* () returns v, a reference as a reference */                             \
    X(RETURN_POINTER, 49, "v ->")                                              \
    /* () returns .T., the value of a program without RETURN */                \
    X(RETURN, 50, "->")                                                        \
    /* (symbol, slot, site, binding) a plain name: a field of the current      \
       table, else the variable (12 when none); a slot not 0 holds the         \
       frame's own variable */                                                 \
    X(READ_BY_NAME, 51, "-> v")                                                \
    /* (symbol) the variable (M.name); 12 when there is none */                \
    X(READ_MEMVAR, 52, "-> v")                                                 \
    /* (symbol) the variable, or .F. when there is none */                     \
    X(TRY_READ_MEMVAR, 53, "-> v")                                             \
    /* (symbol, slot, binding) a member path's root: the cursor of the work    \
       area open under that alias, else the variable (the frame's own by       \
       its slot) */                                                            \
    X(READ_FILE_OBJECT_OR_MEMVAR, 54, "-> root")                               \
    /* (slot) the value of frame slot slot */                                  \
    X(READ_LOCAL, 55, "-> v")                                                  \
    /* (symbol, count, slot, binding) the element of the variable's array      \
       (or the object's "[]" member) at the subscripts */                      \
    X(READ_ITEM, 56, "result, count subscripts -> result")                     \
    /* (slot, count) as READ_ITEM, the variable of frame slot slot */          \
    X(READ_LOCAL_ITEM, 57, "result, count subscripts -> result")               \
    /* () the constant .T. */                                                  \
    X(CONST_TRUE, 58, "-> .T.")                                                \
    /* () the constant .F. */                                                  \
    X(CONST_FALSE, 59, "-> .F.")                                               \
    /* (value) the integer constant value */                                   \
    X(CONST_INTEGER, 60, "-> value")                                           \
    /* (value) the numeric constant value */                                   \
    X(CONST_NUMERIC, 61, "-> value")                                           \
    /* (value) the currency constant value */                                  \
    X(CONST_MONEY, 62, "-> value")                                             \
    /* (value) the string constant value */                                    \
    X(CONST_STRING, 63, "-> value")                                            \
    /* (value) the date constant value */                                      \
    X(CONST_DATE, 64, "-> value")                                              \
    /* (value) the datetime constant value */                                  \
    X(CONST_DATETIME, 65, "-> value")                                          \
    /* () the constant .NULL. */                                               \
    X(CONST_NULL, 66, "-> .NULL.")                                             \
    /* () never compiled: the interpreter refuses it as any byte past the      \
       last operation */                                                       \
    X(UNUSED_67, 67, "")                                                       \
    /* (symbol, count, site) the object's property symbol at the               \
       subscripts; site keeps what the lookup found, for the path root         \
       before it to read the property at once */                               \
    X(READ_PROPERTY, 68, "result, object, count subscripts -> result")         \
    /* (symbol, count) as READ_PROPERTY, the property as a reference, which    \
       it must be (9014) */                                                    \
    X(READ_PROPERTY_POINTER, 69, "result, object, count subscripts -> result") \
    /* (symbol) a reference to the variable; 12 when there is none */          \
    X(READ_POINTER, 70, "-> @variable")                                        \
    /* (slot) a reference to the variable of frame slot slot */                \
    X(READ_LOCAL_POINTER, 71, "-> @variable")                                  \
    /* (symbol, plain_read, slot, site, binding) name = name + v, the name     \
       read as a plain name with plain_read (a field first), else as the       \
       variable; the sum goes to the variable */                               \
    X(READ_ADD_WRITE, 72, "v ->")                                              \
    /* (slot, symbol, plain_read, site) slot = slot + v; with plain_read a     \
       field symbol of the current table, when there is one, is read in        \
       place of the slot */                                                    \
    X(READ_ADD_WRITE_LOCAL, 73, "v ->")                                        \
    /* () STORE value TO the target's variable (an array filled element by     \
       element) */                                                             \
    X(STORE, 74, "value, target -> value")                                     \
    /* () logical negation; .NULL. stays, any other type raises 11 */          \
    X(NOT, 75, "v -> .NOT. v")                                                 \
    /* () arithmetic negation in the value layer; .NULL. stays */              \
    X(NEG, 76, "v -> -v")                                                      \
    /* () .T. while SET TEXTMERGE is ON, else .F. */                           \
    X(TEST_TEXTMERGE, 77, "-> logical")                                        \
    /* (symbol) the variable (created when there is none) := v */              \
    X(WRITE_MEMVAR, 78, "v ->")                                                \
    /* (slot) the variable of frame slot slot := v */                          \
    X(WRITE_LOCAL, 79, "v ->")                                                 \
    /* (symbol, count, slot, binding) the element of the variable's array      \
       (or the object's "[]" member) at the subscripts := value */             \
    X(WRITE_ITEM, 80, "value, count subscripts ->")                            \
    /* (slot, count) as WRITE_ITEM, the variable of frame slot slot */         \
    X(WRITE_LOCAL_ITEM, 81, "value, count subscripts ->")                      \
    /* (symbol, count, site, root) the object's property symbol := value;      \
       after a root marked fused_root_write the object slot is empty and       \
       the object is root's LOCAL */                                           \
    X(WRITE_PROPERTY, 82, "object, value, count subscripts ->")                \
    /* (name, argc) a call the linker left unbound, made by name when it       \
       runs */                                                                 \
    X(UNRESOLVED_CALL, 83, "result, argc args -> result")                      \
    /* (start, end, catches) puts the TRY block in front of the frame's        \
       list: an error at a position in [start, end) looks for its CATCH in     \
       catches */                                                              \
    X(TRY, 84, "->")                                                           \
    /* (field) field number field of the table an index key expression runs    \
       on (the stack's table override) */                                      \
    X(READ_FIELD_BY_INDEX, 85, "-> field")                                     \
    /* (counter, step, limit, target, exit) the FOR step of a LOCAL counter   \
       and the test in one, to target (the body) or exit; where it does not    \
       apply the general step after it runs */                                 \
    X(FOR_STEP, 86, "->")                                                      \
    /* (step, target) SCAN's record step: calls step on the loop's work        \
       area and jumps back to target while a record follows */                 \
    X(SCAN_NEXT, 87, "area ->")                                                \
    /* (move) GO n or SKIP n in the current work area, through move */         \
    X(RECORD_MOVE, 88, "n ->")                                                 \
    /* (symbol, replace) REPLACE the field symbol WITH value in the current    \
       table, through replace */                                               \
    X(REPLACE_FIELD, 89, "value ->")                                         \
    /* (symbol, slot, local, binding) DIMENSION of a variable: it becomes an   \
       array of rows (of columns too when they are not .NULL.), keeping the    \
       elements that keep a position; a LOCAL by its slot, else the frame's    \
       own variable while it is the binding, else the visible one, else a new  \
       private once the array is made. 11 for a negative size or a variable   \
       holding .NULL. */                                                       \
    X(DIMENSION, 90, "rows, columns ->")                                      \
    /* (slot, symbol) each ADD of `name = name + a + b ...`: a text on the  \
       left grows in place past the end of the text the name's variable      \
       (frame slot slot, else the variable symbol) still holds */            \
    X(APPEND_PAST, 91, "a, b -> a + b")

namespace tarvokit {

namespace opcode_list {
#define TARVOKIT_OPCODE_NUMBER(name, number, effect) number,
#define TARVOKIT_OPCODE_TEXT(name, number, effect) #name,
#define TARVOKIT_OPCODE_EFFECT(name, number, effect) effect,
inline constexpr int numbers[] = {TARVOKIT_OPCODES(TARVOKIT_OPCODE_NUMBER)};
inline constexpr char const* names[] = {TARVOKIT_OPCODES(TARVOKIT_OPCODE_TEXT)};
inline constexpr char const* effects[] = {TARVOKIT_OPCODES(TARVOKIT_OPCODE_EFFECT)};
#undef TARVOKIT_OPCODE_NUMBER
#undef TARVOKIT_OPCODE_TEXT
#undef TARVOKIT_OPCODE_EFFECT

constexpr bool is_dense() {
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
        if (numbers[i] != static_cast<int>(i)) return false;
    return true;
}
static_assert(is_dense(), "the opcode list runs from 0 without gaps, in order");
}  // namespace opcode_list

inline constexpr size_t opcode_count = sizeof opcode_list::names / sizeof opcode_list::names[0];

// The name of an operation ("ADD", "COND_FALSE_JUMP"); null for a byte past
// the last operation.
constexpr char const* opcode_name(uint8_t opcode) noexcept {
    return opcode < opcode_count ? opcode_list::names[opcode] : nullptr;
}

// What an operation pops and pushes ("a, b -> a + b", "->" for neither);
// "" for the unused number, null for a byte past the last operation.
constexpr char const* opcode_stack_effect(uint8_t opcode) noexcept {
    return opcode < opcode_count ? opcode_list::effects[opcode] : nullptr;
}

}  // namespace tarvokit
