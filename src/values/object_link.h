// What the Variant asks of the object model: ObjectCore, the part of an
// object that values see.
//
// Object values (tag 11) and references that keep an owner object alive
// (tag 13) count on an object_ctl_st and point at the object's ObjectCore.
// The counting is done here and in variant.cpp, inline: the control-block
// pointer is a data member of the core, and a release only decrements the
// strong count. When that count falls to 0 the object must be destroyed,
// which only the object model can do (DESTROY, each part's destroy step);
// it does so through the one virtual function of the core, which its Object
// overrides. Control blocks are made with new and freed with delete, by
// whichever side drops the last handle.
#pragma once

#include <atomic>
#include <cstdint>

#include "tarvokit/variant.h"
#include "values/release_nesting.h"

namespace tarvokit {

class VmStack;

// The base of every object part (Object derives from it first, so a core
// and its Object share one address). Only an object's first part carries
// a control block.
class ObjectCore {
public:
    ObjectCore() = default;
    ObjectCore(ObjectCore const&) = delete;
    ObjectCore& operator=(ObjectCore const&) = delete;

    // Destroys the object whose last strong reference in `control` (this
    // core's own block) was just dropped; may run DESTROY with `stack`,
    // and may throw out of it.
    virtual void destroy_unreferenced(object_ctl_st* control, VmStack* stack) = 0;

    object_ctl_st* control = nullptr;  // null before the first reference

protected:
    virtual ~ObjectCore() = default;
};

// Destroys the object whose last strong reference was just dropped: in
// place, or, deep inside other destructions, by the slow path of
// values/release_nesting.h.
inline void destroy_unreferenced_object(object_ctl_st* control, ObjectCore* object,
                                        VmStack* stack) {
    if (destruction_too_deep()) {
        destroy_deep_object(control, object, stack);
        return;
    }
    DestructionInPlace counted;
    object->destroy_unreferenced(control, stack);
}

// Drops one strong reference and destroys the object when it was the last
// (and no destruction of it is running already), at once or, deep inside
// other destructions, after them (values/release_nesting.h); returns the
// strong count found. object_ptr<T>::release_reference and the Variant both use it.
inline int64_t object_release_reference(object_ctl_st* control, ObjectCore* object,
                                        VmStack* stack) {
    int64_t s = control->strong.decrement_unless_zero();
    if (s != 1) return s;
    // The reference a destruction in progress restored for itself.
    if (control->destroying.load(std::memory_order_acquire)) return 1;
    destroy_unreferenced_object(control, object, stack);
    return 1;
}

// strong + 1 unless it is 0 (a reference to a destroyed object keeps only
// the block alive), then handles + 1.
inline void object_add_reference(object_ctl_st* control) noexcept {
    control->strong.increment_unless_zero();
    control->handles.increment();
}

}  // namespace tarvokit
