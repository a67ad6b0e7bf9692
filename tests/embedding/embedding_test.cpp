// A host of the engine library: only the public headers and the shared
// library. Its own Screen records output and errors, so the exported
// functions and the Screen's virtual operations are used across the
// library boundary as a real host uses them.
#include <gtest/gtest.h>

#include <cstdint>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarvokit/tarvokit.h"

namespace {

using namespace tarvokit;

class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    void on_load_module(VmStack*, String const& path) override { loaded += path.u8str() + "\n"; }
    std::string out, err, loaded;
};

// A fresh directory, removed with what it holds.
class Scratch {
public:
    Scratch() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvokit-host-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) path = made;
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string write(char const* name, char const* text) const {
        std::string full = (path / name).string();
        std::ofstream(full, std::ios::binary) << text;
        return full;
    }
    std::filesystem::path path;
};

struct HostTest : ::testing::Test {
    HostTest() : runtime(CreateRuntime(&screen)) {}
    ~HostTest() override { ReleaseRuntime(runtime); }  // before the screen goes
    RecordingScreen screen;
    Runtime* runtime;
};

TEST_F(HostTest, CommandsAndScriptsPrintThroughTheHostsScreen) {
    runtime->set_module_file_name("/usr/bin/host");
    char const* env[] = {"HOST_TEST_VAR=seen", nullptr};
    runtime->pass_environment(env);
    String value;
    ASSERT_TRUE(runtime->getenv(String("host_test_var"), &value));
    EXPECT_EQ(value.u8str(), "seen");
    char const* args[] = {"host", "-x"};
    runtime->pass_arguments(2, args);

    RunCommand(runtime, String("x = 20"));
    RunCommand(runtime, String("? x + 1"));
    RunScript(runtime, String("? \"seen\""));
    EXPECT_NE(screen.out.find("21"), std::string::npos) << screen.out;
    EXPECT_NE(screen.out.find("seen"), std::string::npos) << screen.out;
    EXPECT_EQ(screen.err, "");

    RunCommand(runtime, String("? 1 +"));
    EXPECT_NE(screen.err.find("(Parser error) 10 - Syntax error.\n in <command prompt>"),
              std::string::npos)
        << screen.err;
    EXPECT_NE(screen.err.find("Syntax error.\n", screen.err.size() - 14), std::string::npos);
}

TEST_F(HostTest, RunProgramFindsTheFileAndTellsTheScreen) {
    Scratch dir;
    std::string path = dir.write("hello.prg", "? \"hello from a program\"\n");
    RunProgram(runtime, String(path.c_str()));
    EXPECT_NE(screen.out.find("hello from a program"), std::string::npos) << screen.err;
    EXPECT_NE(screen.loaded.find("hello.prg"), std::string::npos);

    RunProgram(runtime, String((dir.path / "missing.prg").string().c_str()));
    EXPECT_NE(screen.err.find("does not exist."), std::string::npos) << screen.err;
}

// A module with a compile error runs nothing, not even the code that
// computes a property's default in a class after the error.
TEST_F(HostTest, AModuleWithCompileErrorsRunsNothing) {
    Scratch dir;
    struct Case {
        char const* text;
        int error;
    } const cases[] = {
        {"ENDIF\nDEFINE CLASS c AS Custom\n  x = 1 + 1\nENDDEFINE\n", 1211},
        {"ELSE\nDEFINE CLASS c AS Custom\n  x = LEN(\"ab\")\nENDDEFINE\n", 1211},
        {"DEFINE CLASS a AS Custom\n  o = CREATEOBJECT(\"Custom\")\nENDDEFINE\n"
         "DEFINE CLASS b AS Custom\n  x = 1 + 1\nENDDEFINE\n",
         1927},
        {"? \"ran\"\nENDIF\nDEFINE CLASS c AS Custom\n  x = 1 + 1\n  y = 2 * 3\nENDDEFINE\n", 1211},
    };
    for (Case const& c : cases) {
        screen.out.clear();
        screen.err.clear();
        std::string path = dir.write("broken.prg", c.text);
        EXPECT_EQ(RunProgramFile(runtime, String(path.c_str())), c.error) << c.text;
        EXPECT_EQ(screen.out, "") << c.text;
        EXPECT_NE(screen.err.find("(Compiler error) " + std::to_string(c.error)), std::string::npos)
            << c.text << screen.err;
    }
}

TEST_F(HostTest, StacksAndClasses) {
    VmStack* main1 = nullptr;
    VmStack* main2 = nullptr;
    EXPECT_EQ(GetMainStack(runtime, &main1), 0);
    EXPECT_EQ(GetMainStack(runtime, &main2), 0);
    EXPECT_EQ(main1, main2);
    ASSERT_NE(main1, nullptr);
    EXPECT_EQ(GetRuntime(main1), runtime);

    VmStack* own = nullptr;
    EXPECT_EQ(CreateStack(runtime, 1024, &own), 0);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, main1);
    EXPECT_EQ(ReleaseStack(own), 0);
    EXPECT_EQ(ReleaseStack(nullptr), 0);
    // Sizes whose room cannot be reserved fail by the result, not by an
    // exception, and hand out no stack.
    for (size_t huge : {SIZE_MAX, SIZE_MAX / 3, size_t{1} << 50}) {
        VmStack* none = main1;
        EXPECT_NE(CreateStack(runtime, huge, &none), 0) << huge;
        EXPECT_EQ(none, nullptr) << huge;
    }

    String lower("custom"), upper("CUSTOM"), nope("nope");
    Class* a = GetClass(main1, &lower);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(GetClass(main1, &upper), a);
    try {
        GetClass(main1, &nope);
        ADD_FAILURE() << "no error for an unknown class";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1733);
        EXPECT_NE(e.message.u8str().find("nope"), std::string::npos);
    }
}

