// The exported table functions through the public headers alone: creating
// and opening tables, appending, reading fields into caller buffers, the
// refusals of bad field numbers and skips, tag descriptions handed out and
// given back, autoincrement fields, dates, currency text, file times and
// scopes over a selected tag.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tarvokit/tarvokit.h"

namespace {

using namespace tarvokit;
namespace fs = std::filesystem;

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

fielddef_st field(int code, char const* name, uint64_t width = 0, int64_t decimals = -1) {
    return make_fielddef(code, name, width, decimals);
}

enum { C = 2, I = 3, Y = 4, D = 5, T = 6, N = 11 };

struct RaisedError {
    int number = 0;
    std::string message;
};

template <typename Fn>
RaisedError raised(Fn&& fn) {
    try {
        fn();
    } catch (RuntimeError const& e) {
        return {e.number, e.message.u8str()};
    }
    return {};
}

struct TableApi : ::testing::Test {
    TableApi() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {
        char pattern[] = "/tmp/tvk-table-api-XXXXXX";
        dir = mkdtemp(pattern);
    }
    ~TableApi() override {
        rt->shutdown();
        delete rt;
        fs::remove_all(dir);
    }

    String path(char const* name) const { return String((dir + "/" + name).c_str()); }

    // NAME C(10), NUM N(5), CASH Y; opened through CreateTable.
    void* people(std::vector<indexdef_st> tags = {}) {
        std::vector<fielddef_st> defs = {field(C, "name", 10), field(N, "num", 5, 0),
                                         field(Y, "cash")};
        createopts_st opts{};
        opts.codepage = 1252;
        return CreateTable(stack, path("people.dbf"), &opts, defs.data(), defs.size(),
                           tags.data(), tags.size());
    }

