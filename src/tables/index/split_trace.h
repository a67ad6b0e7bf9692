// Split trace hooks: four optional functions per thread, called while a
// node splits (after both halves are written, after the old left and the
// old right neighbour are rewritten, and at the end before the parent is
// updated), each with the thread's context, the node being split and its
// iterator. Crash and debugging tools install them; they cost one load
// and test per split when unset.
#pragma once

#include "tables/index/index.h"

namespace tarvokit {

enum SplitTracePoint : int {
    split_after_halves = 0,
    split_after_left_neighbour = 1,
    split_after_right_neighbour = 2,
    split_before_parent = 3,
};

using split_trace_hook = void (*)(void* context, index_node_st const* node,
                                  key_iterator_st const* it);

struct split_trace_st {
    split_trace_hook hooks[4] = {};
    void* context = nullptr;
};

// The calling thread's hooks.
split_trace_st& split_trace() noexcept;

inline void call_split_trace(SplitTracePoint point, index_node_st const* node,
                             key_iterator_st const* it) {
    split_trace_st& t = split_trace();
    if (t.hooks[point] != nullptr) t.hooks[point](t.context, node, it);
}

}  // namespace tarvokit
