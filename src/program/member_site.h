// MemberSite: what a member operation (a method call, a property read or
// write) found for objects of one class, kept by the operation itself so
// that the next object of that class skips the lookup by name.
//
// An entry is made once and never changed; entries are pushed at the head
// of a short list with a compare-and-swap, so threads running the same
// program read them without a lock, and they are freed only with the
// operation. The member operations (vm/member_ops.cpp) decide what an
// entry means and when it applies: an entry answers only for objects whose
// parts, up to the one holding the member, still read their class's tables.
#pragma once

#include <atomic>
#include <cstdint>

namespace tarvokit {

class Class;
class Program;

struct MemberSiteEntry {
    uint64_t class_serial;  // the class of the object's first part
    Class const* holder;    // the class of the part holding the member
    uint32_t depth;         // parts before that one
    int32_t visibility;     // the member's visibility bits
    // A method: the procedure to run; a property: its value's index in the
    // part. Null program and index no_index mark a member the full path
    // handles.
    static constexpr uint64_t no_index = ~uint64_t{0};
    Program const* program;
    uint64_t index;
    MemberSiteEntry const* next;
};

class MemberSite {
public:
    // Entries kept at most: a site reached by more classes than that takes
    // the full path for the others.
    static constexpr int max_entries = 4;

    MemberSite() = default;
    MemberSite(MemberSite const&) = delete;
    MemberSite& operator=(MemberSite const&) = delete;
    ~MemberSite() {
        MemberSiteEntry const* e = head.load(std::memory_order_relaxed);
        while (e != nullptr) {
            MemberSiteEntry const* next = e->next;
            delete e;
            e = next;
        }
    }

    MemberSiteEntry const* first() const noexcept { return head.load(std::memory_order_acquire); }

    // Adds a copy of `entry` at the head unless the list is full or another
    // thread changed it meanwhile; returns the entry added, or null.
    MemberSiteEntry const* add(MemberSiteEntry const& entry) const {
        MemberSiteEntry const* old = head.load(std::memory_order_acquire);
        int n = 0;
        for (MemberSiteEntry const* e = old; e != nullptr; e = e->next) ++n;
        if (n >= max_entries) return nullptr;
        auto* fresh = new MemberSiteEntry(entry);
        fresh->next = old;
        if (head.compare_exchange_strong(old, fresh, std::memory_order_release,
                                         std::memory_order_relaxed))
            return fresh;
        delete fresh;
        return nullptr;
    }

private:
    mutable std::atomic<MemberSiteEntry const*> head{nullptr};
};

}  // namespace tarvokit
