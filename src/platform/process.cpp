// Child processes over posix_spawnp, waitpid and pipe2.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tarvokit {

namespace {

// The file actions of one start: the redirections, then every other
// descriptor closed.
int build_actions(posix_spawn_file_actions_t* actions, os_spawn_io const& io) {
    int r = 0;
    if (io.output_fd >= 0) {
        r = posix_spawn_file_actions_addopen(actions, 0, "/dev/null", O_RDONLY, 0);
        if (r == 0) r = posix_spawn_file_actions_adddup2(actions, io.output_fd, 1);
        if (r == 0) r = posix_spawn_file_actions_adddup2(actions, io.output_fd, 2);
    }
    if (r == 0) r = posix_spawn_file_actions_addclosefrom_np(actions, 3);
    return r;
}

// The child starts with no blocked signals and SIGPIPE at its default,
// whatever the engine's threads have set for themselves.
int build_attributes(posix_spawnattr_t* attr) {
    sigset_t none, pipe_only;
    sigemptyset(&none);
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    int r = posix_spawnattr_setsigmask(attr, &none);
    if (r == 0) r = posix_spawnattr_setsigdefault(attr, &pipe_only);
    if (r == 0) r = posix_spawnattr_setflags(attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return r;
}

}  // namespace

int os_spawn(char const* const* argv, char const* const* envp, os_spawn_io const& io, pid_t* pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int r = posix_spawn_file_actions_init(&actions);
    if (r != 0) return r;
    r = posix_spawnattr_init(&attr);
    if (r != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    r = build_actions(&actions, io);
    if (r == 0) r = build_attributes(&attr);
    // An empty name names no program; glibc would answer the same.
    if (r == 0 && argv[0][0] == 0) r = ENOENT;
    if (r == 0)
        r = posix_spawnp(pid, argv[0], &actions, &attr, const_cast<char* const*>(argv),
                         const_cast<char* const*>(envp ? envp : environ));
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return r;
}

int os_wait_child(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, 0);
        if (r == pid) break;
        if (r < 0 && errno == EINTR) continue;
        return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int os_pipe(int fds[2]) { return pipe2(fds, O_CLOEXEC) == 0 ? 0 : errno; }

void os_error_text(int error, char* buffer, unsigned size) {
    if (size == 0) return;
    // The GNU strerror_r answers a text that may or may not be the buffer.
    char const* text = strerror_r(error, buffer, size);
    if (text != buffer) {
        strncpy(buffer, text, size - 1);
        buffer[size - 1] = 0;
    }
}

}  // namespace tarvokit
