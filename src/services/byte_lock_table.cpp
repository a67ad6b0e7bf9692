// The process-wide table of held byte ranges, under one spin lock.
//
// Every record change of a shared table asks the table twice (a claim
// before the lock's wait, the release after the change), each for a scan
// of the few ranges held: a spin lock (one atomic exchange and one
// store, nothing to call) costs less than a mutex's calls for so short a
// hold, and the table is a namespace-scope object with nothing to build
// at its first use.
//
// A forked child inherits the parent's memory but none of its threads, and
// it shares the parent's open file descriptions rather than holding their
// locks itself; so the table belongs to the process that filled it and a
// child starts from an empty one. The fork handlers take the spin lock
// before the fork, so that no other thread's half-made change (or its
// held spin lock) reaches the child, and release it on both sides, the
// child's after emptying the table.
#include "services/byte_lock_table.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tarvokit {

namespace {

struct held_range_st {
    file_identity_st file;
    int64_t start;
    int64_t end;  // one past the last byte
    void const* owner;
    std::thread::id thread;
};

// Held only for a scan of the table; a waiting thread yields its
// processor so that the holder, if it lost its own, gets it back.
class SpinLock {
public:
    void lock() noexcept {
        while (held_.exchange(true, std::memory_order_acquire))
            while (held_.load(std::memory_order_relaxed)) sched_yield();
    }
    void unlock() noexcept { held_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> held_{false};
};

// Never destroyed: a File closed by another object's destructor at exit
// still finds the table.
struct table_st {
    constexpr table_st() : ranges() {}
    ~table_st() {}

    SpinLock guard;
    union {
        std::vector<held_range_st> ranges;
    };
};

constinit table_st table;

class Scan {
public:
    Scan() noexcept { table.guard.lock(); }
    ~Scan() { table.guard.unlock(); }
    Scan(Scan const&) = delete;
    Scan& operator=(Scan const&) = delete;
};

void before_fork() noexcept { table.guard.lock(); }
void after_fork_in_parent() noexcept { table.guard.unlock(); }
void after_fork_in_child() noexcept {
    table.ranges.clear();
    table.guard.unlock();
}

[[maybe_unused]] int const fork_handlers =
    pthread_atfork(before_fork, after_fork_in_parent, after_fork_in_child);

bool same_file(file_identity_st const& a, file_identity_st const& b) {
    return a.device == b.device && a.inode == b.inode;
}

int64_t end_of(int64_t position, int64_t size) {
    return size > INT64_MAX - position ? INT64_MAX : position + size;
}

}  // namespace

ByteClaim byte_locks_claim(file_identity_st const& file, int64_t position, int64_t size,
                           void const* owner) {
    int64_t end = end_of(position, size);
    std::thread::id me = std::this_thread::get_id();
    Scan scan;
    std::vector<held_range_st>& ranges = table.ranges;
    bool held = false;
    for (held_range_st const& r : ranges) {
        if (!same_file(r.file, file)) continue;
        if (r.owner != owner) {
            if (r.thread == me && r.start < end && position < r.end) return ByteClaim::refused;
        } else if (r.start == position && r.end == end) {
            held = true;  // locking a range again changes nothing, as in the kernel
        }
    }
    if (held) return ByteClaim::held;
    ranges.push_back({file, position, end, owner, me});
    return ByteClaim::claimed;
}

void byte_locks_withdraw(file_identity_st const& file, int64_t position, int64_t size,
                         void const* owner) {
    int64_t end = end_of(position, size);
    Scan scan;
    std::vector<held_range_st>& ranges = table.ranges;
    for (size_t i = ranges.size(); i-- > 0;) {
        held_range_st const& r = ranges[i];
        if (r.owner == owner && same_file(r.file, file) && r.start == position && r.end == end) {
            ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
}

namespace {

bool overlaps(held_range_st const& r, file_identity_st const& file, int64_t position, int64_t end,
              void const* owner) {
    return r.owner == owner && same_file(r.file, file) && r.start < end && position < r.end;
}

// The general release: every range of `owner` that overlaps the released
// bytes, each cut to the parts outside them. In place: the kept ranges
// move down, the rare tail of a range released in its middle goes past the
// end and moves down with the erase.
[[gnu::noinline]] void remove_overlapping(file_identity_st const& file, int64_t position,
                                          int64_t end, void const* owner) {
    std::vector<held_range_st>& ranges = table.ranges;
    size_t count = ranges.size(), kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!overlaps(ranges[i], file, position, end, owner)) {
            if (kept != i) ranges[kept] = ranges[i];
            ++kept;
            continue;
        }
        held_range_st whole = ranges[i];
        if (whole.start < position) ranges[kept++] = {whole.file, whole.start, position, whole.owner, whole.thread};
        if (end < whole.end) ranges.push_back({whole.file, end, whole.end, whole.owner, whole.thread});
    }
    ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(kept),
                 ranges.begin() + static_cast<ptrdiff_t>(count));
}

}  // namespace

// Most releases give back exactly one range the owner took (a record's
// byte after its change): that range leaves the table in the place of
// the last one. Anything else takes the general path.
void byte_locks_remove(file_identity_st const& file, int64_t position, int64_t size,
                       void const* owner) {
    int64_t end = end_of(position, size);
    Scan scan;
    std::vector<held_range_st>& ranges = table.ranges;
    size_t found = ranges.size(), overlapping = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        if (!overlaps(ranges[i], file, position, end, owner)) continue;
        ++overlapping;
        found = i;
    }
    if (overlapping == 0) return;
    if (overlapping == 1 && ranges[found].start >= position && ranges[found].end <= end) {
        ranges[found] = ranges.back();
        ranges.pop_back();
        return;
    }
    remove_overlapping(file, position, end, owner);
}

void byte_locks_drop_owner(void const* owner) {
    Scan scan;
    std::erase_if(table.ranges, [owner](held_range_st const& r) { return r.owner == owner; });
}

}  // namespace tarvokit
