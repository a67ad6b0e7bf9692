// The interpreter loop: vm_execute_opcode.
//
// Design
// ------
// Dispatch. A program is a null-terminated array of VmOp pointers; `ip`
// points at the current element. Each operation ends with one indexed jump
// through a 256-entry label table on the opcode byte (GCC computed goto), so
// there is no virtual call, no switch bounds check and no function call for
// the hot operations. The table comes from the opcode list
// (program/vm_opcodes.h), which says what each operation pops and pushes,
// bottom to top ("a, b -> r" pops b, then a, and pushes r), and what it
// does: the operation NAME runs at label op_NAME, whose comment, where it
// has one, says only how this loop does it. The unused opcode 67 and any
// byte past the last operation land on a label that breaks an invariant.
//
// Slot stack. Values live in 48-byte Memvar slots (a Variant, then the slot
// state) that grow toward lower addresses: `sp` is the top operand, frame
// slot i is base[-i]. Every slot at or above the top that is neither a live
// frame slot nor an operand is released (.F., state 0), so a push writes
// only the value and an empty push (ESP_ALLOC) only moves `sp`; a pop
// releases what the value owns and writes the tag. The lowest slot is the
// overflow limit: a push at `sp == limit` raises 9010 before changing
// anything. The sanitizer tree checks these before every operation, with
// `base` being the stack's frame base (vm/interpreter_checks.h).
//
// Registers. `ip`, `sp` and `base` (the frame base) live in locals. Before
// anything that reads the stack from outside or can throw, SYNC stores `sp`
// into the stack's esp and `ip` into the caller's pc (the frame's pc: the
// error handling and the debug lookup read it). After calls, declarations
// and macro statements the loop reloads `sp` and `base`.
//
// Frames. execute_program (execute_program.cpp) keeps its VmFrame in its
// own native frame: the registers saved at entry, the TRY list, `pc` and
// `resume`. Interrupts that reach a frame are caught there; to end the frame
// after one, its handler saves pc in `resume` and points pc at the shared
// leave array {VmOpLeave, null}; LEAVE puts pc back, pops to the frame's
// bottom and returns, so the frame releases its variables before the
// interrupt goes on outward.
//
// Inline calls. A loop that runs a frame's own operations (started by
// execute_program, not a macro statement's or an expression's) runs the
// user functions it calls (CALL_USER_FUNCTION) itself, and the methods of
// user classes its member sites know (CALL_METHOD, vm/method_frames.h,
// whose frame also puts the member context back): the callee's
// VmFrame comes from the stack's pool, `frame_pc` and `result` follow the
// frame on top, and a return ends the frame, pops the arguments (and the
// object) and goes on after the call; a function's frame that bound no
// name and holds only scalars and strings ends with one walk over its
// slots, arguments included. An interrupt inside reaches the execute_program below,
// which handles it for the frame on top and runs this loop again there; an
// inline frame that must end leaves through LEAVE, which ends it and throws
// the interrupt on, as the frame's own execute_program would. The frames,
// their order, positions and errors are those of the nested calls.
//
// Fast paths, inline: integer add, subtract and multiply with
// __builtin_*_overflow (overflow goes to the value layer), the integer
// remainder, integer and numeric comparisons, the
// logical tests of the conditional jumps, OR_MERGE and FOR_COND, scalar
// copies (tags below 10 need no acquire) for reads of frame slots and
// constants, and writes of scalars into frame slots, LPARAMETERS and scalar
// returns. Writes whose source slot dies (WRITE_MEMVAR, WRITE_LOCAL,
// RETURN_VALUE) move the payload instead of copying it. Plain names
// (READ_BY_NAME) and path roots (READ_FILE_OBJECT_OR_MEMVAR) of the
// program's locals carry their frame slot (set when the program is made): a
// plain name reads it while no table is current (a field of the name comes
// first), and both read it while it holds a local, or the frame's private
// that is the name's visible binding; arrays by name (READ_ITEM,
// WRITE_ITEM, DIMENSION) find their variable the same way, and DIMENSION
// changes an array found so in its own storage. An object value a plain
// name or a path root pushes takes its reference inline. A path root marked
// for a property write (fused_root_write: name.member = value with a value that cannot change a
// LOCAL) pushes an empty slot for an object held by a LOCAL, and the write
// (WRITE_PROPERTY) takes the object from the LOCAL. Array elements with one
// integer subscript inside the array move scalars in and out of the element
// (READ_ITEM, READ_LOCAL_ITEM, WRITE_ITEM, WRITE_LOCAL_ITEM).
//
// Fused sequences. Operations the code generator emits together (the FOR
// step and test, comparisons with their jump, element reads and writes by
// an integer variable, `n - 1`, `RETURN n`, a path root with its property
// read, a plain name the cursor's layout reads as a field, alone or added
// into a LOCAL) run as one while their values allow, each a named helper
// in vm/fused_sequences.h; the loop calls them where the program marked
// the sequence's first operation (FusedSequence, program/vm_op.h) and
// otherwise runs the operations one by one, so errors, their positions and
// results are those of the plain sequence. Whether a frame's private is
// the visible binding is asked of the stack's memory of the visible map
// (VisibleCache), exact while the map is unchanged. Everything else calls
// operations.cpp.
#include "vm/interpreter.h"

#include <cstring>
#include <new>

#include "program/vm_opcodes.h"
#include "tarvokit/array.h"
#include "tarvokit/trace.h"  // throw_assert_failed
#include "values/object_link.h"
#include "values/operators.h"
#include "vm/fused_sequences.h"
#include "vm/interpreter_checks.h"
#include "vm/loop_primitives.h"
#include "vm/member_ops.h"
#include "vm/method_frames.h"
#include "vm/site_properties.h"
#include "vm/operations.h"
#include "vm/session_core.h"

