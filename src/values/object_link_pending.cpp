// Placeholder definitions of the object hand-over functions (object_link.h)
// until the object model arrives; it replaces this file. Counting down a
// strong reference that is not the last needs no Object and is done here
// already; anything that must reach into an Object, or destroy one, cannot
// happen before objects exist and is a broken invariant.
#include "values/object_link.h"

#include "tarvokit/trace.h"
#include "tarvokit/variant.h"

namespace tarvokit {

object_ctl_st* object_control_block(Object*) { throw_assert_failed(); }
void object_set_control_block(Object*, object_ctl_st*) { throw_assert_failed(); }

int64_t object_release_reference(object_ctl_st* control, Object*, VmStack*) {
    TARVOKIT_TRACE();
    int64_t s = control->strong.load();
    while (s != 0) {
        if (s == 1) throw_assert_failed();  // the last strong reference: destroy
        if (control->strong.compare_exchange_weak(s, s - 1)) break;
    }
    return s;
}

}  // namespace tarvokit
