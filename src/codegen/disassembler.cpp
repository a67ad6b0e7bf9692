// The disassembler: each operation's operands by the shape of its class,
// chosen by opcode, then the line around them.
#include "codegen/disassembler.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "program/program.h"
#include "program/vm_op.h"
#include "tables/session/record_moves.h"
#include "tarvokit/variant.h"
#include "text/symtable.h"
#include "vm/vm_state.h"

namespace tarvokit {
namespace {

// Width of the position and name columns.
constexpr int position_width = 4;
constexpr int name_width = 27;  // the longest name and a space
// Where a stack effect starts, past the operands of most lines.
constexpr int effect_column = 62;

// Indexed directly by an operation's fused value in disassemble_op, so the entries must stand in
// the order of the FusedSequence values.
char const* const fused_names[] = {
    "",
    "fused_add_to_local",
    "fused_for_test",
    "fused_compare_jump",
    "fused_read_item",
    "fused_read_item_offset",
    "fused_write_item",
    "fused_root_write",
    "fused_constant_arithmetic",
    "fused_compare_constant_jump",
    "fused_return_slot",
    "fused_scan_step",
};
// Compares the count only: with the twelve entries above, fused_scan_step must be 11. Two entries
// swapped, or a value inserted mid-enum with its name put at the end, would still compile and mark
// lines with the wrong name.
static_assert(std::size(fused_names) == fused_scan_step + 1,
              "a name for every FusedSequence");

// Builds the operands of one line, ", " between them.
class Operands {
public:
    // The program is kept by reference and the VM by pointer, so both must outlive this object.
    // The VM may be null; the methods that look up names test for it.
    Operands(Program const& program, VmState const* vm) : program_(program), vm_(vm) {}

    // Whether a separator is needed is told by text_ being empty, not by a count of items. An
    // empty item added first therefore leaves no trace, while one added later leaves a bare ", ".
    void add(std::string const& item) {
        if (!text_.empty()) text_ += ", ";
        text_ += item;
    }
    // Without a VM the id itself is written, so symbol 17 becomes "#17".
    void name(uint32_t symbol) {
        add(vm_ != nullptr ? vm_->symbols.resolve(symbol).u8str() : "#" + std::to_string(symbol));
    }
    // The names the VM's libraries give a native handler, when any do.
    template <class Handler>
    void native(Handler handler) {
        // With no VM, or no name found, nothing is added at all, not even a placeholder; the
        // caller's next item, such as "argc 1", then opens the operands.
        if (vm_ == nullptr) return;
        std::vector<String> names = vm_->names_of_native(handler);
        if (names.empty()) return;
        std::string text;
        // Four names A, B, C, D give "A/B/C/..."; exactly three give "A/B/C" with no dots, since
        // the test below is for more than the maximum.
        for (size_t i = 0; i < names.size() && i < max_shared_names; ++i)
            text += (i != 0 ? "/" : "") + upper(names[i].u8str());
        if (names.size() > max_shared_names) text += "/...";
        add(text);
    }
    // The inner parentheses matter: they make a std::string first, which label can then be joined
    // to. Without them label + " " would be a sum of two character pointers, which does not
    // compile.
    void number(char const* label, uint64_t value) { add(label + (" " + std::to_string(value))); }
    void slot(uint64_t s) { number("slot", s); }
    // A frame slot that may be 0 (none).
    void optional_slot(uint64_t s) {
        if (s != 0) slot(s);
    }
    // The operation holds a position that index_of turns into an index of program_, so the program
    // given must be the one the operation belongs to. A label goes before the arrow: index 9 with
    // "to" gives "to -> 9".
    void target(op_target_u t, char const* label = nullptr) {
        std::string item = label != nullptr ? std::string(label) + " " : std::string();
        add(item + "-> " + std::to_string(program_.index_of(t.position)));
    }
    // A constant as the value layer writes it.
    void value(Variant const& v) { add(v.to_string().u8str()); }
    void string(String const& s) { add(quoted(s.u8str())); }

    std::string const& text() const { return text_; }

private:
    // How many of the names that share one native handler a line shows.
    static constexpr size_t max_shared_names = 3;

