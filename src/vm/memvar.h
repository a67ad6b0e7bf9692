// Memvar: one 48-byte value slot of a VmStack, and UndoMemvar, one entry of
// the stack's undo array.
//
// The same slot serves as operand-stack entry, frame slot, frame-private
// variable and public variable; its state says how the running frame
// declared it.
#pragma once

#include <cstdint>

#include "tarvokit/variant.h"

namespace tarvokit {

enum MemvarState : uint8_t {
    memvar_undefined = 0,  // never declared in this frame (fresh or popped)
    memvar_local = 1,      // LOCAL or LPARAMETERS
    memvar_bound = 2,      // PRIVATE or PARAMETERS, reachable by name
    memvar_public = 3,     // PUBLIC
};

struct Memvar {
    Variant value;
    uint8_t state;
};
static_assert(sizeof(Memvar) == 48, "value slots are 48 bytes (Param walks them)");

struct UndoMemvar {
    uint32_t symbol;
    Memvar* hidden;  // the binding the frame hid, or null
};

}  // namespace tarvokit
