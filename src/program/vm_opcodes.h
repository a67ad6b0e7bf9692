// The operations of the virtual machine: one list, by number, from which
// come the Opcode enum (OP_<name>, program/vm_op.h), the interpreter's
// dispatch table (one label op_<name> each, vm/interpreter.cpp), the
// printable names (opcode_name, used by the disassembler) and each
// operation's stack effect (opcode_stack_effect: the disassembler's
// listing with effects and the table in docs/operations.md, written from
// this list by tools/gen_operation_reference.py). The codec rows of the
// operation stream (program/op_codec_table.inc) name their opcode from it
// too.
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
// is left only when the jump is taken; "@variable" is a reference. Where
// a jump, call or return sends control is said at its label in the
// interpreter.
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, number, stack effect) for every operation.
#define TARVOKIT_OPCODES(X)                                                    \
    X(LEAVE, 0, "operands ->")                                                 \
    X(RESET_ESP, 1, "operands ->")                                             \
    X(ADD, 2, "a, b -> a + b")                                                 \
    X(SUB, 3, "a, b -> a - b")                                                 \
    X(MUL, 4, "a, b -> a * b")                                                 \
    X(DIV, 5, "a, b -> a / b")                                                 \
    X(POW, 6, "a, b -> a ^ b")                                                 \
    X(MOD, 7, "a, b -> a % b")                                                 \
    X(EQ, 8, "a, b -> a = b")                                                  \
    X(LT, 9, "a, b -> a < b")                                                  \
    X(LTEQ, 10, "a, b -> a <= b")                                              \
    X(GT, 11, "a, b -> a > b")                                                 \
    X(GTEQ, 12, "a, b -> a >= b")                                              \
    X(LTGT, 13, "a, b -> a <> b")                                              \
    X(EQEQ, 14, "a, b -> a == b")                                              \
    X(CALL_USER_FUNCTION, 15, "result, argc args -> result")                   \
    X(CALL_BY_NAME, 16, "result, argc args -> result")                         \
    X(CALL_NATIVE, 17, "result, argc args -> result")                          \
    X(CALL_NATIVE_VOID, 18, "argc args ->")                                    \
    X(CAST_BOOLEAN, 19, "v -> v")                                              \
    X(CAST_INTEGER, 20, "v -> integer")                                        \
    X(CAST_NUMERIC, 21, "v -> numeric")                                        \
    X(CAST_MONEY, 22, "v -> currency")                                         \
    X(CAST_DATE, 23, "v -> date")                                              \
    X(CAST_DATETIME, 24, "v -> datetime")                                      \
    X(CAST_STRING, 25, "v -> string")                                          \
    X(CAST_OBJECT, 26, "v -> v")                                               \
    X(CHECK_NOT_NULL, 27, "v -> v")                                            \
    X(CHECK_ARGUMENT, 28, "v -> v")                                            \
    X(COND_TRUE_JUMP, 29, "v ->")                                              \
    X(COND_TRUE_JUMP_KEEP, 30, "v -> v")                                       \
    X(COND_FALSE_JUMP, 31, "v ->")                                             \
    X(COND_FALSE_JUMP_KEEP, 32, "v -> [v]")                                    \
    X(OR_MERGE, 33, "a, b -> a OR b")                                          \
    X(READ_POINTER_OR_CREATE, 34, "-> @variable")                              \
    X(DEF_LOCAL, 35, "->")                                                     \
    X(DEF_LOCAL_OFFSET, 36, "->")                                              \
    X(DEF_PRIVATE, 37, "->")                                                   \
    X(DEF_PUBLIC, 38, "->")                                                    \
    X(ESP_ALLOC, 39, "-> empty")                                               \
    X(ESP_FREE, 40, "v ->")                                                    \
    X(FOR_COND, 41, "step, limit, counter ->")                                 \
    X(INIT_LPARAMETERS, 42, "->")                                              \
    X(INIT_PARAMETER, 43, "->")                                                \
    X(JUMP, 44, "->")                                                          \
    X(RUN_STATEMENT_TEXT, 45, "text ->")                                       \
    X(CALL_METHOD, 46, "result, object, count args -> result")                 \
    X(CALL_METHOD_POINTER, 47, "result, object, count args -> result")         \
    X(RETURN_VALUE, 48, "v ->")                                                \
    X(RETURN_POINTER, 49, "v ->")                                              \
    X(RETURN, 50, "->")                                                        \
    X(READ_BY_NAME, 51, "-> v")                                                \
    X(READ_MEMVAR, 52, "-> v")                                                 \
    X(TRY_READ_MEMVAR, 53, "-> v")                                             \
    X(READ_FILE_OBJECT_OR_MEMVAR, 54, "-> root")                               \
    X(READ_LOCAL, 55, "-> v")                                                  \
    X(READ_ITEM, 56, "result, count subscripts -> result")                     \
    X(READ_LOCAL_ITEM, 57, "result, count subscripts -> result")               \
    X(CONST_TRUE, 58, "-> .T.")                                                \
    X(CONST_FALSE, 59, "-> .F.")                                               \
    X(CONST_INTEGER, 60, "-> value")                                           \
    X(CONST_NUMERIC, 61, "-> value")                                           \
    X(CONST_MONEY, 62, "-> value")                                             \
    X(CONST_STRING, 63, "-> value")                                            \
    X(CONST_DATE, 64, "-> value")                                              \
    X(CONST_DATETIME, 65, "-> value")                                          \
    X(CONST_NULL, 66, "-> .NULL.")                                             \
    X(UNUSED_67, 67, "")                                                       \
    X(READ_PROPERTY, 68, "result, object, count subscripts -> result")         \
    X(READ_PROPERTY_POINTER, 69, "result, object, count subscripts -> result") \
    X(READ_POINTER, 70, "-> @variable")                                        \
    X(READ_LOCAL_POINTER, 71, "-> @variable")                                  \
    X(READ_ADD_WRITE, 72, "v ->")                                              \
    X(READ_ADD_WRITE_LOCAL, 73, "v ->")                                        \
    X(STORE, 74, "value, target -> value")                                     \
    X(NOT, 75, "v -> .NOT. v")                                                 \
    X(NEG, 76, "v -> -v")                                                      \
    X(TEST_TEXTMERGE, 77, "-> logical")                                        \
    X(WRITE_MEMVAR, 78, "v ->")                                                \
    X(WRITE_LOCAL, 79, "v ->")                                                 \
    X(WRITE_ITEM, 80, "value, count subscripts ->")                            \
    X(WRITE_LOCAL_ITEM, 81, "value, count subscripts ->")                      \
    X(WRITE_PROPERTY, 82, "object, value, count subscripts ->")                \
    X(UNRESOLVED_CALL, 83, "result, argc args -> result")                      \
    X(TRY, 84, "->")                                                           \
    X(READ_FIELD_BY_INDEX, 85, "-> field")                                     \
    X(FOR_STEP, 86, "->")                                                      \
    X(SCAN_NEXT, 87, "area ->")                                                \
    X(RECORD_MOVE, 88, "n ->")                                                 \
    X(REPLACE_FIELD, 89, "value ->")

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
