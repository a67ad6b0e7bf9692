// BindingSite: what an operation that names a variable by its frame slot
// found out about the name's visible binding, so that the next run of the
// operation skips the lookup.
//
// A frame slot that holds a PRIVATE or PARAMETERS variable is the name's
// value only while the name's visible binding is that slot. The site keeps
// the generation of the stack's visible map (vm/visible_map.h) at which the
// running frame's slot was found to be the binding. Generations come from
// one counter for every stack, so a generation names one state of one
// stack's map, and threads running the same program each match only their
// own answers. While the map keeps that generation, no binding has been
// made or taken back: the frame that found the answer is still the one
// running the operation (any other frame entered or left since would have
// bound its own slot, or taken its bindings back, changing the map), so the
// slot it names is still the binding. Generation 0 is never given, so a
// fresh site answers nothing.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvokit {

class BindingSite {
public:
    BindingSite() = default;
    BindingSite(BindingSite const&) = delete;
    BindingSite& operator=(BindingSite const&) = delete;

    // Whether the slot was found to be the binding at this generation.
    bool holds(uint64_t generation) const noexcept {
        return word_.load(std::memory_order_relaxed) == generation;
    }
    // Keeps the answer: at this generation the slot is the binding.
    void remember(uint64_t generation) const noexcept {
        word_.store(generation, std::memory_order_relaxed);
    }

private:
    mutable std::atomic<uint64_t> word_{0};
};

}  // namespace tarvokit
