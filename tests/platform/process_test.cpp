// Children started without a shell: lookup, exit codes, signals, start
// failures, and the descriptors a child receives.
#include <gtest/gtest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

using namespace tarvokit;

namespace {

// The count includes ".", ".." and the descriptor opendir itself holds. These are the same in each
// call, so only the difference between two counts means anything.
int open_descriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d)) ++n;
    closedir(d);
    return n;
}

// Runs argv (shared streams) and answers the exit code, or -1000 - errno.
int run(std::vector<char const*> argv, char const* const* envp = nullptr) {
    argv.push_back(nullptr);
    pid_t pid;
    int r = os_spawn(argv.data(), envp, os_spawn_io{}, &pid);
    // Start failures land below -1000 (ENOENT, 2, gives -1002), apart from exit codes 0 to 255 and
    // from the -1 of a failed wait.
    if (r != 0) return -1000 - r;
    return os_wait_child(pid);
}

}  // namespace

// A child ended by a signal answers 128 plus its number: 9 gives 137 and 15 gives 143. "$$" is the
// shell's own process id, so the script kills itself.
TEST(Process, ExitCodesAndSignals) {
    struct Case {
        char const* script;
        int code;
    } const cases[] = {
        {"exit 0", 0},
        {"exit 3", 3},
        {"exit 255", 255},
        {"kill -9 $$", 137},
        {"kill -15 $$", 143},
    };
    for (auto const& c : cases) EXPECT_EQ(run({"sh", "-c", c.script}), c.code) << c.script;
    // With no children waitpid fails; one still running would give 0, and one ended but not waited
    // for would give its id.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no child left behind
}

TEST(Process, StartFailuresAnswerTheErrno) {
    test::TempDir dir;
    std::string plain = dir / "plain";
    // fopen creates the file without execute permission, hence EACCES below, although its text
    // would be a valid shell script.
    FILE* f = fopen(plain.c_str(), "w");
    fputs("echo hi\n", f);
    fclose(f);
    int before = open_descriptors();
    EXPECT_EQ(run({"nosuchprog_xyz"}), -1000 - ENOENT);
    EXPECT_EQ(run({""}), -1000 - ENOENT);
    EXPECT_EQ(run({plain.c_str()}), -1000 - EACCES);
    // A start that failed must have closed whatever it opened on the way.
    EXPECT_EQ(open_descriptors(), before);
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(Process, ChildSeesOnlyItsEnvironmentAndStandardDescriptors) {
    // Since dup leaves the flag off, an ordinary exec would pass this descriptor on; the child
    // lacks it only if the spawn closes it. "test -e" then exits with 1.
    int inherited = dup(1);  // no close-on-exec flag
    ASSERT_GE(inherited, 3);
    std::string probe = "test -e /proc/self/fd/" + std::to_string(inherited);
    EXPECT_EQ(run({"sh", "-c", probe.c_str()}), 1);
    close(inherited);

    char const* env[] = {"ONLY=1", nullptr};
    EXPECT_EQ(run({"sh", "-c", "test \"$ONLY\" = 1 && test -z \"$HOME\""}, env), 0);
}

TEST(Process, CaptureJoinsOutputAndErrorAndEmptiesInput) {
    int fds[2];
    ASSERT_EQ(os_pipe(fds), 0);
    EXPECT_TRUE(fcntl(fds[0], F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(fds[1], F_GETFD) & FD_CLOEXEC);
    char const* argv[] = {"sh", "-c", "echo out; echo err >&2; cat", nullptr};
    os_spawn_io io;
    io.output_fd = fds[1];
    pid_t pid;
    ASSERT_EQ(os_spawn(argv, nullptr, io, &pid), 0);
    // The parent's copy of the write end must go before the loop below, or read would never see
    // the end of the output.
    close(fds[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(fds[0]);
    // Waited for only after the pipe is drained, as a child blocked on a full pipe would never
    // exit.
    EXPECT_EQ(os_wait_child(pid), 0);
    EXPECT_EQ(text, "out\nerr\n");  // cat read an empty standard input
}

// Process 1 is not a child of the test, so there is no status to collect.
TEST(Process, WaitForAProcessNotOurChildFails) { EXPECT_EQ(os_wait_child(1), -1); }
