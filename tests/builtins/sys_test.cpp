// SYS() through its built-in row: the table of numbers, the services and
// their argument errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <regex>
#include <string>

#include "builtins/sys.h"
#include "runtime_rows.h"
#include "support/temp_dir.h"
#include "tarvokit/error_record.h"
#include "tarvokit/value_interface.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tables/data_session.h"
#include "vm/vm_stack.h"
#include "support/source_paths.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Calls go through the built-in's row, so argument checks are tested along with the services.
// Besides the shown result, a call leaves its value in `last` and an error's text in `message`.
struct Sys : RuntimeRows {
    std::string sys(std::vector<Arg> args) { return function("sys", args); }
};

// Sets an environment variable of the process for one test.
struct ScopedEnv {
    // A null `value` removes the variable. The environment belongs to the whole process, so no
    // other thread may read or change it meanwhile.
    ScopedEnv(char const* name, char const* value) : name(name) {
        char const* old = getenv(name);
        had = old != nullptr;
        // The old value is copied before the change, because setenv() may invalidate the pointer
        // that getenv() returned.
        if (had) saved = old;
        if (value) setenv(name, value, 1); else unsetenv(name);
    }
    ~ScopedEnv() {
        // `had` keeps a variable that was unset apart from one that was empty, so each returns to
        // its former state. As a destructor this also runs when an ASSERT leaves the test early.
        if (had) setenv(name, saved.c_str(), 1); else unsetenv(name);
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    char const* name;
    bool had;
    std::string saved;
};

// The two counts leave 109 - 98 = 11 rows with a service, which are the numbers looked up next.
TEST(SysTable, HoldsElevenServicesAndNinetyEightRefusals) {
    EXPECT_EQ(sys_row_count(), 109u);
    EXPECT_EQ(sys_unavailable_count(), 98u);
    for (int32_t n : {1, 2, 3, 16, 2007, 2018, 2023, 2029, 8999, 9000, 9999})
        EXPECT_NE(find_sys_service(n), nullptr) << n;
    for (int32_t n : {0, 25, 99, 2008, 12345, -1}) EXPECT_EQ(find_sys_service(n), nullptr) << n;
}

// An unknown number is no error, unlike one that the table lists without a service, which raises
// 1001.
TEST_F(Sys, NumbersOutsideTheTableAnswerEmptyAscii) {
    EXPECT_EQ(sys({I(12345)}), "C:");
    EXPECT_EQ(charset_of_last(), "ascii");
    // Only the low 32 bits count: 2^32 + 1 is SYS(1).
    EXPECT_EQ(sys({I((int64_t{1} << 32) + 12345)}), "C:");
}

TEST_F(Sys, NumbersWithoutAServiceRaise1001) {
    for (int32_t n : {4, 15, 17, 24, 100, 103, 602, 987, 1001, 2000, 2006, 2010, 2017, 2019,
                      2024, 2030, 3004, 3009, 3050, 3056, 3092, 3095, 3101}) {
        EXPECT_EQ(sys({I(n)}), "error 1001") << n;
        EXPECT_EQ(message, "Feature is not available.");
    }
}

// The third argument is the start value and the fourth picks the algorithm. 3421780262 is
// 0xCBF43926, the well-known CRC-32 check value of "123456789". A start value must fit the
// checksum's width: 65535 is the last for 16 bits, and 2^32 is one too many for 32.
TEST_F(Sys, ChecksumsOfText) {
    struct Case {
        std::vector<Arg> args;
        char const* shown;
    } const cases[] = {
        {{I(2007), C("123456789")}, "C:10673"},
        {{I(2007), C("123456789"), I(0), I(1)}, "C:3421780262"},
        {{I(2007), C("123456789"), I(0), I(2)}, "C:1491335712"},
        {{I(2007), C("abc")}, "C:20810"},
        {{I(2007), C("abc"), I(0), I(1)}, "C:891568578"},
        {{I(2007), C("abc"), I(65535)}, "C:20810"},  // 0xFFFF is the start either way
        {{I(2007), C("abc"), I(65536)}, "error 11"},
        {{I(2007), C("abc"), I(4294967296), I(1)}, "error 11"},
        {{I(2007), C("abc"), I(0), I(3)}, "error 107"},
        {{I(2007), I(12)}, "error 11"},
        {{I(2007)}, "error 11"},
        {{I(2007), C("a"), I(0), I(0), I(0)}, "error 11"},
    };
    for (auto const& c : cases) EXPECT_EQ(sys(c.args), c.shown);
    sys({I(2007), C("abc"), I(0), I(1)});
    EXPECT_EQ(charset_of_last(), "ascii");
}

TEST_F(Sys, Crc32ChainsOverPiecesAndReadsTheStoredBytes) {
    // substr(2) drops the "C:" of the shown form. A CRC-32 can exceed a signed 32-bit integer,
    // hence stoll() below when it goes back in as the start value for "c".
    std::string ab = sys({I(2007), C("ab"), I(0), I(1)}).substr(2);
    EXPECT_EQ(sys({I(2007), C("c"), I(std::stoll(ab)), I(1)}),
              sys({I(2007), C("abc"), I(0), I(1)}));
    // The same text in UTF-16LE has other bytes, so another checksum.
    String wide("h\u00e9llo");
    wide.convert(Charset::utf16le);
    Arg utf16 = [&](Variant& x) { x.set(wide); };
    EXPECT_NE(sys({I(2007), utf16, I(0), I(1)}), sys({I(2007), C("h\u00e9llo"), I(0), I(1)}));
}

// The extra argument is a harmless 0: its presence alone is refused, whatever its value.
TEST_F(Sys, ServicesTakingOnlyTheNumberRefuseMore) {
    for (int32_t n : {1, 2, 3, 16, 2018, 2023}) EXPECT_EQ(sys({I(n), I(0)}), "error 11") << n;
}

TEST_F(Sys, DateSecondsAndRandomName) {
    ScopedEnv tz("TZ", "UTC");
    // The C library may keep the zone it read earlier; tzset() makes it take the new TZ. In UTC
    // the local day changes exactly at multiples of 86400 seconds.
    tzset();
    time_t before = time(nullptr);
    std::string day = sys({I(1)});
    time_t after = time(nullptr);
    // SYS(1) counts days so that 1 January 1970 is 2440588, and a clock at 86400 seconds gives
    // 2440589. The clock is read before and after the call, so a midnight in between doesn't fail
    // the test.
    int64_t expected_before = 2440588 + before / 86400, expected_after = 2440588 + after / 86400;
    EXPECT_TRUE(day == "I:" + std::to_string(expected_before) ||
                day == "I:" + std::to_string(expected_after))
        << day;
    sys({I(2)});
    // The checks below read `last.n`, which holds the answer only for a numeric value, so a wrong
    // type ends the test here.
    ASSERT_EQ(last.type, type_numeric);
    EXPECT_GE(last.n.value, 0);
    EXPECT_LE(last.n.value, 86400);
    EXPECT_EQ(last.n.value, static_cast<double>(static_cast<int64_t>(last.n.value)));
    std::string first = sys({I(3)});
    EXPECT_TRUE(std::regex_match(first, std::regex("C:[0-9A-Za-z]{32}"))) << first;
    EXPECT_NE(sys({I(3)}), first);
}

TEST_F(Sys, ProgramFileIsEmptyAtThePrompt) {
    EXPECT_EQ(sys({I(16)}), "C:");
}

// The answer is the error's parameter in upper case, taken from the third argument of Error and
// not from the message. With no error recorded it is .NULL., not an empty text.
TEST_F(Sys, ErrorParameterIsNullUntilAnErrorIsRecorded) {
    EXPECT_EQ(sys({I(2018)}), "X");
    stack->error(Error(1, String("File 'abc.txt' does not exist."), String("abc.txt")));
    EXPECT_EQ(sys({I(2018)}), "C:ABC.TXT");
    stack->clear_errors();
}

TEST_F(Sys, TempDirFollowsTmpdirAndEndsInASlash) {
    TempDir dir;
    {
        ScopedEnv env("TMPDIR", dir.path().c_str());
        EXPECT_EQ(sys({I(2023)}), "C:" + dir.path().string() + "/");
        EXPECT_EQ(charset_of_last(), "utf-32le");
    }
    {
        // An empty TMPDIR counts as no directory, so /tmp is used, again with the slash added.
        ScopedEnv env("TMPDIR", "");
        EXPECT_EQ(sys({I(2023)}), "C:/tmp/");
    }
    {
        // The path exists but is a plain file, so testing for existence alone would not be enough.
        std::string file = (dir.path() / "plain").string();
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fclose(f);
        ScopedEnv env("TMPDIR", file.c_str());
        EXPECT_EQ(sys({I(2023)}), "error 202");
        EXPECT_EQ(message, "Invalid path or file name: " + file);
    }
}

// With no table in the current area the error is 52, but an area or alias that was named and not
// found is 13. The argument count is checked first: two extra arguments give 11 although no table
// is open.
TEST_F(Sys, TablesAreNeededForVersionAndIndexLeaf) {
    EXPECT_EQ(sys({I(2029)}), "error 52");
    EXPECT_EQ(sys({I(9000)}), "error 52");
    EXPECT_EQ(sys({I(2029), I(0), I(0)}), "error 11");
    EXPECT_EQ(sys({I(2029), I(5)}), "error 13");
    EXPECT_EQ(sys({I(2029), C("nosuchalias")}), "error 13");
}

// A table written by another program, read in place: the version is the
// first byte of its file.
TEST_F(Sys, TableVersionOfTheCurrentAndANamedArea) {
    std::string path = std::string(fixtures_dir()) + "/t30-basic.dbf";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) GTEST_SKIP() << "no fixture " << path;
    int version = std::fgetc(f);
    std::fclose(f);
    auto cursor = Table_Object::use(stack, String(path.c_str()), true, true);
    // The table goes into area 2 without that area being selected. Alias and number find it at
    // once, while the call without an area still raises 52 until select(2).
    current_session(stack)->assign(cursor, &rt->vm->symbols, String("basic"), 2, false);
    EXPECT_EQ(sys({I(2029), C("basic")}), "I:" + std::to_string(version));
    EXPECT_EQ(sys({I(2029), I(2)}), "I:" + std::to_string(version));
    EXPECT_EQ(sys({I(2029)}), "error 52");
    current_session(stack)->select(2);
    EXPECT_EQ(sys({I(2029)}), "I:" + std::to_string(version));
    current_session(stack)->close(2);
}

