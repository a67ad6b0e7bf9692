// The registry of disk reservations: holders with their thread, under one
// mutex; the give-back calls run outside it, since a holder withdraws
// itself as it gives its space back.
#include "platform/disk_reservations.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace tarvokit {

namespace {

// Keeps a list of holders, each tied to a thread, and asks those of the calling thread to free
// their disk space. Holding adds or rebinds an entry and withdrawing removes it. Giving back
// copies the matching entries under the mutex, then calls them without it.
struct holder_st {
    void* holder;
    disk_give_back_fn give_back;
    std::thread::id thread;
};

std::mutex& registry_mutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<holder_st>& registry() {
    static std::vector<holder_st> holders;
    return holders;
}

}  // namespace

void disk_reservation_hold(void* holder, disk_give_back_fn give_back) {
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto& holders = registry();
    for (holder_st& h : holders) {
        // A known holder moves to the calling thread but keeps its first give-back function.
        if (h.holder != holder) continue;
        h.thread = std::this_thread::get_id();
        return;
    }
    holders.push_back({holder, give_back, std::this_thread::get_id()});
}

void disk_reservation_withdraw(void* holder) noexcept {
    std::lock_guard<std::mutex> lock(registry_mutex());
    auto& holders = registry();
    holders.erase(std::remove_if(holders.begin(), holders.end(),
                                 [holder](holder_st const& h) { return h.holder == holder; }),
                  holders.end());
}

bool disk_reservations_give_back() noexcept {
    std::vector<holder_st> mine;
    // Copying may run out of memory, and an exception leaving a noexcept function would end the
    // process.
    try {
        std::lock_guard<std::mutex> lock(registry_mutex());
        for (holder_st const& h : registry())
            if (h.thread == std::this_thread::get_id()) mine.push_back(h);
    } catch (...) {
        return false;
    }
    // Walking the copy stays valid while holders erase themselves from the registry.
    for (holder_st const& h : mine) h.give_back(h.holder);
    return !mine.empty();
}

long long os_free_disk_bytes(int fd) noexcept {
    struct statvfs info {};
    if (::fstatvfs(fd, &info) != 0) return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4,096,000 bytes.
    return static_cast<long long>(info.f_bavail) * static_cast<long long>(info.f_frsize);
}

}  // namespace tarvokit
