// Lock requests a thread could never see granted, and cutting files short.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/stop_request.h"
#include "services/file.h"
#include "support/temp_dir.h"

using namespace tarvokit;
using tarvokit::test::read_file;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

File* open_rw(std::string const& path) { return open_file(String(path.c_str()), 3 | 4); }

// The exit code of a forked child running `body`, or -1 when it did not
// end within `seconds` (it is then killed).
template <typename Body>
int in_child(Body body, int seconds) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= seconds * 1000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The same thread asking through a second File for bytes it holds through
// the first is refused at once; released bytes, closed Files and
// neighbouring bytes do not count. A byte the table lost track of would
// make the second File wait for itself: the steps run in a child bounded
// in time, which answers the number of the first step that went wrong.
TEST(ByteLocks, SameThreadThroughAnotherFileIsRefused) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(64, 'x'));
    struct step_st {
        char file;  // 'a' or 'b'
        char call;  // Lock, Unlock, Close
        int64_t at, size;
        bool answer;
    } const steps[] = {
        {'a', 'L', 10, 10, true},
        {'b', 'L', 15, 1, false},
        {'b', 'L', 0, 11, false},
        {'b', 'L', 20, 5, true},   // the neighbouring range is free
        {'a', 'L', 12, 2, true},   // the same File: nothing changes
        {'a', 'U', 10, 3, true},
        {'b', 'L', 10, 2, true},   // released part
        {'b', 'L', 13, 1, false},  // still held part
        {'a', 'U', 16, 2, true},   // from the middle: both sides stay held
        {'b', 'L', 16, 2, true},
        {'b', 'L', 15, 1, false},
        {'b', 'L', 18, 1, false},
        {'b', 'L', 19, 1, false},
        {'b', 'U', 16, 2, true},
        {'b', 'U', 10, 2, true},
        {'a', 'C', 0, 0, true},
        {'b', 'L', 10, 10, true},
    };
    int code = in_child([&] {
        std::unique_ptr<File> a(open_rw(path));
        std::unique_ptr<File> b(open_rw(path));
        int number = 0;
        for (step_st const& s : steps) {
            ++number;
            File* f = s.file == 'a' ? a.get() : b.get();
            bool answer = true;
            if (s.call == 'L') answer = f->lock(s.at, s.size);
            else if (s.call == 'U') answer = f->unlock(s.at, s.size);
            else f->close();
            if (answer != s.answer) return number;
        }
        return 0;
    }, 5);
    EXPECT_EQ(code, 0) << "the step that went wrong (-1: a wait that never ended)";
}

// Releasing one whole range of several, first, last and middle: the
// others stay held, the released one is free to another File. A range
// the table forgot while the kernel still holds it would make the other
// File wait for ever: the child is bounded in time.
TEST(ByteLocks, ReleasingOneWholeRangeKeepsTheOthers) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(64, 'x'));
    int64_t const starts[] = {1, 3, 5, 7};
    for (int64_t released : starts) {
        int code = in_child([&] {
            std::unique_ptr<File> a(open_rw(path));
            std::unique_ptr<File> b(open_rw(path));
            for (int64_t at : starts)
                if (!a->lock(at, 1)) return 1;
            a->unlock(released, 1);
            for (int64_t at : starts) {
                bool free = b->lock(at, 1);
                if (free != (at == released)) return 2;
                if (free) b->unlock(at, 1);
            }
            return 0;
        }, 3);
        EXPECT_EQ(code, 0) << "released " << released;
    }
}

TEST(ByteLocks, AnotherThreadWaits) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(64, 'x'));
    std::unique_ptr<File> a(open_rw(path));
    std::unique_ptr<File> b(open_rw(path));
    ASSERT_TRUE(a->lock(7, 1));
    std::atomic<int> result{-1};
    std::thread other([&] { result = b->lock(7, 1) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(result, -1);  // waiting, not refused
    a->unlock(7, 1);
    other.join();
    EXPECT_EQ(result, 1);
}

// A forked child holds none of its parent's locks itself: its own File
// waits for the parent's lock rather than being refused.
TEST(ByteLocks, ForkedChildWaitsForTheParent) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(64, 'x'));
    std::unique_ptr<File> a(open_rw(path));
    ASSERT_TRUE(a->lock(3, 1));
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        alarm(10);
        std::unique_ptr<File> c(open_rw(path));
        auto start = std::chrono::steady_clock::now();
        bool granted = c->lock(3, 1);
        bool waited = std::chrono::steady_clock::now() - start > std::chrono::milliseconds(100);
        _exit(granted && waited ? 0 : 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    a->unlock(3, 1);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A fork while another thread is inside the table (taking and giving back
// a byte in a loop) leaves the child a table it can use at once: empty
// and not held by a thread the child does not have.
TEST(ByteLocks, ForkDuringAnotherThreadsLockCallsLeavesTheChildAUsableTable) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(64, 'x'));
    std::unique_ptr<File> a(open_rw(path));
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        while (!stop) {
            a->lock(0, 1);
            a->unlock(0, 1);
        }
    });
    int failed = 0;
    for (int i = 0; i < 200 && failed == 0; ++i) {
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            alarm(2);
            std::unique_ptr<File> c(open_rw(path));
            bool granted = c->lock(10, 1) && c->unlock(10, 1);
            _exit(granted ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    stop = true;
    busy.join();
    EXPECT_EQ(failed, 0);
}

// A wait that a stop request ends takes back the range claimed for it:
// the same thread asking through a third File afterwards is not refused
// on its account (it goes on to the kernel, whose wait the stop request
// ends again).
TEST(ByteLocks, AWaitEndedByAStopRequestLeavesNoClaim) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(64, 'x'));
    int code = in_child([&] {
        os_install_stop_handlers();
        std::unique_ptr<File> holder(open_rw(path)), b(open_rw(path)), c(open_rw(path));
        std::atomic<bool> taken{false}, done{false};
        std::thread other([&] {
            holder->lock(5, 1);
            taken = true;
            while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pthread_t waiting = pthread_self();
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            pthread_kill(waiting, SIGTERM);
        });
        int result = 0;
        try {
            b->lock(5, 1);
            result = 1;  // granted while another File holds the byte
        } catch (file_lock_interrupted const&) {
        }
        stopper.join();
        if (result == 0) {
            try {
                result = c->lock(5, 1) ? 2 : 3;  // 3: refused for b's claim
            } catch (file_lock_interrupted const&) {
            }
        }
        done = true;
        other.join();
        return result;
    }, 10);
    EXPECT_EQ(code, 0);
}

TEST(Truncate, DiskAndMemoryFiles) {
    TempDir dir;
    std::string path = dir / "t.bin";
    write_file(path, "0123456789");
    std::unique_ptr<File> disk(open_rw(path));
    disk->truncate(4);
    EXPECT_EQ(read_file(path), "0123");
    std::unique_ptr<File> memory(create_file(String("memory:///m.bin"), 0));
    std::string bytes(5000, 'y');
    memory->writeex(0, bytes.data(), bytes.size());
    memory->truncate(4100);
    EXPECT_EQ(memory->size(), 4100);
    memory->truncate(10);
    memory->truncate(5000);  // what was cut reads back as zeros
    char back[20] = {};
    ASSERT_EQ(memory->readex(5, back, sizeof back), sizeof back);
    EXPECT_EQ(std::string(back, 5), "yyyyy");
    EXPECT_EQ(std::string(back + 5, 15), std::string(15, '\0'));
    EXPECT_THROW(memory->truncate(-1), file_write_failed);
}
