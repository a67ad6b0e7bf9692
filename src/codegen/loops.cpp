// Statement compilers of the loops: DO WHILE/ENDDO, FOR/ENDFOR, FOR EACH,
// SCAN/ENDSCAN, and EXIT and LOOP.
//
// A loop's child path holds its kind, labels and temporaries. The closing
// statement walks up to the innermost path of its kind; EXIT and LOOP take
// the innermost loop of any kind. Only a closing statement met in the
// loop's own path closes it; one met deeper emits the jump back and closes
// nothing.
//
// DO WHILE: condition: cond | false-jump enddo | body | jump condition | enddo:
// FOR:      from->counter | to->tmp | step->tmp | condition: step, limit,
//           counter, for-test->endfor | body: ... | [for-step->body,endfor]
//           step add | jump condition | endfor:
//           (the one-operation step where the counter is a LOCAL; it runs
//           the general step after it unless counter and step are integers)
// FOR EACH: enumerator->tmp | next: MoveNext false-jump endfor | [key] [value]
//           | body: ... | jump next | endfor:
// SCAN:     SELECT()->tmp | [GO TOP] | at end(tmp) true-jump endscan |
//           condition: [FOR false-jump end of body] [WHILE false-jump
//           endscan] | body | end of body: tmp, SCAN_NEXT -> condition |
//           endscan:
//           (the steps of tables/session/scan_steps.h select the area, skip
//           and test for EOF in one call each; SCAN_NEXT jumps while a
//           record follows)
#include <memory>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/option.h"
#include "frontend/scanner.h"
#include "frontend/statement_types.h"
#include "tables/session/scan_steps.h"
#include "tarvokit/charset.h"

