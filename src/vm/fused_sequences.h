// The fused sequences of the interpreter loop (vm/interpreter.cpp):
// operations the code generator emits together, run as one step while
// their values are integers (or plain scalars), each a named helper here.
//
// The program marks the first operation of each sequence when it is made
// (FusedSequence, program/vm_op.h); the loop sees the mark and calls the
// helper, which looks ahead read-only and either runs the whole sequence,
// moving the loop's registers past it, or changes nothing, so the loop
// runs the operations one by one and errors, their positions and results
// are those of the plain sequence. The sequences:
//
//   - the FOR step of a LOCAL counter (FOR_STEP: for_step_short), the step
//     as an integer read with READ_ADD_WRITE_LOCAL (add_to_next_local) and
//     the loop's test "step, limit, counter, FOR_COND" (for_test_ahead);
//     a step runs the test it jumps back to at once (loop_end_here);
//   - two integer variables compared with the conditional jump after them
//     (compare_and_jump), one compared with an integer constant
//     (compare_constant_and_jump), a comparison with the jump after it
//     (take_condition), and an integer constant added or subtracted
//     (constant_arithmetic);
//   - an element read or written by an integer variable subscript, plus
//     an integer constant for reads (read_item_ahead, write_item_ahead);
//   - `RETURN n` of a scalar slot (return_slot_ahead);
//   - a path root with the property read after it (read_root_property);
//   - a plain name its field site knows as a field of the current cursor,
//     read through the cursor's layout (vm/table_host.h), straight into the
//     LOCAL of a WRITE_LOCAL after it (`x = field`) while that holds a
//     scalar (field_into_next_local, read_known_field), or a plain integer
//     field added to the LOCAL of a READ_ADD_WRITE_LOCAL after it
//     (`n = n + field`: add_field_to_next_local).
//
// Every helper is forced inline (TARVOKIT_LOOP_INLINE): the loop keeps its
// registers (ip, sp, base) in machine registers, and a sequence that
// applies returns where it leaves them by value (Registers) or through a
// reference the inlining dissolves. Only the interpreter includes this
// header.
#pragma once

#include <cstdint>

#include "program/vm_op.h"
#include "values/operators.h"  // cmp_double_with_tollerance
#include "vm/loop_primitives.h"
#include "vm/member_ops.h"
#include "vm/site_properties.h"
#include "vm/table_host.h"
#include "vm/vm_stack.h"

