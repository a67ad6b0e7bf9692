// Variant ownership: the per-tag release, acquire and value tables, copying
// through references, STORE, references and the setters of counted values.
//
// Strings count on their shared buffer, arrays on their storage (through the
// array module, values/array_link.h), object values and owned references on
// the object's control block (values/object_link.h: the object's core,
// through which the object model destroys an object on its last release).
#include "tarvokit/variant.h"

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "values/array_link.h"
#include "values/object_link.h"

namespace tarvokit {

namespace {

// Gives back one reference: the strong count first (which may destroy the
// object and may throw out of DESTROY, leaving the handle in place), then
// the handle; the last handle frees the block.
void drop_object_reference(object_ctl_st* control, ObjectCore* object, VmStack* stack) {
    object_release_reference(control, object, stack);
    if (control->handles.decrement()) delete control;
}

}  // namespace

Variant::release_fn const Variant::release_functions[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, &Variant::release_C, &Variant::release_O, &Variant::release_A,
    &Variant::release_P, nullptr, nullptr,
};

Variant::acquire_fn const Variant::acquire_functions[16] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, &Variant::acquire_C, &Variant::acquire_O, &Variant::acquire_A,
    &Variant::acquire_P, nullptr, nullptr,
};

Variant::val_fn const Variant::val_functions[16] = {
    &Variant::val_L_false, &Variant::val_X, &Variant::val_L_true, &Variant::val_I,
    &Variant::val_N, &Variant::val_Y, &Variant::val_D, &Variant::val_T,
    nullptr, nullptr, &Variant::val_C, &Variant::val_O, &Variant::val_A,
    &Variant::val_P, nullptr, nullptr,
};

// ---- release table ----

void Variant::release_C(Variant* self, VmStack*) { self->string().~String(); }

void Variant::release_O(Variant* self, VmStack* stack) {
    TARVOKIT_TRACE();
    drop_object_reference(self->o.control, self->o.object, stack);
}

void Variant::release_A(Variant* self, VmStack* stack) {
    TARVOKIT_TRACE();
    array_release(self->array(), stack);
}

// A reference owns no count on its target, only on its owner object.
void Variant::release_P(Variant* self, VmStack* stack) {
    TARVOKIT_TRACE();
    if (self->p.owner_control != nullptr)
        drop_object_reference(self->p.owner_control, self->p.owner, stack);
}

// ---- acquire table ----

void Variant::acquire_C(Variant* self) {
    // The buffer is shared with the String this one was copied from; only
    // its count changes.
    String::acquire_buffer(const_cast<StringBuffer*>(self->string().buffer()));
}

void Variant::acquire_O(Variant* self) { object_add_reference(self->o.control); }

void Variant::acquire_A(Variant* self) { array_acquire(self->array()); }

// A copied reference becomes a copy of the value it points at.
void Variant::acquire_P(Variant* self) { self->copy_from(*self->pointer_target()); }

// ---- value table: write the value into a cleared dst ----

void Variant::val_L_false(Variant const*, Variant*) {}
void Variant::val_X(Variant const*, Variant* dst) { dst->type = type_null; }
void Variant::val_L_true(Variant const*, Variant* dst) { dst->type = type_true; }
void Variant::val_I(Variant const* self, Variant* dst) { dst->set(self->i); }
void Variant::val_N(Variant const* self, Variant* dst) { dst->set(self->n); }
void Variant::val_Y(Variant const* self, Variant* dst) { dst->set(self->y); }
void Variant::val_D(Variant const* self, Variant* dst) { dst->set(self->d); }
void Variant::val_T(Variant const* self, Variant* dst) { dst->set(self->t); }
void Variant::val_C(Variant const* self, Variant* dst) { dst->set(self->string()); }
void Variant::val_O(Variant const* self, Variant* dst) { dst->copy_from(*self); }
void Variant::val_A(Variant const* self, Variant* dst) { dst->copy_from(*self); }
void Variant::val_P(Variant const* self, Variant* dst) { dst->copy_from(*self->pointer_target()); }

// ---- assignment, STORE, references ----

// The value is copied before the destination's old value is released:
// `x = x` through a reference to x, or an element written into the array
// that holds it, reads the source while it is still alive.
void Variant::copy_follow_pointer(VmStack* stack, Variant* dst) const {
    TARVOKIT_TRACE();
    val_fn write = val_functions[type];
    TARVOKIT_ASSERT(write != nullptr);
    Variant* place = dst->type == type_pointer ? dst->pointer_target() : dst;
    if (place == this) return;
    Variant fresh;
    write(this, &fresh);
    place->replace_with(fresh, stack);
}

void Variant::store_recursive(VmStack* stack, Variant* value) {
    TARVOKIT_TRACE();
    if (type == type_pointer) {
        pointer_target()->store_recursive(stack, value);
        return;
    }
    // A copy of the value first: it may be one of the elements about to be
    // overwritten, or the value held here.
    Variant fresh(*value);
    if (type == type_array) {
        // The count is read again at each step: storing may run code.
        for (size_t k = 1; k <= array_count(array()); ++k)
            array_write(array(), stack, k)->copy_from(fresh);
    } else {
        replace_with(fresh, stack);
    }
}

void Variant::ref(VmStack* stack, Variant* dst, ObjectCore* owner) {
    TARVOKIT_TRACE();
    if (type == type_pointer) pointer_target();  // the owner may be gone: nothing changes
    dst->release(stack);
    if (type == type_pointer) {
        // References never point at references: share this one's target.
        dst->p = p;
    } else {
        dst->p.target = this;
        dst->p.owner = owner;
        dst->p.owner_control = owner != nullptr ? owner->control : nullptr;
    }
    if (dst->p.owner_control != nullptr) object_add_reference(dst->p.owner_control);
    dst->type = type_pointer;
}

// ---- setters of counted values ----

void Variant::set(Array const& a) {
    array_copy_construct(raw, a);
    type = type_array;
}

void Variant::set(object_ptr_st const& v) {
    o = v;
    object_add_reference(o.control);
    type = type_object;
}

void Variant::set(ObjectCore* object) {
    TARVOKIT_TRACE();
    set(object_ptr_st{object->control, object});
}

void Variant::set_new_object(ObjectCore* object) {
    TARVOKIT_TRACE();
    auto* control = new object_ctl_st{{1}, {1}, {false}, false};
    object->control = control;
    o = {control, object};
    type = type_object;
}

// ---- object access ----

void Variant::throw_dead_object() { throw RuntimeError(error_not_object); }

// A value whose object was destroyed keeps only the control block alive
// (its strong count is 0 for good); it must never reach the freed object.
ObjectCore* Variant::live_object() const {
    if (type != type_object || o.control == nullptr ||
        o.control->strong.load() == 0)
        throw_dead_object();
    return o.object;
}

}  // namespace tarvokit
