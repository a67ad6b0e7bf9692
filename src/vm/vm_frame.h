// VmFrame: one running call of a program. A frame of execute_program lives
// in that function's native frame, and its destructor puts the stack's
// registers back, also when an exception leaves the call. A user function
// called from a frame's own loop runs on that loop instead (an inline
// frame): its VmFrame lives in the stack's frame pool, and the return
// operations or the interrupt handling of the execute_program below end it.
// A method called from a frame's own loop runs inline the same way; its
// frame also keeps the member context and data session it replaced, which
// ending the frame puts back.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "vm/memvar.h"

namespace tarvokit {

class Object;
class Program;
class SessionCore;
class VmOp;
class VmOpTry;
class VmStack;

// One executed TRY of a frame; nodes come from the stack's pool.
struct FrameTryEntry {
    VmOpTry const* op;
    FrameTryEntry* next;
};

using memvar_map = std::unordered_map<uint32_t, Memvar*>;

// What ended a frame early: the interrupt goes on outward once the frame
// has released its variables.
enum class Deferred : uint8_t { none, quit, cancel, error, transfer };

// What an inline method frame replaced on the stack: THIS, the class part,
// the member symbol and access mode, and the current data session.
struct SavedMemberContext {
    Object* this_object;
    Object* class_part;
    uint32_t member_symbol;
    uint32_t access_mode;
    SessionCore* data_session;
};

struct VmFrame {
    inline VmFrame(VmStack* stack, Program const* program, Variant* result, uint64_t argc,
                   bool inline_call, bool method_call = false) noexcept;
    inline ~VmFrame();
    // Puts the stack's registers back as they were at entry.
    inline void restore() noexcept;
    // restore() when esp and the undo top are back at their entry values.
    inline void restore_frame_registers() noexcept;
    // restore_frame_registers() but for the member context of a method.
    inline void restore_call_registers() noexcept;
    // Puts back the member context and data session a method frame replaced.
    inline void restore_member_context() noexcept;
    VmFrame(VmFrame const&) = delete;
    VmFrame& operator=(VmFrame const&) = delete;

    uint64_t depth;
    VmFrame* previous;
    VmOp const* const* pc;      // the current operation
    VmOp const* const* resume;  // pc kept while the frame ends after an interrupt
    Program const* program;
    FrameTryEntry* tries;
    // Registers of the stack at entry.
    Memvar* saved_frame_base;
    Memvar* saved_frame_bottom;
    Memvar* saved_esp;
    UndoMemvar* saved_undo_top;
    uint64_t argc;  // the arguments the call passed (PCOUNT())
    VmStack* stack;
    memvar_map* saved_frame_privates;
    Variant* result;   // where the program's value goes
    bool inline_call;  // runs on its caller's loop (see above)
    bool method_call;  // an inline method: `member` is put back at the end
    Deferred deferred;
    uint8_t spare;  // zero: the flags and `deferred` are written as one word
    SavedMemberContext member;  // set only with method_call
};

}  // namespace tarvokit
