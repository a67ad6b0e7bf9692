// Opening handles by name, reading lines through them, and the tables of
// handles and last errors.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/file_handle.h"
#include "services/file_handle_table.h"
#include "support/redirect.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

// Checks opening, line reading and the handle table through their visible results: return codes,
// the lines a list ends up with and what a screen was given. A name goes through __fopen to a
// handle, read_from_handle_line_by_line drains a handle into a list while echoing to the screen,
// and a table looked up by runtime holds handles and one last error per stack. RecordingScreen
// keeps the echoed text and counts flushes so that both can be compared. The runtimes and stacks
// are made-up addresses that serve as keys, so the table code must not dereference them. A table
// stays registered until it is removed, so a test that enters one also removes it.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out_text += text.u8str(); }
    void internal_err(String const&) override {}
    void flush() override { ++flushes; }
    std::string out_text;
    int flushes = 0;
};

// A value that is neither null nor a real object. A failed __fopen must leave the output pointer
// alone, and starting from nullptr could not tell that from a null being stored.
FileHandle* const untouched = reinterpret_cast<FileHandle*>(0x1);

std::vector<std::string> texts(std::list<String> const& lines) {
    std::vector<std::string> all;
    for (auto const& l : lines) all.push_back(l.u8str());
    return all;
}

}  // namespace

TEST(FileOpen, StreamNamesAndMissingFiles) {
    RecordingScreen screen;
    TempDir dir;
    std::string missing = dir / "missing.txt";
    // The stream name is matched exactly. Capitals or a trailing space make it an ordinary file
    // name, which does not exist here, so the result is 2 just as for missing.txt.
    for (char const* name : {"tarvo://stdout", "tarvo://stderr", "tarvo://STDIN",
                             "tarvo://stdin ", missing.c_str()}) {
        FileHandle* out = untouched;
        EXPECT_EQ(__fopen(String(name), &screen, 0, nullptr, &out), 2) << name;
        EXPECT_EQ(out, untouched) << name;
    }
    FileHandle* out = untouched;
    ASSERT_EQ(__fopen(String("tarvo://stdin"), &screen, 0, Charset::utf8, &out), 0);
    EXPECT_NE(dynamic_cast<ScreenInputHandle*>(out), nullptr);
    EXPECT_EQ(out->charset, Charset::utf8);
    __fclose(out);
    __fclose(nullptr);
}

TEST(FileOpen, FilesByAnyCaseOfTheirName) {
    RecordingScreen screen;
    TempDir dir;
    write_file(dir / "Lines.TXT", "one\ntwo\n");
    FileHandle* out = nullptr;
    ASSERT_EQ(__fopen(String((dir / "lines.txt").c_str()), &screen, 2, Charset::utf8, &out), 0);
    ASSERT_NE(dynamic_cast<FileBuffer*>(out), nullptr);
    String line;
    // The count includes the line break that the string loses: three letters and the newline give
    // 4, while the line reads "one".
    EXPECT_EQ(out->fgets(&line), 4u);
    EXPECT_EQ(line.u8str(), "one");
    __fclose(out);

    // An empty name canonicalises to nothing: opened, but there is no file.
    out = untouched;
    EXPECT_EQ(__fopen(String(""), &screen, 0, nullptr, &out), 0);
    EXPECT_EQ(out, nullptr);

    std::error_code error;
    EXPECT_EQ(sanitize_path(String((dir / "LINES.txt").c_str()), error),
              std::filesystem::canonical(dir / "Lines.TXT"));
    EXPECT_FALSE(error);
    // Both failures give an empty path, and the error tells them apart: an empty name leaves it
    // clear, a missing file sets it.
    EXPECT_TRUE(sanitize_path(String(""), error).empty());
    EXPECT_FALSE(error);
    EXPECT_TRUE(sanitize_path(String((dir / "none").c_str()), error).empty());
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // The length is passed because a C string would end at the zero byte. Such a name is refused
    // with an error, not shortened to "a".
    String with_zero = String::fromBytes("a\0b", 3, Charset::utf8);
    EXPECT_TRUE(sanitize_path(with_zero, error).empty());
    EXPECT_TRUE(error);
}

