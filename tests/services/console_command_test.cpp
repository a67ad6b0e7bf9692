// Console programs: command-line splitting and quoting, the environment
// block, RUN's shared console, SYSTEM()/EXEC() capture, and bad input.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "services/console_command.h"
#include "services/file_handle.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "support/error_of.h"
#include "support/redirect.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {

// Checks how command lines are split and quoted, how the environment block is laid out, and how
// child programs are run with their output shared or captured. Small helpers turn engine strings
// into standard ones so that expectations can be written as plain lists. The fixture gives its
// runtime a two-entry environment and compares open descriptors and children at the end, so each
// test using it is also a leak test. Shared output goes to the real descriptor 1, captured output
// to a list and, depending on the flags, to the recording screen.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out_text += text.u8str(); }
    void internal_err(String const& text) override { err_text += text.u8str(); }
    void flush() override { ++flushes; }
    std::string out_text, err_text;
    int flushes = 0;
};

// The text is converted to the charset under test before splitting, while the arguments are
// requested in UTF-8, so results compare the same way whatever the input charset.
std::vector<std::string> split(std::string const& text, Charset const* cs = Charset::utf8) {
    String command = String::fromBytes(text.data(), text.size(), Charset::utf8);
    command.convert(cs);
    std::list<String> args;
    argvify(command, &args, Charset::utf8);
    std::vector<std::string> out;
    for (String const& a : args) out.push_back(a.u8str());
    return out;
}

std::string quote(std::string const& text) {
    return quote_command_argument(String::fromBytes(text.data(), text.size(), Charset::utf8)).u8str();
}

std::vector<std::string> texts(std::list<String> const& lines) {
    std::vector<std::string> out;
    for (String const& l : lines) out.push_back(l.u8str());
    return out;
}

// The count includes the directory's dot entries and the descriptor opendir itself uses. That
// surplus is the same on each call, so only differences between two counts mean anything.
int open_descriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d)) ++n;
    closedir(d);
    return n;
}

// A runtime whose environment holds PATH and one marker.
class Commands : public ::testing::Test {
protected:
    Commands() : runtime(&screen) {
        std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        char const* env[] = {path.c_str(), "MARK=seen", nullptr};
        runtime.pass_environment(env);
        // Taken last, so that descriptors opened while setting up the runtime do not look like
        // leaks.
        descriptors = open_descriptors();
    }
    ~Commands() override {
        // The members are still alive in this body, so the runtime's own descriptors are counted
        // on both sides.
        EXPECT_EQ(open_descriptors(), descriptors);
        // With WNOHANG a running child would give 0 and an unreaped one its process id; -1 means
        // that there is no child at all.
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);  // no zombie, no child left
    }
    int capture(std::string const& command, int flags, std::list<String>* lines) {
        return run_capture_console_command(runtime.services, &screen, String(command.c_str()), *lines,
                                           flags, nullptr);
    }
    // Declared before the runtime, which is constructed with its address and must be destroyed
    // first.
    RecordingScreen screen;
    Runtime runtime;
    int descriptors;
};

}  // namespace

