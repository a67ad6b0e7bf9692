// The Compiler, its code paths and collections, and program assembly.
#include "codegen/compiler.h"

#include <cstdio>

#include "frontend/operand.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// ---- collections ----

CompiledCodeCollection::~CompiledCodeCollection() { drop_from(0); }

// Stamps the operation with the current statement number, which create_program later turns into
// the by_statement map. A location_override set on the Compiler wins over the location passed in.
void CompiledCodeCollection::push_back(document_location_st const& location, VmOp* operation) {
    Compiler* c = compiler();
    operation->statement = static_cast<int64_t>(c->statement_counter);
    records.push_back(
        new VmOpRecord(operation, c->location_override ? *c->location_override : location));
}

// Statement 0 keeps the operation out of by_statement in create_program.
void CompiledCodeCollection::push_unlocated(VmOp* operation) {
    operation->statement = 0;
    records.push_back(new VmOpRecord(operation, document_location_st{}));
}

// Setting placed is what lets jump_fixup accept the label; a jump to a label that was created but
// not pushed makes program assembly throw.
void CompiledCodeCollection::push_label(AddressLabelRecord* label) {
    label->placed = true;
    records.push_back(label);
}

// Only the record pointers move. Clearing other keeps its destructor from deleting records that
// this collection now holds.
void CompiledCodeCollection::append(CompiledCodeCollection* other) {
    records.insert(records.end(), other->records.begin(), other->records.end());
    other->records.clear();
}

// Moves the tail, with from at most the record count. With 5 records and from 2, three go to the
// end of other and two stay; the resize deletes nothing, as the pointers live on in other.
void CompiledCodeCollection::split_to(size_t from, CompiledCodeCollection* other) {
    other->records.insert(other->records.end(), records.begin() + static_cast<ptrdiff_t>(from),
                          records.end());
    records.resize(from);
}

// Labels are skipped because the Compiler owns them through its labels list and frees them in
// reset or its destructor.
void CompiledCodeCollection::drop_from(size_t from) {
    for (size_t i = from; i < records.size(); ++i)
        if (records[i]->kind != RECORD_LABEL) delete records[i];
    records.resize(from);
}

// ---- code paths ----

CodePath::CodePath(Compiler* c, CodePath* p) noexcept : compiler(c), parent(p) {}

// Copying a path makes a child of it. The child starts with the parent's declared symbols in a map
// of its own, so what it declares later does not show in the parent.
CodePath::CodePath(CodePath& p)
    : compiler(p.compiler), parent(&p), declared(p.declared) {}

uint32_t CodePath::symbolize(String const& name) const {
    return vm_symbol_table(compiler->stack)->symbolize(name);
}

uint32_t CodePath::symbolize(char const* name) const {
    return vm_symbol_table(compiler->stack)->symbolize(name);
}

// is_declared is written only when the symbol is declared on this path, so the caller must set it
// to false first. On a false return slot is left untouched too.
bool CodePath::variable_get(uint32_t const& symbol, uint64_t* slot, bool* is_declared) const {
    if (!(compiler->mode & MODE_FRAME_SLOTS)) return false;
    auto it = compiler->locals.find(symbol);
    if (it == compiler->locals.end()) return false;
    *slot = it->second;
    if (declared.count(symbol)) *is_declared = true;
    return true;
}

Variable* CodePath::compile_create_temp_memvar(document_location_st const& location,
                                               char const* purpose,
                                               CompiledCodeCollection* collection) {
    // Every temporary gets a number of its own, so nested uses for the same
    // purpose never share a variable, with or without frame slots.
    uint64_t number = (compiler->mode & MODE_FRAME_SLOTS) ? compiler->locals.size()
                                                           : compiler->temp_counter++;
    char text[32];
    std::snprintf(text, sizeof text, ".local~%s~%lld", purpose,
                  static_cast<long long>(number));
    String name = String::fromBytes(text, Charset::utf8);
    uint32_t symbol = symbolize(name);
    uint64_t slot = 0;
    // With frame slots the temporary enters locals, which raises the size used for the next
    // number: with 3 locals it is numbered 3 and takes slot 4, and the next one is numbered 4.
    if (compiler->compile_time_define_memvar(symbol, &slot)) {
        collection->push_back(location, new VmOpDefLocalOffset(slot, symbol));
        declared[symbol] = true;
    } else {
        collection->push_back(location, new VmOpDefLocal(symbol));
    }
    return new Variable(location, name, true);
}

