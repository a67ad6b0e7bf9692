// Records read and written through the mapping of a table's file: the map
// itself (bounds, writes seen at once, cuts, growth past the first
// mapping), a table's own changes and appends read back through it, a
// shared table seeing another opener's changes and appends at the next
// read, a shared writer's commits made without read or write calls, a
// shared table cut short by another program (damage, never a fault), the
// bytes a mapped table leaves against those of write calls, and what a
// killed appender leaves.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "commit_harness.h"
#include "platform/disk_reservations.h"
#include "platform/file_io.h"
#include "tables/dbf/record_map.h"

namespace tarvokit::test {
namespace {

constexpr int exclusive = FileRead | FileWrite;

// The bytes the map copies from `offset` on, or what it answers instead.
std::string copied(RecordMap& map, uint64_t offset, size_t length) {
    std::string out(length, '\0');
    switch (map.copy(offset, out.data(), length)) {
        case RecordMap::Copy::copied:
            return out;
        case RecordMap::Copy::outside:
            return "(outside)";
        case RecordMap::Copy::cut:
            return "(cut)";
    }
    return "";
}

TEST(RecordMap, ServesOnlyWhatTheFileIsKnownToHold) {
    TempDir dir;
    int fd = os_open((dir / "f").c_str(), O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    std::string bytes(100, 'a');
    ASSERT_EQ(os_pwrite(fd, bytes.data(), bytes.size(), 0), 100);
    {
        RecordMap map;
        map.attach(fd);
        EXPECT_EQ(copied(map, 0, 1), "(outside)");  // nothing known yet
        map.found(100);
        EXPECT_EQ(copied(map, 0, 100), bytes);
        EXPECT_EQ(copied(map, 50, 51), "(outside)");
        EXPECT_FALSE(map.holds(~uint64_t{0} - 4, 10));
        EXPECT_EQ(map.store(0, "x", 1), RecordMap::Copy::outside);  // reading only

        // A write through the descriptor shows at once.
        ASSERT_EQ(os_pwrite(fd, "Z", 1, 10), 1);
        EXPECT_EQ(copied(map, 10, 1), "Z");

        map.cut(40);
        EXPECT_EQ(copied(map, 30, 20), "(outside)");
        EXPECT_EQ(copied(map, 0, 40).size(), 40u);

        // Growth far past the first mapping is mapped again.
        std::string more(3 << 20, 'b');
        more.back() = 'e';
        ASSERT_EQ(os_pwrite(fd, more.data(), more.size(), 100), static_cast<int64_t>(more.size()));
        uint64_t end = 100 + more.size();
        EXPECT_EQ(copied(map, end - 1, 1), "(outside)");
        map.found(end);
        EXPECT_EQ(copied(map, end - 1, 1), "e");
        EXPECT_EQ(copied(map, 10, 1), "Z");

        // Cut by another program: a copy past the end answers so, and the
        // map holds only what the file holds now.
        ASSERT_EQ(os_truncate(fd, 4096), 0);
        EXPECT_EQ(copied(map, end - 1, 1), "(cut)");
        EXPECT_FALSE(map.holds(4096, 1));
        EXPECT_EQ(copied(map, 10, 1), "Z");
        map.reset();
        EXPECT_EQ(copied(map, 0, 1), "(outside)");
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

// A file written alone is grown ahead of its stores; a write of the same
// thread that finds the disk full gets those blocks back (the file cut to
// the bytes stored), another thread's does not, and the next store grows
// the file again.
TEST(RecordMap, GrowthAheadIsGivenBackToItsOwnThread) {
    TempDir dir;
    std::string path = dir / "f";
    int fd = os_open(path.c_str(), O_RDWR | O_CREAT);
    ASSERT_GE(fd, 0);
    auto size = [&] { return std::filesystem::file_size(path); };
    {
        RecordMap map;
        ASSERT_TRUE(map.attach_writable(fd, 0, 0));
        std::string bytes(100, 'a');
        ASSERT_EQ(map.store(0, bytes.data(), bytes.size()), RecordMap::Copy::copied);
        EXPECT_GT(size(), 100u);
        bool asked_elsewhere = true;
        std::thread([&] { asked_elsewhere = disk_reservations_give_back(); }).join();
        EXPECT_FALSE(asked_elsewhere);
        EXPECT_GT(size(), 100u);
        EXPECT_TRUE(disk_reservations_give_back());
        EXPECT_EQ(size(), 100u);
        EXPECT_EQ(copied(map, 0, 100), bytes);
        EXPECT_FALSE(disk_reservations_give_back());  // nothing held any more
        ASSERT_EQ(map.store(100, "b", 1), RecordMap::Copy::copied);
        EXPECT_GT(size(), 101u);
        map.settle(101);
    }
    EXPECT_FALSE(disk_reservations_give_back());
    EXPECT_EQ(size(), 101u);
    os_close(fd);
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

// A shared reader serves counted records from its mapping: another
// opener's change (a write call), its appends (past the reader's count
// and past its first mapping), and keys of a tag pointing at them are all
// seen at the next read, by GO, SKIP and SEEK alike.
TEST(RecordMap, SharedTableSeesAnotherOpenersChangesAndAppends) {
    TempDir dir;
    std::string path = make_table(dir, 10);
    {
        auto t = open_table(path, exclusive);
        createopts_st o{};
        internal_indexdef_st name_tag = tag_def("name", "name");
        t->create_index_tag(nullptr, &o, &name_tag);
    }
    auto reader = open_with_tags(path, FileRead | FileShared);
    auto writer = open_with_tags(path, FileRead | FileWrite | FileShared);
    reader->go_to(nullptr, 3);
    EXPECT_EQ(int_of(*reader, NUM), 3);
    EXPECT_TRUE(mapped(path));
    writer->go_to(nullptr, 3);
    ASSERT_TRUE(writer->lock());
    set_int(*writer, NUM, 33);
    writer->update(nullptr);
    writer->unlock_record();
    reader->go_to(nullptr, 3);
    EXPECT_EQ(int_of(*reader, NUM), 33);

    constexpr int total = 50000;  // about 1.3 MB of records: past the first mapping
    for (int i = 11; i <= total; ++i) {
        writer->begin_append();
        set_int(*writer, NUM, i);
        writer->set_string(NAME, str("name " + std::to_string(i)));
        writer->update(nullptr);
    }
    reader->go_to(nullptr, 10);
    reader->go_next();
    ASSERT_FALSE(reader->eof());
    EXPECT_EQ(reader->recno(), 11u);
    EXPECT_EQ(int_of(*reader, NUM), 11);
    reader->go_to(nullptr, total);
    EXPECT_EQ(text_at(*reader, NAME), "name " + std::to_string(total));
    reader->go_top();
    int seen = 0;
    while (!reader->eof()) {
        ++seen;
        reader->go_next();
    }
    EXPECT_EQ(seen, total);

    // Rewritten after the reader has read it through the mapping.
    writer->go_to(nullptr, 40000);
    set_int(*writer, NUM, -4);
    writer->update(nullptr);
    reader->select_index(nullptr, String("name"), seek_forward);
    for (int i : {40000, 7, total}) {
        std::string key = "name " + std::to_string(i);
        key.resize(20, ' ');
        ASSERT_TRUE(reader->seek(reinterpret_cast<uint8_t const*>(key.data()), key.size(),
                                 seek_exact, seek_forward, false))
            << i;
        EXPECT_EQ(reader->recno(), static_cast<uint64_t>(i));
        EXPECT_EQ(int_of(*reader, NUM), i == 40000 ? -4 : i);
    }
}

// This process's read and write calls so far (/proc/self/io).
struct CallCounts {
    uint64_t reads = 0, writes = 0;
};

CallCounts calls_so_far() {
    CallCounts counts;
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "syscr:") counts.reads = value;
        if (name == "syscw:") counts.writes = value;
    }
    return counts;
}

// The calls `work` makes, less those of reading /proc/self/io itself (the
// first read of it in a process may make more, under a sanitizer).
CallCounts calls_of(std::function<void()> const& work) {
    calls_so_far();
    CallCounts a = calls_so_far(), b = calls_so_far();
    work();
    CallCounts c = calls_so_far();
    return {c.reads - b.reads - (b.reads - a.reads), c.writes - b.writes - (b.writes - a.writes)};
}

// A shared writer commits a changed record with a store into its mapping
// (the record lock's fresh copy from it too), reads the header under the
// append lock from it and writes it into it, and appends a record with one
// write call. Another opener sees every commit at once.
TEST(RecordMap, SharedWriterCommitsWithoutReadOrWriteCalls) {
    TempDir dir;
    std::string path = make_table(dir, 100);
    auto t = open_table(path, FileRead | FileWrite | FileShared);
    auto other = open_table(path, FileRead | FileShared);
    t->go_to(nullptr, 1);
    CallCounts replace = calls_of([&] {
        for (uint64_t r = 5; r <= 9; ++r) {
            t->go_to(nullptr, r);
            set_int(*t, NUM, -static_cast<int64_t>(r));
            t->update(nullptr);
        }
        t->go_to(nullptr, 20);
        ASSERT_TRUE(t->lock());
        t->set_string(NAME, str("locked"));
        t->update(nullptr);
        t->unlock_record();
    });
    EXPECT_EQ(replace.reads, 0u);
    EXPECT_EQ(replace.writes, 0u);
    CallCounts append = calls_of([&] {
        t->begin_append();
        set_int(*t, NUM, 101);
        t->update(nullptr);
        EXPECT_EQ(t->reccount(), 101u);
    });
    EXPECT_EQ(append.reads, 0u);
    EXPECT_EQ(append.writes, 1u);
    // The appended record is known to the mapping: changing it again
    // costs no call either.
    CallCounts again = calls_of([&] {
        set_int(*t, NUM, 1010);
        t->update(nullptr);
    });
    EXPECT_EQ(again.reads + again.writes, 0u);

    EXPECT_EQ(other->reccount(), 101u);
    for (uint64_t r : {5u, 9u, 20u, 101u}) {
        other->go_to(nullptr, r);
        EXPECT_EQ(int_of(*other, NUM), r == 101 ? 1010 : r == 20 ? 20 : -static_cast<int64_t>(r)) << r;
    }
    other->go_to(nullptr, 20);
    EXPECT_EQ(text_at(*other, NAME), "locked");
    t.reset();
    other.reset();
    auto reopened = open_table(path, exclusive);
    EXPECT_EQ(reopened->reccount(), 101u);
    EXPECT_EQ(std::filesystem::file_size(path),
              reopened->header_length() + 101 * reopened->record_length());
}

// What another program does: cuts the file to `size` bytes.
bool cut_file(std::string const& path, uint64_t size) {
    int fd = ::open(path.c_str(), O_RDWR);
    bool done = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    if (fd >= 0) ::close(fd);
    return done;
}

// Another program cuts a table's file far below its count while this
// process has it mapped: reading a record past the cut reports the damage
// (as the lock's fresh copy does, see lock_test), and so does a change of
// a record read before the cut, shared or written alone, which writes
// nothing: the file stays as short as it was cut, never extended again
// with zero bytes that the next open would take for records. An append
// is refused the same way. The process never dies of SIGBUS. Each case
// runs in a child of its own, which answers 0 when everything went as
// expected and the number of the failed step otherwise (a fault shows as
// 128 + SIGBUS).
TEST(RecordMap, TableCutByAnotherProgramIsDamageNotAFault) {
    constexpr int records = 4000;  // about 100 KB: many pages past the cut
    constexpr uint64_t far = 3000, near = 10;
    struct Case {
        char const* name;
        int flags;
        int (*run)(DbfFile& t, std::string const& path, uint64_t cut_to);
    };
    auto read_past_the_cut = [](DbfFile& t, std::string const& path, uint64_t cut_to) {
        if (!cut_file(path, cut_to)) return 1;
        try {
            t.go_to(nullptr, far);
            return 2;
        } catch (dbf_error_file_corruption const&) {
        }
        t.go_to(nullptr, near);
        return int_of(t, NUM) == static_cast<int64_t>(near) ? 0 : 3;
    };
    auto change_past_the_cut = [](DbfFile& t, std::string const& path, uint64_t cut_to) {
        t.go_to(nullptr, far);
        if (!t.lock()) return 1;
        if (!cut_file(path, cut_to)) return 2;
        set_int(t, NUM, -3);
        try {
            t.update(nullptr);
            return 3;
        } catch (dbf_error_file_corruption const&) {
        }
        t.revert();
        if (std::filesystem::file_size(path) != cut_to) return 4;
        return 0;
    };
    auto append_past_the_cut = [](DbfFile& t, std::string const& path, uint64_t cut_to) {
        if (!cut_file(path, cut_to)) return 1;
        t.begin_append();
        set_int(t, NUM, -4);
        try {
            t.update(nullptr);
            return 2;
        } catch (dbf_error_file_corruption const&) {
        }
        t.revert();
        if (std::filesystem::file_size(path) != cut_to) return 3;
        return 0;
    };
    Case const cases[] = {
        {"read past the cut", FileRead | FileWrite | FileShared, read_past_the_cut},
        {"read past the cut, read-only", FileRead | FileShared, read_past_the_cut},
        {"read past the cut, alone", FileRead | FileWrite, read_past_the_cut},
        {"read past the cut, read-only alone", FileRead, read_past_the_cut},
        {"change past the cut", FileRead | FileWrite | FileShared, change_past_the_cut},
        {"change past the cut, alone", FileRead | FileWrite, change_past_the_cut},
        {"append past the cut", FileRead | FileWrite | FileShared, append_past_the_cut},
        {"append past the cut, alone", FileRead | FileWrite, append_past_the_cut},
    };
    for (Case const& c : cases) {
        TempDir dir;
        std::string path = make_table(dir, records);
        int status = run_guarded([&] {
            auto t = open_table(path, c.flags);
            t->go_to(nullptr, near);  // a read-only mapping is made at a first read
            return c.run(*t, path, t->header_length() + 100 * t->record_length());
        });
        EXPECT_EQ(status, 0) << c.name << (status == 128 + SIGBUS ? ": SIGBUS" : "");
    }
}

// The bytes a table's file holds after appends (autoincrement values),
// changes, deletions and a raised autoincrement value, in two openings:
// the same whether the table was written through its mapping (opened
// exclusively) or with write calls (opened shared). While open, the
// mapped file is grown ahead of its records and cut back on demand.
Bytes written_through(TempDir const& dir, char const* name, int flags, bool* grown_ahead) {
    std::string path = dir / name;
    create_disk_table(path, {autoinc("id"), def(2, "name", 20)});
    *grown_ahead = false;
    for (int appends : {45000, 300}) {
        auto t = open_table(path, flags);
        for (int i = 1; i <= appends; ++i) {
            t->begin_append();
            t->set_string(1, str("n" + std::to_string(i)));
            t->update(nullptr);
        }
        for (uint64_t r : {1u, 777u, 44999u}) {
            t->go_to(nullptr, r);
            t->set_string(1, str("changed"));
            t->update(nullptr);
            t->go_to(nullptr, r + 1);
            t->delete_record();
            t->update(nullptr);
        }
        t->go_to(nullptr, 5);
        t->set_autoinc_fields_readwrite();
        set_int(*t, 0, 90000 + appends);
        t->update(nullptr);
        t->set_autoinc_fields_readonly();
        uint64_t counted = t->header_length() + t->reccount() * t->record_length();
        if (std::filesystem::file_size(path) > counted) *grown_ahead = true;
        t->settle_file();
        EXPECT_EQ(std::filesystem::file_size(path), counted);
        t->begin_append();
        t->update(nullptr);
    }
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(RecordMap, ExclusiveTableLeavesTheBytesWriteCallsLeave) {
    TempDir dir;
    bool mapped_grew = false, written_grew = false;
    Bytes mapped_bytes = written_through(dir, "mapped.dbf", exclusive, &mapped_grew);
    Bytes written_bytes = written_through(dir, "written.dbf", exclusive | FileShared, &written_grew);
    EXPECT_TRUE(mapped_grew);
    EXPECT_FALSE(written_grew);
    ASSERT_EQ(mapped_bytes.size(), written_bytes.size());
    EXPECT_TRUE(mapped_bytes == written_bytes);
}

// A process killed while it appends to a table it holds alone leaves the
// file grown ahead with zero bytes: every record whose update returned is
// there, and an open for writing cuts the zeros without complaint.
TEST(RecordMap, KilledAppenderLeavesEveryCommittedRecord) {
    TempDir dir;
    std::string path = make_table(dir, 0);
    constexpr int committed = 20000;
    int status = run_guarded([&] {
        auto t = open_table(path, exclusive);
        for (int i = 1;; ++i) {
            t->begin_append();
            set_int(*t, NUM, i);
            t->set_string(NAME, str("name " + std::to_string(i)));
            t->update(nullptr);
            if (i == committed) raise(SIGKILL);
        }
        return 0;
    });
    ASSERT_EQ(status, 128 + SIGKILL);
    uint64_t killed_size = std::filesystem::file_size(path);
    {
        auto t = open_table(path, FileRead);
        EXPECT_EQ(t->reccount(), static_cast<uint64_t>(committed));
        EXPECT_GT(killed_size, t->header_length() + committed * t->record_length());
    }
    auto t = open_table(path, exclusive);
    ASSERT_EQ(t->reccount(), static_cast<uint64_t>(committed));
    EXPECT_EQ(std::filesystem::file_size(path), t->header_length() + committed * t->record_length());
    for (int r : {1, 4321, committed}) {
        t->go_to(nullptr, static_cast<uint64_t>(r));
        EXPECT_EQ(int_of(*t, NUM), r);
        EXPECT_EQ(text_at(*t, NAME), "name " + std::to_string(r));
    }
}

}  // namespace
}  // namespace tarvokit::test
