// Statement compilers of IF/ELSE/ENDIF, DO CASE, RETURN, whole-line runtime
// macros and the statements that compile to nothing.
//
// IF:      condition | false-jump skip_if | THEN | [jump closing |
//          skip_if: ELSE] | closing:
// DO CASE: per CASE [next case:] condition | false-jump next case | block |
//          jump endcase; last next case: | OTHERWISE | endcase:
#include <memory>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/scanner.h"
#include "frontend/statement_types.h"

namespace tarvokit {

namespace {

// Copied into a local before each use, because the operand compilers write what they learn into
// the record they are given: any type, not constant, length not fixed.
constexpr compiler_type_info_st fresh_info{0, false, -1};

// Folds a constant operand and drops the type information, which conditions have no use for.
void compile_value(Operand const* operand, CompiledCodeCollection* collection, CodePath& path) {
    compiler_type_info_st info = fresh_info;
    compile_operand_folded(operand, collection, path, &info);
}

// A block of statements in a child path.
void compile_block(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                   CodePath& path, bool if_body) {
    // in_if_branch is set for each block, not carried over from the parent: an ELSE inside a CASE
    // block that itself stands in an IF is therefore an error and does not close the outer IF.
    CodePath child(path);
    child.in_if_branch = if_body;
    compile_statement_list(end, pos, collection, child);
}

}  // namespace

// The runtime-macro condition of IF and DO WHILE: the text joined at run
// time is compiled into an Operand object held in a temporary, whose
// evaluate() gives the condition. Appends the set-up; the caller appends
// the evaluation with compile_macro_condition_value.
uint32_t compile_macro_condition_setup(Cmd_Condition const* node, char const* keyword,
                                       char const* stem, char const* init,
                                       CompiledCodeCollection* collection, CodePath& path) {
    // Two calls are nested here, and each gets its own ESP_ALLOC before its arguments: the outer
    // one for `init`, the inner one for concat, whose result becomes the first argument of `init`.
    document_location_st const& at = node->location;
    std::unique_ptr<Variable> temp(path.compile_create_temp_memvar(at, stem, collection));
    uint32_t symbol = path.symbolize(temp->name);
    collection->push_back(at, new VmOpEspAlloc());
    collection->push_back(at, new VmOpEspAlloc());
    collection->push_back(at, new VmOpReadConstString(String(keyword)));
    compile_eval_macro(at, node->macro_items, node->macro_count, collection, path);
    // The keyword pushed above counts as an argument too: with 2 macro items concat joins 3 texts.
    push_native_call(collection, at, path, "concat", node->macro_count + 1);
    compiler_type_info_st info = fresh_info;
    // Passed by reference, so that `init` can store the Operand object in the temporary.
    compile_operand_ref(temp.get(), false, false, collection, path, &info);
    push_native_call(collection, at, path, init, 2);
    // The object is reached through the temporary, so the result of `init` itself is dropped.
    collection->push_back(at, new VmOpEspFree());
    // The Variable node dies with this function; the symbol is all the caller needs to read the
    // temporary again.
    return symbol;
}

// Needs the symbol returned by the set-up, whose code must run first. It leaves the result of
// evaluate() as the condition and can be emitted apart from the set-up, at the place where the
// condition is tested.
void compile_macro_condition_value(document_location_st const& at, uint32_t symbol,
                                   CompiledCodeCollection* collection, CodePath& path) {
    collection->push_back(at, new VmOpEspAlloc());
    compiler_type_info_st info = fresh_info;
    compile_read_variable(at, symbol, true, false, collection, path, &info);
    collection->push_back(at, new VmOpCallMethod(path.symbolize("evaluate"), 0));
}

// Steps over the statement without code and without recording an error here.
int compile_stmt_invalid_statement(StatementIter, StatementIter& pos, CompiledCodeCollection*,
                                   CodePath&) {
    ++pos;
    return 0;
}

int compile_stmt_dummy(StatementIter, StatementIter& pos, CompiledCodeCollection*, CodePath&) {
    ++pos;
    return 0;
}

// -1 ends the statement list. pos stays where it is, so the caller can see which statement ended
// the block.
int compile_stmt_end_of_list(StatementIter, StatementIter&, CompiledCodeCollection*, CodePath&) {
    return -1;
}

int compile_stmt_if(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                    CodePath& path) {
    auto const* node = static_cast<Cmd_Condition const*>(*pos);
    document_location_st const at = node->location;
    ++pos;
    Compiler* c = path.compiler;
    BlockDepthGuard depth(c, at);
    AddressLabelRecord* skip_if = c->create_addresslabel("skip_if_target");
    if (node->macro_count == 0) {
        compile_value(node->condition, collection, path);
    } else {
        uint32_t temp = compile_macro_condition_setup(node, "IF", "if", "__init_if_from_macro",
                                                      collection, path);
        compile_macro_condition_value(at, temp, collection, path);
    }
    // A null condition counts as false and skips the THEN block.
    push_jump(collection, at, new VmOpCondFalseOrNullJump(), skip_if);
    // Nested too deep: the jump above already refers to skip_if, so the label is still placed, and
    // pos = end gives up the remaining statements.
    if (!depth.entered()) {
        collection->push_label(skip_if);
        pos = end;
        return 0;
    }
    compile_block(end, pos, collection, path, true);
    if (pos == end) {
        collection->push_label(skip_if);
        c->error(error_if_endif_missing, at);
        return 0;
    }
    // Without ELSE one label serves as both the false target and the end of the statement.
    AddressLabelRecord* closing = skip_if;
    if ((*pos)->kind == STMT_ELSE) {
        ++pos;
        closing = c->create_addresslabel("skip_else_target");
        // Must come before the skip_if label: THEN code that reaches its end jumps over ELSE,
        // while a false condition lands just behind this jump.
        push_jump_unlocated(collection, new VmOpJump(), closing);
        collection->push_label(skip_if);
        compile_block(end, pos, collection, path, true);
    }
    collection->push_label(closing);
    // A second ELSE also ends the ELSE block; it is not ENDIF, so the error is recorded and pos
    // stays on it.
    if (pos != end && (*pos)->kind == STMT_ENDIF)
        ++pos;
    else
        c->error(error_if_endif_missing, at);
    return 0;
}

namespace {

// ELSE and ENDIF end an IF block; met anywhere else they are errors.
int compile_if_part(StatementIter& pos, CodePath& path) {
    // Inside an IF body pos is kept, so that compile_stmt_if can tell ELSE from ENDIF. Elsewhere
    // the statement is stepped over after the error, or the list would meet it again.
    if (path.in_if_branch) return -1;
    path.compiler->error(error_if_endif_missing, (*pos)->location);
    ++pos;
    return 0;
}

}  // namespace

int compile_stmt_else(StatementIter, StatementIter& pos, CompiledCodeCollection*, CodePath& path) {
    return compile_if_part(pos, path);
}

int compile_stmt_endif(StatementIter, StatementIter& pos, CompiledCodeCollection*,
                       CodePath& path) {
    return compile_if_part(pos, path);
}

// Two CASEs make three labels: endcase and two next-case labels. If the first condition fails,
// control goes to the second condition; if that fails too, to OTHERWISE, or to the end when there
// is none.
int compile_stmt_docase(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                        CodePath& path) {
    document_location_st const at = (*pos)->location;
    Compiler* c = path.compiler;
    BlockDepthGuard depth(end, pos, c);
    if (!depth.entered()) return 0;
    AddressLabelRecord* endcase = c->create_addresslabel("label endcase");
    AddressLabelRecord* next_case = nullptr;
    while (pos != end && (*pos)->kind == STMT_CASE) {
        auto const* node = static_cast<Cmd_Operand const*>(*pos);
        ++pos;
        // Placed before the condition is compiled, so the failed test of the previous CASE
        // continues with this one.
        if (next_case) collection->push_label(next_case);
        compile_value(node->operand, collection, path);
        next_case = c->create_addresslabel("label next case");
        push_jump(collection, at, new VmOpCondFalseOrNullJump(), next_case);
        compile_block(end, pos, collection, path, false);
        push_jump_unlocated(collection, new VmOpJump(), endcase);
    }
    // The last CASE has jumped to this label, so it is placed even when no OTHERWISE follows. It
    // is null only when there was no CASE.
    if (next_case) collection->push_label(next_case);
    if (pos != end && (*pos)->kind == STMT_OTHERWISE) {
        ++pos;
        compile_block(end, pos, collection, path, false);
        if (pos == end) {
            collection->push_label(endcase);
            c->error(error_syntax, at);
            return 0;
        }
    }
    collection->push_label(endcase);
    // Any other statement here, such as a CASE after OTHERWISE, is a syntax error reported at
    // `at`, and pos is left on it.
    if (pos != end && (*pos)->kind == STMT_ENDCASE)
        ++pos;
    else
        c->error(error_syntax, at);
    return 0;
}

// A reference operand is returned as a pointer to its variable, anything else as a value. The
// operand is read unchecked, so the node must have one.
int compile_stmt_return(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                        CodePath& path) {
    auto const* node = static_cast<Cmd_Operand const*>(*pos);
    ++pos;
    compiler_type_info_st info = fresh_info;
    if (node->operand->kind == OPERAND_REFERENCE) {
        compile_operand_ref(node->operand, false, false, collection, path, &info);
        collection->push_back(node->location, new VmOpReturnPointer());
    } else {
        compile_operand_folded(node->operand, collection, path, &info);
        collection->push_back(node->location, new VmOpReturnValue());
    }
    return 0;
}

// The pieces are joined when the program runs, and the resulting text is then run as a statement.
// No keyword is added, so concat takes exactly the item count.
int compile_stmt_incomplete(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                            CodePath& path) {
    auto const* node = static_cast<Cmd_MacroLine const*>(*pos);
    ++pos;
    document_location_st const& at = node->location;
    collection->push_back(at, new VmOpEspAlloc());
    compile_eval_macro(at, node->items, node->count, collection, path);
    push_native_call(collection, at, path, "concat", node->count);
    collection->push_back(at, new VmOpRunStatementText(1));
    return 0;
}

}  // namespace tarvokit