// ---- the compiler ----

Compiler::Compiler(VmStack* s, int m) : root(this, nullptr), mode(m), stack(s), code(&root) {}

// The records go first, since drop_from reads the kind of label records too and would otherwise
// touch freed labels.
Compiler::~Compiler() {
    code.drop_from(0);
    for (AddressLabelRecord* label : labels) delete label;
}

// Errors and temp_counter survive even a full reset. The code collection is not emptied here, so
// it must hold no label records by now: their labels are deleted below.
void Compiler::reset(int m, bool full) {
    mode = m;
    for (AddressLabelRecord* label : labels) delete label;
    labels.clear();
    parameter_memory_class = PARAMS_NONE;
    parameter_count = 0;
    statement_counter = 0;
    locals.clear();
    root.declared.clear();
    root.value_type = compiler_type_info_st{0, false, 0};
    if (full) {
        import_module_names.clear();
        unresolved_calls.clear();
        module_path = nullptr;
    }
}

// Only records the error and returns, so compilation goes on; callers that must not run the code
// afterwards check for errors themselves.
void Compiler::error(int code_number, document_location_st const& location) {
    errors.push_back(compiler_error_st{code_number, error_location_st{location, location}});
}

bool Compiler::compile_time_define_memvar(uint32_t const& symbol, uint64_t* slot) {
    if (!(mode & MODE_FRAME_SLOTS)) return false;
    // Slots count from 1 in order of first definition. A symbol already present keeps its slot,
    // because emplace does not replace it: after a and b get 1 and 2, defining a again yields 1.
    auto [it, fresh] = locals.emplace(symbol, locals.size() + 1);
    (void)fresh;
    *slot = it->second;
    return true;
}

AddressLabelRecord* Compiler::create_addresslabel(String const& name) {
    labels.push_back(new AddressLabelRecord(name));
    return labels.back();
}

AddressLabelRecord* Compiler::create_addresslabel(char const* name) {
    return create_addresslabel(String::fromBytes(name, Charset::utf8));
}

// Leaves the code collection empty and hands the new Program to the caller. Positions of
// unresolved calls are appended to unresolved_calls, which is not cleared here.
Program* Compiler::finish_program() {
    return create_program(String(), &code, locals, parameter_count, root.value_type,
                          &unresolved_calls);
}

// ---- program assembly ----

namespace {

// A label id into the position of the operation the label stands before.
void jump_fixup(VmOp** code, op_target_u* target) {
    AddressLabelRecord* label = reinterpret_cast<AddressLabelRecord*>(target->label);
    if (!label || !label->placed) throw assert_failed_exception();
    // A label placed after the last operation resolves to code[n], the null that ends the array.
    target->position = code + label->position;
}

using fixup_fn = void (*)(VmOp** code, VmOp* op);

void fixup_target(VmOp** code, VmOp* op) {
    jump_fixup(code, &static_cast<VmOpTargetShape*>(op)->target);
}

void fixup_for_step(VmOp** code, VmOp* op) {
    VmOpForStep* step = static_cast<VmOpForStep*>(op);
    jump_fixup(code, &step->target);
    jump_fixup(code, &step->exit);
}

void fixup_try(VmOp** code, VmOp* op) {
    VmOpTry* t = static_cast<VmOpTry*>(op);
    jump_fixup(code, &t->start);
    jump_fixup(code, &t->end);
    for (TryCatchEntry* entry : t->catches) jump_fixup(code, &entry->handler);
}

// Indexed by opcode; a null entry means the operation has no label to resolve. An operation with a
// jump target needs an entry here, or its target is never turned into a position.
struct fixup_table_st {
    fixup_fn by_opcode[OPCODE_COUNT];
};

constexpr fixup_table_st make_fixups() {
    fixup_table_st t{};
    t.by_opcode[OP_COND_TRUE_JUMP] = fixup_target;
    t.by_opcode[OP_COND_TRUE_JUMP_KEEP] = fixup_target;
    t.by_opcode[OP_COND_FALSE_JUMP] = fixup_target;
    t.by_opcode[OP_COND_FALSE_JUMP_KEEP] = fixup_target;
    t.by_opcode[OP_FOR_COND] = fixup_target;
    t.by_opcode[OP_JUMP] = fixup_target;
    t.by_opcode[OP_TRY] = fixup_try;
    t.by_opcode[OP_FOR_STEP] = fixup_for_step;
    t.by_opcode[OP_SCAN_NEXT] = fixup_target;
    return t;
}

constexpr fixup_table_st fixups = make_fixups();

// An AND chain jumps straight to where its value is finally used: past
// further false jumps, and past a true jump that cannot fire on false.
void thread_jumps(VmOp** code, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        if (code[i]->opcode != OP_COND_FALSE_JUMP_KEEP) continue;
        auto* op = static_cast<VmOpTargetShape*>(code[i]);
        // The guard bounds the walk at count + 1 steps, so false jumps that form a cycle cannot
        // hang the build.
        for (uint64_t guard = 0; guard <= count; ++guard) {
            VmOp* next = *op->target.position;
            if (!next) break;
            // If operation 2 jumps to 5, a false jump to 9, and 9 is a true jump, operation 2 ends
            // up jumping to 10.
            if (next->opcode == OP_COND_FALSE_JUMP_KEEP)
                op->target.position = static_cast<VmOpTargetShape*>(next)->target.position;
            else if (next->opcode == OP_COND_TRUE_JUMP_KEEP)
                op->target.position = op->target.position + 1;
            else
                break;
        }
    }
}

}  // namespace