// True and false have separate codes, 2 and 0. A reference is reported as such, 13, and is not
// followed to its integer target, which would give 3.
TEST_F(Sys, TypeCodesOfValues) {
    Variant array;
    VarDimArray(stack, &array, 2);
    Arg a = [&](Variant& x) { x.assign(array, stack); };
    Variant target;
    target.set_integer(1);
    struct Case {
        Arg value;
        char const* shown;
    } const cases[] = {
        {N(1.5), "I:4"}, {C("x"), "I:10"}, {Null(), "I:1"}, {a, "I:12"},
        {L(true), "I:2"}, {L(false), "I:0"}, {I(7), "I:3"}, {Ref(&target), "I:13"},
    };
    for (auto const& c : cases) EXPECT_EQ(sys({I(8999), c.value}), c.shown);
    EXPECT_EQ(sys({I(8999)}), "error 11");
    EXPECT_EQ(sys({I(8999), I(1), Null()}), "I:3");  // further arguments are ignored
    array.release(stack);
}

// The .NULL. is refused even for 12345, which alone answers an empty text, so this check comes
// before that answer.
TEST_F(Sys, NullIsRefusedExceptAsTheValueOfTypeCodes) {
    EXPECT_EQ(sys({Null()}), "error 11");
    EXPECT_EQ(sys({I(2007), Null()}), "error 11");
    EXPECT_EQ(sys({I(12345), Null()}), "error 11");
}

