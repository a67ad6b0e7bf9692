// Statement compilers of TRY/CATCH/FINALLY/ENDTRY, WITH/ENDWITH, ASSERT and
// the output statements ? and ??.
//
// TRY:  try_code_begin: TRY op | block | try_code_end: jump endtry |
//       per CATCH: catch to: reset esp | block | jump endtry | endtry:
//       FINALLY statements
// The TRY operation holds one entry per CATCH: its handler label, the TO
// variable's symbol and a program of its own for the WHEN condition, whose
// local slot 1 is the TO variable.
#include <memory>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/statement_types.h"
#include "tarvokit/charset.h"
#include "tarvokit/error_numbers.h"

namespace tarvokit {

namespace {

constexpr compiler_type_info_st fresh_info{0, false, -1};

op_target_u label_target(AddressLabelRecord* label) {
    op_target_u t;
    t.label = label->id();
    return t;
}

// The WHEN condition of a CATCH as a program of its own. Its compile errors
// join the enclosing compilation, so a build with a faulty WHEN fails.
Program* compile_when(Cmd_CatchTo const* node, uint32_t symbol, Compiler* enclosing) {
    Compiler when(enclosing->stack, MODE_FUNCTION);
    when.libraries = enclosing->libraries;
    uint64_t slot = 0;
    if (symbol != 0) when.compile_time_define_memvar(symbol, &slot);
    compiler_type_info_st info = fresh_info;
    compile_operand_folded(node->when, &when.code, when.root, &info);
    when.code.push_back(node->when->location, new VmOpReturnValue());
    for (compiler_error_st const& e : when.errors) enclosing->errors.push_back(e);
    return Compiler::create_program(String::fromBytes("", 0, Charset::ascii), &when.code,
                                    when.locals, when.parameter_count, info,
                                    &when.unresolved_calls);
}

}  // namespace

int compile_stmt_try(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                     CodePath& path) {
    document_location_st const at = (*pos)->location;
    Compiler* c = path.compiler;
    BlockDepthGuard depth(end, pos, c);
    if (!depth.entered()) return 0;
    AddressLabelRecord* begin_label = c->create_addresslabel("try_code_begin");
    AddressLabelRecord* end_label = c->create_addresslabel("try_code_end");
    AddressLabelRecord* endtry = c->create_addresslabel("endtry");
    collection->push_label(begin_label);
    auto* op = new VmOpTry(label_target(begin_label));
    op->end = label_target(end_label);
    collection->push_back(at, op);
    {
        CodePath block(path);
        compile_statement_list(end, pos, collection, block);
    }
    collection->push_label(end_label);
    push_jump_unlocated(collection, new VmOpJump(), endtry);
    while (pos != end && (*pos)->kind == STMT_CATCH) {
        auto const* node = static_cast<Cmd_CatchTo const*>(*pos);
        ++pos;
        AddressLabelRecord* handler = c->create_addresslabel("catch to");
        uint32_t symbol = 0;
        if (node->target && node->target->kind == OPERAND_VARIABLE)
            symbol = path.symbolize(static_cast<Variable const*>(node->target)->name);
        op->catches.push_back(new TryCatchEntry(label_target(handler), symbol,
                                                compile_when(node, symbol, c)));
        CodePath block(path);
        collection->push_label(handler);
        collection->push_back(node->location, new VmOpResetEsp());
        compile_statement_list(end, pos, collection, block);
        push_jump_unlocated(collection, new VmOpJump(), endtry);
    }
    collection->push_label(endtry);
    if (pos != end && (*pos)->kind == STMT_FINALLY) {
        ++pos;
        compile_statement_list(end, pos, collection, path);
    }
    if (pos != end && (*pos)->kind == STMT_ENDTRY) ++pos;
    return 0;
}

int compile_stmt_with(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                      CodePath& path) {
    auto const* node = static_cast<Cmd_Operand const*>(*pos);
    ++pos;
    std::unique_ptr<Variable> temp(
        path.compile_create_temp_memvar(node->location, "with", collection));
    uint32_t symbol = path.symbolize(temp->name);
    // The object is evaluated before the block's .member roots refer to it.
    compile_assign(temp.get(), node->operand, collection, path);
    path.with_stack.push_back(symbol);
    return 0;
}

int compile_stmt_endwith(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                         CodePath& path) {
    document_location_st const at = (*pos)->location;
    ++pos;
    if (path.with_stack.empty()) {
        path.compiler->error(error_outside_with, at);
        return 0;
    }
    uint32_t symbol = path.with_stack.back();
    path.with_stack.pop_back();
    collection->push_back(at, new VmOpReadConstFalse());
    compile_assign_to_variable(symbol, at, collection, path);
    return 0;
}

int compile_stmt_assert(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                        CodePath& path) {
    Statement const* node = *pos;
    document_location_st const at = node->location;
    AddressLabelRecord* skip = path.compiler->create_addresslabel("skip_if_target");
    compiler_type_info_st info = fresh_info;
    compile_call_spec_do(at, nullptr, 0, "test_asserts_on", collection, path, &info);
    push_jump(collection, at, new VmOpCondFalseOrNullJump(), skip);
    ++pos;
    compile_basic_command(node, collection, path);
    collection->push_label(skip);
    return 0;
}

int compile_stmt_echo(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                      CodePath& path) {
    auto const* node = static_cast<Cmd_Echo const*>(*pos);
    ++pos;
    compile_call_spec_void_core(node->location, list_items(node->values), list_count(node->values),
                                node->new_line ? "echo_linefeed" : "echo", collection, path);
    return 0;
}

}  // namespace tarvokit