    QuietScreen screen;
    Runtime* rt;
    VmStack* stack;
    std::string dir;
};

TEST_F(TableApi, AppendUpdateAndReadBack) {
    void* t = people();
    BeginAppendRecord(t, 0);
    SetFieldInt32(t, 1, 42);
    SetFieldText(t, 0, "abcdefghij", 10, nullptr);
    TableUpdate(stack, t, 0);
    EXPECT_EQ(RecordCount(t), 1u);
    GotoTop(stack, t);
    EXPECT_EQ(GetFieldInt32(t, 1), 42);
    EXPECT_DOUBLE_EQ(GetFieldDouble(t, 1), 42.0);

    char buffer[16] = {};
    size_t length = 4;
    GetFieldBinary(t, 0, buffer, &length);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    length = sizeof buffer;
    GetFieldBinary(t, 0, buffer, &length);
    EXPECT_EQ(std::string(buffer, length), "abcdefghij");

    length = 9;
    RaisedError small = raised([&] { GetFieldText(t, 0, buffer, &length, nullptr); });
    EXPECT_EQ(small.number, 1001);
    EXPECT_EQ(small.message, "Feature 'Buffer too small' is not available.");
    length = sizeof buffer;
    EXPECT_EQ(raised([&] { GetFieldText(t, 1, buffer, &length, nullptr); }).number, 107);
    CloseTable(stack, t);
}

// GetMemoSize answers for memo fields; on a field of another type it raises
// 107 as the other getters do for a field of the wrong type.
TEST_F(TableApi, MemoSizeOfAFieldOfAnotherTypeIs107) {
    enum { M = 10 };
    std::vector<fielddef_st> defs = {field(C, "name", 10), field(I, "count"), field(N, "num", 5, 0),
                                     field(M, "notes")};
    createopts_st opts{};
    opts.codepage = 1252;
    void* t = CreateTable(stack, path("memos.dbf"), &opts, defs.data(), defs.size(), nullptr, 0);
    BeginAppendRecord(t, 0);
    SetFieldText(t, 3, "a note", 6, nullptr);
    TableUpdate(stack, t, 0);
    GotoTop(stack, t);
    EXPECT_EQ(GetMemoSize(t, 3), 6u);
    for (size_t f : {0u, 1u, 2u}) {
        RaisedError e = raised([&] { GetMemoSize(t, f); });
        EXPECT_EQ(e.number, 107) << f << ": " << e.message;
    }
    CloseTable(stack, t);
}

TEST_F(TableApi, FieldNamesAndNumbers) {
    void* t = people();
    EXPECT_EQ(GetFieldCount(t), 3u);
    EXPECT_EQ(GetFieldNum(t, String("NAME")), 0u);
    EXPECT_EQ(GetFieldNum(t, String("Num")), 1u);
    RaisedError missing = raised([&] { GetFieldNum(t, String("XYZ")); });
    EXPECT_EQ(missing.number, 12);
    EXPECT_EQ(missing.message, "Variable 'XYZ' is not found.");
    // Field 65,536 is refused, not taken as field 0.
    for (size_t bad : {size_t{3}, size_t{65536}, size_t{65536 + 1}}) {
        fielddef_st info;
        EXPECT_EQ(raised([&] { GetFieldInfo(t, bad, &info); }).number, 11) << bad;
        EXPECT_EQ(raised([&] { GetFieldInt32(t, bad); }).number, 11) << bad;
        EXPECT_EQ(raised([&] { SetFieldInt32(t, bad, 1); }).number, 11) << bad;
    }
    CloseTable(stack, t);
}

TEST_F(TableApi, SkipRefusesBadDirectionsAndCounts) {
    void* t = people();
    for (int i = 0; i < 3; ++i) {
        BeginAppendRecord(t, 0);
        SetFieldInt32(t, 1, i);
        TableUpdate(stack, t, 0);
    }
    GotoTop(stack, t);
    EXPECT_EQ(raised([&] { Skip(stack, t, static_cast<SkipDir>(2), 1); }).number, 11);
    EXPECT_EQ(raised([&] { Skip(stack, t, skip_forward, 0); }).number, 11);
    EXPECT_EQ(RecordNumber(t), 1u);
    Skip(stack, t, skip_forward, 2);
    EXPECT_EQ(RecordNumber(t), 3u);
    Skip(stack, t, skip_backward, 1);
    EXPECT_EQ(RecordNumber(t), 2u);
    ClearScope(stack, t);
    EXPECT_EQ(RecordNumber(t), 2u);
    CloseTable(stack, t);
}

TEST_F(TableApi, MoneyReadsAsText) {
    void* t = people();
    BeginAppendRecord(t, 0);
    SetFieldDouble(t, 2, -0.5);
    TableUpdate(stack, t, 0);
    GotoTop(stack, t);
    char buffer[32] = {};
    size_t length = sizeof buffer;
    GetFieldMoneyString(t, 2, buffer, &length);
    EXPECT_EQ(std::string(buffer, length), "-.5000");
    CloseTable(stack, t);
}

// A table just created is held alone and written through a mapping of its
// file, grown ahead of its records: the size reported, and the file's size
// on disk after it, are the true length.
TEST_F(TableApi, FileSizeIsTheTablesTrueLength) {
    void* t = people();
    for (int i = 0; i < 3; ++i) {
        BeginAppendRecord(t, 0);
        SetFieldInt32(t, 1, i);
        TableUpdate(stack, t, 0);
    }
    std::string file = dir + "/people.dbf";
    std::ifstream in(file, std::ios::binary);
    unsigned char head[12] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    size_t header = head[8] | head[9] << 8, record = head[10] | head[11] << 8;
    EXPECT_EQ(GetTableFileSize(t), header + 3 * record);
    EXPECT_EQ(fs::file_size(file), header + 3 * record);
    CloseTable(stack, t);
}

TEST_F(TableApi, OpenTableIsSharedAndWritable) {
    CloseTable(stack, people());
    void* a = OpenTable(stack, path("people.dbf"));
    void* b = OpenTable(stack, path("people.dbf"));  // shared: a second open works
    BeginAppendRecord(a, 0);
    SetFieldInt32(a, 1, 7);
    TableUpdate(stack, a, 0);
    EXPECT_EQ(RecordCount(b), 1u);
    CloseTable(stack, a);
    CloseTable(stack, b);
    // A closed table's handle names nothing: a second close is refused.
    EXPECT_EQ(raised([&] { CloseTable(stack, b); }).number, 11);
    EXPECT_EQ(raised([&] { OpenTable(stack, path("nosuch.dbf")); }).number, 1);
}

// Names given with "\\" reach the files in the folder, as the language's
// statements do, and no file with a backslash in its name is made.
TEST_F(TableApi, NamesWithBackslashesReachTheirFolder) {
    fs::create_directory(dir + "/sub");
    std::vector<fielddef_st> defs = {field(C, "name", 10)};
    createopts_st opts{};
    opts.codepage = 1252;
    String in_sub((dir + "\\sub\\t1.dbf").c_str());
    CloseTable(stack, CreateTable(stack, in_sub, &opts, defs.data(), defs.size(), nullptr, 0));
    EXPECT_TRUE(fs::exists(dir + "/sub/t1.dbf"));
    CloseTable(stack, OpenTable(stack, in_sub));
    RenameTable(stack, in_sub, String((dir + "\\sub\\t2.dbf").c_str()));
    EXPECT_TRUE(fs::exists(dir + "/sub/t2.dbf"));
    DropTable(stack, String((dir + "\\sub\\t2.dbf").c_str()));
    EXPECT_FALSE(fs::exists(dir + "/sub/t2.dbf"));
    for (auto const& entry : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
}

TEST_F(TableApi, CreateTableWithABadKeyLeavesNoFiles) {
    indexdef_st tag{};
    tag.name = const_cast<char*>("bad");
    tag.key_expression = const_cast<char*>("nosuchfield");
    RaisedError e = raised([&] { people({tag}); });
    EXPECT_NE(e.number, 0);
    for (char const* f : {"people.dbf", "people.fpt", "people.cdx"})
        EXPECT_FALSE(fs::exists(dir + "/" + f)) << f;
}

// Arguments a function cannot work on are refused with a language error,
// and nothing is made or read.
TEST_F(TableApi, ArgumentsThatNameNothingAreRefused) {
    indexdef_st tag{};
    tag.name = const_cast<char*>("name");
    tag.key_expression = const_cast<char*>("name");
    void* t = people({tag});
    SelectIndex(stack, t, 0);
    std::vector<fielddef_st> defs = {field(C, "name", 10)};
    createopts_st opts{};
    opts.codepage = 1252;
    struct {
        char const* what;
        std::function<void()> call;
        int error;
    } const cases[] = {
        {"tag past the last", [&] { GetIndexInfo(t, 1); }, 1683},
        {"tag far past the last", [&] { GetIndexInfo(t, SIZE_MAX); }, 1683},
        {"null key", [&] { SeekRawKey(stack, t, nullptr, 0, seek_exact, seek_forward, false); }, 11},
        {"null options",
         [&] { CreateTable(stack, path("n.dbf"), nullptr, defs.data(), 1, nullptr, 0); }, 11},
        {"empty name", [&] { CreateTable(stack, String(""), &opts, defs.data(), 1, nullptr, 0); }, 11},
        {"folder name",
         [&] { CreateTable(stack, String((dir + "/").c_str()), &opts, defs.data(), 1, nullptr, 0); },
         11},
    };
    std::string cwd = fs::current_path().string();
    for (auto const& c : cases) {
        EXPECT_EQ(raised(c.call).number, c.error) << c.what;
        EXPECT_FALSE(fs::exists(cwd + "/.dbf")) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/.dbf")) << c.what;
        EXPECT_FALSE(fs::exists(dir + "/n.dbf")) << c.what;
    }
    indexdef_st* info = GetIndexInfo(t, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "NAME");
    FreeIndexInfo(info);
    CloseTable(stack, t);
}

TEST_F(TableApi, AutoincrementFieldsCountByTheirStep) {
    fielddef_st id = field(I, "id");
    id.autoincrement = 1;
    id.autoinc_step = 5;
    id.autoinc_step_given = 1;
    id.autoinc_next = 100;
    id.autoinc_next_given = 1;
    createopts_st opts{};
    opts.codepage = 1252;
    void* t = CreateTable(stack, path("auto.dbf"), &opts, &id, 1, nullptr, 0);
    for (int i = 0; i < 3; ++i) {
        BeginAppendRecord(t, 0);
        TableUpdate(stack, t, 0);
        EXPECT_EQ(GetFieldInt32(t, 0), 100 + 5 * i);
    }
    EXPECT_EQ(GetAutoIncStep(t, 0), 5u);
    EXPECT_EQ(GetNextAutoInc(t, 0), 115u);
    CloseTable(stack, t);
}

// DAY D, STAMP T, CASH Y, NAME C(10); one blank record appended.
struct Dated : TableApi {
    Dated() {
        std::vector<fielddef_st> defs = {field(D, "day"), field(T, "stamp"), field(Y, "cash"),
                                         field(C, "name", 10)};
        createopts_st opts{};
        opts.codepage = 1252;
        t = CreateTable(stack, path("dated.dbf"), &opts, defs.data(), defs.size(), nullptr, 0);
        BeginAppendRecord(t, 0);
        TableUpdate(stack, t, 0);
    }
    ~Dated() override { CloseTable(stack, t); }

    std::vector<size_t> date_of(size_t f) {
        std::vector<size_t> p(3, 99);
        bool untouched = true;
        GetFieldDateYMD(t, f, &p[0], &p[1], &p[2], &untouched);
        EXPECT_TRUE(untouched);
        return p;
    }
    std::vector<size_t> stamp_of(size_t f) {
        std::vector<size_t> p(6, 99);
        bool untouched = true;
        GetFieldDateTimeYMDHIS(t, f, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5], &untouched);
        EXPECT_TRUE(untouched);
        return p;
    }
    std::string money_of(size_t f) {
        char buffer[40];
        size_t length = sizeof buffer;
        GetFieldMoneyString(t, f, buffer, &length);
        return std::string(buffer, length);
    }

    void* t = nullptr;
};

using Parts = std::vector<size_t>;

TEST_F(Dated, DatesAndDatetimesRoundTripThroughTheirParts) {
    EXPECT_EQ(date_of(0), (Parts{0, 0, 0}));  // a blank field is the empty date
    EXPECT_EQ(stamp_of(1), (Parts{0, 0, 0, 0, 0, 0}));

    SetFieldDateYMD(t, 0, 2024, 2, 29, false);
    SetFieldDateTimeYMDHIS(t, 1, 1999, 12, 31, 23, 59, 58);
    TableUpdate(stack, t, 0);
    GotoTop(stack, t);
    EXPECT_EQ(date_of(0), (Parts{2024, 2, 29}));
    EXPECT_EQ(stamp_of(1), (Parts{1999, 12, 31, 23, 59, 58}));

    SetFieldDateYMD(t, 0, 0, 0, 0, true);  // 0, 0, 0 empties the field
    TableUpdate(stack, t, 0);
    EXPECT_EQ(date_of(0), (Parts{0, 0, 0}));
}

TEST_F(Dated, DatePartsOfTheWrongTypeAreRefused) {
    size_t y, m, d, h, mi, s;
    for (size_t f : {size_t{1}, size_t{2}, size_t{3}})
        EXPECT_EQ(raised([&] { GetFieldDateYMD(t, f, &y, &m, &d, nullptr); }).number, 107) << f;
    for (size_t f : {size_t{0}, size_t{2}, size_t{3}})
        EXPECT_EQ(raised([&] {
                      GetFieldDateTimeYMDHIS(t, f, &y, &m, &d, &h, &mi, &s, nullptr);
                  }).number,
                  107)
            << f;
}

TEST_F(Dated, PartsThatMakeNoDateRaise2034AndChangeNothing) {
    SetFieldDateYMD(t, 0, 2001, 2, 3, false);
    SetFieldDateTimeYMDHIS(t, 1, 2001, 2, 3, 4, 5, 6);
    TableUpdate(stack, t, 0);
    struct Case {
        int64_t year;
        size_t month, day;
        size_t hour = 0, minute = 0, second = 0;
        bool stamp = false;  // through SetFieldDateTimeYMDHIS
    };
    size_t const past_32_bits = (size_t{1} << 32) + 1;
    // Parts beyond 32 bits must not be cut into valid ones (2^32 + 1 is not
    // month 1, 2^32 + 2001 is not year 2001), and days past a month's end
    // or months past December name no day rather than a later one.
    for (Case c : {Case{2023, 2, 0}, Case{2023, 0, 5}, Case{0, 1, 1},
                   Case{(int64_t{1} << 32) + 2001, 1, 1}, Case{2023, past_32_bits, 1},
                   Case{2023, 1, past_32_bits}, Case{2023, 2, 29}, Case{2024, 2, 30},
                   Case{2023, 13, 1}, Case{2023, 4, 31}, Case{1900, 2, 29}, Case{2023, 14, 1},
                   Case{2023, 1, 32}, Case{2023, 1, 1, 24, 0, 0, true},
                   Case{2023, 1, 1, past_32_bits, 0, 0, true}, Case{2023, 1, 1, 0, 60, 0, true},
                   Case{2023, 1, 1, 0, 0, 60, true}, Case{2023, 2, 29, 1, 0, 0, true},
                   Case{2023, 4, 31, 0, 0, 0, true}, Case{2023, 13, 1, 0, 0, 0, true}}) {
        RaisedError e = raised([&] {
            if (c.stamp)
                SetFieldDateTimeYMDHIS(t, 1, c.year, c.month, c.day, c.hour, c.minute, c.second);
            else SetFieldDateYMD(t, 0, c.year, c.month, c.day, false);
        });
        EXPECT_EQ(e.number, 2034) << c.year << "-" << c.month << "-" << c.day << " " << c.hour
                                  << ":" << c.minute << ":" << c.second;
        EXPECT_EQ(e.message, "Date / datetime evaluated to an invalid value.");
    }
    EXPECT_EQ(date_of(0), (Parts{2001, 2, 3}));
    EXPECT_EQ(stamp_of(1), (Parts{2001, 2, 3, 4, 5, 6}));
    EXPECT_EQ(raised([&] { SetFieldDateYMD(t, 65536, 2001, 1, 1, false); }).number, 11);

    // The last day of each month, leap days of leap years and the last
    // second of a day are dates.
    SetFieldDateYMD(t, 0, 2000, 2, 29, false);
    SetFieldDateTimeYMDHIS(t, 1, 2023, 4, 30, 23, 59, 59);
    EXPECT_EQ(date_of(0), (Parts{2000, 2, 29}));
    EXPECT_EQ(stamp_of(1), (Parts{2023, 4, 30, 23, 59, 59}));
}

TEST_F(Dated, CurrencyTextIsWrittenAndReadBack) {
    struct Case {
        char const* in;
        char const* out;
    };
    for (Case c : {Case{"-1234.5678", "-1234.5678"}, Case{"12.3", "12.3000"},
                   Case{"  7", "7.0000"}, Case{"0.00005", ".0001"}}) {
        SetFieldMoneyString(t, 2, c.in, std::strlen(c.in));
        TableUpdate(stack, t, 0);
        EXPECT_EQ(money_of(2), c.out) << c.in;
    }
    // Amounts beyond the currency range raise and leave the field alone; the
    // length bounds the text (no terminator is needed).
    for (char const* bad : {"99999999999999999999", "922337203685478", "-922337203685478"})
        EXPECT_EQ(raised([&] { SetFieldMoneyString(t, 2, bad, std::strlen(bad)); }).number, 1988)
            << bad;
    EXPECT_EQ(money_of(2), ".0001");
    SetFieldMoneyString(t, 2, "42.5junk", 4);
    EXPECT_EQ(money_of(2), "42.5000");
}

TEST_F(Dated, FileTimesAreTheTableFilesOwn) {
    std::time_t now = std::time(nullptr);
    int64_t modified = TableLastModified(t);
    EXPECT_GE(modified, now - 5);
    EXPECT_LE(modified, now + 5);
    int64_t created = TableCreateTime(t);  // 0 where the file system keeps no birth time
    if (created != 0) {
        EXPECT_GE(created, now - 5);
        EXPECT_LE(created, modified);
    }
    // A time set from outside is what the function reports.
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/dated.dbf").c_str(), times, 0), 0);
    EXPECT_EQ(TableLastModified(t), 1000000000);
}

// With the NUM tag selected, a low bound from a record's own key limits the
// view; SeekRng 0 on the same side removes it again.
TEST_F(TableApi, ScopeOverASelectedTag) {
    indexdef_st tag{};
    tag.name = const_cast<char*>("num");
    tag.key_expression = const_cast<char*>("num");
    void* t = people({tag});
    for (int n : {5, 3, 1, 4, 2}) {
        BeginAppendRecord(t, 0);
        SetFieldInt32(t, 1, n);
        TableUpdate(stack, t, 0);
    }
    SelectIndex(stack, t, 0);
    GotoRecord(stack, t, 2);  // NUM 3
    char key[64];
    size_t length = sizeof key;
    EvalIndexKey(stack, t, key, &length);
    ASSERT_GT(length, 0u);

    auto walk = [&] {
        std::vector<int> seen;
        for (GotoTop(stack, t); !Eof(t); Skip(stack, t, skip_forward, 1))
            seen.push_back(GetFieldInt32(t, 1));
        return seen;
    };
    SetScope(stack, t, key, length, seek_forward, seek_equal_or_beyond);
    EXPECT_EQ(walk(), (std::vector<int>{3, 4, 5}));
    SetScope(stack, t, nullptr, 0, seek_forward, static_cast<SeekRng>(0));
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3, 4, 5}));
    ClearScope(stack, t);
    SetScope(stack, t, key, length, seek_backward, seek_equal_or_beyond);
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3}));
    ClearScope(stack, t);  // changes nothing: the high bound stays
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3}));
    CloseTable(stack, t);
}

}  // namespace