TEST(CommandLine, SplitsByTheQuotingRules) {
    using V = std::vector<std::string>;
    // A blank command line still gives one empty argument. The first argument follows its own
    // rule: a backslash before a quote is kept and the quote still opens a section. Backslashes at
    // the very end are not halved, as no quote follows them.
    struct Case {
        char const* text;
        V args;
    } const cases[] = {
        {"", V{""}},
        {"   \t ", V{""}},
        {"prog", V{"prog"}},
        {"  prog  a \t b  ", V{"prog", "a", "b"}},
        {"prog \"a b\" c", V{"prog", "a b", "c"}},
        {"prog \"\" x", V{"prog", "", "x"}},
        {"prog \"a\"\"b\"", V{"prog", "a\"b"}},
        {"prog a\\\\\"b c\"", V{"prog", "a\\b c"}},  // 2n backslashes: n, section opens
        {"prog a\\\\\\\"b", V{"prog", "a\\\"b"}},   // 2n+1: n and a literal quote
        {"prog a\\b c\\", V{"prog", "a\\b", "c\\"}},
        {"prog \"a\\\\\" b", V{"prog", "a\\", "b"}},  // 2n closes the section
        {"prog \"open end", V{"prog", "open end"}},
        {"prog \"tail\\\\", V{"prog", "tail\\\\"}},
        {"c:\\dir\\\"my prog\"x y", V{"c:\\dir\\my progx", "y"}},  // first keeps its backslashes
        {"prog a\nb", V{"prog", "a\nb"}},
    };
    for (auto const& c : cases) EXPECT_EQ(split(c.text), c.args) << c.text;
}

TEST(CommandLine, SplitsTextOfAnyCharset) {
    EXPECT_EQ(split("prog \"a b\" \xE2\x82\xAC\\\"", Charset::utf16le),
              (std::vector<std::string>{"prog", "a b", "\xE2\x82\xAC\""}));
}

TEST(CommandLine, QuotesOneArgument) {
    struct Case {
        char const* text;
        char const* quoted;
    } const cases[] = {
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\", "\"a\\\\\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"a\\b", "\"a\\b\""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(quote(c.text), c.quoted) << c.text;
        // Splitting the quoted text gives the argument back.
        EXPECT_EQ(split(std::string("p ") + c.quoted)[1], c.text) << c.text;
    }
    // The limit applies to the quoted result: 8189 characters and two quotes make 8191, one more
    // character is refused. In the last case each of 4095 quotes gains a backslash, which gives
    // 8190 + 2 = 8192.
    EXPECT_EQ(quote(std::string(8189, 'x')).size(), 8191u);
    EXPECT_EQ(error_of([] { quote(std::string(8190, 'x')); }), 11);
    EXPECT_EQ(error_of([] { quote(std::string(4095, '"')); }), 11);
}

TEST(CommandLine, EnvironmentBlockSizes) {
    Runtime runtime(nullptr);
    char const* one[] = {"A=1", nullptr};
    runtime.pass_environment(one);
    char* block = nullptr;
    // Three characters, the end of the entry and the end of the block are 5 units, hence 10 bytes
    // in UTF-16 and 5 in UTF-8. The block is handed to the caller, who releases it with free.
    EXPECT_EQ(create_envp(runtime.services, Charset::utf16le, &block), 10u);
    // The literal is split before the 1 because "\01" would be read as a single octal escape.
    EXPECT_EQ(std::string(block, 10), std::string("A\0=\0" "1\0\0\0\0\0", 10));
    std::free(block);
    EXPECT_EQ(create_envp(runtime.services, Charset::utf8, &block), 5u);
    EXPECT_EQ(std::string(block, 5), std::string("A=1\0\0", 5));
    std::free(block);
    // Without any entry the block shrinks to its closing zero byte.
    runtime.pass_environment(static_cast<char const* const*>(nullptr));
    EXPECT_EQ(create_envp(runtime.services, Charset::utf8, &block), 1u);
    EXPECT_EQ(block[0], 0);
    std::free(block);
}

TEST_F(Commands, SystemEchoesEveryLineAndKeepsTheLastNonEmpty) {
    std::list<String> lines;
    int code = capture("sh -c \"printf 'x\\n\\ny\\n'; exit 4\"", 3, &lines);
    EXPECT_EQ(code, 4);
    // The echo keeps the empty line, while the list holds a single line and the exit code comes
    // back separately.
    EXPECT_EQ(texts(lines), std::vector<std::string>{"y"});
    EXPECT_EQ(screen.out_text, "x\n\ny\n");
}

