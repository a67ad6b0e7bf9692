// The per-thread trace list and the crash handlers that print it.
//
// The signal handlers write with write(2) and end with _exit: stdio and exit()
// are not async-signal-safe and could deadlock or flush half-written files
// from inside a handler. A chained previous handler that returns does not
// resume the program either: returning from a SIGSEGV handler would run the
// faulting instruction again, so the process ends after it.
#include "tarvokit/trace.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <unistd.h>

namespace tarvokit {

void (*old_sig_ABRT_handler)(int) = nullptr;
void (*old_sig_SEGV_handler)(int) = nullptr;
void (*old_terminate_handler)() = nullptr;

constinit thread_local TraceFrame* trace_head = nullptr;

namespace {

void write_stderr(char const* text) noexcept {
    size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// A previous disposition counts as a handler only when it is a function.
bool is_handler(void (*fn)(int)) noexcept {
    return fn != nullptr && fn != SIG_DFL && fn != SIG_IGN && fn != SIG_ERR;
}

void crash(int signal, char const* message, void (*previous)(int)) noexcept {
    write_stderr(message);
    print_trace();
    if (is_handler(previous)) previous(signal);
    ::_exit(signal);
}

}  // namespace

TraceFrame* trace_frame_push(TraceFrame* frame, char const* name) noexcept {
    if (frame == nullptr) return nullptr;
    frame->name = name;
    frame->next = trace_head;
    trace_head = frame;
    return frame;
}

void trace_frame_pop(TraceFrame* frame) noexcept {
    if (frame == nullptr) return;
    trace_head = frame->next;
}

void print_trace() noexcept {
    for (TraceFrame const* f = trace_head; f != nullptr; f = f->next) {
        write_stderr(f->name != nullptr ? f->name : "?");
        write_stderr("\n");
    }
}

void throw_assert_failed() {
    throw assert_failed_exception();
}

void sig_ABRT_handler(int signal) {
    crash(signal, "Program abnormally terminated after SIGABRT\n", old_sig_ABRT_handler);
}

void sig_SEGV_handler(int signal) {
    crash(signal, "Program abnormally terminated after SIGSEGV\n", old_sig_SEGV_handler);
}

void terminate_handler() {
    std::exception_ptr current = std::current_exception();
    if (!current) {
        write_stderr("Program is being terminated without exception\n");
    } else {
        try {
            std::rethrow_exception(current);
        } catch (std::exception const& e) {
            write_stderr("Program is being terminated with ");
            write_stderr(e.what());
            write_stderr("\n");
        } catch (assert_failed_exception const&) {
            write_stderr("Program is being terminated tarvokit::assert_failed_exception\n");
        } catch (...) {
            write_stderr("Program is being terminated with unknown exception\n");
        }
    }
    if (old_terminate_handler != nullptr) old_terminate_handler();
    std::exit(1);
}

}  // namespace tarvokit
