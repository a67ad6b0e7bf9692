// Destructions that release what they hold, kept to a bounded depth of
// native frames.
//
// Destroying an object releases its values, and the last reference to
// another object among them destroys that one inside the first one's
// frames; an array's storage releases its elements the same way. A linked
// list of a million nodes, or arrays nested as deep, would then need a
// million nested frames. Here each such destruction runs through
// run_destruction (an object's through destroy_unreferenced_object,
// values/object_link.h): up to max_destruction_nesting of them nest on one
// thread as plain calls, counted by an inline check of a thread-local
// depth; one that would nest deeper waits in the list of
// the innermost destruction running in place, which runs the waiting ones
// one at a time after its own work. A destruction run from that list puts
// what it frees onto the list again, so the native depth stays bounded
// whatever the depth of the structure.
//
// The list runs depth first, in the order the nested calls would have run:
// what a destruction freed runs next, first freed first, before the
// destructions waiting beside it. DESTROY events therefore come in the same
// order at every depth (an object's before those of the objects it held);
// past the bound, a destruction only finishes before the ones it caused
// begin instead of around them.
#pragma once

#include <cstdint>

namespace tarvokit {

class ObjectCore;
class VmStack;
struct object_ctl_st;

// Destructions that nest as plain calls on one thread; a destruction
// takes a handful of frames (a few kilobytes at most, more in an
// unoptimized build), and a DESTROY method that releases the next node
// adds a program frame per level, so the bound stays below the depth of
// program calls (max_frame_depth, 128).
inline constexpr uint32_t max_destruction_nesting = 64;

// One destruction: run(what, stack). It may throw; what it released
// before throwing still goes.
struct Destruction {
    void (*run)(void* what, VmStack* stack);
    void* what;
    VmStack* stack;
};

// How many destructions run in place on this thread, one inside another.
extern constinit thread_local uint32_t destruction_depth __attribute__((tls_model("initial-exec")));

// Counts one destruction in place for as long as it runs.
struct DestructionInPlace {
    DestructionInPlace() noexcept { ++destruction_depth; }
    ~DestructionInPlace() { --destruction_depth; }
    DestructionInPlace(DestructionInPlace const&) = delete;
    DestructionInPlace& operator=(DestructionInPlace const&) = delete;
};

// Whether a destruction starting now must go through the slow path: the
// innermost one allowed in place, which keeps the list, or one that waits.
inline bool destruction_too_deep() noexcept {
    return destruction_depth + 1 >= max_destruction_nesting;
}

// The slow path of run_destruction.
void run_deep_destruction(Destruction d);

// Runs `d` now, or, when this thread's destructions already nest
// max_destruction_nesting deep, after the innermost one running in place.
// A failure of a destruction run from that list leaves the innermost one
// once the list is done (the first failure, when several fail).
inline void run_destruction(Destruction d) {
    if (destruction_too_deep()) {
        run_deep_destruction(d);
        return;
    }
    DestructionInPlace counted;
    d.run(d.what, d.stack);
}

// The slow path of destroy_unreferenced_object.
void destroy_deep_object(object_ctl_st* control, ObjectCore* object, VmStack* stack);

}  // namespace tarvokit