// A runtime released with tables still open through its handles closes them
// as CloseTable would: the files can be opened again in the same process,
// what TableUpdate committed is kept with its tags, and a record begun with
// BeginAppendRecord and never passed to TableUpdate is not stored.
TEST_F(TableApi, ReleaseRuntimeClosesTheTablesItsHandlesHold) {
    std::vector<fielddef_st> defs = {field(C, "name", 10), field(N, "num", 5, 0)};
    createopts_st opts{};
    opts.codepage = 1252;
    indexdef_st tag{};
    tag.name = const_cast<char*>("num");
    tag.key_expression = const_cast<char*>("num");
    CloseTable(stack, CreateTable(stack, path("kept.dbf"), &opts, defs.data(), 1, nullptr, 0));
    QuietScreen other_screen;
    Runtime* other = CreateRuntime(&other_screen);
    VmStack* other_stack = nullptr;
    ASSERT_EQ(GetMainStack(other, &other_stack), 0);
    void* created = CreateTable(other_stack, path("left.dbf"), &opts, defs.data(), defs.size(),
                                &tag, 1);
    for (int n : {5, 3}) {
        BeginAppendRecord(created, 0);
        SetFieldInt32(created, 1, n);
        TableUpdate(other_stack, created, 0);
    }
    BeginAppendRecord(created, 0);  // never committed
    SetFieldInt32(created, 1, 9);
    void* opened = OpenTable(other_stack, path("kept.dbf"));
    EXPECT_EQ(RecordCount(opened), 0u);
    ReleaseRuntime(other);
    DropTable(stack, path("kept.dbf"));  // refused while any handle holds it
    EXPECT_FALSE(fs::exists(dir + "/kept.dbf"));

    void* t = OpenTable(stack, path("left.dbf"));
    EXPECT_EQ(RecordCount(t), 2u);
    SelectIndex(stack, t, 0);
    GotoTop(stack, t);
    std::vector<int> walked;
    while (!Eof(t)) {
        walked.push_back(GetFieldInt32(t, 1));
        Skip(stack, t, skip_forward, 1);
    }
    EXPECT_EQ(walked, (std::vector<int>{3, 5}));

    // The released runtime's handles name nothing any more, also while new
    // tables take the places they had; nor does a value never issued.
    int here = 0;
    void* never[] = {&here, reinterpret_cast<void*>(uintptr_t{1}),
                     reinterpret_cast<void*>(~uintptr_t{0})};
    for (void* gone : {created, opened, never[0], never[1], never[2]}) {
        EXPECT_EQ(raised([&] { Eof(gone); }).number, 11);
        EXPECT_EQ(raised([&] { GotoTop(stack, gone); }).number, 11);
        EXPECT_EQ(raised([&] { SetFieldInt32(gone, 1, 1); }).number, 11);
        EXPECT_EQ(raised([&] { CloseTable(stack, gone); }).number, 11);
    }
    EXPECT_EQ(RecordCount(t), 2u);
    CloseTable(stack, t);
}

