// Reference counts that cost atomic instructions only once the process has
// more than one thread.
//
// glibc keeps __libc_single_threaded set while the process has one thread
// and clears it before the first other thread is created (by the engine's
// threads, a host or any library); libstdc++'s shared_ptr counts read the
// same flag. While it is set, counts change with plain loads and stores:
// only the thread doing them runs, and creating a thread orders all of its
// earlier writes before anything the new thread does. Once it is clear,
// every change is an atomic read-modify-write, the decrement with
// acquire/release ordering so that whoever frees the counted block sees
// every write made through the other references.
//
// Only pure counters use this. Steps that hand an object over between
// threads (exchanges, compare-exchanges on flags, locks) stay atomic always.
#pragma once

#include <sys/single_threaded.h>

namespace tarvokit {

// True while the process has one thread (it may become false at any thread
// creation, and then stays so).
inline bool process_has_one_thread() noexcept { return __libc_single_threaded != 0; }

// A count of references, T an integer type. The compiler's atomic built-ins
// keep <atomic> out of this header.
template <typename T>
class Counter {
public:
    constexpr Counter() noexcept : n_(0) {}
    constexpr Counter(T n) noexcept : n_(n) {}
    Counter(Counter const&) = delete;
    Counter& operator=(Counter const&) = delete;
    // Sets the count of a block no other thread can reach yet.
    Counter& operator=(T n) noexcept {
        __atomic_store_n(&n_, n, __ATOMIC_RELEASE);
        return *this;
    }

    T load() const noexcept { return __atomic_load_n(&n_, __ATOMIC_ACQUIRE); }
    operator T() const noexcept { return load(); }

    void increment() noexcept {
        if (process_has_one_thread())
            n_ = static_cast<T>(n_ + 1);
        else
            __atomic_fetch_add(&n_, 1, __ATOMIC_RELAXED);
    }
    // True when this took the count to 0.
    bool decrement() noexcept {
        if (process_has_one_thread()) return (n_ = static_cast<T>(n_ - 1)) == 0;
        return __atomic_sub_fetch(&n_, 1, __ATOMIC_ACQ_REL) == 0;
    }
    // + 1 unless the count is 0; returns the count found.
    T increment_unless_zero() noexcept {
        if (process_has_one_thread()) {
            T s = n_;
            if (s != 0) n_ = static_cast<T>(s + 1);
            return s;
        }
        T s = __atomic_load_n(&n_, __ATOMIC_RELAXED);
        while (s != 0 && !__atomic_compare_exchange_n(&n_, &s, static_cast<T>(s + 1), true,
                                                      __ATOMIC_ACQ_REL, __ATOMIC_RELAXED)) {
        }
        return s;
    }
    // - 1 unless the count is 0; returns the count found (1: this took it
    // to 0).
    T decrement_unless_zero() noexcept {
        if (process_has_one_thread()) {
            T s = n_;
            if (s != 0) n_ = static_cast<T>(s - 1);
            return s;
        }
        T s = __atomic_load_n(&n_, __ATOMIC_ACQUIRE);
        while (s != 0 && !__atomic_compare_exchange_n(&n_, &s, static_cast<T>(s - 1), true,
                                                      __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
        }
        return s;
    }
    // Adds d with a plain load and store, forced inline: for a caller that
    // has seen process_has_one_thread() and must not pay a call (the
    // interpreter's loop is past the compiler's inlining budget).
    [[gnu::always_inline]] void add_with_one_thread(T d) noexcept { n_ = static_cast<T>(n_ + d); }
    // Always atomic: used where a count changes hands between threads.
    T exchange(T n) noexcept { return __atomic_exchange_n(&n_, n, __ATOMIC_ACQ_REL); }

private:
    T n_;
};

}  // namespace tarvokit