Program* Compiler::create_program(String const& name, CompiledCodeCollection* collection,
                                  locals_map const& locals, uint64_t parameters,
                                  compiler_type_info_st value_type,
                                  std::vector<uint64_t>* unresolved) {
    uint64_t n = 0;
    for (CodeRecord* r : collection->records)
        if (r->kind == RECORD_OPERATION) ++n;
    // The extra element holds the closing null; labels take no room in the array.
    VmOp** code = new VmOp*[n + 1];
    std::vector<document_location_st> locations(n, document_location_st{});
    std::multimap<int64_t, uint64_t> by_statement;
    document_location_st span{};
    bool located = false;
    uint64_t s = 0;
    for (CodeRecord* r : collection->records) {
        if (r->kind == RECORD_LABEL) {
            // The label takes the index of the operation that follows it: for A, label, B the
            // position is 1.
            static_cast<AddressLabelRecord*>(r)->position = s;
            continue;
        }
        if (r->kind != RECORD_OPERATION) throw assert_failed_exception();
        VmOpRecord* record = static_cast<VmOpRecord*>(r);
        VmOp* op = record->operation;
        // The operation now belongs to the code array; clearing the pointer detaches it from the
        // record, which drop_from deletes below.
        record->operation = nullptr;
        code[s] = op;
        if (op->opcode == OP_UNRESOLVED_CALL && unresolved) unresolved->push_back(s);
        document_location_st const& where = record->location;
        if (where.start.line != 0) {
            locations[s] = where;
            // The span runs from the smallest start to the largest end: 40 to 52 and 10 to 20 give
            // 10 to 52. Without located, the zero start of the empty span would always win.
            if (!located ||
                static_cast<uint32_t>(where.start.char_index) <
                    static_cast<uint32_t>(span.start.char_index))
                span.start = where.start;
            if (!located ||
                static_cast<uint32_t>(where.end.char_index) >
                    static_cast<uint32_t>(span.end.char_index))
                span.end = where.end;
            located = true;
        }
        if (op->statement != 0) by_statement.emplace(op->statement, s);
        ++s;
    }
    code[n] = nullptr;
    // The labels outlive this call, and the fix-ups below still read their positions.
    collection->drop_from(0);
    try {
        for (uint64_t i = 0; i < n; ++i)
            if (fixup_fn f = fixups.by_opcode[code[i]->opcode]) f(code, code[i]);
    } catch (...) {
        // No Program owns the operations yet, so they are freed here when a fix-up throws.
        for (uint64_t i = 0; i < n; ++i) delete code[i];
        delete[] code;
        throw;
    }
    // Must follow the fix-ups, as it reads targets as positions and no longer as labels.
    thread_jumps(code, n);
    auto* debug = new ProgramDebugInfo(span, std::move(locations), std::move(by_statement));
    return new Program(name, code, n, parameters, locals, debug, value_type);
}

}  // namespace tarvokit
