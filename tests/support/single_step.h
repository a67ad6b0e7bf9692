// Runs a piece of code in a forked child one machine instruction at a time
// under ptrace, calling back after every instruction. A test of what a
// SIGKILL may leave behind uses it to look at a file after each
// instruction: a kill can land between any two of them, and only there.
//
// The child runs `prepare`, stops, runs `traced` one instruction at a time
// (system calls count as one step each, as a kill cannot land inside
// one), stops again and exits. `after_step` runs in the parent after every
// instruction of `traced`.
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvokit::test {

struct SingleStepRun {
    bool traced = false;  // false: this system refuses ptrace (see `error`)
    uint64_t steps = 0;   // instructions run by `traced`
    std::string error;    // how the run failed, empty when it did not
};

template <typename Prepare, typename Traced, typename AfterStep>
SingleStepRun single_step(Prepare&& prepare, Traced&& traced, AfterStep&& after_step,
                          uint64_t max_steps = 20'000'000) {
    SingleStepRun run;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(77);
        prepare();
        raise(SIGSTOP);
        traced();
        raise(SIGSTOP);
        _exit(0);
    }
    auto stop = [&](std::string why) {
        kill(pid, SIGKILL);
        int ignored = 0;
        waitpid(pid, &ignored, 0);
        run.error = std::move(why);
        return run;
    };
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        run.error = "ptrace refused";
        return run;
    }
    run.traced = true;
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGSTOP) return stop("the child did not reach its start");
    for (;;) {
        if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, nullptr) != 0) return stop("PTRACE_SINGLESTEP failed");
        if (waitpid(pid, &status, 0) != pid) return stop("waitpid failed");
        if (!WIFSTOPPED(status)) return stop("the child ended while traced");
        if (WSTOPSIG(status) == SIGSTOP) break;  // `traced` returned
        if (WSTOPSIG(status) != SIGTRAP) return stop("the child got signal " + std::to_string(WSTOPSIG(status)));
        ++run.steps;
        after_step();
        if (run.steps >= max_steps) return stop("more than the allowed steps");
    }
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) run.error = "the child did not exit cleanly";
    return run;
}

}  // namespace tarvokit::test
