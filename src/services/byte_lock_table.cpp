// The process-wide table of held byte ranges, under one mutex.
//
// A forked child inherits the parent's memory but none of its threads, and
// it shares the parent's open file descriptions rather than holding their
// locks itself; so the table belongs to the process that filled it and a
// child starts from an empty one.
#include "services/byte_lock_table.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#include <mutex>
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

struct table_st {
    std::mutex mutex;
    pid_t pid = 0;
    std::vector<held_range_st> ranges;
};

table_st& table() {
    static table_st t;
    return t;
}

// This process's id, asked once and again only in a forked child, so
// that a lock call costs no system call for it.
std::atomic<pid_t> own_pid{0};

void forget_pid() { own_pid = 0; }

pid_t this_process() {
    pid_t pid = own_pid.load(std::memory_order_relaxed);
    if (pid != 0) return pid;
    static bool registered = (pthread_atfork(nullptr, nullptr, forget_pid), true);
    (void)registered;
    pid = ::getpid();
    own_pid = pid;
    return pid;
}

// The ranges of this process; a table filled before a fork is dropped.
std::vector<held_range_st>& ranges_of_this_process(table_st& t) {
    pid_t now = this_process();
    if (t.pid != now) {
        t.ranges.clear();
        t.pid = now;
    }
    return t.ranges;
}

bool same_file(file_identity_st const& a, file_identity_st const& b) {
    return a.device == b.device && a.inode == b.inode;
}

int64_t end_of(int64_t position, int64_t size) {
    return size > INT64_MAX - position ? INT64_MAX : position + size;
}

}  // namespace

bool byte_locks_may_wait(file_identity_st const& file, int64_t position, int64_t size,
                         void const* owner) {
    table_st& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    int64_t end = end_of(position, size);
    std::thread::id me = std::this_thread::get_id();
    for (held_range_st const& r : ranges_of_this_process(t)) {
        if (r.owner != owner && r.thread == me && same_file(r.file, file) && r.start < end &&
            position < r.end)
            return false;
    }
    return true;
}

void byte_locks_add(file_identity_st const& file, int64_t position, int64_t size,
                    void const* owner) {
    table_st& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    std::vector<held_range_st>& ranges = ranges_of_this_process(t);
    int64_t end = end_of(position, size);
    // Locking a range again changes nothing, as in the kernel.
    for (held_range_st const& r : ranges)
        if (r.owner == owner && same_file(r.file, file) && r.start == position && r.end == end)
            return;
    ranges.push_back({file, position, end, owner, std::this_thread::get_id()});
}

void byte_locks_remove(file_identity_st const& file, int64_t position, int64_t size,
                       void const* owner) {
    table_st& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    std::vector<held_range_st>& ranges = ranges_of_this_process(t);
    int64_t end = end_of(position, size);
    // In place, as a lock call comes with each record change: the kept
    // ranges move down, the rare tail of a range released in its middle
    // goes past the end and moves down with the erase.
    size_t count = ranges.size(), kept = 0;
    for (size_t i = 0; i < count; ++i) {
        held_range_st r = ranges[i];
        if (r.owner != owner || !same_file(r.file, file) || r.end <= position || end <= r.start) {
            ranges[kept++] = r;
            continue;
        }
        // The parts of the range outside the released bytes stay held.
        if (r.start < position) ranges[kept++] = {r.file, r.start, position, r.owner, r.thread};
        if (end < r.end) ranges.push_back({r.file, end, r.end, r.owner, r.thread});
    }
    ranges.erase(ranges.begin() + static_cast<ptrdiff_t>(kept), ranges.begin() + static_cast<ptrdiff_t>(count));
}

void byte_locks_drop_owner(void const* owner) {
    table_st& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    std::vector<held_range_st>& ranges = ranges_of_this_process(t);
    std::erase_if(ranges, [owner](held_range_st const& r) { return r.owner == owner; });
}

}  // namespace tarvokit
