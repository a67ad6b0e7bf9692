// VmOp: one operation of the virtual machine, and its classes for the
// opcodes of program/vm_opcodes.h.
//
// The interpreter dispatches on the opcode byte alone and reads the operands
// in place; the classes exist for construction and destruction (the virtual
// destructor is the only virtual member). Operations are immutable once
// their program is linked, but for the member sites of member operations
// (program/member_site.h). Jump targets and TRY ranges are positions in the
// owning program's operation array; while compiling they hold label ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "program/binding_site.h"
#include "program/field_site.h"
#include "program/member_site.h"
#include "program/vm_opcodes.h"
#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

class Variant;
class VmStack;
class Program;
class UserFunction;

using native_function = void (*)(VmStack* stack, size_t argc, Variant* result);
using native_statement = void (*)(VmStack* stack, size_t argc);

// The operations by number, OP_<name> (program/vm_opcodes.h).
enum Opcode : uint8_t {
#define TARVOKIT_OPCODE_ENUM(name, number, effect) OP_##name = number,
    TARVOKIT_OPCODES(TARVOKIT_OPCODE_ENUM)
#undef TARVOKIT_OPCODE_ENUM
    OPCODE_COUNT
};
static_assert(OPCODE_COUNT == opcode_count);

// Sequences of operations the interpreter may run as one (while their
// values allow it), marked on the first operation when the program is made.
enum FusedSequence : uint8_t {
    fused_none = 0,
    // A slot read is READ_BY_NAME (with its slot) or READ_LOCAL; a
    // comparison EQ, LT, LTEQ, GT, GTEQ or LTGT; a conditional jump
    // COND_TRUE_JUMP, COND_FALSE_JUMP or COND_FALSE_JUMP_KEEP; an element
    // read or write has one subscript.
    // slot read or READ_BY_NAME without a slot, READ_ADD_WRITE_LOCAL
    fused_add_to_local = 1,
    fused_for_test = 2,      // READ_LOCAL, READ_LOCAL, slot read, FOR_COND
    fused_compare_jump = 3,  // slot read twice, comparison, conditional jump
    fused_read_item = 4,     // ESP_ALLOC, slot read, READ_ITEM or READ_LOCAL_ITEM
    // ESP_ALLOC, slot read, CONST_INTEGER, ADD, READ_ITEM or READ_LOCAL_ITEM
    fused_read_item_offset = 5,
    fused_write_item = 6,  // slot read, WRITE_ITEM or WRITE_LOCAL_ITEM
    // READ_FILE_OBJECT_OR_MEMVAR, the value, then WRITE_PROPERTY naming it
    // as its root: marked by the code generator, not by Program
    // (VmOpWriteProperty::root).
    fused_root_write = 7,
    fused_constant_arithmetic = 8,  // slot read, CONST_INTEGER, ADD or SUB
    // slot read, CONST_INTEGER, comparison, conditional jump
    fused_compare_constant_jump = 9,
    fused_return_slot = 10,  // slot read, RETURN_VALUE
    fused_scan_step = 11,    // READ_LOCAL of a SCAN's work area, SCAN_NEXT
};

// The size of one frame slot (a Memvar of the virtual machine, which checks
// it), the unit of VmOp::frame_offset.
constexpr uint64_t frame_slot_bytes = 48;

class VmOp {
public:
    explicit VmOp(uint8_t op) noexcept
        : opcode(op), fused(fused_none), frame_offset(0), statement(0) {}
    virtual ~VmOp();
    VmOp(VmOp const&) = delete;
    VmOp& operator=(VmOp const&) = delete;

    uint8_t opcode;
    uint8_t fused;  // FusedSequence; set by Program's constructor
    // For an operation that names a frame slot (READ_LOCAL, READ_BY_NAME,
    // READ_ITEM, WRITE_ITEM, the element operations of a slot and
    // DIMENSION), the slot's distance below the frame base in bytes, so
    // that the interpreter reaches it with one subtraction whatever the
    // operation's class; 0 for none. Set by Program's constructor.
    uint32_t frame_offset;
    int64_t statement;  // key shared by the operations of one source statement
};

// A position in the owning program's operation array, or a label id while
// the program is being compiled.
union op_target_u {
    VmOp* const* position;
    uint64_t label;
};

// ---- operation shapes shared by several opcodes ----
// Each shape is a class with the operands (what the interpreter casts to),
// and a template that fixes the opcode.

