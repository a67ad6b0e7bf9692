// The exported table functions through the public headers alone: creating
// and opening tables, appending, reading fields into caller buffers, the
// refusals of bad field numbers and skips, tag descriptions handed out and
// given back, and autoincrement fields.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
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
    fielddef_st d{};
    d.type = static_cast<uint8_t>(code);
    std::strncpy(d.name, name, sizeof d.name - 1);
    d.width_omitted = width == 0;
    d.width = width;
    d.decimals_omitted = decimals < 0;
    d.decimals = decimals < 0 ? 0 : static_cast<uint64_t>(decimals);
    d.null_mode = 2;
    return d;
}

enum { C = 2, I = 3, Y = 4, N = 11 };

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
    CloseTable(stack, b);  // an unknown handle is ignored
    EXPECT_EQ(raised([&] { OpenTable(stack, path("nosuch.dbf")); }).number, 1);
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

TEST_F(TableApi, IndexInfoOfAMissingTagHoldsEmptyTexts) {
    void* t = people();
    indexdef_st* info = GetIndexInfo(t, 5);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "");
    EXPECT_STREQ(info->key_expression, "");
    EXPECT_STREQ(info->for_expression, "");
    EXPECT_STREQ(info->collation, "");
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

}  // namespace
