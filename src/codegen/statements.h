// Statement compilation: the statement list walk, the dispatch table from
// statement kind to statement compiler, and the compilers of every kind.
//
// A statement compiler reads the statement at `pos`, advances `pos` past
// every statement it consumes and returns 0 when the enclosing list goes on,
// -1 when it must end. Statements that end a block (ELSE, ENDIF, CASE,
// CATCH ...) are left in place for the compound statement that waits for
// them. Errors are recorded in the Compiler and compiling goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codegen/compiler.h"
#include "frontend/statement.h"

namespace tarvokit {

class MacroItem;
struct Definition;

using StatementList = std::vector<Statement*>;
using StatementIter = StatementList::iterator;

using statement_compiler = int (*)(StatementIter end, StatementIter& pos,
                                   CompiledCodeCollection* collection, CodePath& path);

// The compiler of a statement kind, or null for the kinds that end a list
// without being counted (FUNCTION, ENDDEFINE, FINALLY, ...).
statement_compiler find_statement_compiler(int kind) noexcept;
// How many kinds have a compiler.
size_t statement_compiler_count() noexcept;

// Compiles statements from pos until the end or until a compiler asks to
// stop. Returns 0.
int compile_statement_list(StatementIter end, StatementIter& pos,
                           CompiledCodeCollection* collection, CodePath& path);

// A unit's statement list into the root collection of the path's Compiler:
// the parameter prologue (when parameters is not null), the statements up
// to the first that ends a list, the implicit return (mode bit 8) and the
// THIS marker of methods without LPARAMETERS (mode bit 4).
void compile_program(StatementIter end, StatementIter& pos,
                     std::vector<Definition*> const* parameters, CodePath& path);

// ---- shared pieces of the statement compilers ----

// Deepest nesting of blocks; the statement that goes deeper records 103.
inline constexpr int max_block_depth = 1000;

// Counts one block level for its lifetime; entered() is false (and 103 was
// recorded at `location`) when the bound is crossed.
class BlockDepthGuard {
public:
    BlockDepthGuard(Compiler* compiler, document_location_st const& location);
    // Takes the block statement at `pos` (DO WHILE, FOR, SCAN, DO CASE,
    // TRY, ...): pos moves past it, or to `end` when the bound is crossed,
    // so the rest of the list is left uncompiled.
    BlockDepthGuard(StatementIter end, StatementIter& pos, Compiler* compiler);
    ~BlockDepthGuard() { --compiler_->block_depth; }
    BlockDepthGuard(BlockDepthGuard const&) = delete;
    BlockDepthGuard& operator=(BlockDepthGuard const&) = delete;
    bool entered() const noexcept { return entered_; }

private:
    Compiler* compiler_;
    bool entered_;
};

// Appends a jump-shaped operation naming a label.
void push_jump(CompiledCodeCollection* collection, document_location_st const& location,
               VmOp* operation, AddressLabelRecord* label);
void push_jump_unlocated(CompiledCodeCollection* collection, VmOp* operation,
                         AddressLabelRecord* label);

// Handlers of built-in functions and statements the compiled code calls
// directly; the built-in library must have them.
native_function builtin_function_handler(CodePath& path, char const* name);
native_statement builtin_statement_handler(CodePath& path, char const* name);
// A call of a built-in function whose arguments are already on the stack
// (after a VmOpEspAlloc the caller appended).
void push_native_call(CompiledCodeCollection* collection, document_location_st const& location,
                      CodePath& path, char const* name, uint64_t argc);

// Assignments (declarations.cpp).
int compile_assign(Operand const* target, Operand const* value,
                   CompiledCodeCollection* collection, CodePath& path);
void compile_assign(Operand const* variable, size_t index_count,
                    CompiledCodeCollection* collection, CodePath& path);
void compile_assign_to_variable(uint32_t const& symbol, document_location_st const& location,
                                CompiledCodeCollection* collection, CodePath& path);
void compile_dimension(document_location_st const& location, Operand* target,
                       Operand* const* dimensions, size_t count,
                       CompiledCodeCollection* collection, CodePath& path);
// The values of a runtime macro's pieces, each as a string on the stack.
void compile_eval_macro(document_location_st const& location, MacroItem* const* items,
                        size_t count, CompiledCodeCollection* collection, CodePath& path);
// A PRIVATE ALL pattern as an anchored regular expression ("*" -> ".*",
// "?" -> "."), in UTF-16LE.
bool compile_private_rx_pattern(String const& pattern, String& out);

// The table-driven commands (native_commands.cpp).
int compile_basic_command(Statement const* statement, CompiledCodeCollection* collection,
                          CodePath& path);

}  // namespace tarvokit