class VmOpSymbolShape : public VmOp {
public:
    VmOpSymbolShape(uint8_t op, uint32_t s) noexcept : VmOp(op), symbol(s) {}
    uint32_t symbol;
};

class VmOpSlotShape : public VmOp {
public:
    VmOpSlotShape(uint8_t op, uint64_t s) noexcept : VmOp(op), slot(s) {}
    uint64_t slot;
};

class VmOpSlotSymbolShape : public VmOp {
public:
    VmOpSlotSymbolShape(uint8_t op, uint64_t sl, uint32_t s) noexcept
        : VmOp(op), slot(sl), symbol(s) {}
    uint64_t slot;
    uint32_t symbol;
};

class VmOpSymbolCountShape : public VmOp {
public:
    VmOpSymbolCountShape(uint8_t op, uint32_t s, uint64_t n) noexcept
        : VmOp(op), symbol(s), count(n) {}
    uint32_t symbol;
    uint64_t count;  // arguments, or subscripts
};

class VmOpSlotCountShape : public VmOp {
public:
    VmOpSlotCountShape(uint8_t op, uint64_t sl, uint64_t n) noexcept
        : VmOp(op), slot(sl), count(n) {}
    uint64_t slot;
    uint64_t count;
};

class VmOpTargetShape : public VmOp {
public:
    explicit VmOpTargetShape(uint8_t op) noexcept : VmOp(op) { target.label = 0; }
    op_target_u target;
};

class VmOpCastShape : public VmOp {
public:
    VmOpCastShape(uint8_t op, bool null_ok) noexcept : VmOp(op), null_allowed(null_ok) {}
    bool null_allowed;
};

template <uint8_t O>
class VmOpPlain : public VmOp {
public:
    VmOpPlain() noexcept : VmOp(O) {}
};

template <uint8_t O>
class VmOpWithSymbol : public VmOpSymbolShape {
public:
    explicit VmOpWithSymbol(uint32_t s) noexcept : VmOpSymbolShape(O, s) {}
};

template <uint8_t O>
class VmOpWithSlot : public VmOpSlotShape {
public:
    explicit VmOpWithSlot(uint64_t s) noexcept : VmOpSlotShape(O, s) {}
};

template <uint8_t O>
class VmOpWithSlotSymbol : public VmOpSlotSymbolShape {
public:
    VmOpWithSlotSymbol(uint64_t sl, uint32_t s) noexcept : VmOpSlotSymbolShape(O, sl, s) {}
};

template <uint8_t O>
class VmOpWithSymbolCount : public VmOpSymbolCountShape {
public:
    VmOpWithSymbolCount(uint32_t s, uint64_t n) noexcept : VmOpSymbolCountShape(O, s, n) {}
};

// An array element by the array's name (subscripts counted). The slot,
// when not 0, is the name's frame slot, set when the program is made; it
// replaces the locals-map lookup while it holds the frame's own variable.
template <uint8_t O>
class VmOpWithSymbolCountSlot : public VmOpSymbolCountShape {
public:
    VmOpWithSymbolCountSlot(uint32_t s, uint64_t n, uint64_t sl = 0) noexcept
        : VmOpSymbolCountShape(O, s, n), slot(sl) {}
    uint64_t slot;
    BindingSite binding;  // whether the slot holds the visible binding
};

template <uint8_t O>
class VmOpWithSlotCount : public VmOpSlotCountShape {
public:
    VmOpWithSlotCount(uint64_t sl, uint64_t n) noexcept : VmOpSlotCountShape(O, sl, n) {}
};

template <uint8_t O>
class VmOpWithTarget : public VmOpTargetShape {
public:
    VmOpWithTarget() noexcept : VmOpTargetShape(O) {}
    explicit VmOpWithTarget(VmOp* const* position) noexcept : VmOpTargetShape(O) {
        target.position = position;
    }
};

template <uint8_t O>
class VmOpCast : public VmOpCastShape {
public:
    explicit VmOpCast(bool null_ok) noexcept : VmOpCastShape(O, null_ok) {}
};

// ---- the opcode classes ----

