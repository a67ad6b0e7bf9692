// Guarded copies through a shared mapping of a file cut short while mapped:
// a copy that touches a page past the new end answers false, in any thread,
// and a fault outside a guarded copy still ends the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/mapped_copy.h"
#include "platform/store_once.h"
#include "support/temp_dir.h"

using namespace tarvokit;

namespace {

// A file of `pages` pages filled with 'x', mapped for reading and writing,
// then cut back to `kept` pages.
struct CutMapping {
    test::TempDir dir;
    int fd = -1;
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t length = 0;
    char* base = nullptr;

    CutMapping(size_t pages, size_t kept) {
        std::string path = dir / "cut.bin";
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        length = pages * page;
        std::vector<char> fill(length, 'x');
        EXPECT_EQ(::pwrite(fd, fill.data(), length, 0), static_cast<ssize_t>(length));
        void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        EXPECT_NE(block, MAP_FAILED);
        base = static_cast<char*>(block);
        EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(kept * page)), 0);
    }
    ~CutMapping() {
        ::munmap(base, length);
        ::close(fd);
    }
};

TEST(MappedCopy, CopiesWithinTheFileAndRefusesPagesPastItsEnd) {
    CutMapping map(3, 1);
    char buffer[64];
    // Inside the kept page: both directions work, and a store reaches the file.
    ASSERT_TRUE(os_mapped_read(buffer, map.base + 16, sizeof buffer));
    EXPECT_EQ(std::string(buffer, 4), "xxxx");
    ASSERT_TRUE(os_mapped_write(map.base + 8, "stored", 6));
    char on_disk[6];
    ASSERT_EQ(::pread(map.fd, on_disk, 6, 8), 6);
    EXPECT_EQ(std::string(on_disk, 6), "stored");
    // Past the end: false, in both directions, the process still running;
    // a copy that starts inside and runs past the end is refused too.
    EXPECT_FALSE(os_mapped_read(buffer, map.base + map.page, sizeof buffer));
    EXPECT_FALSE(os_mapped_write(map.base + 2 * map.page, "lost", 4));
    EXPECT_FALSE(os_mapped_read(buffer, map.base + map.page - 32, sizeof buffer));
    EXPECT_EQ(::lseek(map.fd, 0, SEEK_END), static_cast<off_t>(map.page));
    // And copies work again afterwards.
    EXPECT_TRUE(os_mapped_read(buffer, map.base, sizeof buffer));
}

// One store of each width puts down exactly its bytes at any offset, also
// across a page boundary; one that reaches a page past the file's end is
// refused and has stored nothing, not even its bytes in the kept page.
TEST(MappedCopy, StoresOnceAtEveryWidth) {
    CutMapping map(3, 2);
    char const source[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::vector<size_t> widths = {1, 2, 4, 8, 16};
    if (store_once_widest() == 32) widths.push_back(32);
    for (size_t width : widths) {
        for (size_t at : {size_t{1}, size_t{7}, map.page - width / 2}) {
            ASSERT_TRUE(os_mapped_store_once(map.base + at, source, width)) << width << " at " << at;
            std::string on_disk(width + 2, '\0');
            ASSERT_EQ(::pread(map.fd, on_disk.data(), on_disk.size(), static_cast<off_t>(at - 1)),
                      static_cast<ssize_t>(on_disk.size()));
            EXPECT_EQ(on_disk, "x" + std::string(source, width) + "x") << width << " at " << at;
            std::memset(map.base + at, 'x', width);
        }
        if (width == 1) continue;
        size_t across_end = 2 * map.page - width / 2;
        EXPECT_FALSE(os_mapped_store_once(map.base + across_end, source, width)) << width;
        std::string kept(width / 2, '\0');
        ASSERT_EQ(::pread(map.fd, kept.data(), kept.size(), static_cast<off_t>(across_end)),
                  static_cast<ssize_t>(kept.size()));
        EXPECT_EQ(kept, std::string(width / 2, 'x')) << width;
    }
}

TEST(MappedCopy, OneStoreCoversASpanWhenAWidthFitsIt) {
    size_t const wide = store_once_widest() == 32 ? 32 : 0;
    struct {
        size_t span, room, width;
    } const cases[] = {
        {1, 1, 1},  {2, 29, 2}, {3, 29, 4},  {5, 8, 8},     {9, 29, 16},
        {16, 16, 16}, {5, 6, 0}, {17, 29, 0}, {17, 64, wide}, {32, 32, wide}, {33, 64, 0},
    };
    for (auto const& c : cases)
        EXPECT_EQ(store_once_width(c.span, c.room), c.width) << c.span << " in " << c.room;
}

TEST(MappedCopy, EachThreadIsAnsweredForItsOwnFaults) {
    CutMapping map(4, 2);
    std::atomic<int> refused{0}, copied{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            char buffer[128];
            for (int i = 0; i < 200; ++i) {
                bool past = (i + t) % 2 == 0;
                char const* from = map.base + (past ? 3 * map.page : map.page) + 64;
                bool ok = os_mapped_read(buffer, from, sizeof buffer);
                (ok ? copied : refused)++;
                if (ok == past) return;  // counted wrong below
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 400);
    EXPECT_EQ(copied.load(), 400);
}

// Killed by SIGBUS, or (under a sanitizer that reports the fault itself)
// ended with a failure: anything but the clean exit that follows a fault
// swallowed by mistake.
bool ended_by_the_fault(int status) {
    if (WIFSIGNALED(status)) return WTERMSIG(status) == SIGBUS;
    return WIFEXITED(status) && WEXITSTATUS(status) != 0;
}

TEST(MappedCopyDeathTest, AFaultOutsideAGuardedCopyStillEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CutMapping map(2, 1);
            char buffer[8];
            os_mapped_read(buffer, map.base, sizeof buffer);  // installs the handler
            volatile char const* past = map.base + map.page;
            char touched = *past;
            (void)touched;
            _exit(0);
        },
        ended_by_the_fault, "");
}

}  // namespace