TEST(LineByLine, FlagsChooseEchoAndKeptLines) {
    TempDir dir;
    std::string path = dir / "lines.txt";
    write_file(path, "a\n\nb\r\nlast");
    struct Case {
        // Bit 1 leaves empty lines out of the list but not out of the echo, bit 2 keeps just the
        // last line, and bit 4 turns the echo off. With 1, the four lines "a", "", "b", "last" are
        // kept as three, yet all four are echoed. The echo ends every line with a plain newline,
        // even after "\r\n" or an unterminated last line.
        int flags;
        std::vector<std::string> kept;
        std::string echo;
    } const cases[] = {
        {0, {"a", "", "b", "last"}, "a\n\nb\nlast\n"},
        {1, {"a", "b", "last"}, "a\n\nb\nlast\n"},
        {2, {"last"}, "a\n\nb\nlast\n"},
        {4, {"a", "", "b", "last"}, ""},
        {1 | 2 | 4, {"last"}, ""},
    };
    for (auto const& c : cases) {
        RecordingScreen screen;
        FileBuffer handle(Charset::utf8, path.c_str());
        std::list<String> lines{String("old")};
        // With bit 2 the old entry stays in, so the expected single line also proves that earlier
        // content is replaced. The other cases start from an empty list.
        if (!(c.flags & 2)) lines.clear();
        read_from_handle_line_by_line(&handle, Charset::binary, c.flags, &lines, &screen);
        EXPECT_EQ(texts(lines), c.kept) << c.flags;
        EXPECT_EQ(screen.out_text, c.echo) << c.flags;
        EXPECT_EQ(screen.flushes, c.flags & 4 ? 0 : 4) << c.flags;  // one lock per line
    }
}

TEST(LineByLine, ScreenInputUntilItEnds) {
    std::unique_ptr<Screen> screen(CreateScreen(0));
    // The last line has no newline and must still be delivered before the input ends.
    tarvokit::test::Feed feed("x\ny");
    ScreenInputHandle handle(nullptr, screen.get());
    std::list<String> lines;
    read_from_handle_line_by_line(&handle, nullptr, 4, &lines, screen.get());
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"x", "y"}));
}

TEST(FileHandleTables, RegistryAndLastErrors) {
    auto* runtime = reinterpret_cast<Runtime*>(0x1000);
    auto* stack_a = reinterpret_cast<VmStack*>(0x2000);
    auto* stack_b = reinterpret_cast<VmStack*>(0x3000);
    EXPECT_EQ(file_handle_table_of(runtime), nullptr);
    FileHandleTable* table = enter_file_handle_table(runtime);
    EXPECT_EQ(enter_file_handle_table(runtime), table);
    EXPECT_EQ(file_handle_table_of(runtime), table);

    // A stack that has recorded nothing reads as 0, the same as one whose error was set back to 0.
    EXPECT_EQ(last_file_error(table, stack_a), 0);
    set_last_file_error(table, stack_a, 2);
    set_last_file_error(table, stack_b, 5);
    set_last_file_error(table, stack_a, 0);
    EXPECT_EQ(last_file_error(table, stack_a), 0);
    EXPECT_EQ(last_file_error(table, stack_b), 5);

    // Handles still open when the table goes are closed with it.
    TempDir dir;
    write_file(dir / "h.txt", "x");
    // The table takes ownership, so the test does not delete the handle itself.
    table->handles[1] = new FileBuffer(nullptr, (dir / "h.txt").c_str());
    remove_file_handle_table(runtime);
    EXPECT_EQ(file_handle_table_of(runtime), nullptr);
    // Removing a table that is already gone must be harmless.
    remove_file_handle_table(runtime);
}

TEST(FileHandleTables, StacksRecordTheirOwnErrorsConcurrently) {
    auto* runtime = reinterpret_cast<Runtime*>(0x1001);
    FileHandleTable* table = enter_file_handle_table(runtime);
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them. The elements are read after the joins.
    std::vector<int> seen(8, -1);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            auto* stack = reinterpret_cast<VmStack*>(0x10000 + 0x100 * t);
            // Each thread uses its own range of values, so a mix-up between stacks would show:
            // thread 3 must end with 31999.
            for (int i = 0; i < 2000; ++i) set_last_file_error(table, stack, t * 10000 + i);
            seen[static_cast<size_t>(t)] = last_file_error(table, stack);
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(seen[static_cast<size_t>(t)], t * 10000 + 1999);
    remove_file_handle_table(runtime);
}
