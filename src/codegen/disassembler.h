// The disassembler: a program's operations as text, one a line, for a
// developer reading what the code generator made and for tests that check
// it.
//
// A line is the operation's position, its name (program/vm_opcodes.h) and
// its operands:
//
//      3  COND_FALSE_JUMP             -> 7
//      4  CALL_USER_FUNCTION          FIB, argc 1
//      5  CONST_STRING                "a\"b"
//      6  READ_BY_NAME                N, slot 2  ; fused_compare_jump
//
// Jump targets are positions ("-> 7"); names of variables, members and
// calls are the symbol table's text (#id without a VM); constants are
// written as the value layer writes them, strings quoted with C escapes.
// A native call (CALL_NATIVE, CALL_NATIVE_VOID) holds only its handler:
// the line names the built-in or plug-in function, statement or system
// variable it serves, found by the handler in the VM's libraries, upper
// case, "/" between names that share the handler (the first three, then
// "..."), and none for one that no library offers (SCAN's end test):
//
//      7  CALL_NATIVE                UPPER, argc 1
//      8  CALL_NATIVE_VOID           ECHO_LINEFEED, argc 1
//
// That lookup walks the libraries' maps; only the disassembler pays it.
// A mark for the operations the interpreter runs as one sequence follows
// "; " (FusedSequence). The listing with stack effects (tarsh
// --disassemble --stack-effects) writes each operation's stack effect from
// the opcode list between "( " and " )" after its operands, at a column of
// its own:
//
//      3  MUL                                                     ( a, b -> a * b )
//
// Nothing is run and nothing is changed.
#pragma once

#include <cstdint>
#include <string>

namespace tarvokit {

class Program;
class VmOp;
struct VmState;

// What a line shows: the operation and its operands, or the stack effect
// too.
enum class Listing : uint8_t { operations, with_stack_effects };

// `vm` names what the operations hold: its symbol table the symbols, its
// libraries the native handlers. Without it symbols are "#id" and native
// calls show only their argument count.

// Every operation of `program`, each line ended by "\n".
std::string disassemble(Program const& program, VmState const* vm = nullptr,
                        Listing listing = Listing::operations);

// The line of the operation at `position`, without the "\n".
std::string disassemble_op(Program const& program, uint64_t position,
                           VmState const* vm = nullptr,
                           Listing listing = Listing::operations);

// The operands of one operation as they stand in its line ("" for none).
// Jump targets are positions in `program`.
std::string operands_of(VmOp const* op, Program const& program, VmState const* vm);

}  // namespace tarvokit