using VmOpLeave = VmOpPlain<OP_LEAVE>;
using VmOpResetEsp = VmOpPlain<OP_RESET_ESP>;
using VmOpBinaryAdd = VmOpPlain<OP_ADD>;
using VmOpBinarySub = VmOpPlain<OP_SUB>;
using VmOpBinaryMul = VmOpPlain<OP_MUL>;
using VmOpBinaryDiv = VmOpPlain<OP_DIV>;
using VmOpBinaryPow = VmOpPlain<OP_POW>;
using VmOpBinaryMod = VmOpPlain<OP_MOD>;
using VmOpBinaryEq = VmOpPlain<OP_EQ>;
using VmOpBinaryLt = VmOpPlain<OP_LT>;
using VmOpBinaryLtEq = VmOpPlain<OP_LTEQ>;
using VmOpBinaryGt = VmOpPlain<OP_GT>;
using VmOpBinaryGtEq = VmOpPlain<OP_GTEQ>;
using VmOpBinaryLtGt = VmOpPlain<OP_LTGT>;
using VmOpBinaryEqEq = VmOpPlain<OP_EQEQ>;

class VmOpCallUserFunction : public VmOp {
public:
    VmOpCallUserFunction(UserFunction* f, uint64_t n) noexcept
        : VmOp(OP_CALL_USER_FUNCTION), function(f), argc(n) {}
    UserFunction* function;  // owned by the module
    uint64_t argc;
};

class VmOpCallByName : public VmOp {
public:
    VmOpCallByName(uint32_t s, uint64_t n) noexcept : VmOp(OP_CALL_BY_NAME), symbol(s), argc(n) {}
    uint32_t symbol;
    uint64_t argc;
};

class VmOpCallNative : public VmOp {
public:
    VmOpCallNative(native_function f, uint64_t n) noexcept
        : VmOp(OP_CALL_NATIVE), function(f), argc(n) {}
    native_function function;
    uint64_t argc;
};

class VmOpCallNativeVoid : public VmOp {
public:
    VmOpCallNativeVoid(native_statement f, uint64_t n) noexcept
        : VmOp(OP_CALL_NATIVE_VOID), function(f), argc(n) {}
    native_statement function;
    uint64_t argc;
};

using VmOpCastToBooleanImplicitly = VmOpCast<OP_CAST_BOOLEAN>;
using VmOpCastToIntegerImplicitly = VmOpCast<OP_CAST_INTEGER>;
using VmOpCastToNumericImplicitly = VmOpCast<OP_CAST_NUMERIC>;
using VmOpCastToMoneyImplicitly = VmOpCast<OP_CAST_MONEY>;
using VmOpCastToDateImplicitly = VmOpCast<OP_CAST_DATE>;
using VmOpCastToDatetimeImplicitly = VmOpCast<OP_CAST_DATETIME>;
using VmOpCastToStringImplicitly = VmOpCast<OP_CAST_STRING>;
using VmOpCastToObjectImplicitly = VmOpCast<OP_CAST_OBJECT>;
using VmOpCheckNotNull = VmOpPlain<OP_CHECK_NOT_NULL>;

// Flags of VmOpCheckArgument.
enum CheckArgumentFlags : int32_t {
    check_reference_required = 1,
    check_reference_accepted = 2,
    check_null_accepted = 4,
};

class VmOpCheckArgument : public VmOp {
public:
    VmOpCheckArgument(uint8_t tag, int32_t f) noexcept
        : VmOp(OP_CHECK_ARGUMENT), expected(tag), flags(f) {}
    uint8_t expected;  // the type tag the argument must have
    int32_t flags;
};

using VmOpCondTrueJump = VmOpWithTarget<OP_COND_TRUE_JUMP>;
using VmOpCondTrueJumpKeepEsp = VmOpWithTarget<OP_COND_TRUE_JUMP_KEEP>;
using VmOpCondFalseOrNullJump = VmOpWithTarget<OP_COND_FALSE_JUMP>;
using VmOpCondFalseOrNullJumpKeepEsp = VmOpWithTarget<OP_COND_FALSE_JUMP_KEEP>;
using VmOpCondTrueOrNullMerge2P = VmOpPlain<OP_OR_MERGE>;
using VmOpReadMemvarPointerByNameOrCreate = VmOpWithSymbol<OP_READ_POINTER_OR_CREATE>;
using VmOpDefLocal = VmOpWithSymbol<OP_DEF_LOCAL>;
using VmOpDefLocalOffset = VmOpWithSlotSymbol<OP_DEF_LOCAL_OFFSET>;
using VmOpDefPrivateSymbol = VmOpWithSymbol<OP_DEF_PRIVATE>;
using VmOpDefPublicOffset = VmOpWithSlotSymbol<OP_DEF_PUBLIC>;
using VmOpEspAlloc = VmOpPlain<OP_ESP_ALLOC>;
using VmOpEspFree = VmOpPlain<OP_ESP_FREE>;
using VmOpForCondFalseJump = VmOpWithTarget<OP_FOR_COND>;