TEST_F(Commands, ExecKeepsAllLinesAndEchoesNothing) {
    std::list<String> lines;
    EXPECT_EQ(capture("sh -c \"printf 'x\\n\\ny'\"", 4, &lines), 0);
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"x", "", "y"}));  // last line without end
    EXPECT_EQ(screen.out_text, "");
}

TEST_F(Commands, ChildSeesOnlyTheRuntimeEnvironment) {
    std::list<String> lines;
    // env is started directly: a shell in between would add variables of its own, and the count of
    // two would not hold.
    capture("env", 4, &lines);
    std::vector<std::string> got = texts(lines);
    std::sort(got.begin(), got.end());  // the map's order is its own
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "MARK=seen");
    EXPECT_EQ(got[1].rfind("PATH=", 0), 0u);
}

TEST_F(Commands, CaptureKeepsCharactersWholeAndStandardError) {
    std::list<String> lines;
    // The euro sign arrives split across two writes of the child.
    capture("sh -c \"printf '\\342'; sleep 0.05; printf '\\202\\254\\n'; echo e >&2\"", 4, &lines);
    // Standard error lands in the same list as standard output, and a character split between two
    // reads is not broken up.
    EXPECT_EQ(texts(lines), (std::vector<std::string>{"\xE2\x82\xAC", "e"}));
}

TEST_F(Commands, LargeOutputArrivesWhole) {
    std::list<String> lines;
    // The output is far larger than a pipe can hold, so it must be drained while the child is
    // still running; waiting for the exit first would hang both sides.
    int code = capture("sh -c \"head -c 10000000 /dev/zero | tr '\\0' a | fold -w 999\"", 4, &lines);
    EXPECT_EQ(code, 0);
    size_t total = 0;
    for (String const& l : lines) total += l.size();
    EXPECT_EQ(total, 10000000u);
    // 10000000 = 10010 * 999 + 10, which gives 10010 full lines and a last one of 10 characters.
    // The sizes add up to the full number because line ends are not stored.
    EXPECT_EQ(lines.size(), 10011u);
    EXPECT_EQ(lines.back().size(), 10u);
}

TEST_F(Commands, ExitCodesOfCapturedChildren) {
    std::list<String> lines;
    // A child ended by a signal reports 128 plus the signal number, here 128 + 9.
    EXPECT_EQ(capture("sh -c \"kill -9 $$\"", 7, &lines), 137);
    EXPECT_EQ(capture("sh -c \"exit 2\"", 7, &lines), 2);
}

TEST_F(Commands, StartFailures) {
    test::TempDir dir;
    std::string plain = dir / "plain";
    // fopen creates the file without execute permission, which is what makes starting it fail
    // although it exists.
    FILE* f = fopen(plain.c_str(), "w");
    fputs("echo hi\n", f);
    fclose(f);
    struct Case {
        std::string command;
        int run_error;
        std::string run_text;
    } const cases[] = {
        {"nosuchprog_xyz -a b", 1, "File 'nosuchprog_xyz' does not exist."},
        {"", 1, "File '' does not exist."},
        {"   ", 1, "File '' does not exist."},
        {plain + " x", 1098, "Permission denied"},
    };
    // The same commands go through both ways of running. RUN names just the program and tells a
    // missing file from a forbidden one; capturing reports number 1 for either and carries the
    // whole command line as the parameter.
    for (auto const& c : cases) {
        try {
            run_console_command(runtime.services, &screen, String(c.command.c_str()));
            ADD_FAILURE() << c.command;
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, c.run_error) << c.command;
            EXPECT_EQ(e.message.u8str(), c.run_text) << c.command;
        }
        std::list<String> lines;
        try {
            capture(c.command, 3, &lines);
            ADD_FAILURE() << c.command;
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, 1) << c.command;
            EXPECT_EQ(e.parameter.u8str(), c.command);
        }
    }
    // The length is given explicitly because a C string would end at the zero byte. Both ways
    // refuse such a command instead of running the part before it.
    String with_nul = String::fromBytes("echo a\0b", 8, Charset::utf8);
    std::list<String> lines;
    EXPECT_EQ(error_of([&] { run_console_command(runtime.services, &screen, with_nul); }), 11);
    EXPECT_EQ(error_of([&] {
                  run_capture_console_command(runtime.services, &screen, with_nul, lines, 3, nullptr);
              }),
              11);
}

