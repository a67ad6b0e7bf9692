// The control block of an object and its release protocol: counting strong
// references, and destroying the object when the last one goes (DESTROY,
// then each part's destroy step, then deleting the chain).
//
// strong only moves by compare-and-swap loops that never take it away from
// 0, and by the two exchanges of the protocol, so exactly one release sees
// the count fall from 1 to 0 and destroys the object.
#include <exception>

#include "objects/object.h"
#include "tarvokit/trace.h"
#include "values/object_link.h"

namespace tarvokit {

namespace {

void destroy_chain(object_ctl_st* control, Object* first, VmStack* stack) {
    TARVOKIT_TRACE();
    // The object stays alive (strong 1) while DESTROY and the destroy steps
    // run, so THIS and references made from it work meanwhile.
    control->destroying.exchange(true, std::memory_order_acq_rel);
    control->strong.exchange(1, std::memory_order_acq_rel);
    try {
        if (stack != nullptr && !control->destroy_failed) first->call_destroy_event(stack);
        for (Object* part = first; part != nullptr; part = part->next) part->destroy(stack);
    } catch (...) {
        // Whatever leaves DESTROY or a destroy step, the object is alive
        // again and held by the reference whose release started this; its
        // next release destroys it without DESTROY.
        control->destroy_failed = true;
        control->destroying.store(false, std::memory_order_release);
        throw;
    }
    control->strong.exchange(0, std::memory_order_acq_rel);
    delete first;
}

}  // namespace

object_ctl_st* object_control_block(Object* object) { return object->control; }

void object_set_control_block(Object* object, object_ctl_st* control) { object->control = control; }

// No trace frame here: this runs for every object value released; the
// destruction has its own.
int64_t object_release_reference(object_ctl_st* control, Object* object, VmStack* stack) {
    int64_t s = control->strong.load(std::memory_order_acquire);
    do {
        if (s == 0) return 0;
    } while (!control->strong.compare_exchange_weak(s, s - 1, std::memory_order_acq_rel));
    if (s != 1) return s;
    // The reference a destruction in progress restored for itself.
    if (control->destroying.load(std::memory_order_acquire)) return 1;
    destroy_chain(control, object, stack);
    return 1;
}

int64_t try_add_object_reference(object_ctl_st** control) {
    TARVOKIT_TRACE();
    object_ctl_st* c = *control;
    int64_t s = c->strong.load(std::memory_order_relaxed);
    while (s != 0) {
        if (c->strong.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) {
            c->program_refs.fetch_add(1, std::memory_order_relaxed);
            return s;
        }
    }
    return 0;
}

int64_t release_added_object_reference(object_ctl_st* control, Object* object, VmStack* stack) {
    TARVOKIT_TRACE();
    int32_t n = control->program_refs.load(std::memory_order_relaxed);
    do {
        if (n == 0) return control->strong.load(std::memory_order_acquire);
    } while (!control->program_refs.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel));
    return object_release_reference(control, object, stack);
}

}  // namespace tarvokit
