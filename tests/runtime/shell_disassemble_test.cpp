// tarsh --disassemble: the shell prints a script's operations, main part
// first, then its functions by name, and runs nothing of it.
#include <gtest/gtest.h>

#include <string>

#include "runtime/runtime.h"
#include "runtime/runtime_data.h"
#include "support/temp_dir.h"
#include "tarvokit/screen.h"
#include "tarvokit/shell.h"

namespace tarvokit::test {
namespace {

// Runs the shell entry point in-process with --disassemble on a script written to a temporary
// directory, and compares what reaches the screen. The recording screen gathers output and errors
// in two strings, which lets a test tell a listing from a compile error. The fixture ties one
// runtime to that screen and feeds it a fresh argument list for a run.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    std::string out, err;
};

struct ShellDisassemble : ::testing::Test {
    ShellDisassemble() : runtime(Runtime::create_instance(&screen)) {}
    // The body runs before the members are destroyed, so the runtime is gone while the screen it
    // points to still exists.
    ~ShellDisassemble() override {
        runtime->shutdown();
        delete runtime;
    }
    int tarsh(std::string const& script) {
        // The pointers refer to the caller's string, which outlives the call to RunTarsh.
        char const* argv[] = {"tarsh", "--disassemble", script.c_str()};
        runtime->pass_arguments(3, argv);
        return RunTarsh(runtime);
    }

    TempDir dir;
    RecordingScreen screen;
    Runtime* runtime;
};

TEST_F(ShellDisassemble, PrintsMainAndFunctionsWithoutRunning) {
    std::string path = dir / "twice.prg";
    write_file(path,
               "? 'ran'\n"
               "? twice(21)\n"
               "FUNCTION twice(n)\n"
               "RETURN n * 2\n");
    EXPECT_EQ(tarsh(path), 0);
    // The comparison is exact, so an executed script would show up as extra text such as ran or
    // 42. The heading gives the function's name in upper case, while the call keeps the spelling
    // of the source.
    EXPECT_EQ(screen.out,
              "main:\n"
              "   0  CONST_STRING               \"ran\"\n"
              "   1  CALL_NATIVE_VOID           argc 1\n"
              "   2  ESP_ALLOC\n"
              "   3  CONST_INTEGER              21\n"
              "   4  CALL_USER_FUNCTION         twice, argc 1\n"
              "   5  CALL_NATIVE_VOID           argc 1\n"
              "   6  RETURN\n"
              "\n"
              "TWICE:\n"
              "   0  INIT_LPARAMETERS           count 1\n"
              "   1  READ_BY_NAME               N, slot 1\n"
              "   2  CONST_INTEGER              2\n"
              "   3  MUL\n"
              "   4  RETURN_VALUE\n");
    EXPECT_EQ(screen.err, "");
}

// A script that does not compile: its error, and its number as the result.
TEST_F(ShellDisassemble, CompileErrorsAreReported) {
    std::string path = dir / "broken.prg";
    write_file(path, "x = (1 +\n");
    EXPECT_NE(tarsh(path), 0);
    // A script that fails to compile prints no partial listing.
    EXPECT_EQ(screen.out.find("main:"), std::string::npos);
    EXPECT_NE(screen.err, "");
}

}  // namespace
}  // namespace tarvokit::test
