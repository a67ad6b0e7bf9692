// Variant ownership: the per-tag release, acquire and value tables, copying
// through references, STORE, references and the setters of counted values.
//
// Strings count on their shared buffer, arrays on their storage (through the
// array module, values/array_link.h), object values and owned references on
// the object's control block (values/object_link.h for what needs the
// object model itself).
#include "tarvokit/variant.h"

#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "values/array_link.h"
#include "values/object_link.h"

namespace tarvokit {

namespace {

// A strong reference only while the object is alive, then a handle.
void add_object_reference(object_ctl_st* control) noexcept {
    int64_t s = control->strong.load(std::memory_order_relaxed);
    while (s != 0 && !control->strong.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) {
    }
    control->handles.fetch_add(1, std::memory_order_relaxed);
}

// Gives back one reference: the strong count first (which may destroy the
// object and may throw out of DESTROY, leaving the handle in place), then
// the handle; the last handle frees the block.
void drop_object_reference(object_ctl_st* control, Object* object, VmStack* stack) {
    object_release_reference(control, object, stack);
    if (control->handles.fetch_sub(1, std::memory_order_acq_rel) == 1) delete control;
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

void Variant::release_C(VmStack*) { string().~String(); }

void Variant::release_O(VmStack* stack) {
    TARVOKIT_TRACE();
    drop_object_reference(o.control, o.object, stack);
}

void Variant::release_A(VmStack* stack) {
    TARVOKIT_TRACE();
    array_release(array(), stack);
}

// A reference owns no count on its target, only on its owner object.
void Variant::release_P(VmStack* stack) {
    TARVOKIT_TRACE();
    if (p.owner_control != nullptr) drop_object_reference(p.owner_control, p.owner, stack);
}

// ---- acquire table ----

void Variant::acquire_C() {
    // The buffer is shared with the String this one was copied from; only
    // its count changes.
    const_cast<StringBuffer*>(string().buffer())->refs.fetch_add(1, std::memory_order_relaxed);
}

void Variant::acquire_O() { add_object_reference(o.control); }

void Variant::acquire_A() { array_acquire(array()); }

// A copied reference becomes a copy of the value it points at.
void Variant::acquire_P() { copy_from(*p.target); }

// ---- value table: write this value into a cleared dst ----

void Variant::val_L_false(Variant*) const {}
void Variant::val_X(Variant* dst) const { dst->type = type_null; }
void Variant::val_L_true(Variant* dst) const { dst->type = type_true; }
void Variant::val_I(Variant* dst) const { dst->set(i); }
void Variant::val_N(Variant* dst) const { dst->set(n); }
void Variant::val_Y(Variant* dst) const { dst->set(y); }
void Variant::val_D(Variant* dst) const { dst->set(d); }
void Variant::val_T(Variant* dst) const { dst->set(t); }
void Variant::val_C(Variant* dst) const { dst->set(string()); }
void Variant::val_O(Variant* dst) const { dst->copy_from(*this); }
void Variant::val_A(Variant* dst) const { dst->copy_from(*this); }
void Variant::val_P(Variant* dst) const { dst->copy_from(*p.target); }

// ---- assignment, STORE, references ----

void Variant::copy_follow_pointer(VmStack* stack, Variant* dst) const {
    TARVOKIT_TRACE();
    val_fn write = val_functions[type];
    TARVOKIT_ASSERT(write != nullptr);
    Variant* place = dst->type == type_pointer ? dst->p.target : dst;
    place->release(stack);
    (this->*write)(place);
}

void Variant::store_recursive(VmStack* stack, Variant* value) {
    TARVOKIT_TRACE();
    if (type == type_array) {
        // The count is read again at each step: storing may run code.
        for (size_t k = 1; k <= array_count(array()); ++k)
            array_write(array(), stack, k)->copy_from(*value);
    } else if (type == type_pointer) {
        p.target->store_recursive(stack, value);
    } else {
        release(stack);
        copy_from(*value);
    }
}

void Variant::ref(VmStack* stack, Variant* dst, Object* owner) {
    TARVOKIT_TRACE();
    dst->release(stack);
    if (type == type_pointer) {
        // References never point at references: share this one's target.
        dst->p = p;
    } else {
        dst->p.target = this;
        dst->p.owner = owner;
        dst->p.owner_control = owner != nullptr ? object_control_block(owner) : nullptr;
    }
    if (dst->p.owner_control != nullptr) add_object_reference(dst->p.owner_control);
    dst->type = type_pointer;
}

// ---- setters of counted values ----

void Variant::set(Array const& a) {
    array_copy_construct(raw, a);
    type = type_array;
}

void Variant::set(object_ptr_st const& v) {
    o = v;
    add_object_reference(o.control);
    type = type_object;
}

void Variant::set(Object* object) {
    TARVOKIT_TRACE();
    set(object_ptr_st{object_control_block(object), object});
}

void Variant::set_new_object(Object* object) {
    TARVOKIT_TRACE();
    auto* control = new object_ctl_st{{1}, {1}, {false}, false};
    object_set_control_block(object, control);
    o = {control, object};
    type = type_object;
}

// ---- object access ----

void Variant::val_object(Object** out) const {
    if (type != type_object) throw RuntimeError(1924);
    *out = o.object;
}

Variant::operator Object*() const {
    if (type != type_object) throw RuntimeError(1924);
    return o.object;
}

}  // namespace tarvokit
