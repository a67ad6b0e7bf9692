// The bounded, guarded shared mapping of a file: copies inside the bytes the
// file is known to hold, the bound following write calls, measures and
// growth past the mapping, a read-only descriptor's mapping, and a file
// another program cuts under the mapping, which answers cut instead of
// ending the process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/shared_map.h"
#include "support/temp_dir.h"

namespace tarvokit::test {
namespace {

using Copy = SharedMap::Copy;

// A file of `size` bytes, each the low byte of its offset divided by 8.
int make_file(std::string const& path, size_t size) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i / 8);
    EXPECT_EQ(::pwrite(fd, bytes.data(), size, 0), static_cast<ssize_t>(size));
    return fd;
}

TEST(SharedMap, CopiesOnlyWhatTheFileIsKnownToHold) {
    TempDir dir;
    int fd = make_file(dir / "f", 3000);
    SharedMap map;
    map.attach(fd, true, 3000);
    ASSERT_TRUE(map.attached());
    uint8_t block[512] = {};
    EXPECT_EQ(map.read(2048, block, 512), Copy::copied);
    EXPECT_EQ(block[0], static_cast<uint8_t>(2048 / 8));
    EXPECT_EQ(map.read(2560, block, 512), Copy::outside);  // ends past 3000
    EXPECT_EQ(map.write(2560, block, 512), Copy::outside);

    // A store is the file's at once.
    uint8_t mark[4] = {'T', 'V', 'K', '~'}, seen[4] = {};
    EXPECT_EQ(map.write(16, mark, 4), Copy::copied);
    EXPECT_EQ(::pread(fd, seen, 4, 16), 4);
    EXPECT_EQ(std::memcmp(seen, mark, 4), 0);

    // Appended with a write call, then known without a measure; past the
    // first mapping too, which is made again larger.
    std::vector<uint8_t> tail(3 << 20, 0xAB);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), 3000), static_cast<ssize_t>(tail.size()));
    map.grew(3000 + tail.size());
    EXPECT_EQ(map.read(3000 + tail.size() - 512, block, 512), Copy::copied);
    EXPECT_EQ(block[511], 0xAB);
    EXPECT_EQ(map.write(3000 + tail.size() - 4, mark, 4), Copy::copied);

    // Measured shorter (cut back by this process): the rest is outside.
    ASSERT_EQ(::ftruncate(fd, 1024), 0);
    map.measured(1024);
    EXPECT_EQ(map.read(1024, block, 512), Copy::outside);
    EXPECT_EQ(map.read(512, block, 512), Copy::copied);
    ::close(fd);
}

TEST(SharedMap, ReadOnlyMappingAnswersOutsideToStores) {
    TempDir dir;
    int fd = make_file(dir / "f", 2048);
    ::close(fd);
    int read_fd = ::open((dir / "f").c_str(), O_RDONLY);
    SharedMap map;
    map.attach(read_fd, true, 2048);  // the descriptor refuses writing
    ASSERT_TRUE(map.attached());
    EXPECT_FALSE(map.writable());
    uint8_t block[8] = {};
    EXPECT_EQ(map.read(8, block, 8), Copy::copied);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(map.write(8, block, 8), Copy::outside);
    ::close(read_fd);
}

// Another program cuts the file below what the mapping knows: a copy from a
// page past the new end answers cut (it would fault), and the known length
// is measured again, so the next copy there is outside.
TEST(SharedMap, FileCutUnderTheMappingAnswersCut) {
    TempDir dir;
    int fd = make_file(dir / "f", 16384);
    SharedMap map;
    map.attach(fd, true, 16384);
    ASSERT_EQ(::ftruncate(fd, 100), 0);
    uint8_t block[512] = {};
    EXPECT_EQ(map.read(8192, block, 512), Copy::cut);
    EXPECT_EQ(map.known(), 100u);
    EXPECT_EQ(map.read(8192, block, 512), Copy::outside);
    map.measured(16384);  // wrongly: the store past the end still answers cut
    EXPECT_EQ(map.write(12288, block, 512), Copy::cut);
    EXPECT_EQ(map.read(0, block, 100), Copy::copied);
    ::close(fd);
}

}  // namespace
}  // namespace tarvokit::test
