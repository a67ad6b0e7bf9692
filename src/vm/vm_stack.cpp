// VmStack: construction and teardown of a thread's execution state, the
// AERROR() rows, the current table and screen, and the pool of TRY entries.
#include "vm/vm_stack.h"

#include <cstdint>
#include <new>
#include <unordered_set>

#include "platform/reserved_memory.h"
#include "services/file_handle_table.h"
#include "services/service_state.h"
#include "vm/objects/object_creation.h"
#include "tarvokit/object.h"
#include "tarvokit/concat.h"
#include "tarvokit/trace.h"
#include "vm/session_core.h"
#include "vm/vm_state.h"

namespace tarvokit {
namespace {
constexpr size_t try_block_entries = 64;

// A zeroed array whose pages the system supplies as they are first
// touched: a stack reserves far more slots than most programs reach.
template <class T>
T* reserved_array(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();  // the byte count would wrap
    void* p = os_reserve_zeroed(n * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
}

template <class T>
void release_array(T* array, size_t n) {
    os_release_reserved(array, n * sizeof(T));
}

// Releases the values the slots still hold. Slots at and above esp are
// released one by one. Below esp every slot is released as it is popped,
// and the pages no push ever reached are still untouched (zero): only the
// touched ones are looked over, so that a small program does not pay for
// the whole reservation at its end.
void release_slot_values(VmStack* stack) {
    Memvar* const slots = stack->slots;
    Memvar* const esp = stack->esp;
    for (Memvar* m = esp; m < slots + stack->slot_count; ++m) m->value.release(stack);
    char* const base = reinterpret_cast<char*>(slots);
    for (auto [from, to] : os_touched_ranges(base, reinterpret_cast<char*>(esp))) {
        Memvar* first = slots + (from - base) / sizeof(Memvar);
        Memvar* last = slots + (to - base + sizeof(Memvar) - 1) / sizeof(Memvar);
        for (Memvar* m = first; m < last && m < esp; ++m) m->value.release(stack);
    }
}

// The stack's own session: an object of the class "session" when the
// runtime has one, else a session of no class (a stack without runtime).
object_ptr<Object>* make_own_session(VmStack* stack) {
    String name("session");
    if (getclass(stack, name) != nullptr)
        return new object_ptr<Object>(CreateObject(stack, name, nullptr, 0));
    return new object_ptr<Object>(new SessionCore(stack, nullptr));
}

}  // namespace

VmStack::VmStack(VmState* vm_, size_t slot_count_, size_t undo_count_)
    : id(vm_ != nullptr ? vm_->create_stack_id() : 0),
      slots(reserved_array<Memvar>(slot_count_)),
      frame_base(slots + slot_count_),
      frame_bottom(slots + slot_count_),
      esp(slots + slot_count_),
      slot_count(slot_count_),
      undo_begin(reserved_array<UndoMemvar>(undo_count_)),
      undo_top(undo_begin + undo_count_),
      undo_count(undo_count_),
      data_session(*this, this),
      pending_throw(nullptr, 0, 0),
      vm(vm_),
      services(vm_ != nullptr ? vm_->services : nullptr) {
    TARVOKIT_TRACE();
    TARVOKIT_ASSERT(value_context(this) == static_cast<ValueContext*>(this));
    date_formats = &runtime_date_formats;
    session_holder = make_own_session(this);
    data_session = static_cast<SessionCore*>(session_holder->object);
}

VmStack::~VmStack() {
    TARVOKIT_TRACE();
    forget_last_file_error(runtime_handle(this), this);
    // Heap variables still reachable: the publics, and at the prompt the
    // bindings no frame took back (visible, or hidden by an undo entry).
    // Slot variables are released with the slots, frame-privates below.
    Memvar* const end = slots + slot_count;
    std::unordered_set<Memvar*> heap;
    auto keep = [&](Memvar* m) {
        if (m != nullptr && (m < slots || m >= end)) heap.insert(m);
    };
    for (auto& entry : visible) keep(entry.second);
    for (UndoMemvar* u = undo_top; u < undo_begin + undo_count; ++u) keep(u->hidden);
    if (frame_privates != nullptr) {
        for (auto& entry : *frame_privates) heap.insert(entry.second);
        delete frame_privates;
        frame_privates = nullptr;
    }
    visible.clear();
    for (Memvar* m : heap) {
        m->value.release(this);
        delete m;
    }
    release_slot_values(this);
    // The own session goes while the slots still exist: releasing what it
    // holds may run DESTROY code on this stack.
    try {
        session_holder->release_internal(this);
    } catch (...) {
        session_holder->release_internal(nullptr);  // a failed DESTROY: freed without
    }
    delete session_holder;
    session_holder = nullptr;
    release_array(slots, slot_count);
    release_array(undo_begin, undo_count);
    for (FrameTryEntry* block : try_blocks_) delete[] block;
    pending_throw.value.release(this);
    error_records.clear();
    delete textmerge_capture;
    // Sessions still held elsewhere forget this stack.
    for (auto& entry : data_sessions) entry.second->stack = nullptr;
}

void VmStack::error(Error&& row) {
    error_records.clear();
    error_records.push_back(std::move(row));
}

void VmStack::push_error(Error&& row) { error_records.push_back(std::move(row)); }

void VmStack::clear_errors() { error_records.clear(); }

namespace {
// The layout current_table_layout points at under a table override: serial
// 0, which no field site answers for, and no cursor.
constexpr CursorLayout override_layout{};
}  // namespace

void refresh_current_table_layout(VmStack* stack) noexcept {
    if (stack->table_override != nullptr) {
        stack->current_table_layout = &override_layout;
        return;
    }
    SessionCore const* session = stack->data_session;
    stack->current_table_layout = session != nullptr ? session->cursor_layout() : nullptr;
}

Table_Object* VmStack::current_table(Variant const* alias, bool required) {
    if (table_override != nullptr) return table_override;
    SessionCore* session = data_session;
    if (alias != nullptr && alias->type != type_false && alias->type != type_null) {
        // An unknown alias 13 with its name, a number outside the areas 17,
        // an empty area 13.
        if (session != nullptr) return session->select_file(this, alias);
        if (alias->is_string()) throw RuntimeError(error_alias_not_found, String(*alias));
        throw RuntimeError(error_alias_not_found);
    }
    Table_Object* table = session != nullptr ? session->current_cursor() : nullptr;
    if (table == nullptr && required) throw RuntimeError(error_no_table_open);
    return table;
}

Screen* VmStack::screen() const {
    if (screen_override != nullptr) return screen_override;
    return services != nullptr ? services->screen : nullptr;
}

FrameTryEntry* VmStack::take_try_entry() {
    if (try_free_ == nullptr) {
        FrameTryEntry* block = new FrameTryEntry[try_block_entries];
        try_blocks_.push_back(block);
        for (size_t i = 0; i < try_block_entries; ++i) {
            block[i].next = try_free_;
            try_free_ = &block[i];
        }
    }
    FrameTryEntry* e = try_free_;
    try_free_ = e->next;
    return e;
}

void VmStack::give_try_entries(FrameTryEntry* list) noexcept {
    while (list != nullptr) {
        FrameTryEntry* next = list->next;
        list->next = try_free_;
        try_free_ = list;
        list = next;
    }
}

Symtable* vm_symbol_table(VmStack* stack) { return &stack->vm->symbols; }

String vm_symbol_name(VmStack* stack, uint32_t symbol) {
    if (stack->vm == nullptr) return String();
    return vm_symbol_table(stack)->resolve(symbol);
}

Runtime* runtime_handle(VmStack const* stack) {
    return stack->vm != nullptr ? stack->vm->owner : nullptr;
}

}  // namespace tarvokit
