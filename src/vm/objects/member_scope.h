// Scope guards of member operations: the member context of the stack, and
// the data session of the object whose member runs.
#pragma once

#include <cstdint>

#include "vm/session_core.h"
#include "vm/vm_stack.h"

namespace tarvokit {

class SessionCore;
class Object;

enum MemberAccessMode : uint32_t {
    ACCESS_NONE = 0,
    ACCESS_READ = 1,
    ACCESS_INNER_READ = 2,   // the same member of the same part, inside its read
    ACCESS_ASSIGN = 3,
    ACCESS_INNER_ASSIGN = 4,  // the same member of the same part, inside its write
    ACCESS_CALL = 5,
};

// Whether a member of `part` with `visibility` may be reached from the code
// running on the stack: public members always; PROTECTED ones from code
// running as a member of the same object; HIDDEN ones from code running as
// a member of the same part.
inline bool member_visible(VmStack const* stack, Object const* self, Object const* part,
                           int32_t visibility) noexcept {
    // Public (bit 1 alone) is allowed from everywhere: no register to read.
    if ((visibility & ~1) == 0) return true;
    int32_t allowed = self == stack->this_object ? 3 : 1;
    if (part == stack->class_part) allowed |= 4;
    return (visibility & allowed) == visibility;
}

// Saves THIS, the class part, the member symbol and the access mode, and
// writes them back when the scope ends (also when an exception passes).
class MemberCallScope {
public:
    explicit MemberCallScope(VmStack* stack) noexcept
        : stack(stack),
          this_object(stack->this_object),
          class_part(stack->class_part),
          member_symbol(stack->member_symbol),
          access_mode(stack->access_mode) {}
    ~MemberCallScope() {
        stack->this_object = this_object;
        stack->class_part = class_part;
        stack->member_symbol = member_symbol;
        stack->access_mode = access_mode;
    }
    MemberCallScope(MemberCallScope const&) = delete;
    MemberCallScope& operator=(MemberCallScope const&) = delete;

    void set(Object* self, Object* part, uint32_t symbol, uint32_t mode) noexcept {
        stack->this_object = self;
        stack->class_part = part;
        stack->member_symbol = symbol;
        stack->access_mode = mode;
    }

    VmStack* const stack;
    Object* const this_object;
    Object* const class_part;
    uint32_t const member_symbol;
    uint32_t const access_mode;
};

// Saves the current data session; switches to the object's own session when
// the object was made on this stack and its session is still there.
class DataSessionScope {
public:
    DataSessionScope(VmStack* stack, Object const* object) noexcept;
    // Keeps the current session (put back when the scope ends), for a caller
    // that has seen runs_in_current_session (session_rule.h).
    explicit DataSessionScope(VmStack* stack) noexcept : stack(stack), saved(stack->data_session) {}
    // Usually nothing changed: putting the session back then is skipped,
    // since it also points the stack's value context at its settings.
    ~DataSessionScope() {
        if (stack->data_session != saved) stack->data_session = saved;
    }
    DataSessionScope(DataSessionScope const&) = delete;
    DataSessionScope& operator=(DataSessionScope const&) = delete;

private:
    VmStack* const stack;
    SessionCore* const saved;
};

}  // namespace tarvokit
