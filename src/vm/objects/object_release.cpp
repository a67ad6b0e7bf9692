// The control block of an object and its release protocol: counting strong
// references, and destroying the object when the last one goes (DESTROY,
// then each part's destroy step, then deleting the chain). The counting is
// inline in values/object_link.h; the destruction is Object's answer to the
// core's destroy_unreferenced.
//
// strong only moves by steps that never take it away from 0 (compare-and-
// swap loops once the process has threads, ref_count.h) and by the two
// exchanges of the protocol, so exactly one release sees the count fall from
// 1 to 0 and destroys the object.
#include <exception>

#include "vm/objects/object.h"
#include "tarvokit/trace.h"
#include "text/required_pointer.h"

namespace tarvokit {

namespace {

void destroy_chain(object_ctl_st* control, Object* first, VmStack* stack) {
    TARVOKIT_TRACE();
    // The object stays alive (strong 1) while DESTROY and the destroy steps
    // run, so THIS and references made from it work meanwhile.
    control->destroying.exchange(true, std::memory_order_acq_rel);
    control->strong.exchange(1);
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
    control->strong.exchange(0);
    delete first;
}

}  // namespace

void Object::destroy_unreferenced(object_ctl_st* control, VmStack* stack) {
    destroy_chain(control, this, stack);
}

int64_t try_add_object_reference(object_ctl_st** control) {
    TARVOKIT_TRACE();
    object_ctl_st* c = required(*required(control));
    int64_t s = c->strong.increment_unless_zero();
    if (s != 0) c->program_refs.increment();
    return s;
}

int64_t release_added_object_reference(object_ctl_st* control, Object* object, VmStack* stack) {
    TARVOKIT_TRACE();
    required(object);
    if (required(control)->program_refs.decrement_unless_zero() == 0)
        return control->strong.load();
    return object_release_reference(control, object, stack);
}

}  // namespace tarvokit
