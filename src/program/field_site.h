// FieldSite: what a plain name was found to be among the fields of the
// current cursor, kept by the operation that reads the name, so that the
// next read in the same cursor skips the lookup by name.
//
// A cursor's field layout has a serial number, new whenever a cursor is made
// or its fields are named again (an ALTER TABLE, a rebuild), never reused;
// the interpreter reads the serial of the current cursor from its session.
// The site holds one word, serial and answer together, so threads running
// the same program each read a whole answer or none: the upper 48 bits are
// the serial, the lower 16 the field number plus 1 (0: no field of that
// name). An answer counts only for the serial it was stored with. Serial 0
// is never given to a cursor (it stands for a table asked by name) and is
// never kept; a fresh site holds the serial 2^48-1, never reached, so it
// answers nothing.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvokit {

class FieldSite {
public:
    static constexpr int unknown = -2;  // no answer for this layout
    static constexpr int no_field = -1;

    FieldSite() = default;
    FieldSite(FieldSite const&) = delete;
    FieldSite& operator=(FieldSite const&) = delete;

    // The field number (from 0) of the name in the layout, no_field, or
    // unknown.
    int lookup(uint64_t layout) const noexcept {
        // The word less the layout's serial in its place: the low half
        // alone (the answer) when the serials agree, else at least 2^16,
        // either way round since the subtraction wraps.
        uint64_t answer = word_.load(std::memory_order_relaxed) - (layout << 16);
        if (answer > 0xffff) return unknown;
        return static_cast<int>(answer) - 1;
    }

    // Keeps the answer for the layout; a field number that does not fit
    // is not kept.
    void remember(uint64_t layout, int field) const noexcept {
        if (field >= 0xffff || field < no_field || layout == 0) return;
        word_.store((layout << 16) | static_cast<uint64_t>(field + 1), std::memory_order_relaxed);
    }

private:
    mutable std::atomic<uint64_t> word_{~uint64_t{0}};
};

}  // namespace tarvokit
