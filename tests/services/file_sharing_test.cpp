// Share modes and byte-range locks of disk files, between two processes
// (a forked holder driven over pipes) and between two File objects of one
// process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "services/file.h"
#include "support/temp_dir.h"

using namespace tarvokit;
using tarvokit::test::read_file;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

using namespace std::chrono_literals;

// A second process that acquires a file (open, lock, ...), reports 'R' or
// 'E' (it threw), and on the word runs `release` and reports 'D'. It exits
// when the parent lets go of it.
class Holder {
public:
    Holder(std::function<File*()> acquire, std::function<void(File*)> release = {}) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(down[1]);
            ::close(up[0]);
            File* held = nullptr;
            char c = 'R';
            try {
                held = acquire();
            } catch (...) {
                c = 'E';
            }
            char go;
            if (::write(up[1], &c, 1) == 1 && ::read(down[0], &go, 1) == 1 && held) {
                c = 'D';
                try {
                    if (release) release(held);
                } catch (...) {
                    c = 'E';
                }
                if (::write(up[1], &c, 1) == 1) (void)!::read(down[0], &go, 1);
            }
            delete held;
            _exit(0);
        }
        ::close(down[0]);
        ::close(up[1]);
        to_child_ = down[1];
        from_child_ = up[0];
    }
    ~Holder() {
        if (to_child_ >= 0) ::close(to_child_);
        if (from_child_ >= 0) ::close(from_child_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // The child's next report.
    char report() {
        char c = '?';
        return ::read(from_child_, &c, 1) == 1 ? c : '?';
    }
    // Runs the release step; its report.
    char release() {
        char go = 'G';
        if (::write(to_child_, &go, 1) != 1) return '?';
        return report();
    }

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
};

// A lock taken on another thread, so that a test can see whether it waits.
class PendingLock {
public:
    PendingLock(File* f, int64_t position, int64_t size)
        : thread_([this, f, position, size] {
              f->lock(position, size);
              taken_ = true;
          }) {}
    ~PendingLock() {
        if (thread_.joinable()) thread_.join();
    }
    // Still waiting after a while.
    bool waiting() {
        std::this_thread::sleep_for(200ms);
        return !taken_;
    }
    bool taken() {
        thread_.join();
        return taken_;
    }

private:
    std::atomic<bool> taken_{false};
    std::thread thread_;
};

File* open_at(std::string const& path, int flags) {
    return open_file(String(path.c_str()), flags);
}

}  // namespace

TEST(FileSharing, ByteRangeLockWaitsForTheOtherProcess) {
    TempDir dir;
    std::string path = dir / "t.dbf";
    write_file(path, std::string(512, 'x'));
    Holder holder(
        [&] {
            File* f = open_at(path, 3 | 4);
            f->lock(100, 10);
            return f;
        },
        [](File* f) { f->unlock(100, 10); });
    ASSERT_EQ(holder.report(), 'R');

    std::unique_ptr<File> f(open_at(path, 3 | 4));
    EXPECT_TRUE(f->lock(110, 10));  // the neighbouring range is free
    EXPECT_TRUE(f->unlock(110, 10));
    PendingLock pending(f.get(), 105, 2);
    EXPECT_TRUE(pending.waiting());
    EXPECT_EQ(holder.release(), 'D');
    EXPECT_TRUE(pending.taken());
}

TEST(FileSharing, ShareModesBetweenProcesses) {
    struct Case {
        int held;     // flags of the other process's open
        int wanted;   // flags of this process's open
        bool refused;
    } const cases[] = {
        {3 | 4, 3, true},      // exclusive while another shares it
        {3, 3 | 4, true},      // shared while another holds it exclusively
        {3, 1, true},
        {1 | 4, 1 | 4, false}, // two sharing readers
        {3 | 4, 3 | 4, false},
    };
    TempDir dir;
    std::string path = dir / "s.dbf";
    write_file(path, "content");
    for (auto const& c : cases) {
        Holder holder([&] { return open_at(path, c.held); });
        ASSERT_EQ(holder.report(), 'R');
        bool refused = false;
        try {
            delete open_at(path, c.wanted);
        } catch (file_sharing_violation const&) {
            refused = true;
        }
        EXPECT_EQ(refused, c.refused) << c.held << " then " << c.wanted;
    }
}

TEST(FileSharing, RefusedCreateLeavesTheHoldersContent) {
    TempDir dir;
    std::string path = dir / "held.dbf";
    write_file(path, "holder's rows");
    Holder holder([&] { return open_at(path, 3); });
    ASSERT_EQ(holder.report(), 'R');
    EXPECT_THROW(create_file(String(path.c_str()), 0), file_sharing_violation);
    EXPECT_THROW(create_file(String(path.c_str()), 4), file_sharing_violation);
    EXPECT_EQ(read_file(path), "holder's rows");
}

TEST(FileSharing, TwoFilesOfOneProcessExcludeEachOther) {
    TempDir dir;
    std::string path = dir / "one.dbf";
    write_file(path, std::string(64, 'x'));
    std::unique_ptr<File> a(open_at(path, 3 | 4));
    std::unique_ptr<File> b(open_at(path, 3 | 4));
    std::unique_ptr<File> c(open_at(path, 3 | 4));

    a->lock(0, 10);
    b->lock(20, 10);
    {
        PendingLock pending(c.get(), 5, 1);
        EXPECT_TRUE(pending.waiting());
        // Closing another File of the same file keeps a's lock.
        b->close();
        EXPECT_TRUE(pending.waiting());
        a->unlock(0, 10);
        EXPECT_TRUE(pending.taken());
    }
    EXPECT_TRUE(c->unlock(5, 1));
    // b's lock went with its close.
    EXPECT_TRUE(a->lock(20, 10));
    // A zero-byte range locks nothing.
    EXPECT_TRUE(c->lock(20, 0));
}

TEST(FileSharing, ReadOnlyHolderStillExcludesWriters) {
    TempDir dir;
    std::string path = dir / "ro.dbf";
    write_file(path, std::string(64, 'x'));
    std::unique_ptr<File> reader(open_at(path, 1 | 4));
    std::unique_ptr<File> writer(open_at(path, 3 | 4));
    EXPECT_TRUE(reader->lock(0, 10));
    PendingLock pending(writer.get(), 0, 1);
    EXPECT_TRUE(pending.waiting());
    reader->unlock(0, 10);
    EXPECT_TRUE(pending.taken());
}

TEST(FileSharing, LocksOfOneFileDoNotNest) {
    TempDir dir;
    std::string path = dir / "nest.dbf";
    write_file(path, std::string(64, 'x'));
    std::unique_ptr<File> a(open_at(path, 3 | 4));
    std::unique_ptr<File> b(open_at(path, 3 | 4));
    EXPECT_TRUE(a->lock(0, 20));
    EXPECT_TRUE(a->lock(5, 5));    // already held: nothing changes, nothing waits
    EXPECT_TRUE(a->unlock(5, 5));  // releases those bytes only
    {
        PendingLock inside(b.get(), 5, 5);
        EXPECT_TRUE(inside.taken());
    }
    PendingLock pending(b.get(), 0, 1);
    EXPECT_TRUE(pending.waiting());
    EXPECT_TRUE(a->unlock(0, 20));
    EXPECT_TRUE(pending.taken());
}