TEST_F(Sys, PictureIsTwentyEightLinesOfBrailleThenAnEmptyLine) {
    EXPECT_EQ(sys({I(9999), I(1)}), "L:.F.");
    String out(screen.out.c_str());
    // UTF-32 has one unit per character, so lines can be measured by counting units and the size
    // in bytes divided by 4 is the character count.
    out.convert(Charset::utf32le);
    auto units = reinterpret_cast<char32_t const*>(out.read());
    size_t count = out.size() / 4;
    std::vector<size_t> lengths;
    size_t length = 0;
    bool other = false;
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c == U'\n') {
            lengths.push_back(length);
            length = 0;
            continue;
        }
        if (c != U' ' && (c < 0x2800 || c > 0x28FF)) other = true;
        ++length;
    }
    // A rest of 0 means the output ends in a line feed, so no unfinished line is missing from
    // `lengths`.
    EXPECT_EQ(length, 0u);
    // This has to be an ASSERT: the loop and `lengths[28]` would read past the end of a shorter
    // vector.
    ASSERT_EQ(lengths.size(), 29u);
    for (size_t i = 0; i < 28; ++i) {
        EXPECT_GE(lengths[i], 56u) << i;
        EXPECT_LE(lengths[i], 63u) << i;
    }
    EXPECT_EQ(lengths[28], 0u);
    EXPECT_FALSE(other);
}

}  // namespace
