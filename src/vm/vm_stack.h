// VmStack: the execution state of one thread of the virtual machine.
//
// A preallocated array of 48-byte value slots serves as operand stack and as
// the home of frame locals; it grows toward lower addresses. `esp` is the top
// operand, frame slot i the i-th slot below `frame_base`, and operands live
// below `frame_bottom`. Every slot at or above `esp` that is not a live frame
// slot or operand is released (.F., state 0), so a push needs no clearing.
// Name bindings a frame makes are recorded in the undo array and taken back
// when the frame ends; `visible` maps every name reachable by name (privates,
// parameters, publics) to its variable.
//
// Besides, the stack carries what built-ins read: the data sessions and the
// current one, the table override, the member-call context, the handled
// error and its AERROR() rows, the pending THROW, text-merge and SET state.
// It starts with the value layer's ValueContext (values/session_settings.h),
// which it keeps pointing at the current session's SET values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "tarvokit/error_record.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string.h"
#include "values/session_settings.h"
#include "vm/memvar.h"
#include "vm/vm_frame.h"
#include "vm/visible_map.h"

namespace tarvokit {

class Class;
class Concat;
class SessionCore;
class Object;
class Runtime;
class Screen;
struct ServiceState;
struct VmState;
class Symtable;
class Table_Object;
struct CursorLayout;
struct DebuggerHook;
template <class T>
class object_ptr;

// The hash of the session registry: FNV-1a over the id's four bytes.
struct session_id_hash {
    size_t operator()(int32_t id) const noexcept {
        uint32_t h = 2166136261u;
        uint32_t v = static_cast<uint32_t>(id);
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
        return h;
    }
};

// MemberAccessMode of the member-call context (written by the object model).
using member_access_mode = uint32_t;

class VmStack;

// Points the stack's current_table_layout at the field layout of the table
// plain names look in first (below); the current session, the table
// override and a session whose current cursor changes call it.
void refresh_current_table_layout(VmStack* stack) noexcept;

// The stack's current data session: reads as a SessionCore*; assigning a
// session (of a type complete where it is assigned) also points the value
// context at its SET values, so the two never disagree, and keeps its id
// when the session was made on this stack (own_id(), 0 otherwise: ids
// start at 1), which tells a member whether it runs in its object's session
// without reading the session.
class CurrentSession {
public:
    CurrentSession(ValueContext& context, VmStack* stack) noexcept
        : context_(&context), stack_(stack) {}
    CurrentSession(CurrentSession const&) = delete;
    CurrentSession& operator=(CurrentSession const&) = delete;
    template <class Session>
    CurrentSession& operator=(Session* session) noexcept {
        session_ = session;
        own_id_ = session != nullptr && session->stack == stack_ ? session->id : 0;
        context_->settings = session;
        refresh_current_table_layout(stack_);
        return *this;
    }
    CurrentSession& operator=(std::nullptr_t) noexcept {
        session_ = nullptr;
        own_id_ = 0;
        context_->settings = nullptr;
        refresh_current_table_layout(stack_);
        return *this;
    }
    operator SessionCore*() const noexcept { return session_; }
    SessionCore* operator->() const noexcept { return session_; }
    SessionCore& operator*() const noexcept { return *session_; }
    SessionCore* get() const noexcept { return session_; }
    int32_t own_id() const noexcept { return own_id_; }

private:
    SessionCore* session_ = nullptr;
    int32_t own_id_ = 0;
    ValueContext* const context_;
    VmStack* const stack_;
};

// The stack's table override: the table whose expression compiles or runs
// replaces the current work area while it is set. Reads as a Table_Object*;
// assigning it keeps the stack's current_table_layout in step.
class TableOverride {
public:
    explicit TableOverride(VmStack* stack) noexcept : stack_(stack) {}
    TableOverride(TableOverride const&) = delete;
    TableOverride& operator=(TableOverride const&) = delete;
    TableOverride& operator=(Table_Object* table) noexcept {
        table_ = table;
        refresh_current_table_layout(stack_);
        return *this;
    }
    operator Table_Object*() const noexcept { return table_; }
    Table_Object* operator->() const noexcept { return table_; }
    Table_Object* get() const noexcept { return table_; }

private:
    Table_Object* table_ = nullptr;
    VmStack* const stack_;
};

class VmStack : public ValueContext {
public:
    static constexpr size_t default_slot_count = 65536;
    static constexpr size_t default_undo_count = 8192;

