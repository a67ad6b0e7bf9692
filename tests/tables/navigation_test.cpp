// Moving through tables in file order, the read-ahead window, and the end
// of a file that another writer may still be extending.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "table_harness.h"

namespace tarvokit::test {
namespace {

constexpr int C = 2;

uint8_t first_byte(DbfFile const& t) { return t.current_image()[1]; }

bool blank(DbfFile const& t) {
    return std::memcmp(t.current_image(), t.blank_record(), t.record_length()) == 0;
}

void expect_at(DbfFile const& t, uint64_t recno, bool bof, bool eof) {
    EXPECT_EQ(t.recno(), recno);
    EXPECT_EQ(t.bof(), bof);
    EXPECT_EQ(t.eof(), eof);
    EXPECT_EQ(std::memcmp(t.current_image(), t.old_image(), t.record_length()), 0);
}

TEST(DbfNavigation, EmptyTable) {
    auto t = open_image(created_image({def(C, "A", 4)}));
    EXPECT_EQ(t->reccount(), 0u);
    t->go_top();
    expect_at(*t, 1, true, true);
    EXPECT_TRUE(blank(*t));
    t->go_next();
    expect_at(*t, 1, true, true);
    t->go_bottom();
    expect_at(*t, 1, true, true);
    EXPECT_TRUE(blank(*t));
}

TEST(DbfNavigation, BothEnds) {
    auto t = open_image(with_records(created_image({def(C, "A", 4)}), 3, 'x'));
    EXPECT_EQ(t->reccount(), 3u);
    t->go_top();
    expect_at(*t, 1, false, false);
    EXPECT_EQ(first_byte(*t), 1);
    t->go_next();
    t->go_next();
    expect_at(*t, 3, false, false);
    EXPECT_EQ(first_byte(*t), 3);
    t->go_next();
    expect_at(*t, 4, false, true);
    EXPECT_TRUE(blank(*t));
    t->go_next();
    expect_at(*t, 4, false, true);
    t->go_prev();
    expect_at(*t, 3, false, false);
    t->go_prev();
    expect_at(*t, 2, false, false);
    EXPECT_EQ(first_byte(*t), 2);
    t->go_top();
    t->go_prev();
    expect_at(*t, 1, true, false);
    EXPECT_EQ(first_byte(*t), 1);
    EXPECT_TRUE(throws<dbf_error_bof>([&] { t->go_prev(); }));
    t->go_bottom();
    expect_at(*t, 3, false, false);
    t->go_eof();
    expect_at(*t, 4, false, true);
    EXPECT_TRUE(blank(*t));
}

TEST(DbfNavigation, GoToOutOfRangeLeavesThePosition) {
    auto t = open_image(with_records(created_image({def(C, "A", 4)}), 3, 'x'));
    t->go_to(nullptr, 2);
    expect_at(*t, 2, false, false);
    EXPECT_EQ(first_byte(*t), 2);
    for (uint64_t bad : {uint64_t{0}, uint64_t{4}, uint64_t{1} << 62, ~uint64_t{0}}) {
        EXPECT_TRUE(throws<dbf_error_record_out_of_range>([&] { t->go_to(nullptr, bad); })) << bad;
        expect_at(*t, 2, false, false);
        EXPECT_EQ(first_byte(*t), 2);
    }
}

TEST(DbfNavigation, ReadAheadWindowCapacity) {
    EXPECT_EQ(open_image(created_image({def(C, "A", 99)}))->readahead_capacity(), 136u);
    EXPECT_EQ(open_image(created_image({def(C, "A", 254), def(C, "B", 245)}))->readahead_capacity(),
              10u);
    EXPECT_EQ(open_image(created_image({def(C, "A", 3)}))->readahead_capacity(), 1024u);
}

TEST(DbfNavigation, ForwardScanReadsWholeWindows) {
    Bytes image = with_records(created_image({def(C, "A", 99)}), 300, 'r');
    auto* counting = new CountingFile(memory_file_of(image));
    std::unique_ptr<DbfFile> t(DbfFile::open(counting));
    counting->reads.clear();
    uint64_t seen = 0;
    for (t->go_top(); !t->eof(); t->go_next()) {
        ++seen;
        ASSERT_EQ(first_byte(*t), seen % 256);
    }
    EXPECT_EQ(seen, 300u);
    std::vector<size_t> records;
    for (auto const& r : counting->reads) records.push_back(r.got / 100);
    EXPECT_EQ(records, (std::vector<size_t>{136, 136, 28, 0}));
    EXPECT_EQ(counting->reads[1].position, static_cast<int64_t>(t->header_length() + 136 * 100));
}

// An operation entered again while one runs on the same table is refused,
// and the running one keeps its mark until it ends.
TEST(DbfNavigation, ReentryIsRefused) {
    Bytes image = with_records(created_image({def(C, "A", 4)}), 2, 'x');
    auto* counting = new CountingFile(memory_file_of(image));
    std::unique_ptr<DbfFile> t(DbfFile::open(counting));
    int refused = 0;
    counting->on_read = [&] {
        refused += throws<dbf_illegal_recursion>([&] { t->go_next(); });
        refused += throws<dbf_illegal_recursion>([&] { t->set_string(0, String("y")); });
    };
    t->go_top();
    EXPECT_EQ(refused, 2);
    counting->on_read = [&] { t->go_next(); };
    EXPECT_TRUE(throws<dbf_illegal_recursion>([&] { t->go_to(nullptr, 2); }));
    counting->on_read = nullptr;
    t->go_to(nullptr, 2);  // the mark was dropped when the exception left
    EXPECT_EQ(t->recno(), 2u);
}

// Bytes after the last counted record: a writer may be appending, or an
// append died half written. They end the table; they are no damage.
TEST(DbfNavigation, BytesAfterTheLastRecord) {
    for (size_t stray : {1u, 2u, 5u, 99u}) {
        Bytes image = with_records(created_image({def(C, "A", 99)}), 3, 'x');
        image.insert(image.end(), stray, 0x1A);
        auto t = open_image(image);
        t->go_top();
        t->go_next();
        t->go_next();
        t->go_next();
        expect_at(*t, 4, false, true);
        EXPECT_TRUE(throws<dbf_error_record_out_of_range>([&] { t->go_to(nullptr, 4); }));
        t->go_bottom();
        expect_at(*t, 3, false, false);
    }
}

class DiskTable : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(mkdtemp(dir), nullptr);
        path = std::string(dir) + "/t.dbf";
        Bytes image = with_records(created_image({def(C, "A", 9)}), 3, 'd');
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
        header_length = le16(image, 8);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<DbfFile> open(int flags) {
        return std::unique_ptr<DbfFile>(DbfFile::open(open_file(String(path.c_str()), flags)));
    }

