// The low-level file functions through the library's rows: handle numbers,
// FERROR() codes per stack, reading, lines and positions, descriptors
// closed at release, and threads sharing handles.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "services/file_handle_table.h"
#include "support/builtin_rows.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
using namespace tarvokit::test;
namespace fs = std::filesystem;

namespace {

// Open descriptors of the process.
size_t open_descriptors() {
    // Reading the directory opens a descriptor of its own, which is counted too. It is there on
    // every call, so the difference between two counts is exact while a single count is one too
    // high.
    size_t n = 0;
    for (auto const& entry : fs::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}

struct FileHandles : ::testing::Test {
    // The runtime is declared before the stack, so it already exists when its main stack is
    // fetched. Swapping the two fields would read an unset pointer.
    FileHandles() : rt(Runtime::create_instance(nullptr)), stack(rt->get_main_stack()) {}
    // The body runs before the members are destroyed, so the runtime closes its files while the
    // directory and the kept paths still exist.
    ~FileHandles() override {
        rt->shutdown();
        delete rt;
    }
    std::string function(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    std::string ferror() { return function("ferror", {}); }
    // The message of the error a function row raises, "" when none.
    std::string error_message(char const* name, std::vector<Arg> const& args) {
        // The handler is called directly, so the thrown error can be caught here and its text
        // read. The result slot is taken first and the arguments go after it. The name must be one
        // the library has, since the lookup is not checked.
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        Memvar* result = --stack->esp;
        push_args(stack, args);
        std::string message;
        try {
            call_native(stack, f->handler, args.size(), result);
        } catch (RuntimeError const& e) {
            message = e.message.u8str();
        }
        // Runs after a normal return and after a caught error, so the stack is level again either
        // way. Three arguments give four slots to drop, the extra one being the result.
        pop_arguments(stack, args.size() + 1);
        return message;
    }
    std::string path(char const* name) { return dir / name; }
    // A file with the bytes; its full path as an argument.
    Arg file(char const* name, std::string const& bytes) {
        write_file(dir / name, bytes);
        return C(strdup_kept(dir / name));
    }
    // The argument holds only a pointer, so the string must live until the test ends.
    char const* strdup_kept(std::string s) {
        kept.push_back(std::move(s));
        return kept.back().c_str();
    }

    TempDir dir;
    Runtime* rt;
    VmStack* stack;
    // A list never moves its elements, so pointers handed out earlier stay valid as more strings
    // are added. In a growing vector, short strings stored inline would move and leave them
    // dangling.
    std::list<std::string> kept;
};

}  // namespace

TEST_F(FileHandles, NumbersAreNeverReused) {
    Arg f = file("f.txt", "abc");
    EXPECT_EQ(function("fopen", {f}), "I:1");
    EXPECT_EQ(ferror(), "I:0");
    EXPECT_EQ(function("fopen", {f}), "I:2");
    // FCLOSE() answers .F. here and for an unknown handle alike, so only FERROR() tells the two
    // apart.
    EXPECT_EQ(function("fclose", {I(1)}), "L:.F.");
    EXPECT_EQ(function("fopen", {f}), "I:3");
    // A closed number behaves like one that was never opened: at the end, with error 6.
    EXPECT_EQ(function("feof", {I(1)}), "L:.T.");
    EXPECT_EQ(ferror(), "I:6");
}

TEST_F(FileHandles, OpenFailuresAndTheirCodes) {
    Arg f = file("f.txt", "abc");
    EXPECT_EQ(function("fopen", {C(strdup_kept(path("missing")))}), "I:-1");
    EXPECT_EQ(ferror(), "I:2");
    EXPECT_EQ(function("fopen", {C("tarvo://stdout")}), "I:-1");
    EXPECT_EQ(ferror(), "I:2");
    EXPECT_EQ(function("fopen", {C("tarvo://stderr")}), "I:-1");
    EXPECT_EQ(ferror(), "I:2");

    // A directory opens, but cannot be read: access denied.
    EXPECT_EQ(function("fopen", {C(strdup_kept(dir.path().string()))}), "I:-1");
    EXPECT_EQ(ferror(), "I:5");

    // The low 32 bits of 2^40 are all zero, so a mode cut to 32 bits would pass as 0 and open the
    // file. It has to raise instead.
    EXPECT_EQ(function("fopen", {f, I(int64_t{1} << 40)}), "error 39");
    EXPECT_EQ(function("fopen", {f, I(0), C("nosuch")}), "error 9003");
    EXPECT_EQ(error_message("fopen", {f, I(0), C("nosuch")}), "Charset 'nosuch' not supported.");
    // Any mode reads.
    int64_t h = 0;
    // Only a positive number is asked for, so the test does not depend on whether failed opens use
    // up numbers. The prefix is asserted first because parsing the text of an error would throw.
    std::string opened = function("fopen", {f, I(12)});
    ASSERT_EQ(opened.substr(0, 2), "I:");
    h = std::stoll(opened.substr(2));
    EXPECT_GT(h, 0);
    EXPECT_EQ(ferror(), "I:0");
    EXPECT_EQ(function("fread", {I(h), I(10)}), "C:abc");

    // Names use either separator and find files whatever their case.
    std::string upper = dir.path().string() + "\\F.TXT";
    EXPECT_NE(function("fopen", {C(strdup_kept(upper))}), "I:-1");
}

TEST_F(FileHandles, UnreadableFileIsAccessDenied) {
    if (getuid() == 0) GTEST_SKIP() << "root reads every file";
    Arg f = file("locked.txt", "x");
    ::chmod(path("locked.txt").c_str(), 0);
    // The mode needs no restoring afterwards, as removing a file takes rights on its directory and
    // not on the file.
    EXPECT_EQ(function("fopen", {f}), "I:-1");
    EXPECT_EQ(ferror(), "I:5");
}

TEST_F(FileHandles, UnknownHandles) {
    // Each function has a neutral answer for an unknown handle. The row with origin 3 shows that
    // the handle is looked at before the origin: on an open handle the same origin raises error
    // 11.
    struct Case {
        char const* function;
        std::vector<Arg> args;
        char const* shown;
    } const cases[] = {
        {"fclose", {I(99)}, "L:.F."},       {"fread", {I(99), I(3)}, "C:"},
        {"fgets", {I(99)}, "C:"},           {"fseek", {I(99), I(0)}, "I:-1"},
        {"fseek", {I(99), I(0), I(3)}, "I:-1"}, {"ftell", {I(99)}, "I:-1"},
        {"feof", {I(99)}, "L:.T."},
    };
    Arg f = file("f.txt", "abc");
    for (auto const& c : cases) {
        ASSERT_NE(function("fopen", {f}), "I:-1");  // resets FERROR() to 0
        EXPECT_EQ(function(c.function, c.args), c.shown) << c.function;
        EXPECT_EQ(ferror(), "I:6") << c.function;
    }
}

TEST_F(FileHandles, ReadsCharactersAndLines) {
    // The literal is split because the b would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ(function("fopen", {file("u.txt", "\xC3\xA4" "bcdef"), I(0), C("utf-8")}), "I:1");
    // The count is in characters: three of them are four bytes here.
    EXPECT_EQ(function("fread", {I(1), I(3)}), "C:\xC3\xA4" "bc");
    // Counts of zero and below read nothing and leave the position alone, so the next read still
    // starts at d.
    EXPECT_EQ(function("fread", {I(1), I(-1)}), "C:");
    EXPECT_EQ(function("fread", {I(1), I(0)}), "C:");
    // A huge count reads what there is, without a buffer of that size.
    EXPECT_EQ(function("fread", {I(1), I(int64_t{1} << 40)}), "C:def");
    EXPECT_EQ(function("feof", {I(1)}), "L:.T.");

    std::string long_text(10000, 'x');
    // One odd letter past the first 4096 characters shows up pieces joined in the wrong order,
    // which a text of equal letters would hide.
    long_text[4097] = 'y';
    EXPECT_EQ(function("fopen", {file("long.txt", long_text)}), "I:2");
    EXPECT_EQ(function("fread", {I(2), I(10000)}), "C:" + long_text);

    EXPECT_EQ(function("fopen", {file("lines.txt", "a\r\nb\rc\r\n" + std::string(5000, 'z'))}), "I:3");
    EXPECT_EQ(function("fgets", {I(3)}), "C:a");
    // Only CR LF ends a line here; the lone CR stays in the text.
    EXPECT_EQ(function("fgets", {I(3), I(10)}), "C:b\rc");
    // The count does not cut the line: with 1 given, all 5000 characters come back.
    EXPECT_EQ(function("fgets", {I(3), I(1)}), "C:" + std::string(5000, 'z'));
    EXPECT_EQ(function("feof", {I(3)}), "L:.T.");
    EXPECT_EQ(ferror(), "I:0");
}

TEST_F(FileHandles, Positions) {
    EXPECT_EQ(function("fopen", {file("f.txt", "0123456789")}), "I:1");
    // Origin 2 counts from the end, 1 from the current position, and 0, the default, from the
    // start. So the seeks give 10 + 0 = 10, then 4, then 4 + 2 = 6.
    EXPECT_EQ(function("fseek", {I(1), I(0), I(2)}), "I:10");
    EXPECT_EQ(function("fseek", {I(1), I(4)}), "I:4");
    EXPECT_EQ(function("fseek", {I(1), I(2), I(1)}), "I:6");
    EXPECT_EQ(function("fread", {I(1), I(2)}), "C:67");
    EXPECT_EQ(function("fseek", {I(1), I(0), I(3)}), "error 11");
    EXPECT_EQ(function("fseek", {I(1), I(0), I(-1)}), "error 11");

    // FTELL() and FSEEK() leave an earlier error alone.
    EXPECT_EQ(function("feof", {I(42)}), "L:.T.");
    // The read of two characters moved from 6 to 8, and the two refused seeks since then did not
    // change that.
    EXPECT_EQ(function("ftell", {I(1)}), "I:8");
    EXPECT_EQ(function("fseek", {I(1), I(1)}), "I:1");
    EXPECT_EQ(ferror(), "I:6");

    // At the end the reader has failed; a seek starts it afresh.
    EXPECT_EQ(function("fread", {I(1), I(100)}), "C:123456789");
    EXPECT_EQ(function("ftell", {I(1)}), "I:-1");
    EXPECT_EQ(function("fseek", {I(1), I(0)}), "I:0");
}

TEST_F(FileHandles, EachStackHasItsOwnError) {
    VmStack* other = new VmStack(rt->vm, 1024, 256);
    EXPECT_EQ(function("fopen", {C(strdup_kept(path("missing")))}), "I:-1");
    EXPECT_EQ(ferror(), "I:2");
    EXPECT_EQ(call_function_row(rt, other, "ferror", {}), "I:0");
    EXPECT_EQ(call_function_row(rt, other, "feof", {I(5)}), "L:.T.");
    EXPECT_EQ(call_function_row(rt, other, "ferror", {}), "I:6");
    EXPECT_EQ(ferror(), "I:2");

    // A released stack leaves no record for the next one at its address.
    FileHandleTable* table = file_handle_table_of(rt);
    ASSERT_NE(table, nullptr);
    // The record exists because the failed FEOF() above stored error 6 for this stack.
    EXPECT_EQ(table->last_error.count(other), 1u);
    delete other;
    EXPECT_EQ(table->last_error.count(other), 0u);
}

TEST(FileHandleRelease, ReleasingTheRuntimeClosesItsHandles) {
    TempDir dir;
    write_file(dir / "f.txt", "abc");
    std::string name = dir / "f.txt";
    // Taken before the runtime exists, so the equality at the end also covers descriptors the
    // runtime opens for itself. Those are also why the check in between asks for at least three
    // more, not exactly three.
    size_t before = open_descriptors();
    Runtime* rt = Runtime::create_instance(nullptr);
    VmStack* stack = rt->get_main_stack();
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(call_function_row(rt, stack, "fopen", {C(name.c_str())}), "I:" + std::to_string(i));
    EXPECT_GE(open_descriptors(), before + 3);
    rt->shutdown();
    delete rt;
    EXPECT_EQ(open_descriptors(), before);
}

TEST_F(FileHandles, ThreadsShareHandles) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\n";
    Arg f = file("shared.txt", text);
    ASSERT_EQ(function("fopen", {f}), "I:1");
    std::string name = path("shared.txt");

    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Errors are kept per stack, so each thread needs its own to see only its own codes.
            VmStack* own = new VmStack(rt->vm, 1024, 256);
            for (int i = 0; i < 200; ++i) {
                // The shared handle: whole operations never interleave.
                std::string pos = call_function_row(rt, own, "fseek", {I(1), I(0)});
                std::string line = call_function_row(rt, own, "fgets", {I(1)});
                if (pos != "I:0" && pos != "I:-1") ++faults;
                // Another thread may seek or read between the two calls, so any line, or nothing
                // at the end, is right. A text starting in the middle of a line would mean that
                // one operation was split.
                if (line.rfind("C:line ", 0) != 0 && line != "C:") ++faults;
                // Handles of its own, opened and closed.
                std::string h = call_function_row(rt, own, "fopen", {C(name.c_str())});
                if (h == "I:-1") ++faults;
                call_function_row(rt, own, "fread", {I(std::stoll(h.substr(2))), I(5)});
                call_function_row(rt, own, "fclose", {I(std::stoll(h.substr(2)))});
                // At most 1601 handles are opened in this test, so these numbers are unknown and
                // leave error 6 as the last code of the even threads.
                if (t % 2 == 0) call_function_row(rt, own, "fclose", {I(1000000 + i)});
            }
            if (t % 2 == 0 && call_function_row(rt, own, "ferror", {}) != "I:6") ++faults;
            delete own;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(function("fclose", {I(1)}), "L:.F.");
    // The threads' errors stayed on their own stacks.
    EXPECT_EQ(ferror(), "I:0");
    EXPECT_EQ(file_handle_table_of(rt)->handles.size(), 0u);
}