    // A stack of `slot_count` value slots and `undo_count` undo entries, with
    // a data session of its own as the current one, running on `vm` (null:
    // a stack of no runtime, for tests of the layers alone).
    explicit VmStack(VmState* vm, size_t slot_count = default_slot_count,
                     size_t undo_count = default_undo_count);
    ~VmStack();
    VmStack(VmStack const&) = delete;
    VmStack& operator=(VmStack const&) = delete;

    // ---- memory variables (memvars.cpp) ----
    // Releases the top values down to (excluding) `slot`: esp becomes slot.
    void pop_to(Memvar const* slot);
    // The running frame's slot for the symbol, else its frame-private.
    bool get_frame_memvar_pointer(uint32_t symbol, Memvar** out);
    // A LOCAL of the frame, else the visible binding.
    bool get_memvar(uint32_t symbol, Memvar** out);
    // The frame's own variable (any state), else a new frame-private.
    void alloc_memvar(uint32_t symbol, Memvar** out);
    void define_undefined_memvar(uint32_t symbol, Memvar** inout);
    // The variable the name denotes, or a new private of the running frame.
    void alloc_undefined_memvar(uint32_t symbol, Memvar** out);
    // Pushes an undo entry; 103 when the array is full.
    void alloc_undo_memvar(uint32_t symbol, Memvar* hidden);
    bool erase_visible(uint32_t symbol);

    // ---- declarations ----
    void define_local_slot(Memvar* slot, uint32_t symbol);  // LOCAL with a slot
    void define_local(uint32_t symbol);                     // LOCAL by name
    void define_private(uint32_t symbol);                   // PRIVATE
    void define_public(uint64_t slot, uint32_t symbol);     // PUBLIC
    void init_parameter(uint64_t slot, uint32_t symbol);    // PARAMETERS
    void init_lparameters(uint64_t count);                  // LPARAMETERS

    // ---- AERROR() rows ----
    void error(Error&& row);       // replaces the rows by this one
    void push_error(Error&& row);  // appends a row
    void clear_errors();

    // The table that names resolve against first: the override, else the
    // table of the alias (13 when none), else the session's current table
    // (no table is open in a session yet); none and required: 52.
    Table_Object* current_table(Variant const* alias, bool required);

    // The screen output goes to: the stack's override, else the runtime's.
    Screen* screen() const;

    // ---- frames ----
    // Frame slot i (from 1) of the running frame.
    Memvar* frame_slot(uint64_t i) const noexcept { return frame_base - i; }
    // A FrameTryEntry from the stack's pool; give_try_entries returns a list of them.
    FrameTryEntry* take_try_entry();
    void give_try_entries(FrameTryEntry* list) noexcept;
    // The storage of the inline frame at `depth` (1 to frame_pool_size - 1).
    void* frame_pool_entry(uint64_t depth) noexcept { return frame_pool_ + depth * sizeof(VmFrame); }
    static constexpr uint64_t frame_pool_size = 129;  // max_frame_depth + 1

    // The arguments the running frame was called with (0 with no frame).
    uint64_t frame_argc() const noexcept { return frame != nullptr ? frame->argc : 0; }

