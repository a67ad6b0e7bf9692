// DebuggerHook: what a stack calls around a program run when a debugger
// may be attached, and InertDebuggerHook, the one installed by
// Runtime::run_program when none is.
#pragma once

namespace tarvokit {

class VmStack;

struct DebuggerHook {
    virtual ~DebuggerHook() = default;
    virtual int on_run_start(VmStack* stack) = 0;
    virtual int on_run_end(VmStack* stack) = 0;
    int connected = 0;  // non-zero while a debugger is attached
};

struct InertDebuggerHook final : DebuggerHook {
    int on_run_start(VmStack*) override { return 0; }
    int on_run_end(VmStack*) override { return 0; }
};

}  // namespace tarvokit
