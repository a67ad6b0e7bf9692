// Records read through the mapping of a table opened exclusively: the map
// itself (bounds, writes seen at once, cuts, growth past the first
// mapping), a table's own changes and appends read back through it, and a
// shared table still seeing another opener's change at the next read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commit_harness.h"
#include "platform/file_io.h"
#include "tables/dbf/record_map.h"

namespace tarvokit::test {
namespace {

constexpr int exclusive = FileRead | FileWrite;

TEST(RecordMap, ServesOnlyWhatTheFileIsKnownToHold) {
    TempDir dir;
    int fd = os_open((dir / "f").c_str(), O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    std::string bytes(100, 'a');
    ASSERT_EQ(os_pwrite(fd, bytes.data(), bytes.size(), 0), 100);
    {
        RecordMap map;
        map.attach(fd);
        EXPECT_EQ(map.find(0, 1), nullptr);  // nothing known yet
        map.found(100);
        uint8_t const* at = map.find(0, 100);
        ASSERT_NE(at, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char const*>(at), 100), bytes);
        EXPECT_EQ(map.find(50, 51), nullptr);
        EXPECT_EQ(map.find(~uint64_t{0} - 4, 10), nullptr);

        // A write through the descriptor shows at once.
        ASSERT_EQ(os_pwrite(fd, "Z", 1, 10), 1);
        EXPECT_EQ(map.find(10, 1)[0], 'Z');

        map.cut(40);
        EXPECT_EQ(map.find(30, 20), nullptr);
        EXPECT_NE(map.find(0, 40), nullptr);

        // Growth far past the first mapping is mapped again.
        std::string more(3 << 20, 'b');
        more.back() = 'e';
        ASSERT_EQ(os_pwrite(fd, more.data(), more.size(), 100), static_cast<int64_t>(more.size()));
        uint64_t end = 100 + more.size();
        EXPECT_EQ(map.find(end - 1, 1), nullptr);
        map.found(end);
        ASSERT_NE(map.find(end - 1, 1), nullptr);
        EXPECT_EQ(map.find(end - 1, 1)[0], 'e');
        EXPECT_EQ(map.find(10, 1)[0], 'Z');
        map.reset();
        EXPECT_EQ(map.find(0, 1), nullptr);
    }
    os_close(fd);
}

constexpr size_t NUM = 0, NAME = 1;

// Whether this process has the file mapped.
bool mapped(std::string const& path) {
    std::string name = std::filesystem::canonical(path).string();
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0)
            return true;
    return false;
}

std::string make_table(TempDir const& dir, int records) {
    std::string path = dir / "t.dbf";
    create_disk_table(path, {def(3, "num"), def(2, "name", 20)});
    auto t = open_table(path, exclusive);
    for (int i = 1; i <= records; ++i) {
        t->begin_append();
        set_int(*t, NUM, i);
        t->set_string(NAME, str("name " + std::to_string(i)));
        t->update(nullptr);
    }
    return path;
}

TEST(RecordMap, ExclusiveTableReadsItsOwnChangesAndAppends) {
    TempDir dir;
    std::string path = make_table(dir, 100);
    auto t = open_table(path, exclusive);
    for (uint64_t r = 1; r <= 100; ++r) {
        t->go_to(nullptr, r);
        ASSERT_EQ(int_of(*t, NUM), static_cast<int64_t>(r));
    }
    t->go_to(nullptr, 7);
    set_int(*t, NUM, -7);
    t->update(nullptr);
    t->go_to(nullptr, 8);
    t->go_to(nullptr, 7);
    EXPECT_EQ(int_of(*t, NUM), -7);

    // Appends carry the file far past the first mapping.
    for (int i = 101; i <= 60000; ++i) {
        t->begin_append();
        set_int(*t, NUM, i);
        t->update(nullptr);
    }
    for (uint64_t r : {60000u, 101u, 7u, 45000u, 100u}) {
        t->go_to(nullptr, r);
        EXPECT_EQ(int_of(*t, NUM), r == 7 ? -7 : static_cast<int64_t>(r)) << r;
    }
    EXPECT_THROW(t->go_to(nullptr, 60001), dbf_error_record_out_of_range);
    t->go_to(nullptr, 2);
    EXPECT_EQ(text_at(*t, NAME), "name 2");
    EXPECT_TRUE(mapped(path));
    t.reset();
    EXPECT_FALSE(mapped(path));
}

TEST(RecordMap, SharedTableSeesAnotherOpenersChangeAtTheNextRead) {
    TempDir dir;
    std::string path = make_table(dir, 10);
    auto reader = open_table(path);
    auto writer = open_table(path);
    reader->go_to(nullptr, 3);
    EXPECT_EQ(int_of(*reader, NUM), 3);
    writer->go_to(nullptr, 3);
    ASSERT_TRUE(writer->lock());
    set_int(*writer, NUM, 33);
    writer->update(nullptr);
    writer->unlock_record();
    reader->go_to(nullptr, 3);
    EXPECT_EQ(int_of(*reader, NUM), 33);
    EXPECT_FALSE(mapped(path));  // every read goes to the file
}

}  // namespace
}  // namespace tarvokit::test