    uint64_t id;
    Memvar* slots;  // lowest slot: the overflow limit
    Memvar* frame_base;
    Memvar* frame_bottom;
    Memvar* esp;
    // The native argument window of the running built-in: argument i (from
    // 1) is the i-th 48-byte value slot below window_base (Param, Pointer).
    void* window_base = nullptr;
    uint64_t window_count = 0;
    uint64_t slot_count;
    UndoMemvar* undo_begin;
    UndoMemvar* undo_top;  // grows toward undo_begin; full when equal
    uint64_t undo_count;
    uint64_t call_argc = 0;  // PARAMETERS(): argc of the latest user call
    std::unordered_map<int32_t, SessionCore*, session_id_hash> data_sessions;  // by id
    int32_t next_session_id = 1;  // DataSessionId of the next one
    CurrentSession data_session;  // the current session
    bool textmerge_on = false;
    bool textmerge_show = true;
    Concat* textmerge_capture = nullptr;  // owned
    String textmerge_target;
    bool space_on = true;
    DebuggerHook* debugger = nullptr;
    bool step_on = false;
    VisibleMap visible;
    VisibleCache visible_cache;  // the interpreter's memory of `visible`
    TableOverride table_override{this};
    // The field layout (vm/table_host.h) of the table a plain name is
    // looked up in before the variables: the current cursor of the current
    // session; null while no table is current, so that one test tells a
    // plain name is a variable. Under a table override it is a layout of
    // serial 0, which no site knows, so that the override is asked by name.
    CursorLayout const* current_table_layout = nullptr;
    VmFrame* frame = nullptr;
    std::vector<Error> error_records;  // the rows AERROR() shows
    RuntimeError last_error;           // the error being handled or last handled
    RuntimeThrow pending_throw;        // value .F. until a transfer is parked here
    // The member-call context: the object whose member runs, the part that
    // holds the member, its symbol and the access mode.
    Object* this_object = nullptr;
    Object* class_part = nullptr;
    uint32_t member_symbol = 0;
    member_access_mode access_mode = 0;
    memvar_map* frame_privates = nullptr;
    VmState* vm;              // the interpreter's state; null for a stack of no runtime
    ServiceState* services;   // vm's services (null with it)
    object_ptr<Object>* session_holder = nullptr;  // keeps the stack's own session

    // Run-time state of the interpreter itself.
    Screen* screen_override = nullptr;  // ScreenSwap installs it here
    uint32_t statement_text_depth = 0;  // nested macro statements running
    // While WHEN conditions run, the frames at and below this one are being
    // searched already: errors raised inside look no further.
    VmFrame const* search_floor = nullptr;

private:
    std::vector<FrameTryEntry*> try_blocks_;  // owned chunks of the pool
    alignas(VmFrame) unsigned char frame_pool_[frame_pool_size * sizeof(VmFrame)];
    FrameTryEntry* try_free_ = nullptr;
};
// Nothing precedes the ValueContext in a stack (value_context()).
static_assert(!std::is_polymorphic_v<VmStack>);

// Makes `saved` the current data session again (vm/member_ops.cpp), when
// an inline method frame that changed it ends.
void restore_data_session(VmStack* stack, SessionCore* saved) noexcept;

// Leaving a frame, also by an exception, puts the registers back and
// returns the TRY list to the pool (the constructor is in vm/interpreter.h).
inline void VmFrame::restore() noexcept {
    stack->esp = saved_esp;
    stack->undo_top = saved_undo_top;
    restore_frame_registers();
}

inline void VmFrame::restore_frame_registers() noexcept {
    restore_call_registers();
    if (method_call) restore_member_context();
}

// The saved context is read whole before the stack's is written, so that
// the copy moves it as one block.
inline void VmFrame::restore_member_context() noexcept {
    SavedMemberContext const saved = member;
    VmStack* s = stack;
    s->this_object = saved.this_object;
    s->class_part = saved.class_part;
    s->member_symbol = saved.member_symbol;
    s->access_mode = saved.access_mode;
    if (s->data_session.get() != saved.data_session) restore_data_session(s, saved.data_session);
}

// Read before written, as restore_member_context.
inline void VmFrame::restore_call_registers() noexcept {
    Memvar* const base = saved_frame_base;
    Memvar* const bottom = saved_frame_bottom;
    VmStack* s = stack;
    s->frame_base = base;
    s->frame_bottom = bottom;
    s->frame_privates = saved_frame_privates;
    s->frame = previous;
    if (tries != nullptr) s->give_try_entries(tries);
}

inline VmFrame::~VmFrame() { restore(); }

// The runtime's date formatters, which every stack's value context offers
// (stack_settings.cpp).
extern SessionDateFormats const& runtime_date_formats;

// The host's handle of the runtime the stack runs in (VmState::owner), null
// for a stack of no runtime: the key of the per-runtime registries.
Runtime* runtime_handle(VmStack const* stack);

// The runtime's symbol table (names in error messages).
Symtable* vm_symbol_table(VmStack* stack);
// The name of a symbol as text, for error parameters.
String vm_symbol_name(VmStack* stack, uint32_t symbol);

// Frame exit: releases the operands down to saved_esp and takes back every
// binding made since saved_undo_top, then frees the frame's privates.
void __release_variables(VmStack* stack, UndoMemvar* saved_undo_top, Memvar* saved_esp);

}  // namespace tarvokit
