// What the Variant asks of the object model.
//
// Object values (tag 11) and references that keep an owner object alive
// (tag 13) count on an object_ctl_st. The counting on the Variant side is
// done in variant.cpp; reaching into an Object and the release protocol that
// destroys it (release_reference, which may run DESTROY) belong to the
// object model, which defines these functions. Control blocks are made with
// new and freed with delete, by whichever side drops the last handle.
#pragma once

#include <cstdint>

#include "tarvokit/variant.h"

namespace tarvokit {

class Object;
class VmStack;

// The Object's pointer to its control block (null before its first reference).
object_ctl_st* object_control_block(Object* object);
void object_set_control_block(Object* object, object_ctl_st* control);
// object_ptr<Object>::release_reference: drops one strong reference and
// destroys the object when it was the last; returns the strong count found.
int64_t object_release_reference(object_ctl_st* control, Object* object, VmStack* stack);
// strong + 1 unless it is 0 (a reference to a destroyed object keeps only
// the block alive), then handles + 1.
inline void object_add_reference(object_ctl_st* control) noexcept {
    control->strong.increment_unless_zero();
    control->handles.increment();
}

}  // namespace tarvokit