// The end of a FOR loop whose counter is a LOCAL, in one operation: while
// the counter and step slots hold integers, the sum fits and the limit is
// a number, the step goes into the counter and the loop test runs at once,
// jumping to the body (`target`) or past the loop (`exit`). Otherwise it
// does nothing and the general step that follows it runs: read the step,
// add it to the counter (READ_ADD_WRITE_LOCAL), jump back to the test.
class VmOpForStep : public VmOpTargetShape {
public:
    VmOpForStep(uint64_t counter_slot, uint64_t step_slot, uint64_t limit_slot) noexcept
        : VmOpTargetShape(OP_FOR_STEP), counter(counter_slot), step(step_slot),
          limit(limit_slot) {
        exit.label = 0;
    }
    uint64_t counter;
    uint64_t step;
    uint64_t limit;
    op_target_u exit;
};

// The record step of SCAN ... ENDSCAN after each record: pops the number
// of the loop's work area, calls `step` with it (the table engine's step:
// select the area, skip one record, select it again) and jumps back to the
// loop's test (`target`) while the area's cursor has a record; past the
// loop's end otherwise.
using scan_step_function = bool (*)(VmStack* stack, Variant const* area);

class VmOpScanNext : public VmOpTargetShape {
public:
    explicit VmOpScanNext(scan_step_function f) noexcept : VmOpTargetShape(OP_SCAN_NEXT), step(f) {}
    scan_step_function step;
};

// GO n or SKIP n without IN: pops the number and hands it to `move` (the
// table engine's GO or SKIP in the current work area), which converts it
// as a cast to integer does when it is no integer.
using record_move_function = void (*)(VmStack* stack, Variant* number);

class VmOpRecordMove : public VmOp {
public:
    explicit VmOpRecordMove(record_move_function f) noexcept : VmOp(OP_RECORD_MOVE), move(f) {}
    record_move_function move;
};

// REPLACE field WITH value without IN: pops the value and hands it to
// `replace` (the table engine's REPLACE of the field named by `symbol` in
// the current table).
using replace_field_function = void (*)(VmStack* stack, uint32_t symbol, Variant* value);

class VmOpReplaceField : public VmOp {
public:
    VmOpReplaceField(uint32_t s, replace_field_function f) noexcept
        : VmOp(OP_REPLACE_FIELD), symbol(s), replace(f) {}
    uint32_t symbol;
    replace_field_function replace;
};

// DIMENSION name[rows, columns] with the sizes on the stack (columns .NULL.
// for a one-dimensional array). A LOCAL the compiler addresses by slot
// (`local`) is that slot; any other name is found as a read finds it and,
// when there is none, created as an assignment creates it. The slot, when
// not 0, is the name's frame slot, set when the program is made.
class VmOpDimension : public VmOp {
public:
    VmOpDimension(uint32_t s, uint64_t sl, bool is_local) noexcept
        : VmOp(OP_DIMENSION), symbol(s), slot(sl), local(is_local) {}
    uint32_t symbol;
    uint64_t slot;
    bool local;
    BindingSite binding;  // whether the slot holds the visible binding
};

class VmOpInitLParameters : public VmOp {
public:
    explicit VmOpInitLParameters(uint64_t n) noexcept : VmOp(OP_INIT_LPARAMETERS), count(n) {}
    uint64_t count;
};

using VmOpInitParameter = VmOpWithSlotSymbol<OP_INIT_PARAMETER>;
using VmOpJump = VmOpWithTarget<OP_JUMP>;

class VmOpRunStatementText : public VmOp {
public:
    explicit VmOpRunStatementText(uint64_t w = 1) noexcept : VmOp(OP_RUN_STATEMENT_TEXT), word(w) {}
    uint64_t word;  // always 1; not read when running
};

// A method call; `site` keeps what the lookup found for recent classes.
class VmOpCallMethod : public VmOpWithSymbolCount<OP_CALL_METHOD> {
public:
    using VmOpWithSymbolCount::VmOpWithSymbolCount;
    MemberSite site;
};
using VmOpCallMethodPointer = VmOpWithSymbolCount<OP_CALL_METHOD_POINTER>;
using VmOpReturnValue = VmOpPlain<OP_RETURN_VALUE>;
using VmOpReturnPointer = VmOpPlain<OP_RETURN_POINTER>;
using VmOpReturn = VmOpPlain<OP_RETURN>;

