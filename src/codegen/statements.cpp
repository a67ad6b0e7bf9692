// The statement dispatch table, the statement list walk and the compilation
// of a unit's statement list (prologue, statements, implicit return).
//
// The table is an array indexed by statement kind, filled at compile time
// from statement_table.inc (tools/transcribe_statement_table.py);
// a null entry is a kind that ends the list it is met in without being
// counted (FUNCTION, ENDDEFINE, FINALLY, ENDTEXT, HIDDEN, PROTECTED).
#include "codegen/statements.h"

#include <array>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/statement_types.h"
#include "vm/library.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Drives the compilation of a unit: the parameter prologue first, then the statements, then the
// operations a unit needs at its end or front. The walk looks up each statement's kind in a table
// built at compile time and hands the shared position to the compiler found there. Helpers used by
// those compilers bound the nesting of blocks, tie jumps to labels and bind built-in handlers.
// Block depth and the statement count live in the Compiler, so nested walks share them.
struct statement_row_st {
    int kind;
    statement_compiler compiler;
};

constexpr statement_row_st statement_rows[] = {
#include "codegen/statement_table.inc"
};
// Adding or removing a row means changing this number too. Two rows of the same kind would still
// pass here, but the later one would win in the table.
static_assert(std::size(statement_rows) == 109, "109 statement kinds have a compiler");

using dispatch_table = std::array<statement_compiler, statement_type_limit>;

constexpr dispatch_table make_dispatch() {
    dispatch_table t{};
    // This runs in a constant expression, so a kind outside the table stops the build.
    for (statement_row_st const& row : statement_rows) t[static_cast<size_t>(row.kind)] = row.compiler;
    return t;
}

constexpr dispatch_table statement_compiler_map = make_dispatch();

}  // namespace

statement_compiler find_statement_compiler(int kind) noexcept {
    if (kind < 0 || kind >= statement_type_limit) return nullptr;
    return statement_compiler_map[static_cast<size_t>(kind)];
}

size_t statement_compiler_count() noexcept {
    size_t n = 0;
    for (statement_compiler c : statement_compiler_map)
        if (c) ++n;
    return n;
}

BlockDepthGuard::BlockDepthGuard(Compiler* compiler, document_location_st const& location)
    : compiler_(compiler), entered_(++compiler->block_depth <= max_block_depth) {
    // Only the first level too deep records the error: level 1001 reports, level 1002 stays
    // silent. The depth was raised even when entry is refused, which matches the destructor's
    // unconditional decrement.
    if (!entered_ && compiler->block_depth == max_block_depth + 1)
        compiler->error(error_nesting_level_exceeded, location);
}

// `pos` must not be `end`, since the location is read from the statement before the position
// moves.
BlockDepthGuard::BlockDepthGuard(StatementIter end, StatementIter& pos, Compiler* compiler)
    : BlockDepthGuard(compiler, (*pos)->location) {
    if (entered_)
        ++pos;
    else
        pos = end;
}

void push_jump(CompiledCodeCollection* collection, document_location_st const& location,
               VmOp* operation, AddressLabelRecord* label) {
    // The cast is unchecked, so the operation must have the target shape. It stores the label's
    // id, not an address.
    static_cast<VmOpTargetShape*>(operation)->target.label = label->id();
    collection->push_back(location, operation);
}

void push_jump_unlocated(CompiledCodeCollection* collection, VmOp* operation,
                         AddressLabelRecord* label) {
    static_cast<VmOpTargetShape*>(operation)->target.label = label->id();
    collection->push_unlocated(operation);
}

native_function builtin_function_handler(CodePath& path, char const* name) {
    Library* lib = path.compiler->stack->vm->builtin_library;
    if (!lib) throw assert_failed_exception();
    library_func_def_st const* f = lib->find_full_function(String(name));
    // A missing name throws instead of being recorded as a compile error, because it is not a
    // mistake in the compiled source.
    if (f == nullptr) throw assert_failed_exception();
    return f->handler;
}

native_statement builtin_statement_handler(CodePath& path, char const* name) {
    Library* lib = path.compiler->stack->vm->builtin_library;
    if (!lib) throw assert_failed_exception();
    library_stmt_def_st const* statement = lib->find_statement(String(name));
    if (statement == nullptr) throw assert_failed_exception();
    return statement->handler;
}

void push_native_call(CompiledCodeCollection* collection, document_location_st const& location,
                      CodePath& path, char const* name, uint64_t argc) {
    collection->push_back(location, new VmOpCallNative(builtin_function_handler(path, name), argc));
}

int compile_statement_list(StatementIter end, StatementIter& pos,
                           CompiledCodeCollection* collection, CodePath& path) {
    int result = 0;
    // A compiler that returns 0 must have moved `pos`, or this loop would meet the same statement
    // again.
    while (pos != end && result == 0) {
        statement_compiler compiler = find_statement_compiler((*pos)->kind);
        if (!compiler) break;
        ++path.compiler->statement_counter;
        result = compiler(end, pos, collection, path);
    }
    // The result that stopped the walk is not passed on, so it ends this list and not the
    // enclosing one.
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
        // The kind is checked before the cast because the last record need not be an operation. In
        // that case the return is added, whatever operation came before.
        if (!root->records.empty() && root->records.back()->kind == RECORD_OPERATION) {
            uint8_t op = static_cast<VmOpRecord*>(root->records.back())->operation->opcode;
            returns = op == OP_RETURN_VALUE || op == OP_RETURN_POINTER;
        }
        if (!returns) root->push_unlocated(new VmOpReturn());
    }
    // This test has to follow the walk, since a statement may still set the memory class. The
    // count of 1 is what a method without parameters has, and inserting at the front puts it ahead
    // of the body.
    if ((c->mode & MODE_METHOD) && c->parameter_memory_class != PARAMS_LOCAL) {
        auto* marker = new VmOpInitLParameters(1);
        marker->statement = 0;
        root->records.insert(root->records.begin(),
                             new VmOpRecord(marker, document_location_st{}));
    }
}

}  // namespace tarvokit