TEST_F(HostTest, SyntaxClassificationReachesTheHost) {
    char const text[] = "x = LEN(y)  && why\n";
    int64_t handle = 0;
    unsigned spans = 0, locations = 0, errors = 0;
    ASSERT_EQ(SyntaxClassifyString(runtime, text, sizeof text - 1, Charset::utf8, &handle, &spans,
                                   &locations, &errors),
              0);
    EXPECT_EQ(locations, 0u);
    EXPECT_EQ(errors, 0u);
    std::vector<syntax_info_st> records(spans);
    ASSERT_EQ(SyntaxFetchClassifications(handle, records.data(), nullptr, nullptr), 0);
    // LEN (characters 4 to 7) is a built-in function; the comment, the
    // last record, ends before the line end.
    int calls = 0;
    for (syntax_info_st const& r : records)
        if (r.syntax_class == 5 && r.span.start.char_index == 4 && r.span.end.char_index == 7) ++calls;
    EXPECT_EQ(calls, 1);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().syntax_class, 4);
    EXPECT_EQ(records.back().span.start.char_index, 12);
    EXPECT_EQ(records.back().span.end.char_index, 18);
}

TEST_F(HostTest, AssertsSwitch) {
    SetRuntimeAsserts(runtime, true);
    EXPECT_TRUE(runtime->asserts());
    SetRuntimeAsserts(runtime, false);
    EXPECT_FALSE(runtime->asserts());
}

TEST_F(HostTest, SysinfoPrintsFiveLines) {
    EXPECT_EQ(CollectPrintSysinfo(runtime), 0);
    std::string const& out = screen.out;
    size_t lines = 0;
    for (char c : out) lines += c == '\n';
    EXPECT_EQ(lines, 5u) << out;
    EXPECT_EQ(out.rfind("VERSION: 0.9.2700\nARCH: x86_64\nLOCALE: ", 0), 0u) << out;
    EXPECT_NE(out.find("\nCODEPAGE: "), std::string::npos);
    EXPECT_NE(out.find("\nOS: LINUX\n"), std::string::npos);
}

TEST(HostScreen, AConsoleScreenOutlivesItsRuntime) {
    Screen* console = CreateScreen(0);
    ASSERT_NE(console, nullptr);
    Runtime* runtime = CreateRuntime(console);
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(runtime->screen(), console);
    ReleaseRuntime(runtime);
    ReleaseScreen(console);
}

// A host that releases its runtime before the stacks it made: the later
// ReleaseStack must neither touch the freed runtime nor hang. Run in a child
// so that a hang is cut after a bound and a sanitizer's report fails it.
TEST(HostStacks, AStackMayBeReleasedAfterItsRuntime) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RecordingScreen screen;
        Runtime* runtime = CreateRuntime(&screen);
        VmStack* early = nullptr;
        VmStack* late = nullptr;
        VmStack* used = nullptr;
        if (CreateStack(runtime, 100, &early) != 0 || CreateStack(runtime, 100, &late) != 0 ||
            CreateStack(runtime, 1024, &used) != 0)
            _exit(2);
        String name("custom");
        if (GetClass(used, &name) == nullptr) _exit(3);
        ReleaseStack(early);
        ReleaseRuntime(runtime);
        if (ReleaseStack(late) != 0 || ReleaseStack(used) != 0) _exit(4);
        _exit(0);
    }
    int status = 0;
    pid_t done = 0;
    for (int tenth = 0; tenth < 600 && done == 0; ++tenth) {
        done = waitpid(child, &status, WNOHANG);
        if (done == 0) usleep(100000);
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "ReleaseStack after ReleaseRuntime did not end within 60 s";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HostArgs, WideArgumentsBecomeUtf8) {
    wchar_t const* argv[] = {L"Gr\u00fc\u00dfe", L""};
    char** args = nullptr;
    ASSERT_EQ(AllocArgsW(argv, 2, &args), 0);
    unsigned char const expected[] = {0x47, 0x72, 0xC3, 0xBC, 0xC3, 0x9F, 0x65, 0x00};
    EXPECT_EQ(std::memcmp(args[0], expected, sizeof expected), 0);
    EXPECT_STREQ(args[1], "");
    EXPECT_EQ(args[2], nullptr);
    EXPECT_EQ(FreeArgsW(reinterpret_cast<char*>(args)), 0);

    char** none = nullptr;
    ASSERT_EQ(AllocArgsW(nullptr, 0, &none), 0);
    EXPECT_EQ(none[0], nullptr);
    EXPECT_EQ(FreeArgsW(reinterpret_cast<char*>(none)), 0);
}

}  // namespace