    // Changes ASCII a to z only and takes no notice of the locale, so the bytes of a multi-byte
    // UTF-8 character pass through unchanged.
    static std::string upper(std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    }
    static std::string quoted(std::string const& bytes) {
        std::string out = "\"";
        // The bytes are taken as unsigned char so that those from 0x80 up stay above the 0x20 test
        // and are copied as they are. As signed char they would be negative and be escaped as
        // control characters.
        for (unsigned char c : bytes) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == '\n') {
                out += "\\n";
            } else if (c < 0x20 || c == 0x7F) {
                // A tab becomes \x09: four characters and the terminating null, which fit in the
                // eight.
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                out += hex;
            } else {
                out += static_cast<char>(c);
            }
        }
        return out + "\"";
    }

    Program const& program_;
    VmState const* vm_;
    std::string text_;
};

// The cast is unchecked: the caller must have chosen T from the opcode, because a wrong class
// would read fields that are not there.
template <class T>
T const* as(VmOp const* op) {
    return static_cast<T const*>(op);
}

void check_argument_operands(VmOpCheckArgument const* o, Operands& out) {
    out.number("type", o->expected);
    if (o->flags & check_reference_required) out.add("reference required");
    if (o->flags & check_reference_accepted) out.add("reference accepted");
    if (o->flags & check_null_accepted) out.add("null accepted");
}

void try_operands(VmOpTry const* o, Operands& out) {
    out.target(o->start, "from");
    out.target(o->end, "to");
    // Each catch adds its handler, then its variable if the symbol is not 0, then the bare word
    // "when" if it has a condition, whose own code is not written here. One catch may read "from
    // -> 3, to -> 9, catch -> 10, #5, when".
    for (TryCatchEntry const* c : o->catches) {
        out.target(c->handler, "catch");
        if (c->symbol != 0) out.name(c->symbol);
        if (c->when != nullptr) out.add("when");
    }
}

void for_step_operands(VmOpForStep const* o, Operands& out) {
    out.number("counter slot", o->counter);
    out.number("step slot", o->step);
    out.number("limit slot", o->limit);
    out.target(o->target, "body");
    out.target(o->exit, "exit");
}

// A name with its frame slot (none when 0).
template <class T>
void name_and_slot_operands(T const* o, Operands& out) {
    out.name(o->symbol);
    out.optional_slot(o->slot);
}

// An element by its array's name.
template <class T>
void item_by_name_operands(T const* o, Operands& out) {
    out.name(o->symbol);
    out.number("count", o->count);
    out.optional_slot(o->slot);
}

// The constant goes through a Variant so that its text comes from the value layer. The last case
// is a default that reads a datetime, so an opcode added to the constant group in operands_of
// needs its own case here too.
void constant_operands(VmOp const* op, Operands& out) {
    Variant v;
    switch (op->opcode) {
    case OP_CONST_INTEGER: v.set_integer(as<VmOpReadConstInteger>(op)->value); break;
    case OP_CONST_NUMERIC: v.set(as<VmOpReadConstNumeric>(op)->value); break;
    case OP_CONST_MONEY: v.set(as<VmOpReadConstMoney>(op)->value); break;
    case OP_CONST_DATE: v.set(as<VmOpReadConstDate>(op)->value); break;
    default: v.set(as<VmOpReadConstDatetime>(op)->value); break;
    }
    out.value(v);  // scalars: nothing to release
}

void call_operands(VmOp const* op, Operands& out) {
    switch (op->opcode) {
    case OP_CALL_USER_FUNCTION: {
        auto const* o = as<VmOpCallUserFunction>(op);
        String const& name = o->function->program->name;
        out.add(name.size() != 0 ? name.u8str() : "(unnamed)");
        out.number("argc", o->argc);
        break;
    }
    case OP_CALL_BY_NAME:
        out.name(as<VmOpCallByName>(op)->symbol);
        out.number("argc", as<VmOpCallByName>(op)->argc);
        break;
    case OP_CALL_NATIVE:
        out.native(as<VmOpCallNative>(op)->function);
        out.number("argc", as<VmOpCallNative>(op)->argc);
        break;
    case OP_CALL_NATIVE_VOID:
        out.native(as<VmOpCallNativeVoid>(op)->function);
        out.number("argc", as<VmOpCallNativeVoid>(op)->argc);
        break;
    // Any opcode not listed above is read as an unresolved call, so a new call opcode sent here
    // from operands_of must get a case of its own.
    default:  // OP_UNRESOLVED_CALL
        out.add(as<VmOpUnresolvedCall>(op)->name.u8str());
        out.number("argc", as<VmOpUnresolvedCall>(op)->argc);
        break;
    }
}

}  // namespace

