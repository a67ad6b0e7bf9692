// Which data session a member of an object runs in: the one the object was
// made in, when the object was made on the running stack and that session
// is still there (DataSessionScope switches to it); otherwise the current
// one. The usual case, asked inline by the member operations.
#pragma once

#include "vm/objects/object.h"
#include "vm/session_core.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Whether a member of `object` runs in the stack's current session as it
// is: the object was not made on this stack, or the current session is
// its own (ids are unique on a stack, so no lookup is needed; the stack
// keeps the id of its current session when that was made on it).
inline bool runs_in_current_session(VmStack const* stack, Object const* object) noexcept {
    if (object->creator_stack == 0 || object->creator_stack != stack->id) return true;
    return stack->data_session.own_id() == object->session_id;
}

}  // namespace tarvokit
