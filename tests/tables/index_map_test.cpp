// The index file's mapping: copies inside the bytes the file is known to
// hold, the known length following writes, measures and growth past the
// mapping, and a file another program cuts under the mapping, which answers
// a damaged index instead of ending the process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "commit_harness.h"
#include "tables/index/index_file.h"
#include "tables/index/index_map.h"

namespace tarvokit::test {
namespace {

constexpr size_t NAME = 0, NUM = 1;
using Copy = IndexMap::Copy;

// A file of `size` bytes, each the low byte of its offset divided by 8.
int make_file(std::string const& path, size_t size) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i / 8);
    EXPECT_EQ(::pwrite(fd, bytes.data(), size, 0), static_cast<ssize_t>(size));
    return fd;
}

TEST(IndexMap, CopiesOnlyWhatTheFileIsKnownToHold) {
    TempDir dir;
    int fd = make_file(dir / "f", 3000);
    IndexMap map;
    map.attach(fd, true, 3000);
    ASSERT_TRUE(map.attached());
    uint8_t block[512] = {};
    EXPECT_EQ(map.read(2048, block, 512), Copy::done);
    EXPECT_EQ(block[0], static_cast<uint8_t>(2048 / 8));
    EXPECT_EQ(map.read(2560, block, 512), Copy::outside);  // ends past 3000
    EXPECT_EQ(map.write(2560, block, 512), Copy::outside);

    // A store is the file's at once.
    uint8_t mark[4] = {'T', 'V', 'K', '~'}, seen[4] = {};
    EXPECT_EQ(map.write(16, mark, 4), Copy::done);
    EXPECT_EQ(::pread(fd, seen, 4, 16), 4);
    EXPECT_EQ(std::memcmp(seen, mark, 4), 0);

    // Appended with a write call, then known without a measure; past the
    // first mapping too, which is made again larger.
    std::vector<uint8_t> tail(3 << 20, 0xAB);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), 3000), static_cast<ssize_t>(tail.size()));
    map.holds(3000 + tail.size());
    EXPECT_EQ(map.read(3000 + tail.size() - 512, block, 512), Copy::done);
    EXPECT_EQ(block[511], 0xAB);
    EXPECT_EQ(map.write(3000 + tail.size() - 4, mark, 4), Copy::done);

    // Measured shorter (cut back by this process): the rest is outside.
    ASSERT_EQ(::ftruncate(fd, 1024), 0);
    map.measured(1024);
    EXPECT_EQ(map.read(1024, block, 512), Copy::outside);
    EXPECT_EQ(map.read(512, block, 512), Copy::done);
    ::close(fd);
}

TEST(IndexMap, ReadOnlyMappingAnswersOutsideToStores) {
    TempDir dir;
    int fd = make_file(dir / "f", 2048);
    ::close(fd);
    int read_fd = ::open((dir / "f").c_str(), O_RDONLY);
    IndexMap map;
    map.attach(read_fd, true, 2048);  // the descriptor refuses writing
    ASSERT_TRUE(map.attached());
    EXPECT_FALSE(map.writable());
    uint8_t block[8] = {};
    EXPECT_EQ(map.read(8, block, 8), Copy::done);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(map.write(8, block, 8), Copy::outside);
    ::close(read_fd);
}

// Another program cuts the file below what the mapping knows: a copy from a
// page past the new end answers cut (it would fault), and the known length
// is measured again, so the next copy there is outside.
TEST(IndexMap, FileCutUnderTheMappingAnswersCut) {
    TempDir dir;
    int fd = make_file(dir / "f", 16384);
    IndexMap map;
    map.attach(fd, true, 16384);
    ASSERT_EQ(::ftruncate(fd, 100), 0);
    uint8_t block[512] = {};
    EXPECT_EQ(map.read(8192, block, 512), Copy::cut);
    EXPECT_EQ(map.known(), 100u);
    EXPECT_EQ(map.read(8192, block, 512), Copy::outside);
    map.measured(16384);  // wrongly: the store past the end still answers cut
    EXPECT_EQ(map.write(12288, block, 512), Copy::cut);
    EXPECT_EQ(map.read(0, block, 100), Copy::done);
    ::close(fd);
}

// A shared writer whose tag's nodes another program cut away (the file
// keeps its first page, with the stamp unchanged, so nothing tells the
// writer the file changed) is refused with the index's damage when its next
// change reads them, and lives on. The changed tag's leaf lies on the
// second page, wholly past the cut: a plain copy from it would fault.
TEST(IndexMap, WriterOfAnIndexCutUnderItsMappingIsToldOfDamage) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    std::string cdx = dir / "t.cdx";
    int status = run_guarded([&] {
        auto t = open_with_tags(path, FileRead | FileWrite | FileShared);
        Index* num = t->find_tag(str("NUM"));
        if (num == nullptr || num->header().root < 4096) return 4;
        auto change = [&](uint64_t record) {
            t->go_to(nullptr, record);
            set_int(*t, NUM, 100 + static_cast<int64_t>(record));
            t->update(nullptr);
        };
        change(3);  // the stamp this process wrote is the next lock's
        t->get_index_file()->cache().clear();
        if (::truncate(cdx.c_str(), 1536) != 0) return 3;
        try {
            change(5);
        } catch (dbf_index_file_corrupted const&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "128 + " << SIGBUS << " is a fault";
}

// A reader, which takes no lock, meets the same cut on its next move.
TEST(IndexMap, ReaderOfAnIndexCutUnderItsMappingIsToldOfDamage) {
    TempDir dir;
    std::string path = make_tagged_table(dir, "t.dbf", 40);
    std::string cdx = dir / "t.cdx";
    int status = run_guarded([&] {
        auto t = open_with_tags(path, FileRead | FileShared);
        Index* num = t->find_tag(str("NUM"));
        if (num == nullptr || num->header().root < 4096) return 4;
        t->set_order(num);
        t->go_top();  // the stamp read after the move is the next move's
        t->get_index_file()->cache().clear();
        if (::truncate(cdx.c_str(), 1536) != 0) return 3;
        try {
            t->go_bottom();
        } catch (dbf_index_file_corrupted const&) {
            return 0;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "128 + " << SIGBUS << " is a fault";
}

}  // namespace
}  // namespace tarvokit::test
