// Per-thread trace of running engine functions, and the crash handlers that
// print it.
//
// Nearly every engine function starts with TARVOKIT_TRACE(); the guard links a
// frame holding the function's name into the calling thread's list and unlinks
// it on every exit, also when an exception passes. The handlers for SIGABRT,
// SIGSEGV and std::terminate print that list; hosts install them, the engine
// never does.
#pragma once

#include "tarvokit/export.h"

namespace tarvokit {

struct TraceFrame {
    char const* name;
    TraceFrame* next;
};

// Thrown when an internal invariant breaks. Not a language error: it carries
// no number and has no base class.
class TARVOKIT_API assert_failed_exception {};

// The innermost frame of the calling thread. Initial-exec TLS: reached with
// one %fs-relative access, no call, from the library and from its hosts.
extern constinit thread_local TraceFrame* trace_head
    __attribute__((tls_model("initial-exec"), visibility("default")));

// Out-of-line forms of the guard's two steps, for callers that cannot use it.
// A null frame is neither linked nor unlinked (push then returns null); a
// null name is printed as "?".
TARVOKIT_API TraceFrame* trace_frame_push(TraceFrame* frame, char const* name) noexcept;
TARVOKIT_API void trace_frame_pop(TraceFrame* frame) noexcept;
TARVOKIT_API void print_trace() noexcept;
[[noreturn]] TARVOKIT_API void throw_assert_failed();

TARVOKIT_API void sig_ABRT_handler(int signal);
TARVOKIT_API void sig_SEGV_handler(int signal);
TARVOKIT_API void terminate_handler();

extern "C++" {
TARVOKIT_API extern void (*old_sig_ABRT_handler)(int);
TARVOKIT_API extern void (*old_sig_SEGV_handler)(int);
TARVOKIT_API extern void (*old_terminate_handler)();
}

// Scope guard: push at construction, pop at destruction; both inline.
class TraceGuard {
public:
    explicit TraceGuard(char const* name) noexcept {
        frame_.name = name;
        frame_.next = trace_head;
        trace_head = &frame_;
    }
    ~TraceGuard() { trace_head = frame_.next; }
    TraceGuard(TraceGuard const&) = delete;
    TraceGuard& operator=(TraceGuard const&) = delete;

private:
    TraceFrame frame_;
};

}  // namespace tarvokit

#define TARVOKIT_TRACE_CAT2(a, b) a##b
#define TARVOKIT_TRACE_CAT(a, b) TARVOKIT_TRACE_CAT2(a, b)
#define TARVOKIT_TRACE() \
    ::tarvokit::TraceGuard TARVOKIT_TRACE_CAT(tarvokit_trace_, __LINE__)(__PRETTY_FUNCTION__)

// Checks an internal invariant; a broken one throws assert_failed_exception.
#define TARVOKIT_ASSERT(cond) \
    do { if (!(cond)) ::tarvokit::throw_assert_failed(); } while (0)
