// Runs a function in a forked child and reports how it ended and what it
// wrote to standard error. Used by tests of code that ends the process.
#pragma once

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tarvokit::test {

struct ChildResult {
    bool exited = false;     // ended through exit/_exit
    int exit_status = -1;    // valid when exited
    int signal = 0;          // the signal that killed it, when not exited
    std::string err;         // everything written to fd 2
};

template <typename Fn>
ChildResult run_in_child(Fn&& fn) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        fn();
        _exit(0);
    }
    close(fds[1]);
    ChildResult result;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) result.err.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace tarvokit::test