// Opcodes that share a case are read through one class, so an opcode may join a group only if its
// operation has that class. One that is missing falls to the default and its line shows no
// operands, without any error.
std::string operands_of(VmOp const* op, Program const& program, VmState const* vm) {
    Operands out(program, vm);
    switch (op->opcode) {
    case OP_CALL_USER_FUNCTION:
    case OP_CALL_BY_NAME:
    case OP_CALL_NATIVE:
    case OP_CALL_NATIVE_VOID:
    case OP_UNRESOLVED_CALL:
        call_operands(op, out);
        break;
    case OP_CAST_BOOLEAN:
    case OP_CAST_INTEGER:
    case OP_CAST_NUMERIC:
    case OP_CAST_MONEY:
    case OP_CAST_DATE:
    case OP_CAST_DATETIME:
    case OP_CAST_STRING:
    case OP_CAST_OBJECT:
        if (as<VmOpCastShape>(op)->null_allowed) out.add("null allowed");
        break;
    case OP_CHECK_ARGUMENT: check_argument_operands(as<VmOpCheckArgument>(op), out); break;
    case OP_COND_TRUE_JUMP:
    case OP_COND_TRUE_JUMP_KEEP:
    case OP_COND_FALSE_JUMP:
    case OP_COND_FALSE_JUMP_KEEP:
    case OP_FOR_COND:
    case OP_JUMP:
    case OP_SCAN_NEXT:
        out.target(as<VmOpTargetShape>(op)->target);
        break;
    case OP_READ_POINTER_OR_CREATE:
    case OP_DEF_LOCAL:
    case OP_DEF_PRIVATE:
    case OP_READ_MEMVAR:
    case OP_TRY_READ_MEMVAR:
    case OP_READ_POINTER:
    case OP_WRITE_MEMVAR:
        out.name(as<VmOpSymbolShape>(op)->symbol);
        break;
    case OP_DEF_LOCAL_OFFSET:
    case OP_DEF_PUBLIC:
    case OP_INIT_PARAMETER:
        name_and_slot_operands(as<VmOpSlotSymbolShape>(op), out);
        break;
    case OP_INIT_LPARAMETERS: out.number("count", as<VmOpInitLParameters>(op)->count); break;
    case OP_READ_BY_NAME: name_and_slot_operands(as<VmOpReadByName>(op), out); break;
    case OP_READ_FILE_OBJECT_OR_MEMVAR:
        name_and_slot_operands(as<VmOpReadFileObjectOrMemvarByName>(op), out);
        break;
    case OP_READ_LOCAL:
    case OP_READ_LOCAL_POINTER:
    case OP_WRITE_LOCAL:
        out.slot(as<VmOpSlotShape>(op)->slot);
        break;
    case OP_READ_ITEM:
        item_by_name_operands(as<VmOpReadMemvarArrayItemByName>(op), out);
        break;
    case OP_WRITE_ITEM:
        item_by_name_operands(as<VmOpWriteMemvarArrayItemByName>(op), out);
        break;
    case OP_READ_LOCAL_ITEM:
    case OP_WRITE_LOCAL_ITEM:
        out.slot(as<VmOpSlotCountShape>(op)->slot);
        out.number("count", as<VmOpSlotCountShape>(op)->count);
        break;
    case OP_CALL_METHOD:
    case OP_CALL_METHOD_POINTER:
        out.name(as<VmOpSymbolCountShape>(op)->symbol);
        out.number("argc", as<VmOpSymbolCountShape>(op)->count);
        break;
    case OP_READ_PROPERTY:
    case OP_READ_PROPERTY_POINTER:
    case OP_WRITE_PROPERTY:
        out.name(as<VmOpSymbolCountShape>(op)->symbol);
        out.number("count", as<VmOpSymbolCountShape>(op)->count);
        break;
    case OP_CONST_INTEGER:
    case OP_CONST_NUMERIC:
    case OP_CONST_MONEY:
    case OP_CONST_DATE:
    case OP_CONST_DATETIME:
        constant_operands(op, out);
        break;
    case OP_CONST_STRING: out.string(as<VmOpReadConstString>(op)->value); break;
    case OP_READ_ADD_WRITE:
        name_and_slot_operands(as<VmOpReadAddWrite>(op), out);
        if (as<VmOpReadAddWrite>(op)->plain_read) out.add("plain read");
        break;
    case OP_READ_ADD_WRITE_LOCAL: {
        auto const* o = as<VmOpReadAddWriteLocal>(op);
        out.slot(o->slot);
        // The symbol is written only for a plain read; otherwise the slot alone identifies the
        // variable.
        if (o->plain_read) {
            out.name(o->symbol);
            out.add("plain read");
        }
        break;
    }
    case OP_TRY: try_operands(as<VmOpTry>(op), out); break;
    case OP_READ_FIELD_BY_INDEX: out.number("field", as<VmOpReadFieldByIndex>(op)->field); break;
    case OP_FOR_STEP: for_step_operands(as<VmOpForStep>(op), out); break;
    // Any move other than skip_records is written as GO.
    case OP_RECORD_MOVE: out.add(as<VmOpRecordMove>(op)->move == skip_records ? "SKIP" : "GO"); break;
    case OP_REPLACE_FIELD: out.name(as<VmOpReplaceField>(op)->symbol); break;
    case OP_APPEND_PAST: name_and_slot_operands(as<VmOpAppendPast>(op), out); break;
    case OP_DIMENSION:
        name_and_slot_operands(as<VmOpDimension>(op), out);
        if (as<VmOpDimension>(op)->local) out.add("local");
        break;
    default: break;  // no operands
    }
    return out.text();
}

