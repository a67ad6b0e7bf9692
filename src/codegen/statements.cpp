// The statement dispatch table, the statement list walk and the compilation
// of a unit's statement list (prologue, statements, implicit return).
//
// The table is an array indexed by statement kind, filled at compile time;
// a null entry is a kind that ends the list it is met in without being
// counted (FUNCTION, ENDDEFINE, FINALLY, ENDTEXT, HIDDEN, PROTECTED).
#include "codegen/statements.h"

#include <array>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/statement_types.h"
#include "runtime/library.h"
#include "runtime/runtime.h"
#include "runtime/runtime_data.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

struct statement_row_st {
    int kind;
    statement_compiler compiler;
};

// The table-driven commands all go to one compiler.
constexpr int basic_command_kinds[] = {
    3,  6,  7,  8,  11, 12, 13, 14, 18, 19, 20, 21, 23, 24, 27, 31, 42,  49,  50,  51,  52,
    53, 54, 59, 62, 65, 66, 69, 75, 76, 77, 78, 79, 81, 82, 84, 85, 86,  87,  88,  89,  90,
    91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 110, 112, 113, 114, 116,
};
static_assert(std::size(basic_command_kinds) == 62, "62 table-driven command kinds");

constexpr statement_row_st statement_rows[] = {
    {STMT_INVALID, compile_stmt_invalid_statement},
    {STMT_PRAGMA, compile_stmt_pragma},
    {STMT_ADD_COLUMN, compile_stmt_add_column},
    {STMT_ASSERT, compile_stmt_assert},
    {STMT_ASSIGN, compile_stmt_assign},
    {STMT_CASE, compile_stmt_end_of_list},
    {STMT_CATCH, compile_stmt_end_of_list},
    {STMT_CREATE_TABLE, compile_stmt_create_table},
    {STMT_DECLARE, compile_stmt_declare},
    {STMT_DEFINE_CLASS, compile_stmt_end_of_list},
    {STMT_DIMENSION, compile_stmt_dimension},
    {STMT_DO_CASE, compile_stmt_docase},
    {STMT_DROP_COLUMN, compile_stmt_drop_column},
    {STMT_DO_WHILE, compile_stmt_dowhile},
    {STMT_ECHO, compile_stmt_echo},
    {STMT_ELSE, compile_stmt_else},
    {STMT_ENDCASE, compile_stmt_end_of_list},
    {STMT_ENDDO, compile_stmt_enddo},
    {STMT_ENDFOR, compile_stmt_endfor},
    {STMT_ENDFUNC, compile_stmt_end_of_list},
    {STMT_ENDIF, compile_stmt_endif},
    {STMT_ENDSCAN, compile_stmt_endscan},
    {STMT_ENDTRY, compile_stmt_end_of_list},
    {STMT_ENDWITH, compile_stmt_endwith},
    {STMT_EXIT, compile_stmt_exit},
    {STMT_EXTERNAL_ARRAY, compile_stmt_dummy},
    {STMT_FOR, compile_stmt_for},
    {STMT_FOR_EACH, compile_stmt_for_each},
    {STMT_IF, compile_stmt_if},
    {STMT_MACRO_LINE, compile_stmt_incomplete},
    {STMT_LOCAL, compile_stmt_local},
    {STMT_LOOP, compile_stmt_loop},
    {STMT_LPARAMETERS, compile_stmt_lparameters},
    {STMT_OTHERWISE, compile_stmt_end_of_list},
    {STMT_PARAMETERS, compile_stmt_parameters},
    {STMT_PRIVATE, compile_stmt_private},
    {STMT_PRIVATE_PATTERN, compile_stmt_private_pattern},
    {STMT_PUBLIC, compile_stmt_public},
    {STMT_RETURN, compile_stmt_return},
    {STMT_SCAN, compile_stmt_scan},
    {STMT_STORE, compile_stmt_store},
    {STMT_SUSPEND, compile_stmt_dummy},
    {STMT_TEXT, compile_stmt_text},
    {STMT_TEXT_LINE, compile_stmt_textmerge_operator},
    {STMT_TRY, compile_stmt_try},
    {STMT_WITH, compile_stmt_with},
};

// IMPORT (kind 58) is installed by the module layer.
constexpr size_t table_rows = std::size(statement_rows) + std::size(basic_command_kinds) + 1;
static_assert(table_rows == 109, "109 statement kinds have a compiler");

