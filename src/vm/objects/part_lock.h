// PartLock: the reader/writer lock of an object part. Every section it
// guards is a few copies of values or table entries and never runs program
// code, so a waiter spins briefly and then yields instead of sleeping in the
// kernel; uncontended, a read costs two atomic operations and a write one
// and a plain store. Readers are not held back by waiting writers (as the
// system's default reader/writer lock does), so a thread may take shared
// access again while it holds it.
//
// While the process has one thread (glibc's __libc_single_threaded, cleared
// before any other thread is created), the state moves by plain loads and
// stores: nothing else looks at it, no section is held when a thread is
// created (sections never run code that could create one), and creating
// the thread orders those stores before anything the new thread does.
//
// It has the members std::shared_lock and std::unique_lock use.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>          // std::unique_lock
#include <shared_mutex>   // std::shared_lock
#include <thread>

#include "tarvokit/ref_count.h"

namespace tarvokit {

class PartLock {
public:
    PartLock() = default;
    PartLock(PartLock const&) = delete;
    PartLock& operator=(PartLock const&) = delete;

    bool try_lock_shared() noexcept {
        uint32_t s = state_.load(std::memory_order_relaxed);
        if (one_thread()) {
            if (s & writer) return false;
            state_.store(s + 1, std::memory_order_relaxed);
            return true;
        }
        return (s & writer) == 0 &&
               state_.compare_exchange_strong(s, s + 1, std::memory_order_acquire);
    }
    void lock_shared() noexcept {
        for (unsigned n = 0; !try_lock_shared(); ++n) pause(n);
    }
    void unlock_shared() noexcept {
        if (one_thread())
            state_.store(state_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        else
            state_.fetch_sub(1, std::memory_order_release);
    }

    bool try_lock() noexcept {
        if (one_thread()) {
            if (state_.load(std::memory_order_relaxed) != 0) return false;
            state_.store(writer, std::memory_order_relaxed);
            return true;
        }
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

    static bool one_thread() noexcept { return process_has_one_thread(); }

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