namespace tarvokit {

uint32_t compile_macro_condition_setup(Cmd_Condition const* node, char const* keyword,
                                       char const* stem, char const* init,
                                       CompiledCodeCollection* collection, CodePath& path);
void compile_macro_condition_value(document_location_st const& at, uint32_t symbol,
                                   CompiledCodeCollection* collection, CodePath& path);

namespace {

constexpr compiler_type_info_st fresh_info{0, false, -1};

enum LoopKind : int32_t { LOOP_NONE = 0, LOOP_WHILE = 1, LOOP_FOR = 2, LOOP_EACH = 3, LOOP_SCAN = 4 };
// Label slots of a loop path.
enum LoopLabel : int { LABEL_TOP = 0, LABEL_BODY = 1, LABEL_END = 2 };

void compile_value(Operand const* operand, CompiledCodeCollection* collection, CodePath& path) {
    compiler_type_info_st info = fresh_info;
    compile_operand_folded(operand, collection, path, &info);
}

// A variable as m.name reads it, never a field: its frame slot when it is
// a declared LOCAL, else by name. The loops' temporaries and the FOR
// counter are read so.
void read_variable(document_location_st const& at, uint32_t symbol,
                   CompiledCodeCollection* collection, CodePath& path) {
    compiler_type_info_st info = fresh_info;
    compile_read_variable(at, symbol, true, false, collection, path, &info);
}

// A SCAN step on the loop's work area: its answer, whether the scan is
// over, on the stack.
void call_scan_step(document_location_st const& at, native_function step, uint32_t area,
                    CompiledCodeCollection* collection, CodePath& path) {
    collection->push_back(at, new VmOpEspAlloc());
    read_variable(at, area, collection, path);
    collection->push_back(at, new VmOpCallNative(step, 1));
}

// The innermost path with a loop of one of the kinds (mask bit per kind).
CodePath* find_loop(CodePath& path, unsigned kinds) {
    for (CodePath* p = &path; p; p = p->parent)
        if (p->loop_kind != LOOP_NONE && (kinds & (1u << p->loop_kind))) return p;
    return nullptr;
}

// Takes the statement at `pos` (ENDDO, ENDFOR, ENDSCAN, EXIT or LOOP), sets
// `at` to its place and answers the innermost enclosing loop of `kinds`;
// reports a nesting error and answers null when there is none.
CodePath* take_loop_statement(StatementIter& pos, CodePath& path, unsigned kinds,
                              document_location_st& at) {
    at = (*pos)->location;
    ++pos;
    CodePath* loop = find_loop(path, kinds);
    if (!loop) path.compiler->error(error_nesting, at);
    return loop;
}

constexpr unsigned any_loop = (1u << LOOP_WHILE) | (1u << LOOP_FOR) | (1u << LOOP_EACH) |
                              (1u << LOOP_SCAN);

// Ends the loop when the closing statement stands in the loop's own path.
int close_loop(CompiledCodeCollection* collection, CodePath& current, CodePath* loop,
               bool closing) {
    if (!closing || &current != loop) return 0;
    loop->loop_kind = LOOP_NONE;
    collection->push_label(loop->loop_labels[LABEL_END]);
    return -1;
}

// After the body: a loop its closing statement did not close.
void check_closed(CodePath& loop, int32_t kind, document_location_st const& at,
                  CompiledCodeCollection* collection) {
    if (loop.loop_kind != kind) return;
    collection->push_label(loop.loop_labels[LABEL_END]);
    loop.compiler->error(error_nesting, at);
}

void make_labels(CodePath& loop, char const* top, char const* body, char const* end) {
    Compiler* c = loop.compiler;
    loop.loop_labels[LABEL_TOP] = c->create_addresslabel(top);
    loop.loop_labels[LABEL_BODY] = body ? c->create_addresslabel(body) : nullptr;
    loop.loop_labels[LABEL_END] = c->create_addresslabel(end);
}

Option* find_option(option_ptr_list const* options, char const* name) {
    return options ? options->find(name) : nullptr;
}

// A table-driven command built for the loop (GO TOP, SKIP), compiled at `at`.
void compile_command(int kind, document_location_st const& at, option_ptr_list* options,
                     CompiledCodeCollection* collection, CodePath& path) {
    BasicCommand command(at, kind, options);
    compile_basic_command(&command, collection, path);
}

// After the loop test's read of the counter (the last operation compiled):
// a counter that is a declared LOCAL, read there by its slot, lets the
// loop end with VmOpForStep. The operation reads the
// limit and step temporaries by their slots, as the test does.
void note_for_step(CodePath& loop, uint32_t counter, uint32_t limit,
                   CompiledCodeCollection* collection) {
    Compiler* c = loop.compiler;
    uint64_t slot = 0;
    bool declared = false;
    if (!loop.variable_get(counter, &slot, &declared) || !declared) return;
    auto limit_slot = c->locals.find(limit);
    if (limit_slot == c->locals.end() ||
        !c->locals.count(loop.loop_symbol) || collection->records.empty() ||
        collection->records.back()->kind != RECORD_OPERATION)
        return;
    VmOp const* read = static_cast<VmOpRecord const*>(collection->records.back())->operation;
    if (read->opcode != OP_READ_LOCAL ||
        static_cast<VmOpReadLocalMemvarByOffset const*>(read)->slot != slot)
        return;
    loop.loop_limit_slot = limit_slot->second;
}

}  // namespace

int compile_dowhile_loop(document_location_st const&, CompiledCodeCollection* collection,
                         CodePath& current, CodePath* loop, bool closing) {
    push_jump_unlocated(collection, new VmOpJump(), loop->loop_labels[LABEL_TOP]);
    return close_loop(collection, current, loop, closing);
}

int compile_for_loop(document_location_st const& at, CompiledCodeCollection* collection,
                     CodePath& current, CodePath* loop, bool closing) {
    auto const* node = static_cast<Cmd_For const*>(loop->loop_node);
    auto const* counter = static_cast<Variable const*>(node->counter);
    uint32_t symbol = current.symbolize(counter->name);
    document_location_st const& where = counter->location;
    Compiler* c = current.compiler;
    uint64_t slot = 0;
    bool declared = false;
    bool local = current.variable_get(symbol, &slot, &declared) && declared;
    if (local && loop->loop_limit_slot != 0) {
        auto* step = new VmOpForStep(slot, c->locals.at(loop->loop_symbol),
                                     loop->loop_limit_slot);
        step->exit.label = loop->loop_labels[LABEL_END]->id();
        push_jump(collection, where, step, loop->loop_labels[LABEL_BODY]);
    }
    read_variable(where, loop->loop_symbol, collection, current);
    if (local)
        collection->push_back(where, new VmOpReadAddWriteLocal(slot));
    else
        collection->push_back(where, new VmOpReadAddWrite(symbol));
    push_jump(collection, where, new VmOpJump(), loop->loop_labels[LABEL_TOP]);
    (void)at;
    return close_loop(collection, current, loop, closing);
}

int compile_for_each_loop(document_location_st const&, CompiledCodeCollection* collection,
                          CodePath& current, CodePath* loop, bool closing) {
    push_jump_unlocated(collection, new VmOpJump(), loop->loop_labels[LABEL_TOP]);
    return close_loop(collection, current, loop, closing);
}

int compile_scan_loop(document_location_st const& at, CompiledCodeCollection* collection,
                      CodePath& current, CodePath* loop, bool closing) {
    bool ends_here = closing && &current == loop;
    if (ends_here) collection->push_label(loop->loop_labels[LABEL_BODY]);
    read_variable(at, loop->loop_symbol, collection, current);
    push_jump(collection, at, new VmOpScanNext(scan_step), loop->loop_labels[LABEL_TOP]);
    if (!ends_here) push_jump_unlocated(collection, new VmOpJump(), loop->loop_labels[LABEL_END]);
    return close_loop(collection, current, loop, closing);
}

int compile_stmt_dowhile(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                         CodePath& path) {
    auto const* node = static_cast<Cmd_Condition const*>(*pos);
    document_location_st const at = node->location;
    BlockDepthGuard depth(end, pos, path.compiler);
    if (!depth.entered()) return 0;
    CodePath loop(path);
    make_labels(loop, "do while condition", "do while body", "enddo");
    loop.loop_kind = LOOP_WHILE;
    uint32_t temp = 0;
    if (node->macro_count != 0)
        temp = compile_macro_condition_setup(node, "DO WHILE", "dowhile",
                                             "__init_do_while_from_macro", collection, path);
    collection->push_label(loop.loop_labels[LABEL_TOP]);
    if (node->macro_count == 0)
        compile_value(node->condition, collection, loop);
    else
        compile_macro_condition_value(at, temp, collection, loop);
    push_jump(collection, at, new VmOpCondFalseOrNullJump(), loop.loop_labels[LABEL_END]);
    collection->push_label(loop.loop_labels[LABEL_BODY]);
    compile_statement_list(end, pos, collection, loop);
    check_closed(loop, LOOP_WHILE, at, collection);
    return 0;
}

int compile_stmt_enddo(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                       CodePath& path) {
    document_location_st at;
    CodePath* loop = take_loop_statement(pos, path, 1u << LOOP_WHILE, at);
    if (!loop) return 0;
    return compile_dowhile_loop(at, collection, path, loop, true);
}

int compile_stmt_for(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                     CodePath& path) {
    auto const* node = static_cast<Cmd_For const*>(*pos);
    document_location_st const at = node->location;
    BlockDepthGuard depth(end, pos, path.compiler);
    if (!depth.entered()) return 0;
    CodePath loop(path);
    loop.loop_node = node;
    make_labels(loop, "for condition", "for body", "endfor");
    loop.loop_kind = LOOP_FOR;
    auto const* counter = static_cast<Variable const*>(node->counter);
    uint32_t counter_symbol = loop.symbolize(counter->name);

    compile_value(node->from, collection, loop);
    compile_assign_to_variable(counter_symbol, counter->location, collection, loop);

    std::unique_ptr<Variable> limit(
        loop.compile_create_temp_memvar(node->to->location, "forto", collection));
    uint32_t limit_symbol = loop.symbolize(limit->name);
    compile_value(node->to, collection, loop);
    compile_assign_to_variable(limit_symbol, node->to->location, collection, loop);

    std::unique_ptr<Variable> step(
        loop.compile_create_temp_memvar(node->step->location, "forstep", collection));
    loop.loop_symbol = loop.symbolize(step->name);
    compile_value(node->step, collection, loop);
    compile_assign_to_variable(loop.loop_symbol, node->step->location, collection, loop);

    collection->push_label(loop.loop_labels[LABEL_TOP]);
    read_variable(node->step->location, loop.loop_symbol, collection, loop);
    read_variable(node->to->location, limit_symbol, collection, loop);
    // The test reads the variable the step writes, never a field of the
    // same name in the current table.
    read_variable(counter->location, counter_symbol, collection, loop);
    note_for_step(loop, counter_symbol, limit_symbol, collection);
    push_jump(collection, at, new VmOpForCondFalseJump(), loop.loop_labels[LABEL_END]);
    collection->push_label(loop.loop_labels[LABEL_BODY]);
    compile_statement_list(end, pos, collection, loop);
    check_closed(loop, LOOP_FOR, at, collection);
    return 0;
}

int compile_stmt_for_each(StatementIter end, StatementIter& pos,
                          CompiledCodeCollection* collection, CodePath& path) {
    auto const* node = static_cast<BasicCommand const*>(*pos);
    document_location_st const at = node->location;
    BlockDepthGuard depth(end, pos, path.compiler);
    if (!depth.entered()) return 0;
    CodePath loop(path);
    loop.loop_node = node;
    make_labels(loop, "for each next", "for each body", "endfor");
    loop.loop_kind = LOOP_EACH;
    Option const* in = find_option(node->options, "IN");
    if (!in || !in->value) {
        // The grammar always gives IN; without it there is nothing to walk.
        path.compiler->error(error_syntax, at);
        collection->push_label(loop.loop_labels[LABEL_TOP]);
        collection->push_label(loop.loop_labels[LABEL_BODY]);
        loop.loop_kind = LOOP_NONE;
        collection->push_label(loop.loop_labels[LABEL_END]);
        return 0;
    }
    document_location_st const& in_at = in->location;
    std::unique_ptr<Variable> enumerator(
        path.compile_create_temp_memvar(in_at, "for_each", collection));
    uint32_t symbol = path.symbolize(enumerator->name);
    compiler_type_info_st info = fresh_info;
    Operand const* argument = in->value;
    compile_call_spec_do(in_at, &argument, 1,
                         find_option(node->options, "FOXOBJECT") ? "get_object_enumerator"
                                                                 : "get_enumerator",
                         collection, path, &info);
    collection->push_back(in_at, new VmOpWriteMemarByName(symbol));

    collection->push_label(loop.loop_labels[LABEL_TOP]);
    collection->push_back(in_at, new VmOpEspAlloc());
    collection->push_back(in_at, new VmOpReadMemvarByName(symbol));
    collection->push_back(in_at, new VmOpCallMethod(path.symbolize("movenext"), 0));
    push_jump(collection, at, new VmOpCondFalseOrNullJump(), loop.loop_labels[LABEL_END]);
    struct member_st {
        char const* option;
        uint32_t member;
    };
    static constexpr member_st members[] = {{"KEY", 98}, {"VALUE", 99}};
    for (member_st const& m : members) {
        Option const* target = find_option(node->options, m.option);
        if (!target || !target->value) continue;
        collection->push_back(in_at, new VmOpEspAlloc());
        collection->push_back(in_at, new VmOpReadMemvarByName(symbol));
        collection->push_back(in_at, new VmOpReadProperty(m.member, 0));
        auto const* variable = static_cast<Variable const*>(target->value);
        collection->push_back(target->location,
                              new VmOpWriteMemarByName(path.symbolize(variable->name)));
    }
    collection->push_label(loop.loop_labels[LABEL_BODY]);
    compile_statement_list(end, pos, collection, loop);
    check_closed(loop, LOOP_EACH, at, collection);
    return 0;
}

int compile_stmt_endfor(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                        CodePath& path) {
    document_location_st at;
    CodePath* loop = take_loop_statement(pos, path, (1u << LOOP_FOR) | (1u << LOOP_EACH), at);
    if (!loop) return 0;
    if (loop->loop_kind == LOOP_FOR) return compile_for_loop(at, collection, path, loop, true);
    return compile_for_each_loop(at, collection, path, loop, true);
}

int compile_stmt_scan(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                      CodePath& path) {
    auto const* node = static_cast<BasicCommand const*>(*pos);
    document_location_st const at = node->location;
    BlockDepthGuard depth(end, pos, path.compiler);
    if (!depth.entered()) return 0;
    // The area's temporary is made before the loop's path, so that the
    // closing statement reads it as the frame slot it is.
    std::unique_ptr<Variable> area(path.compile_create_temp_memvar(at, "scan", collection));
    CodePath loop(path);
    make_labels(loop, "scan condition", "scan end of body", "endscan");
    loop.loop_kind = LOOP_SCAN;
    loop.loop_symbol = path.symbolize(area->name);
    compiler_type_info_st info = fresh_info;
    compile_call_spec_do(at, nullptr, 0, "select", collection, path, &info);
    compile_assign_to_variable(loop.loop_symbol, at, collection, path);

    bool macro = node->arg_count != 0;
    Option const* rest = find_option(node->options, "REST");
    Option const* filter = find_option(node->options, "FOR");
    Option const* condition = find_option(node->options, "WHILE");
    uint32_t for_symbol = 0;
    uint32_t while_symbol = 0;
    if (!macro && !rest && !condition) {
        auto* options = new option_ptr_list(new Option(
            String("IN"), at, new Variable(at, area->name, true)));
        compile_command(STMT_GO_TOP, at, options, collection, path);
    } else if (macro) {
        std::unique_ptr<Variable> for_temp(
            path.compile_create_temp_memvar(at, "scanfor", collection));
        std::unique_ptr<Variable> while_temp(
            path.compile_create_temp_memvar(at, "scanwhile", collection));
        for_symbol = path.symbolize(for_temp->name);
        while_symbol = path.symbolize(while_temp->name);
        collection->push_back(at, new VmOpEspAlloc());
        collection->push_back(at, new VmOpEspAlloc());
        collection->push_back(at, new VmOpReadConstString(String("SCAN")));
        compile_eval_macro(at, node->args, node->arg_count, collection, path);
        push_native_call(collection, at, path, "concat", node->arg_count + 1);
        compile_operand_ref(for_temp.get(), false, false, collection, path, &info);
        compile_operand_ref(while_temp.get(), false, false, collection, path, &info);
        push_native_call(collection, at, path, "__init_scan_from_macro", 3);
        collection->push_back(at, new VmOpEspFree());
    }

    call_scan_step(at, scan_at_end, loop.loop_symbol, collection, path);
    push_jump(collection, at, new VmOpCondTrueJump(), loop.loop_labels[LABEL_END]);
    collection->push_label(loop.loop_labels[LABEL_TOP]);
    struct test_st {
        Option const* option;
        uint32_t temp;
        int label;
    };
    test_st const tests[] = {{filter, for_symbol, LABEL_BODY}, {condition, while_symbol, LABEL_END}};
    for (test_st const& t : tests) {
        if (macro) {
            compile_macro_condition_value(at, t.temp, collection, path);
        } else if (t.option && t.option->value) {
            compile_value(t.option->value, collection, path);
        } else {
            continue;
        }
        push_jump(collection, at, new VmOpCondFalseOrNullJump(), loop.loop_labels[t.label]);
    }
    compile_statement_list(end, pos, collection, loop);
    if (loop.loop_kind == LOOP_SCAN) {
        // The end of body label is placed only by ENDSCAN in this path.
        collection->push_label(loop.loop_labels[LABEL_BODY]);
        check_closed(loop, LOOP_SCAN, at, collection);
    }
    return 0;
}

int compile_stmt_endscan(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                         CodePath& path) {
    document_location_st at;
    CodePath* loop = take_loop_statement(pos, path, 1u << LOOP_SCAN, at);
    if (!loop) return 0;
    return compile_scan_loop(at, collection, path, loop, true);
}

int compile_stmt_exit(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                      CodePath& path) {
    document_location_st at;
    CodePath* loop = take_loop_statement(pos, path, any_loop, at);
    if (!loop) return 0;
    push_jump(collection, at, new VmOpJump(), loop->loop_labels[LABEL_END]);
    return 0;
}

int compile_stmt_loop(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                      CodePath& path) {
    document_location_st at;
    CodePath* loop = take_loop_statement(pos, path, any_loop, at);
    if (!loop) return 0;
    switch (loop->loop_kind) {
    case LOOP_WHILE:
    case LOOP_EACH:
        push_jump_unlocated(collection, new VmOpJump(), loop->loop_labels[LABEL_TOP]);
        return 0;
    case LOOP_FOR:
        return compile_for_loop(at, collection, path, loop, false);
    default:
        return compile_scan_loop(at, collection, path, loop, false);
    }
}

}  // namespace tarvokit
