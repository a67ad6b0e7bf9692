// Construction and destruction of programs, operations and their debug
// information.
#include "program/program.h"

namespace tarvokit {

VmOp::~VmOp() = default;

TryCatchEntry::~TryCatchEntry() { delete when; }

VmOpTry::~VmOpTry() {
    for (TryCatchEntry* entry : catches) delete entry;
}

document_location_st const* ProgramDebugInfo::location_of(uint64_t position) const {
    if (position >= locations.size() || locations[position].start.line == 0) return nullptr;
    return &locations[position];
}

namespace {

// A read of a frame slot: READ_LOCAL, or READ_BY_NAME of a name that has
// one, with its offset (set_frame_offsets runs first).
bool is_slot_read(VmOp const* op) {
    return (op->opcode == OP_READ_LOCAL || op->opcode == OP_READ_BY_NAME) &&
           op->frame_offset != 0;
}

// The comparisons the interpreter decides inline for integers (not ==).
bool is_comparison(VmOp const* op) { return op->opcode >= OP_EQ && op->opcode <= OP_LTGT; }

// The conditional jumps that pop the logical when they fall through.
bool is_popping_condition(VmOp const* op) {
    return op->opcode == OP_COND_TRUE_JUMP || op->opcode == OP_COND_FALSE_JUMP ||
           op->opcode == OP_COND_FALSE_JUMP_KEEP;
}

// An element read or write with one subscript (the sequences run as one
// take only those).
bool is_item_read(VmOp const* op) {
    if (op->opcode == OP_READ_ITEM)
        return static_cast<VmOpReadMemvarArrayItemByName const*>(op)->count == 1;
    return op->opcode == OP_READ_LOCAL_ITEM &&
           static_cast<VmOpReadLocalMemvarArrayItemByOffset const*>(op)->count == 1;
}

bool is_item_write(VmOp const* op) {
    if (op->opcode == OP_WRITE_ITEM)
        return static_cast<VmOpWriteMemvarArrayItemByName const*>(op)->count == 1;
    return op->opcode == OP_WRITE_LOCAL_ITEM &&
           static_cast<VmOpWriteLocalMemvarArrayItemByOffset const*>(op)->count == 1;
}

// Marks the sequences the interpreter runs as one. Only the opcodes decide;
// the linker never replaces these operations, so the marks stay true.
void mark_fused_sequences(VmOp** code, uint64_t count) {
    for (uint64_t i = 0; i + 1 < count; ++i) {
        VmOp* op = code[i];
        if (op->opcode == OP_READ_LOCAL && i + 3 < count && code[i + 1]->opcode == OP_READ_LOCAL &&
            is_slot_read(code[i + 2]) && code[i + 3]->opcode == OP_FOR_COND)
            op->fused = fused_for_test;
        else if ((is_slot_read(op) || op->opcode == OP_READ_BY_NAME) &&
                 code[i + 1]->opcode == OP_READ_ADD_WRITE_LOCAL)
            op->fused = fused_add_to_local;
        else if (is_slot_read(op) && i + 3 < count && is_slot_read(code[i + 1]) &&
                 is_comparison(code[i + 2]) && is_popping_condition(code[i + 3]))
            op->fused = fused_compare_jump;
        else if (op->opcode == OP_ESP_ALLOC && i + 2 < count && is_slot_read(code[i + 1]) &&
                 is_item_read(code[i + 2]))
            op->fused = fused_read_item;
        else if (op->opcode == OP_ESP_ALLOC && i + 4 < count && is_slot_read(code[i + 1]) &&
                 code[i + 2]->opcode == OP_CONST_INTEGER && code[i + 3]->opcode == OP_ADD &&
                 is_item_read(code[i + 4]))
            op->fused = fused_read_item_offset;
        else if (is_slot_read(op) && is_item_write(code[i + 1]))
            op->fused = fused_write_item;
        else if (is_slot_read(op) && i + 3 < count && code[i + 1]->opcode == OP_CONST_INTEGER &&
                 is_comparison(code[i + 2]) && is_popping_condition(code[i + 3]))
            op->fused = fused_compare_constant_jump;
        else if (is_slot_read(op) && i + 2 < count && code[i + 1]->opcode == OP_CONST_INTEGER &&
                 (code[i + 2]->opcode == OP_ADD || code[i + 2]->opcode == OP_SUB))
            op->fused = fused_constant_arithmetic;
        else if (is_slot_read(op) && code[i + 1]->opcode == OP_RETURN_VALUE)
            op->fused = fused_return_slot;
        else if (op->opcode == OP_READ_LOCAL && op->frame_offset != 0 &&
                 code[i + 1]->opcode == OP_SCAN_NEXT)
            op->fused = fused_scan_step;
    }
}

// A plain name, a path root or an array (read, written or dimensioned)
// named by a name of the program's locals reaches the frame slot directly (a plain name after the
// table-field check) instead of searching the locals map at every use; the
// slot is the one the map gives while the program runs in its frame.
template <class T>
void resolve_slot(VmOp* op, locals_map const& locals) {
    auto* o = static_cast<T*>(op);
    if (o->slot != 0) return;
    auto it = locals.find(o->symbol);
    if (it != locals.end()) o->slot = it->second;
}

// The frame slot an operation names (0: none).
uint64_t named_slot(VmOp const* op) {
    switch (op->opcode) {
    case OP_READ_LOCAL: return static_cast<VmOpReadLocalMemvarByOffset const*>(op)->slot;
    case OP_READ_BY_NAME: return static_cast<VmOpReadByName const*>(op)->slot;
    case OP_READ_ADD_WRITE: return static_cast<VmOpReadAddWrite const*>(op)->slot;
    case OP_READ_MEMVAR: return static_cast<VmOpReadMemvarByName const*>(op)->slot;
    case OP_READ_ITEM: return static_cast<VmOpReadMemvarArrayItemByName const*>(op)->slot;
    case OP_WRITE_ITEM: return static_cast<VmOpWriteMemvarArrayItemByName const*>(op)->slot;
    case OP_READ_LOCAL_ITEM:
        return static_cast<VmOpReadLocalMemvarArrayItemByOffset const*>(op)->slot;
    case OP_WRITE_LOCAL_ITEM:
        return static_cast<VmOpWriteLocalMemvarArrayItemByOffset const*>(op)->slot;
    case OP_DIMENSION: return static_cast<VmOpDimension const*>(op)->slot;
    default: return 0;
    }
}

// Records each named slot's distance from the frame base in bytes
// (VmOp::frame_offset). A slot too far for the field keeps 0, and its
// operation takes the path by name.
void set_frame_offsets(VmOp** code, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t slot = named_slot(code[i]);
        if (slot != 0 && slot <= UINT32_MAX / frame_slot_bytes)
            code[i]->frame_offset = static_cast<uint32_t>(slot * frame_slot_bytes);
    }
}

void resolve_name_slots(VmOp** code, uint64_t count, locals_map const& locals) {
    if (locals.empty()) return;
    for (uint64_t i = 0; i < count; ++i) {
        if (code[i]->opcode == OP_READ_BY_NAME)
            resolve_slot<VmOpReadByName>(code[i], locals);
        else if (code[i]->opcode == OP_READ_FILE_OBJECT_OR_MEMVAR)
            resolve_slot<VmOpReadFileObjectOrMemvarByName>(code[i], locals);
        else if (code[i]->opcode == OP_READ_ADD_WRITE)
            resolve_slot<VmOpReadAddWrite>(code[i], locals);
        else if (code[i]->opcode == OP_READ_MEMVAR)
            resolve_slot<VmOpReadMemvarByName>(code[i], locals);
        else if (code[i]->opcode == OP_READ_ITEM)
            resolve_slot<VmOpReadMemvarArrayItemByName>(code[i], locals);
        else if (code[i]->opcode == OP_WRITE_ITEM)
            resolve_slot<VmOpWriteMemvarArrayItemByName>(code[i], locals);
        else if (code[i]->opcode == OP_DIMENSION)
            resolve_slot<VmOpDimension>(code[i], locals);
    }
}

}  // namespace

Program::Program(String n, VmOp** c, uint64_t cnt, uint64_t params, locals_map const& l,
                 ProgramDebugInfo* d, compiler_type_info_st rt)
    : module(nullptr), name(static_cast<String&&>(n)), code(c), count(cnt), parameters(params),
      result_type(rt), locals(l), frame_slots(l.size()), debug(d) {
    resolve_name_slots(code, count, locals);
    set_frame_offsets(code, count);
    mark_fused_sequences(code, count);
    entry = const_cast<VmOp const* const*>(code);
    entry_locals = 0;
    if (count != 0 && code[0]->opcode == OP_INIT_LPARAMETERS) {
        uint64_t n = static_cast<VmOpInitLParameters const*>(code[0])->count;
        entry_locals = n < frame_slots ? n : frame_slots;
        ++entry;
    }
}

Program::~Program() {
    delete debug;
    for (uint64_t i = 0; i < count; ++i) delete code[i];
    delete[] code;
}

Function::~Function() = default;


}  // namespace tarvokit
