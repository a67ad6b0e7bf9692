// VmFrame: one running call of a program. It lives in the native frame of
// execute_program; its destructor puts the stack's registers back, also
// when an exception leaves the call.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "vm/memvar.h"

namespace tarvokit {

class Program;
class VmOp;
class VmOpTry;
class VmStack;

// One executed TRY of a frame; nodes come from the stack's pool.
struct FrameTryEntry {
    VmOpTry const* op;
    FrameTryEntry* next;
};

using memvar_map = std::unordered_map<uint32_t, Memvar*>;

struct VmFrame {
    inline VmFrame(VmStack* stack, Program const* program) noexcept;
    inline ~VmFrame();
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
    uint64_t saved_frame_argc;
    VmStack* stack;
    memvar_map* saved_frame_privates;
};

}  // namespace tarvokit
