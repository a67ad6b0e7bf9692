// VmFrame: entering a frame saves the stack's registers; leaving it, also
// by an exception, puts them back and returns the TRY list to the pool.
#include "vm/vm_frame.h"

#include "vm/vm_stack.h"

namespace tarvokit {

VmFrame::VmFrame(VmStack* s, Program const* p) noexcept
    : depth(s->frame != nullptr ? s->frame->depth + 1 : 1),
      previous(s->frame),
      pc(nullptr),
      resume(nullptr),
      program(p),
      tries(nullptr),
      saved_frame_base(s->frame_base),
      saved_frame_bottom(s->frame_bottom),
      saved_esp(s->esp),
      saved_undo_top(s->undo_top),
      saved_frame_argc(s->frame_argc),
      stack(s),
      saved_frame_privates(s->frame_privates) {
    s->frame = this;
}

VmFrame::~VmFrame() {
    stack->frame_base = saved_frame_base;
    stack->frame_bottom = saved_frame_bottom;
    stack->esp = saved_esp;
    stack->undo_top = saved_undo_top;
    stack->frame_argc = saved_frame_argc;
    stack->frame_privates = saved_frame_privates;
    stack->frame = previous;
    stack->give_try_entries(tries);
}

}  // namespace tarvokit
