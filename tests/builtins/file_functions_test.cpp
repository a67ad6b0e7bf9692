// The file and directory built-ins and statements through the library's
// rows, in a fresh folder that is the current directory for each test.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "support/builtin_rows.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/value_interface.h"
#include "values/date.h"

using namespace tarvokit;
using namespace tarvokit::test;
namespace fs = std::filesystem;

namespace {

// The i-th row of an ADIR() array, its five columns shown.
std::vector<std::string> row_of(Variant const& v, size_t row) {
    // Array columns count from 1 and the vector from 0, so row[0] is the name, row[1] the size,
    // row[2] the date, row[3] the time and row[4] the attribute letters. Each is shown with its
    // type prefix, such as "I:5".
    Array const* a = VarGetArray(&v);
    std::vector<std::string> out;
    for (size_t col = 1; col <= 5; ++col) out.push_back(show(*ReadArrayItem(a, row, col)));
    return out;
}

// The names in column 1.
std::vector<std::string> names_of(Variant const& v) {
    Array const* a = VarGetArray(&v);
    std::vector<std::string> out;
    for (size_t row = 1; row <= ArrayNumRows(a); ++row)
        out.push_back(VarGetString(ReadArrayItem(a, row, 1)).u8str());
    return out;
}

bool contains(std::vector<std::string> const& names, char const* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Every test gets its own runtime and its own folder. The current directory belongs to the whole
// process, so it is saved before the switch, and tests sharing a process cannot run at the same
// time.
struct FileFunctions : ::testing::Test {
    FileFunctions() : rt(Runtime::create_instance(nullptr)), stack(rt->get_main_stack()) {
        saved = fs::current_path();
        fs::current_path(dir.path());
    }
    // The body runs before the members are destroyed, so the process has left the folder by the
    // time dir goes. The list is released while the runtime that owns the stack still exists, and
    // shutdown comes before the delete.
    ~FileFunctions() override {
        fs::current_path(saved);
        list.release(stack);
        rt->shutdown();
        delete rt;
    }
    std::string function(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    // "done", or "error N message".
    std::string statement(char const* name, std::vector<Arg> const& args) {
        std::string message;
        int error = call_statement_row(rt, stack, name, args, &message);
        return error == 0 ? "done" : "error " + std::to_string(error) + " " + message;
    }
    // A function row's error number and message, "" when it raised none.
    std::string error_message(char const* name, std::vector<Arg> const& args) {
        // Calls the handler directly because the message is wanted along with the number. The
        // stack grows downwards: the result slot is reserved first and the arguments are pushed
        // after it.
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        Memvar* result = --stack->esp;
        push_args(stack, args);
        std::string shown;
        try {
            call_native(stack, f->handler, args.size(), result);
        } catch (RuntimeError const& e) {
            shown = std::to_string(e.number) + " " + e.message.u8str();
        }
        // Runs whether or not the call raised, so the stack is balanced for the next call. The
        // extra 1 is the result slot.
        pop_arguments(stack, args.size() + 1);
        return shown;
    }
    // The result of a function row, handed to `check` before it goes.
    template <typename Check>
    void with_result(char const* name, std::vector<Arg> const& args, Check check) {
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        Memvar* result = --stack->esp;
        push_args(stack, args);
        call_native(stack, f->handler, args.size(), result);
        // The value lives in the stack slot, so it must be looked at before the pop. A failing
        // ASSERT inside the lambda returns only from the lambda, and the pop still happens.
        check(result->value);
        pop_arguments(stack, args.size() + 1);
    }

    TempDir dir;
    fs::path saved;
    Runtime* rt;
    // Initialized from rt, so it has to stay declared after it.
    VmStack* stack;
    Variant list;
};

// The time of a local calendar moment.
std::time_t local_moment(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime decide whether daylight saving time applies on that day. A fixed 0 could move
    // the result by an hour in summer.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

void stamp(char const* path, std::time_t t) {
    // Sets access and modification time alike, with zero nanoseconds, so that a time read back can
    // be compared exactly.
    timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path, times, 0), 0);
}

}  // namespace

TEST_F(FileFunctions, WritesWholeFiles) {
    EXPECT_EQ(function("strtofile", {C("abc"), C("f.txt")}), "I:3");
    // With .T. the text is appended, and the answer counts the bytes of this call (2), not the
    // size of the file (5).
    EXPECT_EQ(function("strtofile", {C("de"), C("f.txt"), L(true)}), "I:2");
    EXPECT_EQ(read_file("f.txt"), "abcde");
    // Flag 4 writes the three-byte UTF-8 mark first: 3 for the mark, 2 for the letter and 1 for z
    // make 6.
    EXPECT_EQ(function("strtofile", {C("\xC3\xA4z"), C("u.txt"), I(4)}), "I:6");
    EXPECT_EQ(read_file("u.txt"), "\xEF\xBB\xBF\xC3\xA4z");

    // Bad flags change nothing.
    EXPECT_EQ(function("strtofile", {C("x"), C("f.txt"), L(false)}), "error 11");
    EXPECT_EQ(function("strtofile", {C("x"), C("f.txt"), I(6)}), "error 11");
    // A number beyond 32 bits raises 39, while a flag that fits but is not accepted raises 11.
    EXPECT_EQ(function("strtofile", {C("x"), C("f.txt"), I(int64_t{1} << 40)}), "error 39");
    EXPECT_EQ(function("strtofile", {C("x"), C("f.txt"), C("1")}), "error 11");
    EXPECT_EQ(read_file("f.txt"), "abcde");
    EXPECT_EQ(error_message("strtofile", {C("x"), C("nodir/f.txt")}),
              "1102 Cannot create file 'nodir/f.txt'.");
    // The engine names the file with "/", however the program wrote it.
    EXPECT_EQ(error_message("strtofile", {C("x"), C("nodir\\f.txt")}),
              "1102 Cannot create file 'nodir/f.txt'.");

    // Overwriting takes the name exactly: a file differing in case stays.
    write_file("G.TXT", "keep");
    EXPECT_EQ(function("strtofile", {C("new"), C("g.txt")}), "I:3");
    EXPECT_EQ(read_file("G.TXT"), "keep");
    EXPECT_EQ(read_file("g.txt"), "new");
}

TEST_F(FileFunctions, FileFindsRegularVisibleFiles) {
    fs::create_directory("sub");
    write_file("f.txt", "x");
    write_file("sub/f.txt", "x");
    write_file(".h", "x");
    fs::create_symlink("f.txt", "link");
    fs::create_symlink("missing", "dangling");
    struct Case {
        char const* name;
        int flag;  // -1: no second argument
        char const* shown;
    } const cases[] = {
        {"f.txt", -1, "L:.T."},    {"F.TXT", -1, "L:.T."},   {"sub", -1, "L:.F."},
        {".h", -1, "L:.F."},       {".h", 0, "L:.F."},       {".h", 1, "L:.T."},
        {"link", -1, "L:.T."},     {"dangling", -1, "L:.F."}, {"sub\\f.txt", -1, "L:.T."},
        {"SUB/F.txt", -1, "L:.T."}, {"nope", -1, "L:.F."},    {"", -1, "L:.F."},
        {"f.txt/", -1, "L:.F."},
    };
    // The table shows that case is ignored in folder and file names alike, that a backslash
    // separates like a slash, and that a link counts only if its target exists. A name starting
    // with a dot is found only with flag 1.
    for (auto const& c : cases) {
        std::vector<Arg> args{C(c.name)};
        // Leaving the argument out is a case of its own, so the default is tested apart from an
        // explicit 0.
        if (c.flag >= 0) args.push_back(I(c.flag));
        EXPECT_EQ(function("file", args), c.shown) << c.name << " " << c.flag;
    }
    // The length 7 keeps the NUL and the z in the name. A name cut at the NUL would be the
    // existing f.txt and answer true.
    Arg with_nul = [](Variant& x) { x.set(String::fromBytes("f.txt\0z", 7, Charset::utf8)); };
    EXPECT_EQ(function("file", {with_nul}), "L:.F.");
}

TEST_F(FileFunctions, DirectoryTellsDirectories) {
    fs::create_directory("sub");
    write_file("f.txt", "x");
    struct Case {
        char const* name;
        char const* shown;
    } const cases[] = {
        {"sub", "L:.T."}, {"sub/", "L:.T."}, {"sub\\", "L:.T."}, {"SUB", "L:.T."},
        {"nope", "L:.F."}, {"f.txt", "L:.F."}, {"", "L:.F."},
    };
    for (auto const& c : cases) EXPECT_EQ(function("directory", {C(c.name)}), c.shown) << c.name;
    EXPECT_EQ(error_message("directory", {C("sub"), I(1)}), "1001 Feature 'flags' is not available.");
}

TEST_F(FileFunctions, AdirListsMatchingEntries) {
    write_file("a.txt", "12345");
    write_file("a+b.txt", "x");
    write_file("aab.txt", "x");
    write_file("data[1].txt", "x");
    write_file("data1.txt", "x");
    write_file(".hidden", "x");
    fs::create_directory("sub");

    // The five are the visible .txt files, matched although the pattern is in upper case.
    EXPECT_EQ(function("adir", {Ref(&list), C("*.TXT")}), "I:5");
    std::vector<std::string> names = names_of(list);
    EXPECT_TRUE(contains(names, "a.txt"));
    EXPECT_FALSE(contains(names, "sub"));
    // With flag 16 the same upper-case pattern no longer matches the lower-case names.
    EXPECT_EQ(function("adir", {Ref(&list), C("*.TXT"), C(""), I(16)}), "I:0");
    EXPECT_EQ(function("adir", {Ref(&list), C("a.txt"), C(""), I(4)}), "I:1");
    EXPECT_EQ(names_of(list), std::vector<std::string>{"A.TXT"});
    // The plus sign stands for itself. Read as a regular expression, the pattern would match
    // aab.txt instead.
    EXPECT_EQ(function("adir", {Ref(&list), C("a+b.txt")}), "I:1");
    EXPECT_EQ(names_of(list), std::vector<std::string>{"a+b.txt"});
    // Brackets are literal too; as a character class they would pick data1.txt.
    EXPECT_EQ(function("adir", {Ref(&list), C("data[1].txt")}), "I:1");
    EXPECT_EQ(names_of(list), std::vector<std::string>{"data[1].txt"});

    // A regular file's row.
    ASSERT_EQ(function("adir", {Ref(&list), C("a.txt")}), "I:1");
    std::vector<std::string> row = row_of(list, 1);
    EXPECT_EQ(row[0], "C:a.txt");
    EXPECT_EQ(row[1], "I:5");
    EXPECT_EQ(row[2].substr(0, 2), "D:");
    EXPECT_EQ(row[3].size(), 10u);  // "C:hh:mm:ss"
    EXPECT_EQ(row[4], "C:.....");

    // Directories with D, "." and ".." first; hidden entries with H.
    ASSERT_EQ(function("adir", {Ref(&list), C("*.*"), C("D")}), "I:7");
    names = names_of(list);
    EXPECT_EQ(names[0], ".");
    EXPECT_EQ(names[1], "..");
    EXPECT_FALSE(contains(names, ".hidden"));
    // "*" needs no dot, so sub joins in, and H adds .hidden: 5 + 1 + 2 + 1 = 9. The letters may be
    // in lower case.
    EXPECT_EQ(function("adir", {Ref(&list), C("*"), C("dh")}), "I:9");
    names = names_of(list);
    EXPECT_TRUE(contains(names, ".hidden"));
    // A directory named without a wildcard gives its own row, not its contents.
    ASSERT_EQ(function("adir", {Ref(&list), C("sub"), C("D")}), "I:1");
    row = row_of(list, 1);
    EXPECT_EQ(row[1], "I:0");
    EXPECT_EQ(row[4], "C:....D");
    ASSERT_EQ(function("adir", {Ref(&list), C(".hidden"), C("H")}), "I:1");
    EXPECT_EQ(row_of(list, 1)[4], "C:...H.");

    // No pattern: every visible regular file.
    EXPECT_EQ(function("adir", {Ref(&list)}), "I:5");
}

TEST_F(FileFunctions, AdirListsOtherDirectories) {
    fs::create_directory("sub");
    write_file("sub/x.prg", "x");
    write_file("sub/y.txt", "x");
    EXPECT_EQ(function("adir", {Ref(&list), C("sub/*.prg")}), "I:1");
    EXPECT_EQ(names_of(list), std::vector<std::string>{"x.prg"});
    // The folder part is matched without regard to case as well, and a pattern ending in a slash,
    // as in the next call, lists everything visible in that folder.
    EXPECT_EQ(function("adir", {Ref(&list), C("SUB\\*.*")}), "I:2");
    EXPECT_EQ(function("adir", {Ref(&list), C("sub/")}), "I:2");
    EXPECT_EQ(function("adir", {Ref(&list), C("nodir/*.*")}), "I:0");
}

TEST_F(FileFunctions, AdirRefusesBadArgumentsAndKeepsTheArray) {
    // An integer shows whether the variable is touched: when nothing matches it stays 7 and is not
    // turned into an array.
    list.set_integer(7);
    EXPECT_EQ(function("adir", {Ref(&list), C("*.none")}), "I:0");
    EXPECT_EQ(show(list), "I:7");
    // 4 and 16 are accepted on their own in the listing test, but 5 and 24 add a further bit to
    // them and are refused.
    EXPECT_EQ(function("adir", {Ref(&list), C("*"), C(""), I(5)}), "error 11");
    EXPECT_EQ(function("adir", {Ref(&list), C("*"), C(""), I(24)}), "error 11");
    EXPECT_EQ(function("adir", {Ref(&list), C("*"), C("X")}), "error 11");
    // Repeated letters in either case are allowed. The folder is still empty, so only the two dot
    // entries are left to find.
    EXPECT_EQ(function("adir", {Ref(&list), C("*"), C("DHSVdhsv"), I(2)}), "I:2");  // . and ..
    list.release(stack);

    // A skeleton that makes backtracking patterns run for hours.
    write_file(std::string(200, 'a'), "x");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(function("adir", {Ref(&list), C("*a*a*a*a*a*a*a*a*b")}), "I:0");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(FileFunctions, AdirMarksReadOnlyEntries) {
    if (getuid() == 0) GTEST_SKIP() << "root may write any file, so none reads as read-only";
    write_file("r.txt", "x");
    ::chmod("r.txt", 0444);
    ASSERT_EQ(function("adir", {Ref(&list), C("r.txt")}), "I:1");
    EXPECT_EQ(row_of(list, 1)[4], "C:R....");
}

TEST_F(FileFunctions, FileTimes) {
    write_file("f.txt", "x");
    // Hour, minute and second all differ, so a mix-up between them would show in the results.
    stamp("f.txt", local_moment(2024, 5, 6, 7, 8, 9));
    datetime_st expected{};
    serial_julian_date(2024, 5, 6, 7, 8, 9, &expected);

    // Without a second argument, or with 0, the answer is a date; with 1 it is a datetime that
    // also carries the time of day.
    with_result("fdate", {C("f.txt")}, [&](Variant const& v) {
        ASSERT_EQ(v.type, type_date);
        EXPECT_EQ(v.d.day, expected.day);
    });
    with_result("fdate", {C("F.TXT"), I(1)}, [&](Variant const& v) {
        ASSERT_EQ(v.type, type_datetime);
        EXPECT_EQ(v.t.day, expected.day);
        EXPECT_EQ(v.t.milliseconds, expected.milliseconds);
    });
    EXPECT_EQ(function("fdate", {C("f.txt"), I(0)}).substr(0, 2), "D:");
    EXPECT_EQ(function("ftime", {C("f.txt")}), "C:07:08:09");

    EXPECT_EQ(error_message("fdate", {C("missing")}), "1 File 'missing' does not exist.");
    EXPECT_EQ(function("fdate", {C("f.txt"), I(2)}), "error 11");
    EXPECT_EQ(function("fdate", {C("f.txt"), I(int64_t{1} << 40)}), "error 39");
    EXPECT_EQ(function("ftime", {C("missing")}), "error 1");

    // FDATE() searches SET PATH; FTIME() does not.
    fs::create_directory("lib");
    write_file("lib/g.txt", "x");
    // Set directly on the runtime, which belongs to this test alone, so the entry does not reach
    // other tests. It is relative to the test's folder.
    rt->services->search_path.push_back("lib");
    EXPECT_EQ(function("fdate", {C("g.txt")}).substr(0, 2), "D:");
    EXPECT_EQ(function("ftime", {C("g.txt")}), "error 1");
}

TEST_F(FileFunctions, ChangesAndMakesDirectories) {
    // The system reports the current directory with links resolved. The base must be resolved too,
    // or the string comparisons fail where the temporary folder lies behind a link.
    std::string base = fs::canonical(dir.path()).string();
    EXPECT_EQ(statement("mkdir", {C("new")}), "done");
    EXPECT_TRUE(fs::is_directory("new"));
    EXPECT_EQ(statement("cd", {C("new")}), "done");
    EXPECT_EQ(function("curdir", {}), "C:" + base + "/new/");
    EXPECT_EQ(statement("cd", {C("..")}), "done");
    EXPECT_EQ(fs::current_path().string(), base);
    // CD ignores case and accepts a trailing backslash, unlike DELETE_FILE, which takes the case
    // exactly.
    EXPECT_EQ(statement("cd", {C("NEW\\")}), "done");
    EXPECT_EQ(statement("cd", {C((base + "\\").c_str())}), "done");
    EXPECT_EQ(fs::current_path().string(), base);

    // The message holds the full path although the program gave a relative one.
    EXPECT_EQ(statement("cd", {C("nope")}),
              "error 202 Invalid path or file name: " + base + "/nope");
    write_file("f.txt", "x");
    EXPECT_EQ(statement("cd", {C("f.txt")}).substr(0, 9), "error 202");
    EXPECT_EQ(fs::current_path().string(), base);

    EXPECT_EQ(statement("mkdir", {C("new")}), "error 9901 Generic filesystem error.");
    EXPECT_EQ(statement("mkdir", {C("f.txt")}), "error 9901 Generic filesystem error.");
    // The backslash is a separator here, so the parent a is missing and the call fails. Only one
    // level is made at a time, and no partial result is left behind.
    EXPECT_EQ(statement("mkdir", {C("a\\b")}), "error 9901 Generic filesystem error.");
    EXPECT_FALSE(fs::exists("a"));
}

TEST_F(FileFunctions, DeletesExactlyWhatIsNamed) {
    write_file("f.txt", "x");
    write_file("target.txt", "x");
    write_file("x.tmp", "x");
    fs::create_symlink("target.txt", "link");
    fs::create_directory("empty");
    fs::create_directory("full");
    write_file("full/y", "x");

    EXPECT_EQ(statement("delete_file", {C("F.TXT")}), "error 1 File 'F.TXT' does not exist.");
    EXPECT_TRUE(fs::exists("f.txt"));
    EXPECT_EQ(statement("delete_file", {C("f.txt")}), "done");
    EXPECT_FALSE(fs::exists("f.txt"));
    EXPECT_EQ(statement("delete_file", {C("link")}), "done");
    // is_symlink looks at the link itself, whereas exists would follow it to the target.
    EXPECT_FALSE(fs::is_symlink("link"));
    EXPECT_TRUE(fs::exists("target.txt"));
    EXPECT_EQ(statement("delete_file", {C("empty")}), "done");
    EXPECT_FALSE(fs::exists("empty"));

    EXPECT_EQ(statement("delete_file", {C("missing")}), "error 1 File 'missing' does not exist.");
    // An asterisk is an ordinary character here, so x.tmp stays.
    EXPECT_EQ(statement("delete_file", {C("*.tmp")}), "error 1 File '*.tmp' does not exist.");
    EXPECT_TRUE(fs::exists("x.tmp"));
    // A directory that still has entries is refused, with the same error as a missing name.
    EXPECT_EQ(statement("delete_file", {C("full")}), "error 1 File 'full' does not exist.");
    EXPECT_TRUE(fs::exists("full/y"));
    EXPECT_EQ(statement("delete_file", {C("full\\y")}), "done");
    EXPECT_FALSE(fs::exists("full/y"));

    // The name reaches the file system as it is: a character no single-byte
    // set holds is never replaced by one that names another file.
    write_file("a?b", "x");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the \x81 escape.
    write_file("a\xC4\x81" "b", "x");
    EXPECT_EQ(statement("delete_file", {C("a\xC4\x81" "b")}), "done");
    EXPECT_TRUE(fs::exists("a?b"));
    EXPECT_FALSE(fs::exists("a\xC4\x81" "b"));
    // The named file is already gone. If the letter were replaced by a question mark on the way,
    // this second call would delete a?b.
    EXPECT_EQ(statement("delete_file", {C("a\xC4\x81" "b")}).substr(0, 7), "error 1");
    EXPECT_TRUE(fs::exists("a?b"));
}
