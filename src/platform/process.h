// Child processes over POSIX: start without a shell, wait, and a pipe.
//
// Children start only through posix_spawnp with a ready argument vector and
// environment; the program is looked up on this process's PATH (a name with
// "/" is a path). Every descriptor from 3 up is closed in the child, so
// nothing the engine opened leaks into it. Errors are answered as errno
// values; nothing here knows the language's types.
#pragma once

#include <sys/types.h>

namespace tarvokit {

// Where the child's standard streams go.
struct os_spawn_io {
    // -1: the child shares descriptors 0, 1 and 2 with this process.
    // Otherwise standard input is /dev/null and standard output and
    // standard error both go to this descriptor.
    int output_fd = -1;
};

// Starts argv[0] with argv and envp (both null-terminated). 0 with *pid
// set, or the errno of the failure (ENOENT for a program not found).
int os_spawn(char const* const* argv, char const* const* envp, os_spawn_io const& io, pid_t* pid);

// Waits for the child (EINTR retried): its exit status, 128 + n when
// signal n ended it, -1 when waitpid fails.
int os_wait_child(pid_t pid);

// pipe2 with O_CLOEXEC: 0, or the errno.
int os_pipe(int fds[2]);

// The text of an errno value.
void os_error_text(int error, char* buffer, unsigned size);

}  // namespace tarvokit