// A plain name: a field of the current table, else the variable. The slot,
// when not 0, is the name's frame slot and replaces the locals-map lookup.
class VmOpReadByName : public VmOp {
public:
    explicit VmOpReadByName(uint32_t s, uint64_t sl = 0) noexcept
        : VmOp(OP_READ_BY_NAME), symbol(s), slot(sl) {}
    uint32_t symbol;
    uint64_t slot;
    FieldSite site;        // whether the name is a field of the current cursor
    BindingSite binding;   // whether the slot holds the visible binding
};

// The variable of a name (M.name). The slot, when not 0, is the name's
// frame slot, read while it holds a live local or the visible binding.
class VmOpReadMemvarByName : public VmOpSymbolShape {
public:
    explicit VmOpReadMemvarByName(uint32_t s) noexcept : VmOpSymbolShape(OP_READ_MEMVAR, s) {}
    uint64_t slot = 0;
    BindingSite binding;  // whether the slot holds the visible binding
};
using VmOpTryReadMemvarByName = VmOpWithSymbol<OP_TRY_READ_MEMVAR>;
// The root name of a member path: the variable. The slot, when not 0, is
// the name's frame slot and replaces the locals-map lookup while it holds a
// live local.
class VmOpReadFileObjectOrMemvarByName : public VmOp {
public:
    explicit VmOpReadFileObjectOrMemvarByName(uint32_t s, uint64_t sl = 0) noexcept
        : VmOp(OP_READ_FILE_OBJECT_OR_MEMVAR), symbol(s), slot(sl) {}
    uint32_t symbol;
    uint64_t slot;
    BindingSite binding;  // whether the slot holds the visible binding
};
using VmOpReadLocalMemvarByOffset = VmOpWithSlot<OP_READ_LOCAL>;
using VmOpReadMemvarArrayItemByName = VmOpWithSymbolCountSlot<OP_READ_ITEM>;
using VmOpReadLocalMemvarArrayItemByOffset = VmOpWithSlotCount<OP_READ_LOCAL_ITEM>;
using VmOpReadConstTrue = VmOpPlain<OP_CONST_TRUE>;
using VmOpReadConstFalse = VmOpPlain<OP_CONST_FALSE>;

class VmOpReadConstInteger : public VmOp {
public:
    explicit VmOpReadConstInteger(int64_t v) noexcept : VmOp(OP_CONST_INTEGER), value(v) {}
    int64_t value;
};

class VmOpReadConstNumeric : public VmOp {
public:
    explicit VmOpReadConstNumeric(numeric_type_st v) noexcept : VmOp(OP_CONST_NUMERIC), value(v) {}
    numeric_type_st value;
};

class VmOpReadConstMoney : public VmOp {
public:
    explicit VmOpReadConstMoney(money_type_st v) noexcept : VmOp(OP_CONST_MONEY), value(v) {}
    money_type_st value;
};

class VmOpReadConstString : public VmOp {
public:
    explicit VmOpReadConstString(String v) noexcept : VmOp(OP_CONST_STRING), value(static_cast<String&&>(v)) {}
    String value;
};

class VmOpReadConstDate : public VmOp {
public:
    explicit VmOpReadConstDate(date_st v) noexcept : VmOp(OP_CONST_DATE), value(v) {}
    date_st value;
};

class VmOpReadConstDatetime : public VmOp {
public:
    explicit VmOpReadConstDatetime(datetime_st v) noexcept : VmOp(OP_CONST_DATETIME), value(v) {}
    datetime_st value;
};

using VmOpReadConstNull = VmOpPlain<OP_CONST_NULL>;
class VmOpReadProperty : public VmOpWithSymbolCount<OP_READ_PROPERTY> {
public:
    using VmOpWithSymbolCount::VmOpWithSymbolCount;
    MemberSite site;
};
using VmOpReadPropertyPointer = VmOpWithSymbolCount<OP_READ_PROPERTY_POINTER>;
using VmOpReadMemvarPointerByName = VmOpWithSymbol<OP_READ_POINTER>;
using VmOpReadLocalMemvarPointerByOffset = VmOpWithSlot<OP_READ_LOCAL_POINTER>;
// name = name + value, the value on top. With plain_read (an assignment)
// the name is read as a plain name: a field of the current table first,
// else the variable; without it (the FOR step) the variable only. The sum
// is written to the variable. The slot, when not 0, is the name's frame
// slot, read while it holds the name's visible binding.
class VmOpReadAddWrite : public VmOpSymbolShape {
public:
    explicit VmOpReadAddWrite(uint32_t s, bool plain = false) noexcept
        : VmOpSymbolShape(OP_READ_ADD_WRITE, s), plain_read(plain) {}
    bool plain_read;
    uint64_t slot = 0;
    FieldSite site;       // whether the name is a field of the current cursor
    BindingSite binding;  // whether the slot holds the visible binding
};

