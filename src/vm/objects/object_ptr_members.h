// The members of object_ptr, the engine's counted handle to an object
// (tarvokit/object.h), over the same control block and release protocol as
// object values. Included where a handle type is instantiated: object_ptr.cpp
// for Object, the table engine for its sessions and cursors.
#pragma once

#include "vm/objects/object.h"
#include "tarvokit/object.h"
#include "tarvokit/trace.h"

namespace tarvokit {

template <typename T>
object_ptr<T>::object_ptr(T* object) : control(nullptr), object(nullptr) {
    if (object != nullptr) control = object->control;
    init_internal(object);
}

template <typename T>
object_ptr<T>::object_ptr(object_ptr const& other) : control(other.control), object(other.object) {
    if (control != nullptr) add_ref_internal();
}

template <typename T>
object_ptr<T>::~object_ptr() {
    release_internal(nullptr);
}

template <typename T>
object_ptr<T>& object_ptr<T>::operator=(object_ptr const& other) {
    init_internal(other);
    return *this;
}

template <typename T>
void object_ptr<T>::add_ref_internal() {
    object_add_reference(control);
}

template <typename T>
T* object_ptr<T>::get_internal() const {
    if (control == nullptr) return nullptr;
    TARVOKIT_ASSERT(control->strong.load() != 0);
    return object;
}

template <typename T>
void object_ptr<T>::init_internal(T* target) {
    TARVOKIT_TRACE();
    object = target;
    // An object that already has a block keeps it: a second block would
    // count the same object twice.
    if (control == nullptr && target != nullptr) control = target->control;
    if (control != nullptr) {
        add_ref_internal();
        return;
    }
    if (target == nullptr) return;
    control = new object_ctl_st{{1}, {1}, {false}, false};
    target->control = control;
}

template <typename T>
void object_ptr<T>::init_internal(object_ptr const& other) {
    TARVOKIT_ASSERT(control == nullptr);
    control = other.control;
    object = other.object;
    if (control != nullptr) add_ref_internal();
}

template <typename T>
void object_ptr<T>::release_internal(VmStack* stack) {
    if (control == nullptr) return;
    // A release that fails (DESTROY raising) leaves the handle as it was.
    release_reference(stack);
    object_ctl_st* released = control;
    // Emptied, so that the destructor cannot drop the same reference again.
    control = nullptr;
    object = nullptr;
    if (released->handles.decrement()) delete released;
}

template <typename T>
int64_t object_ptr<T>::release_reference(VmStack* stack) {
    return object_release_reference(control, object, stack);
}

}  // namespace tarvokit
