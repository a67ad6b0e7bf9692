// The statement compilers the dispatch table names, one per statement kind
// (or group of kinds). Internal to the code generator.
#pragma once

#include "codegen/statements.h"

namespace tarvokit {

// Declares the functions that translate statements of a list into operations, all with the
// signature of statement_compiler so that the dispatch table can hold them. The list walk calls
// them through that table and shares its state with them: `pos` is passed by reference so that
// they can move it on, operations go to the collection, and the path leads to the Compiler. The
// macro keeps the signatures identical.
#define TARVOKIT_STATEMENT_COMPILER(name)                                              \
    int name(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection, \
             CodePath& path)

// control_flow.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_invalid_statement);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_dummy);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_end_of_list);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_if);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_else);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_endif);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_docase);
// compile_program looks at the last record of the root collection and leaves out its implicit
// return when that is already OP_RETURN_VALUE or OP_RETURN_POINTER.
TARVOKIT_STATEMENT_COMPILER(compile_stmt_return);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_incomplete);
// loops.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_dowhile);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_enddo);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_for);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_for_each);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_endfor);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_scan);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_endscan);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_exit);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_loop);
// try_with.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_try);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_with);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_endwith);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_assert);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_echo);
// declarations.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_assign);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_local);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_private);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_private_pattern);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_public);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_parameters);
// compile_program reads the compiler's parameter_memory_class after the walk: a method in which it
// is PARAMS_LOCAL by then gets no extra VmOpInitLParameters at the front.
TARVOKIT_STATEMENT_COMPILER(compile_stmt_lparameters);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_dimension);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_declare);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_store);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_pragma);
// text_merge.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_text);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_textmerge_operator);
// native_commands.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_basic_command);
// table_definitions.cpp
TARVOKIT_STATEMENT_COMPILER(compile_stmt_create_table);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_add_column);
TARVOKIT_STATEMENT_COMPILER(compile_stmt_drop_column);
// import
TARVOKIT_STATEMENT_COMPILER(compile_module_stmt_import);

#undef TARVOKIT_STATEMENT_COMPILER

}  // namespace tarvokit
