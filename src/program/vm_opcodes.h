// The operations of the virtual machine: one list, by number, from which
// come the Opcode enum (OP_<name>, program/vm_op.h), the interpreter's
// dispatch table (one label op_<name> each, vm/interpreter.cpp) and the
// printable names (opcode_name, used by the disassembler). The codec rows
// of the operation stream (program/op_codec_table.inc) name their opcode
// from it too.
//
// Numbers are fixed: operation streams and tests keep them, and the list
// must stay dense (0 up to the last, each once, in order), since the
// dispatch table is indexed by them. 67 has never been used; the
// interpreter refuses it like any byte past the last operation. A new
// operation takes the next number at the end. What each one pops and
// pushes is written at its label in the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>

// X(name, number) for every operation.
#define TARVOKIT_OPCODES(X)           \
    X(LEAVE, 0)                       \
    X(RESET_ESP, 1)                   \
    X(ADD, 2)                         \
    X(SUB, 3)                         \
    X(MUL, 4)                         \
    X(DIV, 5)                         \
    X(POW, 6)                         \
    X(MOD, 7)                         \
    X(EQ, 8)                          \
    X(LT, 9)                          \
    X(LTEQ, 10)                       \
    X(GT, 11)                         \
    X(GTEQ, 12)                       \
    X(LTGT, 13)                       \
    X(EQEQ, 14)                       \
    X(CALL_USER_FUNCTION, 15)         \
    X(CALL_BY_NAME, 16)               \
    X(CALL_NATIVE, 17)                \
    X(CALL_NATIVE_VOID, 18)           \
    X(CAST_BOOLEAN, 19)               \
    X(CAST_INTEGER, 20)               \
    X(CAST_NUMERIC, 21)               \
    X(CAST_MONEY, 22)                 \
    X(CAST_DATE, 23)                  \
    X(CAST_DATETIME, 24)              \
    X(CAST_STRING, 25)                \
    X(CAST_OBJECT, 26)                \
    X(CHECK_NOT_NULL, 27)             \
    X(CHECK_ARGUMENT, 28)             \
    X(COND_TRUE_JUMP, 29)             \
    X(COND_TRUE_JUMP_KEEP, 30)        \
    X(COND_FALSE_JUMP, 31)            \
    X(COND_FALSE_JUMP_KEEP, 32)       \
    X(OR_MERGE, 33)                   \
    X(READ_POINTER_OR_CREATE, 34)     \
    X(DEF_LOCAL, 35)                  \
    X(DEF_LOCAL_OFFSET, 36)           \
    X(DEF_PRIVATE, 37)                \
    X(DEF_PUBLIC, 38)                 \
    X(ESP_ALLOC, 39)                  \
    X(ESP_FREE, 40)                   \
    X(FOR_COND, 41)                   \
    X(INIT_LPARAMETERS, 42)           \
    X(INIT_PARAMETER, 43)             \
    X(JUMP, 44)                       \
    X(RUN_STATEMENT_TEXT, 45)         \
    X(CALL_METHOD, 46)                \
    X(CALL_METHOD_POINTER, 47)        \
    X(RETURN_VALUE, 48)               \
    X(RETURN_POINTER, 49)             \
    X(RETURN, 50)                     \
    X(READ_BY_NAME, 51)               \
    X(READ_MEMVAR, 52)                \
    X(TRY_READ_MEMVAR, 53)            \
    X(READ_FILE_OBJECT_OR_MEMVAR, 54) \
    X(READ_LOCAL, 55)                 \
    X(READ_ITEM, 56)                  \
    X(READ_LOCAL_ITEM, 57)            \
    X(CONST_TRUE, 58)                 \
    X(CONST_FALSE, 59)                \
    X(CONST_INTEGER, 60)              \
    X(CONST_NUMERIC, 61)              \
    X(CONST_MONEY, 62)                \
    X(CONST_STRING, 63)               \
    X(CONST_DATE, 64)                 \
    X(CONST_DATETIME, 65)             \
    X(CONST_NULL, 66)                 \
    X(UNUSED_67, 67)                  \
    X(READ_PROPERTY, 68)              \
    X(READ_PROPERTY_POINTER, 69)      \
    X(READ_POINTER, 70)               \
    X(READ_LOCAL_POINTER, 71)         \
    X(READ_ADD_WRITE, 72)             \
    X(READ_ADD_WRITE_LOCAL, 73)       \
    X(STORE, 74)                      \
    X(NOT, 75)                        \
    X(NEG, 76)                        \
    X(TEST_TEXTMERGE, 77)             \
    X(WRITE_MEMVAR, 78)               \
    X(WRITE_LOCAL, 79)                \
    X(WRITE_ITEM, 80)                 \
    X(WRITE_LOCAL_ITEM, 81)           \
    X(WRITE_PROPERTY, 82)             \
    X(UNRESOLVED_CALL, 83)            \
    X(TRY, 84)                        \
    X(READ_FIELD_BY_INDEX, 85)        \
    X(FOR_STEP, 86)                   \
    X(SCAN_NEXT, 87)                  \
    X(RECORD_MOVE, 88)

namespace tarvokit {

namespace opcode_list {
#define TARVOKIT_OPCODE_NUMBER(name, number) number,
#define TARVOKIT_OPCODE_TEXT(name, number) #name,
inline constexpr int numbers[] = {TARVOKIT_OPCODES(TARVOKIT_OPCODE_NUMBER)};
inline constexpr char const* names[] = {TARVOKIT_OPCODES(TARVOKIT_OPCODE_TEXT)};
#undef TARVOKIT_OPCODE_NUMBER
#undef TARVOKIT_OPCODE_TEXT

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

}  // namespace tarvokit
