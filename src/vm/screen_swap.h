// ScreenSwap: while it lives, output and questions of one stack go to
// another screen (the silent screen of compile-time evaluation), leaving
// the runtime's screen to every other stack.
#pragma once

#include "vm/vm_stack.h"

namespace tarvokit {

class ScreenSwap {
public:
    ScreenSwap(VmStack* stack, Screen* screen) noexcept
        : stack_(stack), previous_(stack->screen_override) {
        stack->screen_override = screen;
    }
    ~ScreenSwap() { stack_->screen_override = previous_; }
    ScreenSwap(ScreenSwap const&) = delete;
    ScreenSwap& operator=(ScreenSwap const&) = delete;

private:
    VmStack* stack_;
    Screen* previous_;
};

}  // namespace tarvokit