    char dir[32] = "/tmp/tarvokit-nav-XXXXXX";
    std::string path;
    size_t header_length = 0;
};

// A record counted by the header but cut short is damage.
TEST_F(DiskTable, ShortRecordWithinTheCountIsCorruption) {
    auto t = open(FileRead);
    std::filesystem::resize_file(path, header_length + 25);
    EXPECT_TRUE(throws<dbf_error_file_corruption>([&] { t->go_to(nullptr, 3); }));
    t->go_top();
    t->go_next();
    EXPECT_TRUE(throws<dbf_error_file_corruption>([&] { t->go_next(); }));
}

TEST_F(DiskTable, RecordsAppendedByAnotherWriterAreSeen) {
    auto t = open(FileRead | FileShared);
    t->go_bottom();
    expect_at(*t, 3, false, false);
    t->go_next();
    EXPECT_TRUE(t->eof());
    {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(0, std::ios::end);
        f.write(" 4abcdefgh", 10);
        f.seekp(4);
        char count[4] = {4, 0, 0, 0};
        f.write(count, 4);
    }
    t->go_next();  // at the end, the same place is read again
    expect_at(*t, 4, false, false);
    EXPECT_EQ(first_byte(*t), '4');
    EXPECT_GE(t->reccount(), 4u);
    t->go_to(nullptr, 4);
    EXPECT_EQ(t->recno(), 4u);
}

TEST_F(DiskTable, OpenChecksTheRecordCountAgainstTheFile) {
    open(FileRead);
    open(FileRead | FileWrite);
    uint64_t counted = std::filesystem::file_size(path);
    {
        std::ofstream f(path, std::ios::binary | std::ios::app);
        f.write(" 4abcdefgh", 10);
    }
    // A record the header does not count: a read-only open leaves it, an
    // open for writing cuts it off.
    open(FileRead);
    EXPECT_EQ(std::filesystem::file_size(path), counted + 10);
    open(FileRead | FileWrite);
    EXPECT_EQ(std::filesystem::file_size(path), counted);
    std::filesystem::resize_file(path, header_length + 25);
    EXPECT_TRUE(throws<dbf_invalid_reccount_detected>([&] { open(FileRead); }));
    EXPECT_TRUE(throws<dbf_invalid_reccount_detected>([&] { open(FileRead | FileWrite); }));
}

// Bytes past the counted records: what a writer killed between the record
// and the header leaves (at most one record, or part of one) is cut by an
// open for writing, and the end-of-file byte of other programs alone is
// left where it is; more than that is a damaged count, and every open for
// writing is refused with the file left byte for byte as it was, while a
// read-only open reads the records the header counts.
TEST_F(DiskTable, OpenForWritingCutsOnlyWhatAKilledAppendLeaves) {
    auto bytes_of = [&] {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    };
    Bytes whole = bytes_of();  // three records of 10 bytes
    struct {
        char const* what;
        uint32_t count;    // the header's count
        std::string tail;  // bytes after the three records
        bool cut;
        size_t kept = 0;  // bytes past the records an open for writing leaves
    } const cases[] = {
        {"end-of-file byte", 3, "\x1a", true, 1},
        {"part of a record", 3, " 4abc", true},
        {"one whole record", 3, " 4abcdefgh", true},
        {"a record and a byte", 3, " 4abcdefgh\x1a", false},
        {"count one behind", 2, "", true},
        {"count two behind", 1, "", false},
        {"count zero", 0, "", false},
        // A writer that grows the file ahead of its records leaves zeros.
        {"zeros of many records", 3, std::string(1000, '\0'), true},
        {"a record, then zeros", 3, std::string(" 4abcdefgh") + std::string(95, '\0'), true},
        {"count one behind, then zeros", 2, std::string(40, '\0'), true},
        {"zeros, then a byte", 3, std::string(40, '\0').append(1, '\x1a'), false},
        {"a record, zeros, a record", 3,
         std::string(" 4abcdefgh") + std::string(30, '\0') + " 5abcdefgh", false},
    };
    for (auto const& c : cases) {
        Bytes image = whole;
        put_le32(image, 4, c.count);
        image.insert(image.end(), c.tail.begin(), c.tail.end());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
        EXPECT_EQ(open(FileRead)->reccount(), c.count) << c.what;
        for (int flags : {FileRead | FileWrite, FileRead | FileWrite | FileShared}) {
            if (c.cut) {
                EXPECT_EQ(open(flags)->reccount(), c.count) << c.what;
                EXPECT_EQ(std::filesystem::file_size(path), header_length + 10 * c.count + c.kept)
                    << c.what;
                break;
            }
            EXPECT_TRUE(throws<dbf_invalid_reccount_detected>([&] { open(flags); })) << c.what;
            EXPECT_EQ(bytes_of(), image) << c.what;
        }
    }
}

}  // namespace
}  // namespace tarvokit::test
