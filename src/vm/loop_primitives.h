// The small steps the interpreter loop (vm/interpreter.cpp) and its fused
// sequences (vm/fused_sequences.h) share: copying scalar values, finding a
// frame slot by its byte offset, telling whether a plain name may be a
// field of the current table and whether a frame's private is the name's
// visible binding, reaching array elements, and the integer fast paths of
// comparison and addition.
//
// Everything here is forced inline (TARVOKIT_LOOP_INLINE): the loop is
// past the compiler's inlining budget, and a call there costs more than
// the work. Only the interpreter includes this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "program/vm_op.h"
#include "tarvokit/array.h"
#include "vm/table_host.h"
#include "vm/vm_stack.h"

#define TARVOKIT_LOOP_INLINE inline __attribute__((always_inline))

namespace tarvokit::loop {

TARVOKIT_LOOP_INLINE void copy_bits(Variant* dst, Variant const* src) noexcept {
    std::memcpy(static_cast<void*>(dst), static_cast<void const*>(src), sizeof(Variant));
}

// The bytes a scalar (tag below 10) uses: the tag and a payload of at most
// 16 bytes (a numeric's double and decimals, a currency's 96 bits).
constexpr size_t scalar_bytes = offsetof(Variant, raw) + 16;
static_assert(sizeof(numeric_type_st) <= 16 && sizeof(money_type_st) <= 16 &&
              sizeof(datetime_st) <= 16 && sizeof(integer_type_st) <= 16);

// Copies a scalar value: only the bytes it uses.
TARVOKIT_LOOP_INLINE void copy_scalar(Variant* dst, Variant const* src) noexcept {
    std::memcpy(static_cast<void*>(dst), static_cast<void const*>(src), scalar_bytes);
}

// The frame slot an operation names by its byte offset (VmOp::frame_offset).
static_assert(sizeof(Memvar) == frame_slot_bytes);
TARVOKIT_LOOP_INLINE Memvar* slot_at(Memvar* base, uint32_t offset) noexcept {
    return reinterpret_cast<Memvar*>(reinterpret_cast<char*>(base) - offset);
}

// A plain name is a field of the current table before it is a variable, so
// the frame slot is read directly only while no table is current: no
// override and no cursor in the selected work area of the current session
// (the stack keeps the answer in one word, current_table_layout).
TARVOKIT_LOOP_INLINE bool no_current_table(VmStack const* stack) noexcept {
    return stack->current_table_layout == nullptr;
}

// Whether the plain name of an operation is no field of the current table:
// no table is current, or the operation's site remembers that the current
// cursor's field layout has no field of that name. A table an expression
// runs against (the override) is asked by name: its layout is one no site
// knows.
TARVOKIT_LOOP_INLINE bool not_a_field(VmStack const* stack, FieldSite const& site) noexcept {
    CursorLayout const* layout = stack->current_table_layout;
    return layout == nullptr || site.lookup(layout->serial) == FieldSite::no_field;
}

// A frame slot that holds a PRIVATE or PARAMETERS variable of this frame is
// the name's value only while the name's visible binding is that slot
// (PRIVATE ALL LIKE may hide it). The operation's site remembers the
// generation of the visible map at which it was (program/binding_site.h);
// otherwise the binding comes from the stack's memory of the visible map,
// which is exact while the map is unchanged.
TARVOKIT_LOOP_INLINE bool is_visible_binding(VmStack* stack, uint32_t symbol, Memvar const* m,
                                             BindingSite const& site) {
    if (m->state != memvar_bound) return false;
    uint64_t generation = stack->visible.generation();
    if (site.holds(generation)) return true;
    if (stack->visible_cache.lookup(stack->visible, symbol) != m) return false;
    site.remember(generation);
    return true;
}

// The variable of a name by its frame slot's offset (0: none): a local, or the
// frame's private that is the visible binding; null when the name must be
// looked up.
TARVOKIT_LOOP_INLINE Memvar* own_variable(VmStack* stack, Memvar* base, uint32_t offset,
                                          uint32_t symbol, BindingSite const& site) {
    if (offset == 0) return nullptr;
    Memvar* m = slot_at(base, offset);
    return m->state == memvar_local || is_visible_binding(stack, symbol, m, site) ? m : nullptr;
}

// An array value held by a variable, through a reference; null otherwise.
TARVOKIT_LOOP_INLINE Array* array_of(Memvar* m) noexcept {
    Variant* v = &m->value;
    if (v->type == type_pointer) v = v->p.target;
    return v->type == type_array ? &v->array() : nullptr;
}

// The element at 1-based `index` of `a` when the index lies inside the
// array and the element is a scalar; null otherwise.
TARVOKIT_LOOP_INLINE Variant* scalar_element(Array const* a, int64_t index) noexcept {
    uint64_t n = static_cast<uint64_t>(index);
    if (n - 1 >= a->count) return nullptr;
    Variant* element = &a->storage->items[n - 1];
    return element->type > 9 ? nullptr : element;
}

// The outcome of comparison `opcode` (EQ to LTGT) for the order `c` (-1,
// 0, 1): bit c + 1 of the comparison's mask of the orders it accepts.
TARVOKIT_LOOP_INLINE bool compare_outcome(uint8_t opcode, int c) noexcept {
    static_assert(OP_LT == OP_EQ + 1 && OP_LTEQ == OP_EQ + 2 && OP_GT == OP_EQ + 3 &&
                  OP_GTEQ == OP_EQ + 4 && OP_LTGT == OP_EQ + 5);
    //                                     =      <      <=     >      >=     <>
    static constexpr uint8_t accepts[] = {0b010, 0b001, 0b011, 0b100, 0b110, 0b101};
    return (accepts[opcode - OP_EQ] >> (c + 1)) & 1;
}

// v = v + the integer on top, popped, when both are integers and the sum
// fits (READ_ADD_WRITE, READ_ADD_WRITE_LOCAL); false, nothing changed,
// otherwise.
TARVOKIT_LOOP_INLINE bool add_top_integer(Variant* v, Memvar*& sp) noexcept {
    int64_t r;
    if (v->type != type_integer || sp->value.type != type_integer ||
        __builtin_add_overflow(v->i.value, sp->value.i.value, &r))
        return false;
    v->i.value = r;
    sp->value.type = type_false;
    ++sp;
    return true;
}

}  // namespace tarvokit::loop