using dispatch_table = std::array<statement_compiler, statement_type_limit>;

constexpr dispatch_table make_dispatch() {
    dispatch_table t{};
    for (statement_row_st const& row : statement_rows) t[static_cast<size_t>(row.kind)] = row.compiler;
    for (int kind : basic_command_kinds) t[static_cast<size_t>(kind)] = compile_stmt_basic_command;
    return t;
}

constinit dispatch_table statement_compiler_map = make_dispatch();

}  // namespace

statement_compiler find_statement_compiler(int kind) noexcept {
    if (kind < 0 || kind >= statement_type_limit) return nullptr;
    return statement_compiler_map[static_cast<size_t>(kind)];
}

void install_statement_compiler(int kind, statement_compiler compiler) noexcept {
    if (kind >= 0 && kind < statement_type_limit)
        statement_compiler_map[static_cast<size_t>(kind)] = compiler;
}

size_t statement_compiler_count() noexcept {
    size_t n = 0;
    for (statement_compiler c : statement_compiler_map)
        if (c) ++n;
    return n;
}

BlockDepthGuard::BlockDepthGuard(Compiler* compiler, document_location_st const& location)
    : compiler_(compiler), entered_(++compiler->block_depth <= max_block_depth) {
    if (!entered_ && compiler->block_depth == max_block_depth + 1) compiler->error(103, location);
}

void push_jump(CompiledCodeCollection* collection, document_location_st const& location,
               VmOp* operation, AddressLabelRecord* label) {
    static_cast<VmOpTargetShape*>(operation)->target.label = label->id();
    collection->push_back(location, operation);
}

void push_jump_unlocated(CompiledCodeCollection* collection, VmOp* operation,
                         AddressLabelRecord* label) {
    static_cast<VmOpTargetShape*>(operation)->target.label = label->id();
    collection->push_unlocated(operation);
}

native_function builtin_function_handler(CodePath& path, char const* name) {
    Library* lib = path.compiler->stack->runtime->data->builtin_library;
    if (!lib) throw assert_failed_exception();
    auto it = lib->functions.find(String(name));
    if (it == lib->functions.end()) throw assert_failed_exception();
    return it->second.handler;
}

native_statement builtin_statement_handler(CodePath& path, char const* name) {
    Library* lib = path.compiler->stack->runtime->data->builtin_library;
    if (!lib) throw assert_failed_exception();
    auto it = lib->statements.find(String(name));
    if (it == lib->statements.end()) throw assert_failed_exception();
    return it->second.handler;
}

void push_native_call(CompiledCodeCollection* collection, document_location_st const& location,
                      CodePath& path, char const* name, uint64_t argc) {
    collection->push_back(location, new VmOpCallNative(builtin_function_handler(path, name), argc));
}

int compile_statement_list(StatementIter end, StatementIter& pos,
                           CompiledCodeCollection* collection, CodePath& path) {
    int result = 0;
    while (pos != end && result == 0) {
        statement_compiler compiler = find_statement_compiler((*pos)->kind);
        if (!compiler) break;
        ++path.compiler->statement_counter;
        result = compiler(end, pos, collection, path);
    }
    return 0;
}

void compile_program(StatementIter end, StatementIter& pos,
                     std::vector<Definition*> const* parameters, CodePath& path) {
    Compiler* c = path.compiler;
    CompiledCodeCollection* root = &c->code;
    if (parameters) create_parameters_initalization_code(*parameters, PARAMS_LOCAL, root, path);
    compile_statement_list(end, pos, root, path);
    if (c->mode & MODE_IMPLICIT_RETURN) {
        bool returns = false;
        if (!root->records.empty() && root->records.back()->kind == RECORD_OPERATION) {
            uint8_t op = static_cast<VmOpRecord*>(root->records.back())->operation->opcode;
            returns = op == OP_RETURN_VALUE || op == OP_RETURN_POINTER;
        }
        if (!returns) root->push_unlocated(new VmOpReturn());
    }
    if ((c->mode & MODE_METHOD) && c->parameter_memory_class != PARAMS_LOCAL) {
        auto* marker = new VmOpInitLParameters(1);
        marker->statement = 0;
        root->records.insert(root->records.begin(),
                             new VmOpRecord(marker, document_location_st{}));
    }
}

}  // namespace tarvokit