// What CREATE TABLE refuses, CreateTable refuses with the same errors, and
// neither leaves a file: no fields, a code page no table can be marked
// with, and a record longer than the header can describe.
TEST_F(TableApi, CreateTableRefusesWhatNoTableCanHold) {
    createopts_st opts{};
    opts.codepage = 1252;
    createopts_st unknown_page{};
    unknown_page.codepage = 12345;
    std::vector<fielddef_st> one = {field(C, "name", 10)};
    std::vector<fielddef_st> wide;
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) names.push_back("f" + std::to_string(i));
    for (std::string const& n : names) wide.push_back(field(C, n.c_str(), 254));
    struct {
        char const* what;
        createopts_st const* options;
        fielddef_st* fields;
        size_t count;
        int error;
    } const cases[] = {
        {"no fields", &opts, one.data(), 0, 11},
        {"unknown code page", &unknown_page, one.data(), 1, 1001},
        {"record over 65,535 bytes", &opts, wide.data(), wide.size(), 1731},
    };
    for (auto const& c : cases) {
        RaisedError e = raised([&] {
            CreateTable(stack, path("refused.dbf"), c.options, c.fields, c.count, nullptr, 0);
        });
        EXPECT_EQ(e.number, c.error) << c.what << ": " << e.message;
        EXPECT_FALSE(fs::exists(dir + "/refused.dbf")) << c.what;
    }
}

// A field write at the end-of-file position, with no record begun by
// BeginAppendRecord, has no record to go to: it raises 5 and stores
// nothing, instead of answering as if it had stored the value.
TEST_F(TableApi, WritesWithNoCurrentRecordAreRefused) {
    void* t = people();
    BeginAppendRecord(t, 0);
    SetFieldInt32(t, 1, 1);
    TableUpdate(stack, t, 0);
    GotoEof(t);
    ASSERT_TRUE(Eof(t));
    std::vector<std::pair<char const*, std::function<void()>>> writes = {
        {"SetFieldInt32", [&] { SetFieldInt32(t, 1, 7); }},
        {"SetFieldText", [&] { SetFieldText(t, 0, "x", 1, nullptr); }},
        {"SetFieldNull", [&] { SetFieldNull(t, 0); }},
        {"DeleteRecord", [&] { DeleteRecord(t); }},
    };
    for (auto const& [what, call] : writes) EXPECT_EQ(raised(call).number, 5) << what;
    EXPECT_EQ(RecordCount(t), 1u);
    GotoTop(stack, t);
    EXPECT_EQ(GetFieldInt32(t, 1), 1);
    CloseTable(stack, t);
}