class VmOpReadAddWriteLocal : public VmOpSlotShape {
public:
    explicit VmOpReadAddWriteLocal(uint64_t sl, uint32_t s = 0, bool plain = false) noexcept
        : VmOpSlotShape(OP_READ_ADD_WRITE_LOCAL, sl), symbol(s), plain_read(plain) {}
    uint32_t symbol;  // the name, for the plain read
    bool plain_read;
    FieldSite site;  // whether the name is a field of the current cursor
};
// The ADD of each operand of `name = name + a + b ...`: the left text, read
// from the name's variable, grows in place past the end of the text the
// variable still holds (String::add_past) instead of being copied; any
// other operands add as ADD adds them. The slot, when not 0, is the name's
// LOCAL frame slot; else the variable is found by the symbol.
using VmOpAppendPast = VmOpWithSlotSymbol<OP_APPEND_PAST>;
using VmOpStore = VmOpPlain<OP_STORE>;
using VmOpUnaryNot = VmOpPlain<OP_NOT>;
using VmOpUnaryNeg = VmOpPlain<OP_NEG>;
using VmOpTestTextmergeOn = VmOpPlain<OP_TEST_TEXTMERGE>;
using VmOpWriteMemarByName = VmOpWithSymbol<OP_WRITE_MEMVAR>;
using VmOpWriteMemvarByOffset = VmOpWithSlot<OP_WRITE_LOCAL>;
using VmOpWriteMemvarArrayItemByName = VmOpWithSymbolCountSlot<OP_WRITE_ITEM>;
using VmOpWriteLocalMemvarArrayItemByOffset = VmOpWithSlotCount<OP_WRITE_LOCAL_ITEM>;
class VmOpWriteProperty : public VmOpWithSymbolCount<OP_WRITE_PROPERTY> {
public:
    using VmOpWithSymbolCount::VmOpWithSymbolCount;
    MemberSite site;
    // name.member = value where the value cannot change the variable: the
    // root (marked fused_root_write) pushes an empty slot for an object held
    // by a LOCAL, and the write reads the object from the variable.
    VmOpReadFileObjectOrMemvarByName const* root = nullptr;
};

class VmOpUnresolvedCall : public VmOp {
public:
    VmOpUnresolvedCall(String n, uint64_t c) noexcept
        : VmOp(OP_UNRESOLVED_CALL), name(static_cast<String&&>(n)), argc(c) {}
    String name;
    uint64_t argc;
};

// One CATCH clause. The WHEN program has one local (slot 1, the exception)
// when the clause has a TO variable, none otherwise.
struct TryCatchEntry {
    TryCatchEntry(op_target_u h, uint32_t s, Program* w) noexcept : handler(h), symbol(s), when(w) {}
    ~TryCatchEntry();
    TryCatchEntry(TryCatchEntry const&) = delete;
    TryCatchEntry& operator=(TryCatchEntry const&) = delete;

    op_target_u handler;  // first operation of the CATCH block
    uint32_t symbol;      // CATCH TO variable, 0 when none
    Program* when;        // owned
};

// A TRY block: positions p with start <= p < end are protected.
class VmOpTry : public VmOp {
public:
    explicit VmOpTry(op_target_u s) noexcept : VmOp(OP_TRY), start(s) { end.label = 0; }
    ~VmOpTry() override;

    op_target_u start;
    op_target_u end;
    std::vector<TryCatchEntry*> catches;  // owned, in clause order
};

class VmOpReadFieldByIndex : public VmOp {
public:
    explicit VmOpReadFieldByIndex(uint64_t f) noexcept : VmOp(OP_READ_FIELD_BY_INDEX), field(f) {}
    uint64_t field;  // passed to the table as a 16-bit index
};

}  // namespace tarvokit