namespace tarvokit {
namespace {

using namespace loop;  // the loop's steps and fused sequences

inline bool is_logical_or_null(uint8_t t) noexcept { return t <= type_true; }

// Ends the inline frame of a user function on top when that takes no more
// than popping its slots: the frame bound no name (the undo array and its
// privates are as at entry), and what lies between the top and its base
// (operands, LOCALs, then the arguments) is popped from the top down, as
// ending the frame and popping the arguments would pop it, while it holds
// scalars and strings, whose release runs no code; the caller's registers
// then come back with its top past the arguments. False when the frame
// must end the general way, with the top at the first slot holding another
// value (an object's release may run its DESTROY), where that way goes on:
// the slots it pops again below are released already.
TARVOKIT_LOOP_INLINE bool end_function_frame(VmStack* stack, VmFrame* callee) noexcept {
    if (stack->undo_top != callee->saved_undo_top || stack->frame_privates != nullptr ||
        !release_plain_slots(stack, stack->frame_base))
        return false;
    callee->restore_call_registers();
    return true;
}

// a[i] with one integer subscript inside the array and a scalar element:
// the element goes into the result slot above the subscript. False when
// the general path must run (it raises the errors).
inline bool read_item_fast(Memvar* variable, Memvar* sp) noexcept {
    Array const* a = array_of(variable);
    if (a == nullptr || sp->value.type != type_integer) return false;
    Variant const* element = scalar_element(a, sp->value.i.value);
    Variant* result = &sp[1].value;
    if (element == nullptr || result->type > 9) return false;
    copy_scalar(result, element);
    sp->value.type = type_false;
    return true;
}

// a[i] = value with one integer subscript inside an unshared array, and
// scalars on both sides: the value goes into the element.
inline bool write_item_fast(Memvar* variable, Memvar* sp) noexcept {
    Array* a = array_of(variable);
    if (a == nullptr || sp->value.type != type_integer || a->storage->refs != 1) return false;
    Variant* element = scalar_element(a, sp->value.i.value);
    Variant const* value = &sp[1].value;
    if (element == nullptr || value->type > 9) return false;
    copy_scalar(element, value);
    sp[0].value.type = sp[1].value.type = type_false;
    return true;
}

// DIMENSION with sizes that are integers (columns .NULL. for none) of a
// variable holding an array that takes them in its own storage; false when
// the general path must run (it raises the errors).
inline bool dimension_in_place(VmStack* stack, Memvar* variable, Memvar const* sp) {
    Variant const& rows = sp[1].value;
    Variant const& columns = sp[0].value;
    if (rows.type != type_integer || rows.i.value < 0) return false;
    int64_t width = 0;
    if (columns.type == type_integer)
        width = columns.i.value;
    else if (columns.type != type_null)
        return false;
    Array* a = array_of(variable);
    return width >= 0 && a != nullptr &&
           a->redimension_in_place(stack, static_cast<size_t>(rows.i.value), static_cast<size_t>(width));
}

// Pushes a copy of an object value (room checked): the object and its
// block gain a reference, as Variant::copy does, without the calls.
inline void push_object_value(Memvar*& sp, Variant const* v) noexcept {
    --sp;
    copy_bits(&sp->value, v);
    add_object_reference_inline(v->o.control);
}

// Releases the top operand; `sp` moves up. Releasing an object may run its
// DESTROY, so the registers are stored first.
#define POP()                                                         \
    do {                                                              \
        if (sp->value.type > 9) {                                     \
            SYNC();                                                   \
            sp->value.release_internal(stack);                        \
        }                                                             \
        sp->value.type = type_false;                                  \
        ++sp;                                                         \
    } while (0)

}  // namespace

// No trace guard of its own: its callers (execute_program, run_program_code,
// macro statements) hold one for the whole run.
void vm_execute_opcode(VmStack* stack, VmOp const* const*& pc, Variant* result) {
    // One label op_<name> per operation, in number order; the unused opcode
    // and every byte past the last operation land on op_bad. (op_bad itself
    // stands for UNUSED_67: a label of its own there moves the loop's code.)
    static void* const labels[] = {
#define op_UNUSED_67 op_bad
#define LABEL_OF(name, number, effect) &&op_##name,
        TARVOKIT_OPCODES(LABEL_OF)
#undef LABEL_OF
#undef op_UNUSED_67
#define B &&op_bad
#define B10 B, B, B, B, B, B, B, B, B, B
        B, B, B, B, B10, B10, B10, B10, B10, B10, B10, B10, B10, B10,
        B10, B10, B10, B10, B10, B10,
#undef B10
#undef B
    };
    static_assert(sizeof(labels) / sizeof(labels[0]) == 256);

    VmOp const* const* ip = pc;
    Memvar* sp = stack->esp;
    Memvar* base = stack->frame_base;
    Memvar* const limit = stack->slots;
    VmOp const* op;
    // A loop that runs a frame's own operations (not a macro statement's or
    // a key expression's) runs the user functions it calls inline; `frame_pc`
    // is then the pc of the frame on top.
    bool const owns_frame = stack->frame != nullptr && &stack->frame->pc == &pc;
    VmOp const* const** frame_pc = &pc;

#define SYNC() (stack->esp = sp, *frame_pc = ip)
#define RELOAD() (sp = stack->esp, base = stack->frame_base)
#define CHECK_INVARIANTS()                                     \
    do {                                                       \
        VM_ASSERT(limit <= sp && sp <= stack->frame_bottom);   \
        VM_ASSERT(next_slots_released(sp, limit));             \
        VM_ASSERT(base == stack->frame_base);                  \
    } while (0)
#define DISPATCH()                          \
    do {                                    \
        CHECK_INVARIANTS();                 \
        goto* labels[(op = *ip)->opcode];   \
    } while (0)
// To the operation at ip, known to start at `label`: a direct branch in
// place of the table's indirect jump, the invariants checked as by DISPATCH.
#define ENTER(label)           \
    do {                       \
        CHECK_INVARIANTS();    \
        op = *ip;              \
        goto label;            \
    } while (0)
#define NEXT() \
    do {       \
        ++ip;  \
        DISPATCH(); \
    } while (0)
#define JUMP(o) \
    do {        \
        ip = static_cast<VmOpTargetShape const*>(o)->target.position; \
        DISPATCH(); \
    } while (0)
#define PUSH_ROOM()                 \
    do {                            \
        if (sp == limit) {          \
            SYNC();                 \
            vm_throw(error_stack_overflow); \
        }                           \
    } while (0)
// Runs a sequence as one (a function returning Registers): where it
// applies, the registers move past it and the next operation dispatches.
#define TAKE_SEQUENCE(call)          \
    do {                             \
        Registers r_ = (call);       \
        if (r_.ip != nullptr) {      \
            ip = r_.ip;              \
            sp = r_.sp;              \
            DISPATCH();              \
        }                            \
    } while (0)
#define AS(T) static_cast<T const*>(op)
#define SLOW(call) \
    do {           \
        SYNC();    \
        call;      \
        sp = stack->esp; \
        NEXT();    \
    } while (0)
// Pushes the variable `m` (READ_FILE_OBJECT_OR_MEMVAR, READ_LOCAL): a plain
// value by its bits; an object followed at once by a property read pushes
// the property instead; an object followed at once by a method call without
// arguments enters the method's frame when it can (the call's CALL_METHOD
// then counts as done: the caller resumes after it); an object takes its
// reference inline; anything else is copied.
#define PUSH_SLOT_OR_ITS_PROPERTY(m)                                  \
    do {                                                              \
        PUSH_ROOM();                                                  \
        if ((m)->value.type < 10) {                                   \
            --sp;                                                     \
            copy_scalar(&sp->value, &(m)->value);                     \
            NEXT();                                                   \
        }                                                             \
        if (read_root_property(stack, &(m)->value, ip[1], sp)) {      \
            ip += 2;                                                  \
            DISPATCH();                                               \
        }                                                             \
        if ((m)->value.type == type_object) {                         \
            if (ip[1]->opcode == OP_CALL_METHOD && owns_frame) {      \
                ++ip;                                                 \
                SYNC();                                               \
                if (enter_root_method_frame(                          \
                        stack, &(m)->value,                           \
                        static_cast<VmOpCallMethod const*>(*ip)))     \
                    goto run_callee;                                  \
                --ip;                                                 \
            }                                                         \
            push_object_value(sp, &(m)->value);                       \
            NEXT();                                                   \
        }                                                             \
        SLOW(op_push_copy(stack, &(m)->value));                       \
    } while (0)

    DISPATCH();

// The frame's handler pointed pc at the shared leave array and kept the
// frame's own place in `resume`: pc goes back there, the stack pops to
// the frame's bottom and the frame returns, releasing its variables.
op_LEAVE:
    ip = stack->frame->resume;
    SYNC();
    stack->pop_to(stack->frame_bottom);
    // An inline frame ends here and its interrupt goes on from its caller.
    // (A frame ends here only after an interrupt, which leave_inline_frame throws.)
    if (owns_frame && stack->frame->inline_call) {
        leave_inline_frame(stack);
        throw_assert_failed();
    }
    return;

// The arguments of a call an error ended may have been a callee's LOCALs:
// their state goes back to 0 too, or a later frame's slot there would read
// as a declared LOCAL.
op_RESET_ESP:
    while (sp < stack->frame_bottom) {
        sp->state = memvar_undefined;
        POP();
    }
    NEXT();

op_ADD: {
    Variant* a = &sp[1].value;
    Variant const* b = &sp->value;
    int64_t r;
    if (a->type == type_integer && b->type == type_integer &&
        !__builtin_add_overflow(a->i.value, b->i.value, &r)) {
        a->i.value = r;
        sp->value.type = type_false;
        ++sp;
        NEXT();
    }
    SYNC();
    inline_variant_add(a, b);
    POP();
    NEXT();
}

// SUB, MUL: a, b -> a - b, a * b, as ADD: two integers whose result fits
// compute here; anything else (overflow widens) goes to the value layer.
#define INTEGER_ARITHMETIC(overflows, opcode)                          \
    do {                                                               \
        Variant* a = &sp[1].value;                                     \
        Variant const* b = &sp->value;                                 \
        int64_t r;                                                     \
        if (a->type == type_integer && b->type == type_integer &&      \
            !overflows(a->i.value, b->i.value, &r)) {                  \
            a->i.value = r;                                            \
            sp->value.type = type_false;                               \
            ++sp;                                                      \
            NEXT();                                                    \
        }                                                              \
        SLOW(op_arithmetic(stack, opcode));                            \
    } while (0)
op_SUB:
    INTEGER_ARITHMETIC(__builtin_sub_overflow, OP_SUB);
op_MUL:
    INTEGER_ARITHMETIC(__builtin_mul_overflow, OP_MUL);
#undef INTEGER_ARITHMETIC

op_MOD: {
    Variant* a = &sp[1].value;
    Variant const* b = &sp->value;
    if (a->type == type_integer && b->type == type_integer && b->i.value != 0 &&
        b->i.value != -1) {
        int64_t d = b->i.value;
        int64_t r = a->i.value % d;
        if (r != 0 && (r < 0) != (d < 0)) r += d;
        a->i.value = r;
        sp->value.type = type_false;
        ++sp;
        NEXT();
    }
    SLOW(op_arithmetic(stack, OP_MOD));
}

op_DIV:
op_POW:
    SLOW(op_arithmetic(stack, op->opcode));

// Two texts compare by the value layer's text order, their buffers released
// here (take_condition hands the result to a jump right after).
op_EQ:
op_LT:
op_LTEQ:
op_GT:
op_GTEQ:
op_LTGT: {
    Variant* a = &sp[1].value;
    Variant* b = &sp->value;
    int c;
    if (a->type == type_integer && b->type == type_integer) {
        c = (a->i.value > b->i.value) - (a->i.value < b->i.value);
    } else if (a->type == type_numeric && b->type == type_numeric) {
        c = cmp_double_with_tollerance(a->n.value, b->n.value);
    } else if (a->type == type_string && b->type == type_string) {
        SYNC();
        c = compare_strings(a, b, stack);
        a->release(stack);
        b->release(stack);
    } else {
        SLOW(op_compare(stack, op->opcode));
    }
    bool r = compare_outcome(op->opcode, c);
    if (take_condition(ip, sp, r)) DISPATCH();
    a->type = r ? type_true : type_false;
    sp->value.type = type_false;
    ++sp;
    NEXT();
}

op_EQEQ:
    SLOW(op_compare(stack, OP_EQEQ));

op_CALL_USER_FUNCTION: {
    auto const* o = AS(VmOpCallUserFunction);
    Program const* callee = o->function->program;
    Variant* callee_result = &sp[o->argc].value;
    SYNC();
    stack->call_argc = o->argc;
    if (owns_frame) {
        if (VmFrame* frame = enter_inline_frame(stack, callee, o->argc, o->argc, callee_result)) {
            frame_pc = &frame->pc;
            result = callee_result;
            ip = callee->entry;
            RELOAD();
            DISPATCH();
        }
    }
    execute_program(stack, o->argc, false, callee, callee_result);
    pop_arguments(stack, o->argc);
    RELOAD();
    NEXT();
}

// The frame of a call run inline is on top (CALL_USER_FUNCTION,
// CALL_METHOD): the loop goes on in it.
run_callee: {
    VmFrame* callee = stack->frame;
    frame_pc = &callee->pc;
    result = callee->result;
    ip = callee->pc;
    RELOAD();
    DISPATCH();
}

op_CALL_BY_NAME: {
    auto const* o = AS(VmOpCallByName);
    SYNC();
    call_by_name(stack, o->symbol, o->argc, sp + o->argc);
    pop_arguments(stack, o->argc);
    RELOAD();
    NEXT();
}

op_CALL_NATIVE: {
    auto const* o = AS(VmOpCallNative);
    SYNC();
    call_native(stack, o->function, o->argc, sp + o->argc);
    pop_arguments(stack, o->argc);
    RELOAD();
    NEXT();
}

op_CALL_NATIVE_VOID: {
    auto const* o = AS(VmOpCallNativeVoid);
    SYNC();
    call_native_void(stack, o->function, o->argc);
    pop_arguments(stack, o->argc);
    RELOAD();
    NEXT();
}

op_CAST_BOOLEAN:
    if (sp->value.type == type_false || sp->value.type == type_true) NEXT();
    SLOW(op_cast(stack, OP_CAST_BOOLEAN, AS(VmOpCastShape)->null_allowed));

// An integer given to CAST_INTEGER (a record number, a count) stays as it is,
// and so does a text given to CAST_STRING (a built-in's text argument);
// CAST_OBJECT converts nothing.
op_CAST_INTEGER:
    if (sp->value.type == type_integer) NEXT();
    SLOW(op_cast(stack, op->opcode, AS(VmOpCastShape)->null_allowed));
op_CAST_STRING:
    if (sp->value.type == type_string) NEXT();
op_CAST_NUMERIC:
op_CAST_MONEY:
op_CAST_DATE:
op_CAST_DATETIME:
op_CAST_OBJECT:
    SLOW(op_cast(stack, op->opcode, AS(VmOpCastShape)->null_allowed));

op_CHECK_NOT_NULL:
    if (sp->value.type != type_null) NEXT();
    SLOW(op_check_not_null(stack));

op_CHECK_ARGUMENT:
    SLOW(op_check_argument(stack, AS(VmOpCheckArgument)));

op_COND_TRUE_JUMP: {
    uint8_t t = sp->value.type;
    if (!is_logical_or_null(t)) {
        SYNC();
        vm_throw(error_invalid_argument);
    }
    sp->value.type = type_false;
    ++sp;
    if (t == type_true) JUMP(op);
    NEXT();
}

op_COND_TRUE_JUMP_KEEP: {
    uint8_t t = sp->value.type;
    if (!is_logical_or_null(t)) {
        SYNC();
        vm_throw(error_invalid_argument);
    }
    if (t == type_true) JUMP(op);
    NEXT();
}

op_COND_FALSE_JUMP: {
    uint8_t t = sp->value.type;
    if (!is_logical_or_null(t)) {
        SYNC();
        vm_throw(error_invalid_argument);
    }
    sp->value.type = type_false;
    ++sp;
    if (t != type_true) JUMP(op);
    NEXT();
}

op_COND_FALSE_JUMP_KEEP: {
    uint8_t t = sp->value.type;
    if (!is_logical_or_null(t)) {
        SYNC();
        vm_throw(error_invalid_argument);
    }
    if (t != type_true) JUMP(op);
    sp->value.type = type_false;
    ++sp;
    NEXT();
}

op_OR_MERGE: {
    Variant* a = &sp[1].value;
    if (!(a->type == type_null && sp->value.type == type_false)) {
        if (a->type > 9) {
            SYNC();
            a->release_internal(stack);
        }
        copy_bits(a, &sp->value);
    }
    sp->value.type = type_false;
    ++sp;
    NEXT();
}

op_READ_POINTER_OR_CREATE: {
    PUSH_ROOM();
    SYNC();
    Memvar* m;
    stack->alloc_undefined_memvar(AS(VmOpSymbolShape)->symbol, &m);
    op_push_reference(stack, m);
    sp = stack->esp;
    NEXT();
}

op_DEF_LOCAL:
    SLOW(stack->define_local(AS(VmOpDefLocal)->symbol));

op_DEF_LOCAL_OFFSET:
    SLOW(stack->define_local_slot(base - AS(VmOpDefLocalOffset)->slot,
                                  AS(VmOpDefLocalOffset)->symbol));

op_DEF_PRIVATE:
    SLOW(stack->define_private(AS(VmOpDefPrivateSymbol)->symbol));

op_DEF_PUBLIC:
    SLOW(stack->define_public(AS(VmOpDefPublicOffset)->slot, AS(VmOpDefPublicOffset)->symbol));

// Released slots are already .F.: only sp moves.
op_ESP_ALLOC:
    static_assert(fused_read_item_offset == fused_read_item + 1);
    if (static_cast<uint8_t>(op->fused - fused_read_item) <= 1) {
        TAKE_SEQUENCE(
            read_item_ahead(ip, sp, base, stack, limit, op->fused == fused_read_item_offset));
    }
    PUSH_ROOM();
    --sp;
    NEXT();

op_ESP_FREE:
    POP();
    NEXT();

op_FOR_COND: {
    Variant const* step = &sp[2].value;
    Variant const* lim = &sp[1].value;
    Variant const* counter = &sp->value;
    if (step->type == type_integer && lim->type == type_integer &&
        counter->type == type_integer) {
        int c = (counter->i.value > lim->i.value) - (counter->i.value < lim->i.value);
        int s = (step->i.value > 0) - (step->i.value < 0);
        sp[0].value.type = sp[1].value.type = sp[2].value.type = type_false;
        sp += 3;
        if (c == s) JUMP(op);
        NEXT();
    }
    SYNC();
    bool finished = op_for_finished(stack);
    sp = stack->esp;
    if (finished) JUMP(op);
    NEXT();
}

op_INIT_LPARAMETERS: {
    VmFrame const* frame = stack->frame;
    if (frame != nullptr) {
        uint64_t n = AS(VmOpInitLParameters)->count;
        if (n > frame->program->frame_slots) n = frame->program->frame_slots;
        for (uint64_t i = 1; i <= n; ++i) (base - i)->state = memvar_local;
    }
    NEXT();
}

op_INIT_PARAMETER:
    SYNC();
    stack->init_parameter(AS(VmOpInitParameter)->slot, AS(VmOpInitParameter)->symbol);
    RELOAD();
    NEXT();

op_JUMP:
    JUMP(op);

// vm/statement_text.cpp compiles and runs the statement.
op_RUN_STATEMENT_TEXT:
    SYNC();
    if (op_run_statement_text(stack, result)) goto frame_return;
    RELOAD();
    NEXT();

op_CALL_METHOD:
    SYNC();
    if (owns_frame && enter_method_frame(stack, AS(VmOpCallMethod))) goto run_callee;
    vm_call_method_at(stack, AS(VmOpCallMethod));
    sp = stack->esp;
    NEXT();

op_CALL_METHOD_POINTER:
    SLOW(vm_call_method(stack, AS(VmOpCallMethodPointer)->symbol,
                        AS(VmOpCallMethodPointer)->count, true));

// Scalars move straight into the result.
op_RETURN_VALUE:
    if (sp->value.type < 10 && result->type < 10) {
        copy_scalar(result, &sp->value);
        sp->value.type = type_false;
        ++sp;
        SYNC();
        goto frame_return;
    }

op_RETURN_POINTER:
    SYNC();
    op_return_value(stack, result, op->opcode == OP_RETURN_POINTER);
    goto frame_return;

op_RETURN:
    SYNC();
    result->release(stack);
    result->set_true();
    goto frame_return;

// The program has returned, its value in *result: an inline frame ends and
// its caller goes on after the call, popping the arguments; anything else
// leaves the loop.
frame_return:
    if (owns_frame && stack->frame->inline_call) {
        VmFrame* callee = stack->frame;
        VmFrame* caller = callee->previous;
        if (callee->method_call) {
            end_method_frame(stack, callee);
        } else if (!end_function_frame(stack, callee)) {
            uint64_t argc = callee->argc;
            leave_inline_frame(stack);
            pop_arguments(stack, argc);
        }
        frame_pc = &caller->pc;
        result = caller->result;
        ip = caller->pc;
        RELOAD();
        NEXT();
    }
    return;

// With a slot, the frame's own variable is read from it while no table is
// current or the current cursor has no field of the name; a field the site
// knows is read by its number, and added into the LOCAL of a
// READ_ADD_WRITE_LOCAL after it when the program marked the pair. Marked
// first operations of the other sequences start at slot_read_sequence.
op_READ_BY_NAME:
    if (__builtin_expect(op->fused >= fused_compare_jump, 0)) goto slot_read_sequence;
read_by_name_single: {
    auto const* o = AS(VmOpReadByName);
    CursorLayout const* layout = stack->current_table_layout;
    bool no_table = layout == nullptr;
    int field = FieldSite::no_field;
    // A field of the current cursor its site knows goes straight into the
    // slot pushed or into the LOCAL of a WRITE_LOCAL after it
    // (field_into_next_local, read_known_field).
    if (!no_table && (field = o->site.lookup(layout->serial)) >= 0) {
        if (op->fused == fused_add_to_local && add_field_to_next_local(ip, base, layout, field)) {
            // The body's last statement: straight on to SCAN's step.
            if ((*ip)->fused == fused_scan_step) ENTER(scan_step_sequence);
            DISPATCH();
        }
        if (Memvar* local = field_into_next_local(ip, base)) {
            read_known_field(layout, field, &local->value, stack, sp, frame_pc, ip);
            ip += 2;
            DISPATCH();
        }
        PUSH_ROOM();
        read_known_field(layout, field, &sp[-1].value, stack, sp, frame_pc, ip);
        --sp;
        NEXT();
    }
    // The frame's own variable while no table is current, or while the
    // site knows the current cursor has no field of the name.
    if (op->frame_offset != 0 && field == FieldSite::no_field) {
        Memvar const* m = slot_at(base, op->frame_offset);
        if (m->state == memvar_local) {
            if (op->fused == fused_add_to_local && m->value.type == type_integer &&
                add_to_next_local(ip, base, m->value.i.value, stack, no_table)) {
                loop_end_here(ip, base, stack);
                DISPATCH();
            }
        } else if (!is_visible_binding(stack, o->symbol, m, o->binding)) {
            SLOW(op_read_name(stack, OP_READ_BY_NAME, o->symbol, o->slot, &o->site));
        }
        PUSH_ROOM();
        if (m->value.type < 10) {
            --sp;
            copy_scalar(&sp->value, &m->value);
            NEXT();
        }
        SLOW(op_push_copy(stack, &m->value));
    }
    SLOW(op_read_name(stack, OP_READ_BY_NAME, o->symbol, o->slot, &o->site));
}

// The frame's own variable by its slot while that is the name's visible
// binding (a PRIVATE of the frame, a FOR counter).
op_READ_MEMVAR: {
    auto const* o = AS(VmOpReadMemvarByName);
    if (Memvar* m = own_variable(stack, base, op->frame_offset, o->symbol, o->binding))
        PUSH_SLOT_OR_ITS_PROPERTY(m);
    SLOW(op_read_name(stack, OP_READ_MEMVAR, o->symbol, 0));
}

op_TRY_READ_MEMVAR:
    SLOW(op_read_name(stack, op->opcode, AS(VmOpSymbolShape)->symbol, 0));

// Marked for a root write, it goes on at root_of_write.
op_READ_FILE_OBJECT_OR_MEMVAR: {
    auto const* o = AS(VmOpReadFileObjectOrMemvarByName);
    // An alias of the current data session names its work area's cursor
    // before any variable of that name does; M. reaches the variable.
    if (SessionCore const* session = stack->data_session;
        __builtin_expect(session != nullptr && session->has_aliases(), 0)) {
        if (Object* cursor = session->cursor_object_of_alias(o->symbol))
            SLOW(op_push_table_object(stack, cursor));
    }
    if (o->slot != 0) {
        Memvar const* m = base - o->slot;
        if (m->state == memvar_local || is_visible_binding(stack, o->symbol, m, o->binding)) {
            if (op->fused == fused_root_write) goto root_of_write;
            PUSH_SLOT_OR_ITS_PROPERTY(m);
        }
    }
    SLOW(op_read_name(stack, OP_READ_FILE_OBJECT_OR_MEMVAR, o->symbol, 0));
}

// Marked first operations of a sequence start at slot_read_sequence.
op_READ_LOCAL:
    if (__builtin_expect(op->fused >= fused_compare_jump, 0)) goto slot_read_sequence;
read_local_single: {
    Memvar const* m = base - AS(VmOpReadLocalMemvarByOffset)->slot;
    if ((op->fused == fused_add_to_local || op->fused == fused_for_test) &&
        m->value.type == type_integer) {
        if (op->fused == fused_add_to_local) {
            if (add_to_next_local(ip, base, m->value.i.value, stack, false)) {
                loop_end_here(ip, base, stack);
                DISPATCH();
            }
        } else if (VmOp const* const* next = for_test_ahead(ip, base, stack, m->value.i.value)) {
            ip = next;
            DISPATCH();
        }
    }
    PUSH_SLOT_OR_ITS_PROPERTY(m);
}

op_READ_ITEM: {
    auto const* o = AS(VmOpReadMemvarArrayItemByName);
    SYNC();
    Memvar* m = own_variable(stack, base, o->frame_offset, o->symbol, o->binding);
    if (m == nullptr && !stack->get_memvar(o->symbol, &m)) vm_throw_named(stack, error_variable_not_found, o->symbol);
    if (o->count == 1 && read_item_fast(m, sp)) {
        ++sp;
        NEXT();
    }
    op_read_item(stack, m, o->count);
    sp = stack->esp;
    NEXT();
}

op_READ_LOCAL_ITEM: {
    auto const* o = AS(VmOpReadLocalMemvarArrayItemByOffset);
    if (o->count == 1 && read_item_fast(base - o->slot, sp)) {
        ++sp;
        NEXT();
    }
    SLOW(op_read_item(stack, base - o->slot, o->count));
}

op_CONST_TRUE:
    PUSH_ROOM();
    (--sp)->value.type = type_true;
    NEXT();

// A released slot is .F. already.
op_CONST_FALSE:
    PUSH_ROOM();
    --sp;
    NEXT();

op_CONST_INTEGER:
    PUSH_ROOM();
    --sp;
    sp->value.type = type_integer;
    sp->value.i.value = AS(VmOpReadConstInteger)->value;
    NEXT();

op_CONST_NUMERIC:
    PUSH_ROOM();
    (--sp)->value.set(AS(VmOpReadConstNumeric)->value);
    NEXT();

op_CONST_MONEY:
    PUSH_ROOM();
    (--sp)->value.set(AS(VmOpReadConstMoney)->value);
    NEXT();

op_CONST_STRING:
    PUSH_ROOM();
    (--sp)->value.set(AS(VmOpReadConstString)->value);
    NEXT();

op_CONST_DATE:
    PUSH_ROOM();
    (--sp)->value.set(AS(VmOpReadConstDate)->value);
    NEXT();

op_CONST_DATETIME:
    PUSH_ROOM();
    (--sp)->value.set(AS(VmOpReadConstDatetime)->value);
    NEXT();

op_CONST_NULL:
    PUSH_ROOM();
    (--sp)->value.type = type_null;
    NEXT();

op_READ_PROPERTY:
    SLOW(vm_read_property_at(stack, AS(VmOpReadProperty)));

op_READ_PROPERTY_POINTER:
    SLOW(vm_read_property(stack, AS(VmOpReadPropertyPointer)->symbol,
                          AS(VmOpReadPropertyPointer)->count, true));

op_READ_POINTER: {
    PUSH_ROOM();
    SYNC();
    uint32_t symbol = AS(VmOpReadMemvarPointerByName)->symbol;
    Memvar* m;
    if (!stack->get_memvar(symbol, &m)) vm_throw_named(stack, error_variable_not_found, symbol);
    op_push_reference(stack, m);
    sp = stack->esp;
    NEXT();
}

op_READ_LOCAL_POINTER:
    PUSH_ROOM();
    SLOW(op_push_reference(stack, base - AS(VmOpReadLocalMemvarPointerByOffset)->slot));

// VmOpReadAddWrite says how the name is read.
op_READ_ADD_WRITE: {
    auto const* o = AS(VmOpReadAddWrite);
    // The frame's own variable by its slot while that is the name's visible
    // binding (a PRIVATE of a program's main level, a FOR counter) and, for
    // the plain read, the site knows the current cursor has no field of the
    // name; integers that fit added here.
    if (!o->plain_read || not_a_field(stack, o->site)) {
        if (Memvar* m = own_variable(stack, base, op->frame_offset, o->symbol, o->binding)) {
            if (add_top_integer(&m->value, sp)) NEXT();
            SLOW(op_add_to(stack, m));
        }
    }
    SYNC();
    if (o->plain_read) {
        op_read_add_write_plain(stack, o->symbol, 0, &o->site);
    } else {
        Memvar* m;
        if (!stack->get_memvar(o->symbol, &m)) vm_throw_named(stack, error_variable_not_found, o->symbol);
        op_add_to(stack, m);
    }
    sp = stack->esp;
    NEXT();
}

// Integers whose sum fits add here.
op_READ_ADD_WRITE_LOCAL: {
    // A table override may hold a field of the name (the plain read).
    if (AS(VmOpReadAddWriteLocal)->plain_read &&
        !not_a_field(stack, AS(VmOpReadAddWriteLocal)->site)) {
        SYNC();
        op_read_add_write_plain(stack, AS(VmOpReadAddWriteLocal)->symbol,
                                AS(VmOpReadAddWriteLocal)->slot, &AS(VmOpReadAddWriteLocal)->site);
        // The position comes back from the frame, as SYNC left it: kept
        // across the call, it costs the sum with no table a spilled register.
        sp = stack->esp;
        ip = *frame_pc;
        NEXT();
    }
    if (add_top_integer(&(base - AS(VmOpReadAddWriteLocal)->slot)->value, sp)) NEXT();
    SLOW(op_add_to(stack, base - AS(VmOpReadAddWriteLocal)->slot));
}

// A left operand that is no text adds as ADD adds it (numbers inline).
op_APPEND_PAST: {
    if (sp[1].value.type != type_string) goto op_ADD;
    auto const* o = AS(VmOpAppendPast);
    SLOW(op_append_past(stack, o->slot != 0 ? base - o->slot : nullptr, o->symbol));
}

op_STORE:
    SLOW(op_store(stack));

op_NOT: {
    uint8_t t = sp->value.type;
    if (t == type_true || t == type_false) {
        sp->value.type = t == type_true ? type_false : type_true;
        NEXT();
    }
    SLOW(op_not(stack));
}

op_NEG:
    SLOW(op_negate(stack));

op_TEST_TEXTMERGE:
    PUSH_ROOM();
    (--sp)->value.type = stack->textmerge_on ? type_true : type_false;
    NEXT();

// The popped payload moves.
op_WRITE_MEMVAR: {
    SYNC();
    Memvar* m;
    stack->alloc_undefined_memvar(AS(VmOpWriteMemarByName)->symbol, &m);
    op_assign(stack, m);
    sp = stack->esp;
    NEXT();
}

op_WRITE_LOCAL: {
    Memvar* m = base - AS(VmOpWriteMemvarByOffset)->slot;
    if (m->value.type < 10 && sp->value.type < 10) {
        copy_scalar(&m->value, &sp->value);
        sp->value.type = type_false;
        ++sp;
        NEXT();
    }
    SLOW(op_assign(stack, m));
}

op_WRITE_ITEM: {
    auto const* o = AS(VmOpWriteMemvarArrayItemByName);
    SYNC();
    Memvar* m = own_variable(stack, base, o->frame_offset, o->symbol, o->binding);
    if (m == nullptr && !stack->get_memvar(o->symbol, &m)) vm_throw_named(stack, error_variable_not_found, o->symbol);
    if (o->count == 1 && write_item_fast(m, sp)) {
        sp += 2;
        NEXT();
    }
    op_write_item(stack, m, o->count);
    sp = stack->esp;
    NEXT();
}

op_WRITE_LOCAL_ITEM: {
    auto const* o = AS(VmOpWriteLocalMemvarArrayItemByOffset);
    if (o->count == 1 && write_item_fast(base - o->slot, sp)) {
        sp += 2;
        NEXT();
    }
    SLOW(op_write_item(stack, base - o->slot, o->count));
}

op_WRITE_PROPERTY: {
    auto const* o = AS(VmOpWriteProperty);
    if (o->root != nullptr && o->root->slot != 0 && sp[1].value.type == type_false) {
        // [empty][value] from a root write: the object is the LOCAL's, which
        // the value could not change (a LOCAL without an object pushed its
        // own value, .F. among them).
        Memvar const* m = base - o->root->slot;
        if (m->state == memvar_local && m->value.type == type_object) {
            // A property the site finds takes a scalar over a scalar here,
            // any other value in vm_store_site_property.
            uint64_t index;
            if (UserObject* part = site_property_part(stack, &m->value, o->site, &index)) {
                Variant* stored = part->value_at(index);
                if (stored->type < 10 && sp->value.type < 10) {
                    copy_scalar(stored, &sp->value);
                    sp->value.type = type_false;
                    sp += 2;
                    NEXT();
                }
                SYNC();
                if (vm_store_site_property(stack, part, index)) {
                    sp = stack->esp;
                    NEXT();
                }
            }
            SLOW(vm_write_root_property(stack, m, o));
        }
    }
    SLOW(vm_write_property_at(stack, o));
}

op_UNRESOLVED_CALL:
    SYNC();
    op_unresolved_call(stack, AS(VmOpUnresolvedCall));
    RELOAD();
    NEXT();

op_TRY:
    SLOW(op_try(stack, AS(VmOpTry)));

op_READ_FIELD_BY_INDEX:
    PUSH_ROOM();
    SLOW(op_read_field(stack, AS(VmOpReadFieldByIndex)->field));

// VmOpForStep says when the fused step applies.
op_FOR_STEP:
    if (for_step_short(ip, base)) DISPATCH();
    NEXT();

// VmOpScanNext holds the step.
op_SCAN_NEXT: {
    SYNC();
    bool more = AS(VmOpScanNext)->step(stack, &sp->value);
    RELOAD();
    POP();
    if (more) JUMP(op);
    NEXT();
}

// VmOpRecordMove holds the move.
op_RECORD_MOVE:
    SYNC();
    AS(VmOpRecordMove)->move(stack, &sp->value);
    RELOAD();
    POP();
    NEXT();

// VmOpReplaceField holds the replace.
op_REPLACE_FIELD: {
    SYNC();
    auto const* replace = AS(VmOpReplaceField);
    replace->replace(stack, replace->symbol, &sp->value);
    RELOAD();
    POP();
    NEXT();
}

// The frame's own variable (a LOCAL's slot, or the frame's private while it
// is the name's binding) changes in place when it can; the general path
// finds any other.
op_DIMENSION: {
    auto const* o = AS(VmOpDimension);
    Memvar* m = o->local ? (op->frame_offset != 0 ? slot_at(base, op->frame_offset) : nullptr)
                         : own_variable(stack, base, op->frame_offset, o->symbol, o->binding);
    if (m != nullptr) {
        SYNC();
        if (dimension_in_place(stack, m, sp)) {
            sp[0].value.type = sp[1].value.type = type_false;  // integers or .NULL.
            sp += 2;
            NEXT();
        }
    }
    SLOW(op_dimension(stack, o));
}

// A slot read marked as the start of a comparison and jump, arithmetic or
// an element write.
slot_read_sequence: {
    // A SCAN's step, once a record, tested before the others.
    if (op->fused == fused_scan_step) {
    scan_step_sequence:
        // The step reads the loop's work area where it lies, in its slot,
        // and an error in it is SCAN_NEXT's.
        Memvar const* m = base - AS(VmOpReadLocalMemvarByOffset)->slot;
        op = *++ip;
        SYNC();
        bool more = AS(VmOpScanNext)->step(stack, &m->value);
        RELOAD();
        if (!more) NEXT();
        // Back to the body. A body that starts with a plain name (a field
        // read, `n = n + field`) is entered by a direct branch, not through
        // the table of operations: at a few nanoseconds a record, the
        // indirect jump is a measurable share of the loop.
        ip = static_cast<VmOpTargetShape const*>(op)->target.position;
        if ((*ip)->opcode == OP_READ_BY_NAME && (*ip)->fused < fused_compare_jump)
            ENTER(read_by_name_single);
        DISPATCH();
    }
    // Each sequence dispatches from its own place: the next operations differ.
    switch (op->fused) {
    case fused_constant_arithmetic:
        TAKE_SEQUENCE(constant_arithmetic(ip, sp, base, stack, limit));
        break;
    case fused_compare_constant_jump:
        TAKE_SEQUENCE(compare_constant_and_jump(ip, sp, base, stack, limit));
        break;
    case fused_compare_jump:
        TAKE_SEQUENCE(compare_and_jump(ip, sp, base, stack, limit));
        break;
    case fused_write_item:
        TAKE_SEQUENCE(write_item_ahead(ip, sp, base, stack, limit));
        break;
    default:
        if (return_slot_ahead(op, base, stack, sp, limit, result)) {
            ++ip;
            SYNC();
            goto frame_return;
        }
    }
    if (op->opcode == OP_READ_BY_NAME) goto read_by_name_single;
    goto read_local_single;
}

// READ_FILE_OBJECT_OR_MEMVAR marked for a root write: the LOCAL's object
// stays where it is.
root_of_write: {
    Memvar const* m = base - AS(VmOpReadFileObjectOrMemvarByName)->slot;
    if (m->state == memvar_local && m->value.type == type_object) {
        // An empty slot stands in the object's place.
        PUSH_ROOM();
        --sp;
        NEXT();
    }
    PUSH_SLOT_OR_ITS_PROPERTY(m);
}

// UNUSED_67 (never compiled) and every byte past the last operation.
op_bad:
    SYNC();
    throw_assert_failed();

#undef SYNC
#undef RELOAD
#undef CHECK_INVARIANTS
#undef DISPATCH
#undef ENTER
#undef NEXT
#undef JUMP
#undef PUSH_ROOM
#undef AS
#undef TAKE_SEQUENCE
#undef SLOW
#undef PUSH_SLOT_OR_ITS_PROPERTY
}


}  // namespace tarvokit
