// Memory variables of a VmStack: name resolution, the declarations LOCAL,
// PRIVATE, PUBLIC, PARAMETERS and LPARAMETERS, the undo array, and the frame
// exit that takes every binding of a frame back, and the generations of the
// stacks' visible maps.
#include <atomic>

#include "program/program.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Numbers come from one counter shared by the whole process, so no two calls get the same one; the
// first call returns 1. Relaxed order is enough because only the uniqueness of the number matters,
// not the order of other memory accesses.
uint64_t new_visible_generation() noexcept {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

namespace {

[[noreturn]] void throw_redefinition(VmStack* stack, uint32_t symbol) {
    throw RuntimeError(error_illegal_redefinition_of_variable, vm_symbol_name(stack, symbol));
}

// The caller must hand the slot to an owner: frame_privates, whose slots are deleted at frame
// exit, or the visible map for a public variable.
Memvar* new_memvar(uint8_t state) {
    Memvar* m = new Memvar;
    m->state = state;
    return m;
}

Memvar* find_visible(VmStack const* stack, uint32_t symbol) {
    auto it = stack->visible.find(symbol);
    return it == stack->visible.end() ? nullptr : it->second;
}

}  // namespace

// The stack grows towards lower addresses, so popping walks upwards and stops before `slot`. esp
// passes a slot only after its value is released, and the state is reset so that the next user of
// the slot finds it undeclared.
void VmStack::pop_to(Memvar const* slot) {
    while (esp < slot) {
        esp->value.release(this);
        esp->state = memvar_undefined;
        ++esp;
    }
}

// Finds the slot the frame itself has for the name, whatever its state: callers must check whether
// it was declared.
bool VmStack::get_frame_memvar_pointer(uint32_t symbol, Memvar** out) {
    if (frame != nullptr) {
        locals_map const& locals = frame->program->locals;
        if (!locals.empty()) {
            auto it = locals.find(symbol);
            if (it != locals.end()) {
                *out = frame_slot(it->second);
                return true;
            }
        }
    }
    if (frame_privates != nullptr) {
        auto it = frame_privates->find(symbol);
        if (it != frame_privates->end()) {
            *out = it->second;
            return true;
        }
    }
    return false;
}

bool VmStack::get_memvar(uint32_t symbol, Memvar** out) {
    Memvar* own;
    // Only a LOCAL answers from the frame directly. A slot marked public holds no value of its
    // own, and an undeclared one must not hide a caller's variable, so both go through the visible
    // map.
    if (get_frame_memvar_pointer(symbol, &own) && own->state == memvar_local) {
        *out = own;
        return true;
    }
    Memvar* bound = find_visible(this, symbol);
    if (bound == nullptr) return false;
    *out = bound;
    return true;
}

void VmStack::alloc_memvar(uint32_t symbol, Memvar** out) {
    if (get_frame_memvar_pointer(symbol, out)) return;
    if (frame_privates == nullptr) frame_privates = new memvar_map;
    Memvar* m = new_memvar(memvar_undefined);
    frame_privates->emplace(symbol, m);
    *out = m;
}

void VmStack::define_undefined_memvar(uint32_t symbol, Memvar** inout) {
    // On return *inout may be another frame's variable: a name that is already visible wins over
    // the frame's undeclared slot.
    Memvar* m = *inout;
    if (m->state == memvar_local) return;
    if (Memvar* bound = find_visible(this, symbol)) {
        *inout = bound;
        return;
    }
    // Recorded before anything changes: when the undo array is full this throws with the slot and
    // the map untouched.
    alloc_undo_memvar(symbol, nullptr);
    m->state = memvar_bound;
    visible.emplace(symbol, m);
}

void VmStack::alloc_undefined_memvar(uint32_t symbol, Memvar** out) {
    Memvar* own;
    if (get_frame_memvar_pointer(symbol, &own)) {
        define_undefined_memvar(symbol, &own);
        *out = own;
        return;
    }
    // Not the frame's: the visible binding, else a new private.
    if (Memvar* bound = find_visible(this, symbol)) {
        *out = bound;
        return;
    }
    alloc_undo_memvar(symbol, nullptr);
    if (frame_privates == nullptr) frame_privates = new memvar_map;
    Memvar* m = new_memvar(memvar_bound);
    frame_privates->emplace(symbol, m);
    visible.emplace(symbol, m);
    *out = m;
}

void VmStack::alloc_undo_memvar(uint32_t symbol, Memvar* hidden) {
    // The undo array fills downwards from its high end, so it is full when undo_top reaches
    // undo_begin.
    if (undo_top == undo_begin) throw RuntimeError(error_nesting_level_exceeded);
    --undo_top;
    undo_top->symbol = symbol;
    undo_top->hidden = hidden;
}

bool VmStack::erase_visible(uint32_t symbol) { return visible.erase(symbol) != 0; }

// ---- declarations ----

void VmStack::define_local_slot(Memvar* slot, uint32_t symbol) {
    // A bound slot may still be reached by name through the visible map, so it can't turn into a
    // LOCAL.
    if (slot->state == memvar_bound) throw_redefinition(this, symbol);
    slot->state = memvar_local;
}

void VmStack::define_local(uint32_t symbol) {
    Memvar* m;
    alloc_memvar(symbol, &m);
    define_local_slot(m, symbol);
}

void VmStack::define_private(uint32_t symbol) {
    Memvar* bound = find_visible(this, symbol);
    // Nothing to hide: the name becomes a private of the frame when alloc_undefined_memvar first
    // needs it.
    if (bound == nullptr) return;
    alloc_undo_memvar(symbol, bound);
    visible.erase(symbol);
}

void VmStack::define_public(uint64_t slot_number, uint32_t symbol) {
    Memvar* bound = find_visible(this, symbol);
    if (slot_number == 0) {
        // No frame slot: the name alone.
        if (bound == nullptr) {
            visible.emplace(symbol, new_memvar(memvar_public));
            return;
        }
        if (bound->state != memvar_public) throw_redefinition(this, symbol);
        return;
    }
    Memvar* slot = frame_slot(slot_number);
    if (slot->state == memvar_undefined || slot->state == memvar_public) {
        if (bound == nullptr) {
            // The value lives in this separate Memvar, and the frame slot is only marked. No undo
            // entry is made, so the variable outlives the frame unless an earlier entry for the
            // name removes it.
            visible.emplace(symbol, new_memvar(memvar_public));
            slot->state = memvar_public;
        } else if (bound->state == memvar_public) {
            slot->state = memvar_public;
        }
    }
    // Catches LOCAL and bound slots, and also an undeclared slot whose name is visible as
    // something other than public.
    if (slot->state != memvar_public) throw_redefinition(this, symbol);
}

void VmStack::init_parameter(uint64_t slot_number, uint32_t symbol) {
    // A binding the parameter hides is replaced in its map entry: a call
    // whose parameter hides the caller's (recursion) allocates nothing.
    auto hidden = visible.find(symbol);
    Memvar* bound = hidden == visible.end() ? nullptr : hidden->second;
    alloc_undo_memvar(symbol, bound);
    Memvar* m;
    if (slot_number == 0) {
        // No argument slot: the name gets a new private of the frame.
        if (frame_privates == nullptr) frame_privates = new memvar_map;
        auto it = frame_privates->find(symbol);
        if (it != frame_privates->end()) {
            // A private the frame already has for the name is reused, as the map keeps one slot
            // per symbol.
            m = it->second;
        } else {
            m = new_memvar(memvar_undefined);
            frame_privates->emplace(symbol, m);
        }
    } else {
        m = frame_slot(slot_number);
    }
    m->state = memvar_bound;
    if (bound != nullptr)
        hidden->second = m;
    else
        visible.emplace(symbol, m);
}

void VmStack::init_lparameters(uint64_t count) {
    if (frame == nullptr) return;
    // Slots count from 1 and surplus parameters are ignored: with count 3 and two frame slots,
    // slots 1 and 2 become LOCAL.
    uint64_t n = count < frame->program->frame_slots ? count : frame->program->frame_slots;
    for (uint64_t i = 1; i <= n; ++i) frame_slot(i)->state = memvar_local;
}

// ---- frame exit ----

void __release_variables(VmStack* stack, UndoMemvar* saved_undo_top, Memvar* saved_esp) {
    stack->pop_to(saved_esp);
    // Newest entry first, which matters when a name has several. PRIVATE x over a caller's x, then
    // a first assignment, leaves (x, caller's) and then (x, null): the null entry erases the new
    // private, and the older one puts the caller's binding back.
    while (stack->undo_top < saved_undo_top) {
        UndoMemvar* u = stack->undo_top;
        auto it = stack->visible.find(u->symbol);
        if (it != stack->visible.end()) {
            Memvar* m = it->second;
            m->value.release(stack);
            // Reached when the frame hid a name and then declared it PUBLIC. Other slots are not
            // deleted here: they belong to a frame or to frame_privates.
            if (m->state == memvar_public) delete m;
            // The hidden binding comes back into the same entry.
            if (u->hidden != nullptr)
                it->second = u->hidden;
            else
                stack->visible.erase(it);
        } else if (u->hidden != nullptr) {
            // The name was hidden by PRIVATE and never assigned, so the map has no entry to reuse.
            stack->visible.emplace(u->symbol, u->hidden);
        }
        u->symbol = 0;
        u->hidden = nullptr;
        ++stack->undo_top;
    }
    if (memvar_map* privates = stack->frame_privates) {
        // Detached before the walk: releasing an object may run code, which must not find the map
        // being iterated through the stack.
        stack->frame_privates = nullptr;
        for (auto& entry : *privates) {
            entry.second->value.release(stack);
            delete entry.second;
        }
        delete privates;
    }
}

}  // namespace tarvokit