TEST_F(Commands, RunSharesTheConsoleAfterTheEngineOutput) {
    test::Capture out(1);
    int flushes = screen.flushes;
    EXPECT_EQ(run_console_command(runtime.services, &screen, String("sh -c \"echo child; exit 5\"")), 5);
    // One flush per RUN puts pending engine output ahead of the child's.
    EXPECT_EQ(screen.flushes, flushes + 1);
    // The text is found on descriptor 1 because the child inherits it and writes there itself, not
    // through the screen.
    EXPECT_EQ(out.text(), "child\n");
    EXPECT_EQ(run_console_command(runtime.services, &screen, String("sh -c \"kill -9 $$\"")), 137);
}

TEST(CommandOrder, RunOutputFallsBetweenTheEngineOutput) {
    std::unique_ptr<Screen> console(CreateScreen(0));
    Runtime runtime(console.get());
    std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
    char const* env[] = {path.c_str(), nullptr};
    runtime.pass_environment(env);
    std::string shown;
    {
        test::Capture out(1);
        console->outendl(String("before"));
        // There is no explicit flush before this call, so "before" precedes "child" only if
        // running the command flushes the console.
        run_console_command(runtime.services, console.get(), String("sh -c \"echo child\""));
        console->outendl(String("after"));
        // Text still buffered in the console would miss the capture, which ends with this block.
        console->flush();
        shown = out.text();
    }
    EXPECT_EQ(shown, "before\nchild\nafter\n");
}

TEST(PipeHandle, PositionEndAndSeekOverPipesAndFiles) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "ab\ncd", 5), 5);
    close(fds[1]);
    {
        WinFileHandle pipe_handle(Charset::utf8, fds[0]);
        EXPECT_EQ(pipe_handle.tell(), 0xFFFFFFFFLL);  // a pipe has no position
        EXPECT_EQ(pipe_handle.peek(), 0);
        String line;
        // The returned count includes the line end, 3 bytes for "ab", but the line itself does
        // not.
        EXPECT_EQ(pipe_handle.fgets(&line), 3u);
        EXPECT_EQ(line.u8str(), "ab");
        EXPECT_FALSE(pipe_handle.failed());
        pipe_handle.fgets(&line);
        EXPECT_EQ(line.u8str(), "cd");
        // The second line ended with the input and not with a line end; only then do failed and
        // eof turn true.
        EXPECT_TRUE(pipe_handle.failed());
        EXPECT_TRUE(pipe_handle.eof());
    }
    close(fds[0]);

    test::TempDir dir;
    std::string name = dir / "f";
    FILE* f = fopen(name.c_str(), "w");
    fputs("one\ntwo\n", f);
    fclose(f);
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    {
        // The inner scope ends the handle's life before the descriptor it uses is closed.
        WinFileHandle file_handle(Charset::utf8, fd);
        String line;
        file_handle.fgets(&line);
        // "one" and its line end are 4 bytes, and the position stays there even if more of the
        // file is already buffered.
        EXPECT_EQ(file_handle.tell(), 4);  // bytes read ahead do not count
        EXPECT_FALSE(file_handle.eof());
        // Going back must also drop what was read ahead, or the next line would be "two".
        file_handle.seek(0, 0);
        file_handle.fgets(&line);
        EXPECT_EQ(line.u8str(), "one");
        file_handle.seek(0, 2);
        // After a seek to the end of the file eof is true at once, without a read that fails
        // first.
        EXPECT_TRUE(file_handle.eof());
    }
    close(fd);
}
