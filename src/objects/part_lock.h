// PartLock: the reader/writer lock of an object part. Every section it
// guards is a few copies of values or table entries and never runs program
// code, so a waiter spins briefly and then yields instead of sleeping in the
// kernel; uncontended, a read costs two atomic operations and a write one
// and a plain store. Readers are not held back by waiting writers (as the
// system's default reader/writer lock does), so a thread may take shared
// access again while it holds it.
//
// It has the members std::shared_lock and std::unique_lock use.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>          // std::unique_lock
#include <shared_mutex>   // std::shared_lock
#include <thread>

namespace tarvokit {

class PartLock {
public:
    PartLock() = default;
    PartLock(PartLock const&) = delete;
    PartLock& operator=(PartLock const&) = delete;

    bool try_lock_shared() noexcept {
        uint32_t s = state_.load(std::memory_order_relaxed);
        return (s & writer) == 0 &&
               state_.compare_exchange_strong(s, s + 1, std::memory_order_acquire);
    }
    void lock_shared() noexcept {
        for (unsigned n = 0; !try_lock_shared(); ++n) pause(n);
    }
    void unlock_shared() noexcept { state_.fetch_sub(1, std::memory_order_release); }

    bool try_lock() noexcept {
        uint32_t s = 0;
        return state_.compare_exchange_strong(s, writer, std::memory_order_acquire);
    }
    void lock() noexcept {
        for (unsigned n = 0; !try_lock(); ++n) pause(n);
    }
    // Only the writer holds it: no reader can have come in meanwhile.
    void unlock() noexcept { state_.store(0, std::memory_order_release); }

private:
    static constexpr uint32_t writer = 0x80000000u;
    static constexpr unsigned spins_before_yield = 64;

    static void pause(unsigned n) noexcept {
        if (n < spins_before_yield) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            return;
        }
        std::this_thread::yield();
    }

    std::atomic<uint32_t> state_{0};  // writer bit, or the count of readers
};

}  // namespace tarvokit
