// The registry of the stacks hosts make (see host_stacks.h). An emptied
// stack has been destroyed but its memory stays allocated until the host's
// ReleaseStack, so no later stack can take its address meanwhile and the
// handle the host holds names nothing else.
#include "engine/host_stacks.h"

#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<VmStack*, Runtime*> open;
    std::unordered_set<VmStack*> emptied;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: hosts may release stacks at exit
    return *r;
}

// The memory of a stack whose destructor has run, given back as `new
// VmStack` took it.
void free_storage(VmStack* stack) {
    if constexpr (alignof(VmStack) > __STDCPP_DEFAULT_NEW_ALIGNMENT__)
        ::operator delete(static_cast<void*>(stack), std::align_val_t{alignof(VmStack)});
    else
        ::operator delete(static_cast<void*>(stack));
}

}  // namespace

void host_stack_made(Runtime* runtime, VmStack* stack) {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.open.emplace(stack, runtime);
}

void host_stack_release(VmStack* stack) {
    Registry& r = registry();
    {
        std::lock_guard guard(r.lock);
        if (r.emptied.erase(stack) != 0) {
            free_storage(stack);
            return;
        }
        r.open.erase(stack);
    }
    delete stack;
}

void host_stacks_empty(Runtime* runtime) {
    Registry& r = registry();
    std::vector<VmStack*> stacks;
    {
        std::lock_guard guard(r.lock);
        for (auto it = r.open.begin(); it != r.open.end();) {
            if (it->second != runtime) {
                ++it;
                continue;
            }
            stacks.push_back(it->first);
            r.emptied.insert(it->first);
            it = r.open.erase(it);
        }
    }
    for (VmStack* stack : stacks) stack->~VmStack();
}

}  // namespace tarvokit
