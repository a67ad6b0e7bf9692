// The stacks a host makes with CreateStack: which runtime each belongs to,
// so that releasing a runtime empties the stacks still open while the
// runtime exists, and a ReleaseStack that comes after it frees only what
// is left of them instead of reaching into the freed runtime.
#pragma once

namespace tarvokit {

class Runtime;
class VmStack;

// A stack of CreateStack, open from now on.
void host_stack_made(Runtime* runtime, VmStack* stack);
// ReleaseStack: destroys an open stack, or frees the memory of one its
// runtime emptied.
void host_stack_release(VmStack* stack);
// At the runtime's shutdown: every stack of it still open is destroyed in
// place, its memory kept for the host's ReleaseStack.
void host_stacks_empty(Runtime* runtime);

}  // namespace tarvokit
