// Destructions kept to a bounded depth of native frames: the slow path,
// taken by the innermost destruction allowed in place and by those that
// wait for it, and the order in which its list runs
// (values/release_nesting.h).
#include "values/release_nesting.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "tarvokit/trace.h"
#include "values/object_link.h"

namespace tarvokit {

constinit thread_local uint32_t destruction_depth = 0;

namespace {

// The list of the innermost destruction in place on this thread, while it
// runs.
constinit thread_local std::vector<Destruction>* waiting_list
    __attribute__((tls_model("initial-exec"))) = nullptr;

// Runs the waiting destructions until none is left. The list is a stack
// whose top runs next; the ones a destruction adds are turned around, so
// that the first it freed runs first and before those that waited already.
void run_waiting(std::vector<Destruction>& waiting, std::exception_ptr& failure) {
    std::reverse(waiting.begin(), waiting.end());
    while (!waiting.empty()) {
        Destruction d = waiting.back();
        waiting.pop_back();
        size_t added = waiting.size();
        try {
            d.run(d.what, d.stack);
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
        std::reverse(waiting.begin() + static_cast<ptrdiff_t>(added), waiting.end());
    }
}

// The innermost destruction in place: the ones nested deeper wait in its
// list and run after its own work, even when that work failed.
void run_innermost(Destruction d) {
    TARVOKIT_TRACE();
    std::vector<Destruction> waiting;
    std::exception_ptr failure;
    {
        DestructionInPlace counted;
        waiting_list = &waiting;
        try {
            d.run(d.what, d.stack);
        } catch (...) {
            failure = std::current_exception();
        }
        run_waiting(waiting, failure);
        waiting_list = nullptr;
    }
    if (failure) std::rethrow_exception(failure);
}

bool innermost_allowed() noexcept { return destruction_depth + 1 == max_destruction_nesting; }

void drop_handle(object_ctl_st* control) {
    if (control->handles.decrement()) delete control;
}

void destroy_object_in_place(void* what, VmStack* stack) {
    auto* object = static_cast<ObjectCore*>(what);
    object->destroy_unreferenced(object->control, stack);
}

// A waiting object: the reference whose release made it wait is gone, so
// after a failed DESTROY it is released again, this time without DESTROY
// (a second failure leaves it alive rather than try forever).
void destroy_waiting_object(void* what, VmStack* stack) {
    TARVOKIT_TRACE();
    auto* object = static_cast<ObjectCore*>(what);
    object_ctl_st* control = object->control;
    bool failed_before = control->destroy_failed;
    try {
        object->destroy_unreferenced(control, stack);
    } catch (...) {
        if (!failed_before) object_release_reference(control, object, stack);
        drop_handle(control);
        throw;
    }
    drop_handle(control);
}

}  // namespace

void run_deep_destruction(Destruction d) {
    if (innermost_allowed())
        run_innermost(d);
    else
        waiting_list->push_back(d);
}

void destroy_deep_object(object_ctl_st* control, ObjectCore* object, VmStack* stack) {
    TARVOKIT_ASSERT(object->control == control);
    if (innermost_allowed()) {
        run_innermost({destroy_object_in_place, object, stack});
        return;
    }
    waiting_list->push_back({destroy_waiting_object, object, stack});
    control->handles.increment();
}

}  // namespace tarvokit
