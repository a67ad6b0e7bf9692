// Module, function and class compilation: the units larger than one
// statement. compile_function turns a FUNCTION or PROCEDURE body into a
// UserFunction; the module-item table compiles FUNCTION and DEFINE CLASS at
// module level; IMPORT is a statement whose compile-time work is
// evaluate_import.
#pragma once

#include "codegen/statements.h"

namespace tarvokit {

class Module;
class UserFunction;

// Resets the Compiler to `mode`, compiles the body from pos with the
// parameter list (may be null) and makes a UserFunction of a program named
// `name`; null when the body dispatched no statement.
UserFunction* compile_function(int mode, String const& name, StatementIter end,
                               StatementIter& pos, Module* module,
                               ptr_list<Definition> const* parameters, CodePath& path);

// A function that only returns .T.: what a FUNCTION without a body
// becomes, so that calling it works.
UserFunction* compile_empty_function(String const& name, size_t parameters,
                                     document_location_st const& location, CodePath& path);

using module_item_compiler = void (*)(StatementIter end, StatementIter& pos, Module* module,
                                      CodePath& path);
// The compiler of a module item kind (FUNCTION, DEFINE CLASS), or null.
module_item_compiler find_module_item_compiler(int kind) noexcept;

// DEFINE CLASS: the class body's items into a new UserClass of the module;
// the first class of a name wins.
void compile_module_stmt_define(StatementIter end, StatementIter& pos, Module* module,
                                CodePath& path);

// IMPORT as a statement: evaluate_import, no operation emitted.
int compile_module_stmt_import(StatementIter end, StatementIter& pos,
                               CompiledCodeCollection* collection, CodePath& path);
// Runs the IMPORT operand (advancing pos past the statement): a plug-in
// library joins the Compiler's libraries, a program file's canonical path
// its IMPORT module names; 202 is recorded for a file found nowhere.
void evaluate_import(StatementIter& pos, CodePath& path);

}  // namespace tarvokit
