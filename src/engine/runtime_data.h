// RuntimeData: the engine top's own part of a Runtime's private state.
//
// The layers below keep theirs in ServiceState (services/service_state.h)
// and VmState (vm/vm_state.h); the Runtime owns all three.
#pragma once

namespace tarvokit {

class VmStack;

struct RuntimeData {
    VmStack* main_stack = nullptr;  // made on first use; owned
};

}  // namespace tarvokit
