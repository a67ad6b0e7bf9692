// The per-thread trace list and the crash handlers, run in child processes.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

#include "support/child_process.h"
#include "tarvokit/trace.h"

using namespace tarvokit;
using tarvokit::test::run_in_child;

namespace {

// Runs the signal and terminate handlers inside child processes, because they end the process they
// run in, and compares the exit status and the exact stderr text that come back. The helpers nest
// TraceGuard objects, so the names on a thread's list match the scopes open when the handler is
// entered. A test body sets up its list, enters a handler by a direct call or a real signal, and
// the parent asserts that the child exited before it looks at the rest. Only the assertion macro
// is tested without a child, since it just throws.
void crash_in_c() {
    TraceGuard g("c");
    sig_SEGV_handler(SIGSEGV);
}
void crash_in_b() {
    TraceGuard g("b");
    crash_in_c();
}
void crash_in_a() {
    TraceGuard g("a");
    crash_in_b();
}

// The whole signature is compared as text by TheMacroPushesTheFunctionsOwnName, so renaming the
// function, changing its types or moving it out of the unnamed namespace breaks that test.
int traced_function(int x) {
    TARVOKIT_TRACE();
    sig_SEGV_handler(SIGSEGV);
    return x;
}

// The guard for "b" is destroyed while the exception leaves this function, before the caller's
// catch block runs.
void throw_in_b() {
    TraceGuard g("b");
    throw std::runtime_error("leave b");
}

}  // namespace

TEST(Trace, NestedCallsPrintInnermostFirst) {
    auto r = run_in_child([] { crash_in_a(); });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, SIGSEGV);
    EXPECT_EQ(r.err, "Program abnormally terminated after SIGSEGV\nc\nb\na\n");
}

TEST(Trace, TheMacroPushesTheFunctionsOwnName) {
    auto r = run_in_child([] { traced_function(1); });
    ASSERT_TRUE(r.exited);
    // The spelling {anonymous} is how GCC writes an unnamed namespace; another compiler may write
    // it differently.
    EXPECT_EQ(r.err,
              "Program abnormally terminated after SIGSEGV\n"
              "int {anonymous}::traced_function(int)\n");
}

TEST(Trace, UnwoundFramesLeaveTheList) {
    auto r = run_in_child([] {
        TraceGuard g("a");
        try {
            throw_in_b();
        } catch (std::exception const&) {
        }
        sig_ABRT_handler(SIGABRT);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, SIGABRT);
    EXPECT_EQ(r.err, "Program abnormally terminated after SIGABRT\na\n");
}

TEST(Trace, ThreadWithoutFramesPrintsOnlyTheMessage) {
    auto r = run_in_child([] {
        TraceGuard g("main-only");
        // The handler runs on the new thread, whose list is empty, so "main-only" must not appear.
        std::thread t([] { sig_ABRT_handler(SIGABRT); });
        t.join();
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.err, "Program abnormally terminated after SIGABRT\n");
}

TEST(Trace, PreviousSignalHandlerIsChained) {
    auto r = run_in_child([] {
        // Adding 100 keeps this status apart from the plain signal number that the handler itself
        // exits with.
        old_sig_SEGV_handler = [](int sig) { _exit(100 + sig); };
        sig_SEGV_handler(SIGSEGV);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 100 + SIGSEGV);
}

TEST(Trace, PreviousHandlerThatReturnsStillEndsTheProcess) {
    auto r = run_in_child([] {
        // The chained handler returns here, so the text must end with "chained"; a "resumed" line
        // would mean that control came back to the interrupted code.
        old_sig_SEGV_handler = [](int) { (void)!write(STDERR_FILENO, "chained\n", 8); };
        TraceGuard g("f");
        sig_SEGV_handler(SIGSEGV);
        (void)!write(STDERR_FILENO, "resumed\n", 8);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, SIGSEGV);
    EXPECT_EQ(r.err, "Program abnormally terminated after SIGSEGV\nf\nchained\n");
}

TEST(Trace, InstalledHandlersCatchRealSignals) {
    auto segv = run_in_child([] {
        std::signal(SIGSEGV, sig_SEGV_handler);
        TraceGuard g("outer");
        TraceGuard h("inner");
        std::raise(SIGSEGV);
    });
    ASSERT_TRUE(segv.exited);
    EXPECT_EQ(segv.exit_status, SIGSEGV);
    EXPECT_EQ(segv.err, "Program abnormally terminated after SIGSEGV\ninner\nouter\n");

    auto abrt = run_in_child([] {
        std::signal(SIGABRT, sig_ABRT_handler);
        TraceGuard g("aborting");
        // If the installed handler returned, abort would still kill the child by signal and the
        // check of exited would fail.
        std::abort();
    });
    ASSERT_TRUE(abrt.exited);
    EXPECT_EQ(abrt.exit_status, SIGABRT);
    EXPECT_EQ(abrt.err, "Program abnormally terminated after SIGABRT\naborting\n");
}

TEST(Trace, EachThreadPrintsItsOwnList) {
    auto r = run_in_child([] {
        TraceGuard g("main-frame");
        std::thread t([] {
            TraceGuard a("thread-a");
            TraceGuard b("thread-b");
            sig_ABRT_handler(SIGABRT);
        });
        t.join();
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.err, "Program abnormally terminated after SIGABRT\nthread-b\nthread-a\n");
}

TEST(Trace, DefaultDispositionCountsAsNoHandler) {
    auto r = run_in_child([] {
        // SIG_DFL is a marker and not a function to call, so the handler has to recognise it and
        // exit with the signal number.
        old_sig_ABRT_handler = SIG_DFL;
        sig_ABRT_handler(SIGABRT);
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, SIGABRT);
}

TEST(Trace, TerminateHandlerNamesTheException) {
    struct Case {
        void (*raise)();
        char const* text;
    };
    Case cases[] = {
        {[] { throw std::runtime_error("x"); }, "Program is being terminated with x\n"},
        {[] { throw assert_failed_exception(); },
         "Program is being terminated tarvokit::assert_failed_exception\n"},
        {[] { throw 42; }, "Program is being terminated with unknown exception\n"},
    };
    for (auto const& c : cases) {
        auto r = run_in_child([&] {
            try {
                c.raise();
            } catch (...) {
                // Called inside the catch block, so that the caught exception is still the current
                // one when the handler looks for it.
                terminate_handler();
            }
        });
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.text);
    }
}

TEST(Trace, TerminateWithoutExceptionExitsWithOne) {
    auto r = run_in_child([] { terminate_handler(); });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "Program is being terminated without exception\n");
}

TEST(Trace, AssertMacroThrowsOnlyWhenBroken) {
    EXPECT_NO_THROW(TARVOKIT_ASSERT(1 + 1 == 2));
    EXPECT_THROW(TARVOKIT_ASSERT(1 + 1 == 3), assert_failed_exception);
}