namespace tarvokit::loop {

// The FOR step of a LOCAL counter (FOR_STEP at ip) with integers in the
// counter and step slots and an integer or numeric limit: the step goes
// into the counter, the loop test runs (a numeric limit compared as the
// test compares it) and ip moves to the body or past the loop. False, with
// nothing changed, when the general step after the operation must run.
TARVOKIT_LOOP_INLINE bool for_step_short(VmOp const* const*& ip, Memvar* base) noexcept {
    auto const* o = static_cast<VmOpForStep const*>(*ip);
    Memvar* m = base - o->counter;
    Variant const* step = &(base - o->step)->value;
    Variant const* lim = &(base - o->limit)->value;
    int64_t r;
    if (m->value.type != type_integer || step->type != type_integer ||
        __builtin_add_overflow(m->value.i.value, step->i.value, &r))
        return false;
    int c;
    if (lim->type == type_integer)
        c = (r > lim->i.value) - (r < lim->i.value);
    else if (lim->type == type_numeric)
        c = cmp_double_with_tollerance(static_cast<double>(r), lim->n.value);
    else
        return false;
    m->value.i.value = r;
    int s = (step->i.value > 0) - (step->i.value < 0);
    if (c == s)
        ip = o->exit.position;
    else
        ip = o->target.position;
    return true;
}

// An integer read followed by READ_ADD_WRITE_LOCAL (`s = s + i`, the FOR
// step): the sum goes straight into the frame slot. False when the pair does not apply.
// With `no_table` the caller has just seen no table current.
TARVOKIT_LOOP_INLINE bool add_to_next_local(VmOp const* const*& ip, Memvar* base, int64_t value,
                                            VmStack const* stack, bool no_table) noexcept {
    VmOp const* next = ip[1];
    if (static_cast<VmOpReadAddWriteLocal const*>(next)->plain_read && !no_table &&
        !not_a_field(stack, static_cast<VmOpReadAddWriteLocal const*>(next)->site))
        return false;
    Variant* v = &(base - static_cast<VmOpReadAddWriteLocal const*>(next)->slot)->value;
    int64_t r;
    if (v->type != type_integer || __builtin_add_overflow(v->i.value, value, &r)) return false;
    v->i.value = r;
    ip += 2;
    // The FOR step ends with the jump back to the test: take it here.
    if ((*ip)->opcode == OP_JUMP) ip = static_cast<VmOpTargetShape const*>(*ip)->target.position;
    return true;
}

// The integer counter of a FOR test read by READ_BY_NAME (with its slot:
// the program marks only such names as slot reads) or READ_LOCAL.
// `no_table`: the caller has just seen no table current.
TARVOKIT_LOOP_INLINE Variant const* integer_counter(VmOp const* op, Memvar* base, VmStack* stack,
                                                    bool no_table = false) noexcept {
    Memvar const* m = slot_at(base, op->frame_offset);
    if (op->opcode == OP_READ_BY_NAME &&
        (!(no_table || not_a_field(stack, static_cast<VmOpReadByName const*>(op)->site)) ||
         m->state != memvar_local))
        return nullptr;
    return m->value.type == type_integer ? &m->value : nullptr;
}

// A slot read followed by RETURN_VALUE (`RETURN n`) with a scalar in the
// slot, read as integer_counter reads it, and a scalar result slot: the
// value goes straight into the result. False, nothing changed, when the
// pair must run as two operations: another value, a name a field may hide,
// or no room for the push the read makes (which raises).
TARVOKIT_LOOP_INLINE bool return_slot_ahead(VmOp const* op, Memvar* base, VmStack* stack,
                                            Memvar const* sp, Memvar const* limit,
                                            Variant* result) noexcept {
    Memvar const* m = slot_at(base, op->frame_offset);
    if (op->opcode == OP_READ_BY_NAME &&
        (!not_a_field(stack, static_cast<VmOpReadByName const*>(op)->site) ||
         m->state != memvar_local))
        return false;
    if (m->value.type > 9 || result->type > 9 || sp == limit) return false;
    copy_scalar(result, &m->value);
    return true;
}

// The FOR test "step, limit, counter, FOR_COND" at ip, the step an
// integer read from its slot, with integers throughout: where the loop goes
// on, into the body past the test or past the loop when it is finished;
// null when the test does not apply.
TARVOKIT_LOOP_INLINE VmOp const* const* for_test_ahead(VmOp const* const* ip, Memvar* base,
                                                       VmStack* stack, int64_t step) noexcept {
    auto const* limit_op = static_cast<VmOpReadLocalMemvarByOffset const*>(ip[1]);
    Variant const* limit = &(base - limit_op->slot)->value;
    if (limit->type != type_integer) return nullptr;
    Variant const* counter = integer_counter(ip[2], base, stack);
    if (counter == nullptr) return nullptr;
    int c = (counter->i.value > limit->i.value) - (counter->i.value < limit->i.value);
    int s = (step > 0) - (step < 0);
    return c == s ? static_cast<VmOpTargetShape const*>(ip[3])->target.position : ip + 4;
}

// After a step that jumped back to a FOR test: runs the test at once when
// it is marked and its values are integers (ip then moves past it).
TARVOKIT_LOOP_INLINE void for_test_here(VmOp const* const*& ip, Memvar* base,
                                        VmStack* stack) noexcept {
    VmOp const* op = *ip;
    if (op->fused != fused_for_test) return;
    Variant const* step =
        &(base - static_cast<VmOpReadLocalMemvarByOffset const*>(op)->slot)->value;
    if (step->type != type_integer) return;
    if (VmOp const* const* next = for_test_ahead(ip, base, stack, step->i.value)) ip = next;
}

// After a fused addition: the FOR test it jumped back to, or the FOR step
// of a LOCAL counter that follows a loop body ending with the addition,
// runs at once when its values allow.
TARVOKIT_LOOP_INLINE void loop_end_here(VmOp const* const*& ip, Memvar* base,
                                        VmStack* stack) noexcept {
    if ((*ip)->opcode == OP_FOR_STEP)
        for_step_short(ip, base);
    else
        for_test_here(ip, base, stack);
}

// A path root followed by a property read without subscripts: the plain
// property lands in the result slot at the top, `sp` unchanged, both
// operations done. A value the site finds is copied here (a scalar by its
// bits); otherwise the registers are stored first for the visibility check
// of the full read.
TARVOKIT_LOOP_INLINE bool read_root_property(VmStack* stack, Variant const* root, VmOp const* next,
                                             Memvar* sp) {
    if (next->opcode != OP_READ_PROPERTY) return false;
    auto const* read = static_cast<VmOpReadProperty const*>(next);
    if (read->count != 0) return false;
    uint64_t index;
    UserObject* part = site_property_part(stack, root, read->site, &index);
    if (part != nullptr && sp->value.type < 10) {
        Variant const* stored = part->value_at(index);
        if (stored->type < 10) {
            copy_scalar(&sp->value, stored);
        } else {
            stack->esp = sp;
            stored->copy(&sp->value);
        }
        return true;
    }
    stack->esp = sp;
    return vm_read_root_property(stack, root, read, &sp->value);
}

// Where a sequence run as one leaves the registers; `ip` null when the
// sequence does not apply (nothing changed). Returned by value, so that
// the loop's registers never have their address taken.
struct Registers {
    VmOp const* const* ip;
    Memvar* sp;
};

// Two integer reads from their slots, a comparison and a conditional jump
// (fused_compare_jump) decided at once: ip moves past the jump or to its
// target; a taken COND_FALSE_JUMP_KEEP leaves .F. as the one operand.
// False when a value is not an integer read from its slot or the stack has
// no room for the two operands: the plain sequence runs (and raises).
// The comparison (ip[2]) of two integers and the conditional jump after it
// (ip[3]) of the sequences above, decided at once.
TARVOKIT_LOOP_INLINE Registers decide_compare_jump(VmOp const* const* ip, Memvar* sp, int64_t x,
                                                   int64_t y) noexcept {
    int c = (x > y) - (x < y);
    bool r = compare_outcome(ip[2]->opcode, c);
    VmOp const* condition = ip[3];
    bool jump = condition->opcode == OP_COND_TRUE_JUMP ? r : !r;
    if (!jump) return {ip + 4, sp};
    if (condition->opcode == OP_COND_FALSE_JUMP_KEEP) (--sp)->value.type = type_false;
    return {static_cast<VmOpTargetShape const*>(condition)->target.position, sp};
}

TARVOKIT_LOOP_INLINE Registers compare_and_jump(VmOp const* const* ip, Memvar* sp, Memvar* base,
                                                VmStack* stack, Memvar const* limit) noexcept {
    if (sp < limit + 2) return {nullptr, sp};
    bool no_table = no_current_table(stack);
    Variant const* x = integer_counter(ip[0], base, stack, no_table);
    if (x == nullptr) return {nullptr, sp};
    Variant const* y = integer_counter(ip[1], base, stack, no_table);
    if (y == nullptr) return {nullptr, sp};
    return decide_compare_jump(ip, sp, x->i.value, y->i.value);
}

// The same with an integer constant as the right operand
// (fused_compare_constant_jump): `n < 2`, `ir = 1`.
TARVOKIT_LOOP_INLINE Registers compare_constant_and_jump(VmOp const* const* ip, Memvar* sp,
                                                         Memvar* base, VmStack* stack,
                                                         Memvar const* limit) noexcept {
    if (sp < limit + 2) return {nullptr, sp};
    Variant const* x = integer_counter(ip[0], base, stack);
    if (x == nullptr) return {nullptr, sp};
    return decide_compare_jump(ip, sp, x->i.value,
                               static_cast<VmOpReadConstInteger const*>(ip[1])->value);
}

// An integer read from its slot with an integer constant added or
// subtracted (fused_constant_arithmetic): `n - 1`, `j + 1`. The result is
// pushed and ip moves past the three. False when the value is no integer
// read from its slot, the result leaves the integer range (the value layer
// widens it) or the stack has no room for the two operands: the plain
// sequence runs (and raises).
TARVOKIT_LOOP_INLINE Registers constant_arithmetic(VmOp const* const* ip, Memvar* sp, Memvar* base,
                                                   VmStack* stack, Memvar const* limit) noexcept {
    if (sp < limit + 2) return {nullptr, sp};
    Variant const* x = integer_counter(ip[0], base, stack);
    if (x == nullptr) return {nullptr, sp};
    int64_t k = static_cast<VmOpReadConstInteger const*>(ip[1])->value;
    int64_t r;
    bool overflow = ip[2]->opcode == OP_ADD ? __builtin_add_overflow(x->i.value, k, &r)
                                            : __builtin_sub_overflow(x->i.value, k, &r);
    if (overflow) return {nullptr, sp};
    --sp;
    sp->value.type = type_integer;
    sp->value.i.value = r;
    return {ip + 3, sp};
}

// The array of an element operation (READ_ITEM, READ_LOCAL_ITEM, WRITE_ITEM
// or WRITE_LOCAL_ITEM; the program marks those with one subscript only in
// the sequences that call this), found as the operation itself
// finds it while the name is the frame's own; null when the general path
// must decide.
template <class ByName, class ByOffset>
TARVOKIT_LOOP_INLINE Array* item_array(VmOp const* o, uint8_t by_name, Memvar* base,
                                       VmStack* stack) {
    Memvar* m;
    if (o->opcode == by_name) {
        auto const* n = static_cast<ByName const*>(o);
        m = own_variable(stack, base, n->frame_offset, n->symbol, n->binding);
        if (m == nullptr) return nullptr;
    } else {
        m = base - static_cast<ByOffset const*>(o)->slot;
    }
    return array_of(m);
}

// The scalar element `index` of the array that READ_ITEM or READ_LOCAL_ITEM
// names; null when the general path must run (it raises the errors).
TARVOKIT_LOOP_INLINE Variant const* scalar_item(VmOp const* read, int64_t index, Memvar* base,
                                                VmStack* stack) {
    Array const* a =
        item_array<VmOpReadMemvarArrayItemByName, VmOpReadLocalMemvarArrayItemByOffset>(
            read, OP_READ_ITEM, base, stack);
    return a == nullptr ? nullptr : scalar_element(a, index);
}

// An empty push, an integer subscript read from its slot (plus an integer
// constant: CONST_INTEGER, ADD) and the read of one element with one
// subscript (fused_read_item, fused_read_item_offset): a scalar element
// inside the array goes straight into the pushed slot and ip moves past the
// sequence. False otherwise: the plain sequence runs (and raises).
TARVOKIT_LOOP_INLINE Registers read_item_ahead(VmOp const* const* ip, Memvar* sp, Memvar* base,
                                               VmStack* stack, Memvar const* limit, bool offset) {
    if (sp < limit + 3) return {nullptr, sp};
    Variant const* index = integer_counter(ip[1], base, stack);
    if (index == nullptr) return {nullptr, sp};
    int64_t n = index->i.value;
    int length = 3;
    if (offset) {
        if (__builtin_add_overflow(n, static_cast<VmOpReadConstInteger const*>(ip[2])->value, &n))
            return {nullptr, sp};
        length = 5;
    }
    Variant const* element = scalar_item(ip[length - 1], n, base, stack);
    if (element == nullptr) return {nullptr, sp};
    --sp;
    copy_scalar(&sp->value, element);
    return {ip + length, sp};
}

// An integer subscript read from its slot and the write of one element
// (fused_write_item, one subscript), the value on top: a scalar
// value goes into a scalar element of an unshared array, the value is
// popped and ip moves past both. False otherwise: the plain sequence runs.
TARVOKIT_LOOP_INLINE Registers write_item_ahead(VmOp const* const* ip, Memvar* sp, Memvar* base,
                                                VmStack* stack, Memvar const* limit) {
    if (sp == limit || sp->value.type > 9) return {nullptr, sp};
    Variant const* index = integer_counter(ip[0], base, stack);
    if (index == nullptr) return {nullptr, sp};
    Array* a = item_array<VmOpWriteMemvarArrayItemByName, VmOpWriteLocalMemvarArrayItemByOffset>(
        ip[1], OP_WRITE_ITEM, base, stack);
    if (a == nullptr || a->storage->refs != 1) return {nullptr, sp};
    Variant* element = scalar_element(a, index->i.value);
    if (element == nullptr) return {nullptr, sp};
    copy_scalar(element, &sp->value);
    sp->value.type = type_false;
    return {ip + 2, sp + 1};
}

// A comparison of two scalars (already decided: `r`) followed by a
// conditional jump that pops: both operations run here, the operands
// (scalars, nothing to release) are popped and ip moves past the jump or to
// its target. A jump that keeps the value when it is taken
// (COND_FALSE_JUMP_KEEP) leaves .F. as the one operand. False when the next
// operation is no such jump.
TARVOKIT_LOOP_INLINE bool take_condition(VmOp const* const*& ip, Memvar*& sp, bool r) noexcept {
    VmOp const* next = ip[1];
    bool jump;
    switch (next->opcode) {
    case OP_COND_TRUE_JUMP: jump = r; break;
    case OP_COND_FALSE_JUMP: jump = !r; break;
    case OP_COND_FALSE_JUMP_KEEP:
        if (!r) {
            sp[1].value.type = type_false;
            sp->value.type = type_false;
            ++sp;
            ip = static_cast<VmOpTargetShape const*>(next)->target.position;
            return true;
        }
        jump = false;
        break;
    default: return false;
    }
    sp[1].value.type = type_false;
    sp->value.type = type_false;
    sp += 2;
    ip = jump ? static_cast<VmOpTargetShape const*>(next)->target.position : ip + 2;
    return true;
}

// The LOCAL of a WRITE_LOCAL right after a plain name its site knows as a
// field of the current cursor (`x = field`), when it holds a scalar (no
// release, no reference to follow): the field can go straight into it,
// with no slot pushed (so no room needed). Null otherwise.
TARVOKIT_LOOP_INLINE Memvar* field_into_next_local(VmOp const* const* ip, Memvar* base) noexcept {
    VmOp const* next = ip[1];
    if (next->opcode != OP_WRITE_LOCAL) return nullptr;
    Memvar* m = base - static_cast<VmOpWriteMemvarByOffset const*>(next)->slot;
    return m->value.type < 10 ? m : nullptr;
}

// A plain name its site knows as field `field` of the current cursor (its
// `layout`), followed by READ_ADD_WRITE_LOCAL (`n = n + field`): a plain
// integer field is added to the LOCAL while that holds an integer and the
// sum fits, and ip moves past both operations. The LOCAL's own name, when
// read by its plain name, must be known as no field of the same layout.
// False, nothing changed, for any other case.
TARVOKIT_LOOP_INLINE bool add_field_to_next_local(VmOp const* const*& ip, Memvar* base,
                                                  CursorLayout const* layout, int field) noexcept {
    auto const* next = static_cast<VmOpReadAddWriteLocal const*>(ip[1]);
    int64_t value, r;
    if (!layout->read_plain_integer(field, &value) ||
        (next->plain_read && next->site.lookup(layout->serial) != FieldSite::no_field))
        return false;
    Variant* v = &(base - next->slot)->value;
    if (v->type != type_integer || __builtin_add_overflow(v->i.value, value, &r)) return false;
    v->i.value = r;
    ip += 2;
    return true;
}

// Field `field` of the current cursor (its `layout`) into `into`: decoded
// here when the layout can without error, else by the cursor's reader with
// the registers stored first (`sp` as the stack's top, `ip` as the frame's
// pc: the error's place), which sets its value only once it is complete,
// so a read that fails leaves `into` as it was.
TARVOKIT_LOOP_INLINE void read_known_field(CursorLayout const* layout, int field, Variant* into,
                                           VmStack* stack, Memvar* sp, VmOp const* const** frame_pc,
                                           VmOp const* const* ip) {
    if (layout->read_direct(field, into)) return;
    stack->esp = sp;
    *frame_pc = ip;
    layout->read(layout->cursor, static_cast<uint16_t>(field), into);
}

}  // namespace tarvokit::loop