std::string disassemble_op(Program const& program, uint64_t position, VmState const* vm,
                           Listing listing) {
    // The position is not checked against program.count; the caller must pass one below it.
    VmOp const* op = program.code[position];
    char const* name = opcode_name(op->opcode);
    std::string line = std::to_string(position);
    // The size test guards an unsigned subtraction: for position 12345 it would be 4 - 5, which
    // wraps to a huge count. Such a position gets no padding and shifts its line by one; position
    // 12 gets two spaces.
    line.insert(0, line.size() < position_width ? position_width - line.size() : 0, ' ');
    line += "  ";
    // An opcode without a name is shown by its number, so the line is still written.
    line += name != nullptr ? name : "OPCODE_" + std::to_string(op->opcode);
    std::string operands = operands_of(op, program, vm);
    if (!operands.empty()) {
        // Operands start at column 4 + 2 + 27 = 33, or one space past a longer name. Taking the
        // maximum keeps resize from cutting text off: a line of 11 characters is padded with 22
        // spaces.
        line.resize(std::max(line.size() + 1, size_t{position_width + 2 + name_width}), ' ');
        line += operands;
    }
    char const* effect = opcode_stack_effect(op->opcode);
    if (listing == Listing::with_stack_effects && effect != nullptr && *effect != '\0') {
        // At least two spaces stand before the effect: a line of 40 characters is padded to 62,
        // one of 70 to 72.
        line.resize(std::max(line.size() + 2, size_t{effect_column}), ' ');
        line += "( ";
        line += effect;
        line += " )";
    }
    // The bound test keeps a fused value beyond the table from indexing past its end; such an
    // operation gets no mark.
    if (op->fused != fused_none && op->fused < std::size(fused_names)) {
        line += "  ; ";
        line += fused_names[op->fused];
    }
    return line;
}

// Lines come in program order, so the line at index i describes position i and jump targets can be
// followed by counting. A program with no operations gives an empty string.
std::string disassemble(Program const& program, VmState const* vm, Listing listing) {
    std::string out;
    for (uint64_t i = 0; i < program.count; ++i)
        out += disassemble_op(program, i, vm, listing) + "\n";
    return out;
}

}  // namespace tarvokit
