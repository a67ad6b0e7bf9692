// The split hook that __DEBUG_SET_TRACE_CALLBACK() installs, and the
// release of its program with the runtime it was compiled for.
#pragma once

namespace tarvokit {

class Runtime;
struct index_node_st;
struct key_iterator_st;

// Runs the process's trace program on the stack evaluating on this thread.
void trace_idx_split_after_write_right_left(void* context, index_node_st const* node,
                                            key_iterator_st const* it);

// Drops the trace program when it belongs to `runtime` (runtime release).
void drop_split_trace_program(Runtime* runtime);

}  // namespace tarvokit
