// The interpreter loop's invariants (vm/interpreter.cpp, its top comment)
// as checks: compiled in where TARVOKIT_VM_CHECKS is set, which the
// sanitizer tree defines (TARVOKIT_SANITIZE in CMakeLists.txt), and to
// nothing otherwise, so the release loop is unchanged.
//
// A broken invariant is a fault of the engine, not of the program: the
// check names it on standard error and aborts, leaving the state as it
// found it for the sanitizers' report and a debugger.
//
// The loop checks, before each operation it dispatches:
//   - the top lies within the slot array: the overflow limit (the lowest
//     slot) is never passed, since a push at the limit raises first, and
//     operands live below the frame's bottom;
//   - the slots a push writes next are released (.F., state 0), as every
//     slot past the top must be: a push writes only the value, an empty
//     push only moves the top;
//   - `base` is the frame base the stack holds: the loop reloads it after
//     everything that may change it.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "vm/vm_stack.h"

namespace tarvokit::loop {

// Reports the invariant `what` broken at `file`:`line` and aborts.
[[noreturn, gnu::cold]] inline void vm_invariant_broken(char const* what, char const* file,
                                                        int line) noexcept {
    std::fprintf(stderr, "tarvokit: interpreter invariant broken: %s (%s:%d)\n", what, file,
                 line);
    std::abort();
}

// Whether a slot is released: the value .F. (nothing owned) and state 0.
inline bool slot_is_released(Memvar const* slot) noexcept {
    return slot->value.type == type_false && slot->state == memvar_undefined;
}

// The slots past the top that a push or a fused sequence writes next (at
// most two) are released; `limit` is the lowest slot.
inline bool next_slots_released(Memvar const* sp, Memvar const* limit) noexcept {
    for (ptrdiff_t i = 1; i <= 2 && i <= sp - limit; ++i)
        if (!slot_is_released(sp - i)) return false;
    return true;
}

}  // namespace tarvokit::loop

#if TARVOKIT_VM_CHECKS
#define VM_ASSERT(cond) \
    ((cond) ? (void)0 : ::tarvokit::loop::vm_invariant_broken(#cond, __FILE__, __LINE__))
#else
#define VM_ASSERT(cond) ((void)0)
#endif
