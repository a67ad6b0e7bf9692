// Guarded copies through sigsetjmp and a SIGBUS handler that jumps back to
// the copy that faulted. Each thread has its own guard, so a fault is
// answered only in the thread whose copy caused it, and only when its
// address lies inside the mapped range that copy was given.
#include "platform/mapped_copy.h"

#include <setjmp.h>
#include <signal.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/store_once.h"

namespace tarvokit {

namespace {

struct CopyGuard {
    sigjmp_buf resume;
    char const* begin;  // the mapped range of the copy
    char const* end;
};

// Initial-exec: the handler reads it with no call that might allocate.
thread_local CopyGuard* active_guard __attribute__((tls_model("initial-exec"))) = nullptr;

struct sigaction previous_action;
std::once_flag handler_installed;
// Set once the handler is in place: every later copy checks this flag
// instead of going through the once-flag's call.
std::atomic<bool> handler_ready{false};

void pass_on(int signal_number, siginfo_t* info, void* context) {
    if ((previous_action.sa_flags & SA_SIGINFO) != 0) {
        if (previous_action.sa_sigaction != nullptr) {
            previous_action.sa_sigaction(signal_number, info, context);
            return;
        }
    } else if (previous_action.sa_handler != SIG_DFL && previous_action.sa_handler != SIG_IGN) {
        previous_action.sa_handler(signal_number);
        return;
    }
    // The default action: returning runs the faulting access again, which
    // now ends the process as if no handler had been installed.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
}

void on_bus_error(int signal_number, siginfo_t* info, void* context) {
    CopyGuard* guard = active_guard;
    char const* at = static_cast<char const*>(info->si_addr);
    if (guard != nullptr && at >= guard->begin && at < guard->end) {
        active_guard = nullptr;
        siglongjmp(guard->resume, 1);
    }
    pass_on(signal_number, info, context);
}

void install_handler() {
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    // No deferral: the jump back leaves the signal unblocked, as sigsetjmp
    // without the mask does not restore it.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previous_action);
    handler_ready.store(true, std::memory_order_release);
}

// The copy itself, kept out of line so that nothing of it moves across the
// guard's setting and clearing.
template <typename CopyFn>
[[gnu::noinline]] bool guarded(CopyFn copy, char const* mapped, size_t length) noexcept {
    if (!handler_ready.load(std::memory_order_acquire)) std::call_once(handler_installed, install_handler);
    CopyGuard guard;
    guard.begin = mapped;
    guard.end = mapped + length;
    if (sigsetjmp(guard.resume, 0) != 0) return false;
    active_guard = &guard;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    copy();
    std::atomic_signal_fence(std::memory_order_seq_cst);
    active_guard = nullptr;
    return true;
}

}  // namespace

bool os_mapped_read(void* target, void const* source, size_t length) noexcept {
    return guarded([=] { std::memcpy(target, source, length); }, static_cast<char const*>(source), length);
}

bool os_mapped_write(void* target, void const* source, size_t length) noexcept {
    return guarded([=] { std::memcpy(target, source, length); }, static_cast<char const*>(target), length);
}

bool os_mapped_store_once(void* target, void const* source, size_t width) noexcept {
    return guarded([=] { store_once(target, source, width); }, static_cast<char const*>(target), width);
}

}  // namespace tarvokit
