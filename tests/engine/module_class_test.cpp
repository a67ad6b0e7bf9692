// Classes defined in program files: class bodies (property defaults,
// arrays, methods, visibility), their chains, and CREATEOBJECT(),
// NEWOBJECT() and DODEFAULT() over them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/temp_dir.h"
#include "tarvokit/screen.h"
#include "vm/module_cache.h"

namespace tarvokit::test {
namespace {

// Each test writes program text to a temporary directory, runs it in a runtime of its own, and
// checks the returned error number together with what the recording screen collected. run() serves
// most of them: it empties the screen, rewrites main.prg and runs it. Tests that need variables to
// live on between steps use run_command instead, and two look into the runtime's program_cache.
// Runs within one test share the runtime, so a later run depends on the runtime noticing that
// main.prg has changed.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    std::string out, err;
};

struct ModuleClassTest : ::testing::Test {
    ModuleClassTest() : runtime(Runtime::create_instance(&screen)) {}
    // The body runs before the members are destroyed, so the screen and the directory still exist
    // while the runtime shuts down.
    ~ModuleClassTest() override {
        runtime->shutdown();
        delete runtime;
    }
    std::string file(char const* name, std::string const& text) {
        std::string path = dir / name;
        write_file(path, text);
        return path;
    }
    // Runs the text as main.prg: the result, and the output without line
    // breaks in *printed.
    int run(std::string const& text, std::string* printed = nullptr) {
        screen.out.clear();
        screen.err.clear();
        int result = runtime->run_program(String(file("main.prg", text).c_str()), 0, nullptr);
        if (printed) {
            printed->clear();
            for (char c : screen.out)
                if (c != '\n' && c != '\r') *printed += c;
        }
        return result;
    }

    TempDir dir;
    RecordingScreen screen;
    Runtime* runtime;
};

TEST_F(ModuleClassTest, CreateObjectRunsInitWithTheArguments) {
    std::string out;
    // The class stands below the code that creates it, so definitions must be in place before the
    // main part runs. 5 * 10 + 6 gives 56; swapped arguments would give 65.
    EXPECT_EQ(run("o = CREATEOBJECT(\"counter\", 5, 6)\n? o.n\n"
                  "DEFINE CLASS counter AS custom\n"
                  "n = 0\n"
                  "FUNCTION init(a, b)\nthis.n = a * 10 + b\nENDFUNC\n"
                  "ENDDEFINE\n",
                  &out),
              0)
        << screen.err;
    EXPECT_EQ(out, "56");
}

TEST_F(ModuleClassTest, PropertyDefaultsArraysAndVisibility) {
    std::string out;
    EXPECT_EQ(run("o = CREATEOBJECT(\"holder\")\n? o.v\n? o.arr[3]\n? o.shown()\n"
                  "DEFINE CLASS holder AS custom\n"
                  "HIDDEN secret\n"
                  "v = 1 + 2\n"
                  "secret = 7\n"
                  "DIMENSION arr(3)\n"
                  "FUNCTION shown\nRETURN this.secret\n"
                  "ENDDEFINE\n",
                  &out),
              0)
        << screen.err;
    // 3 is the evaluated default 1 + 2, false is an array element that was never assigned, and 7
    // is the hidden property read by the class's own method.
    EXPECT_EQ(out, "3false7");
    // The hidden property is not reachable from outside.
    EXPECT_NE(run("o = CREATEOBJECT(\"holder\")\n? o.secret\n"
                  "DEFINE CLASS holder AS custom\nsecret = 7\nHIDDEN secret\nENDDEFINE\n"),
              0);
}

TEST_F(ModuleClassTest, FailingDefaultsFailTheBuildAtTheirLine) {
    EXPECT_EQ(run("? \"ran\"\nDEFINE CLASS c AS custom\no = CREATEOBJECT(\"custom\")\nENDDEFINE\n"),
              1927);
    // The default is rejected while building, so even the first line of the main part prints
    // nothing.
    EXPECT_EQ(screen.out, "");
    EXPECT_NE(screen.err.find("(Compiler error) 1927"), std::string::npos) << screen.err;
    EXPECT_NE(screen.err.find("line 3, column 1"), std::string::npos) << screen.err;

    int bad = run("DEFINE CLASS c AS custom\nx = 1\nv = \"a\" * 2\nENDDEFINE\n");
    EXPECT_TRUE(bad == 11 || bad == 107) << bad;
    EXPECT_NE(screen.err.find("line 3,"), std::string::npos) << screen.err;
}

TEST_F(ModuleClassTest, ParentsMustExistAndNotLoop) {
    EXPECT_EQ(run("o = CREATEOBJECT(\"b\")\nDEFINE CLASS b AS nosuchparent\nENDDEFINE\n"), 1733);
    EXPECT_NE(screen.err.find("Class definition nosuchparent not found"), std::string::npos)
        << screen.err;
    // Neither class is created here, yet the loop between a and b stops the program before it
    // prints.
    EXPECT_EQ(run("? 1\nDEFINE CLASS a AS b\nENDDEFINE\nDEFINE CLASS b AS a\nENDDEFINE\n"), 1733);
    EXPECT_EQ(screen.out, "");
}

TEST_F(ModuleClassTest, DoDefaultRunsTheParentsMethod) {
    std::string out;
    EXPECT_EQ(run("o = CREATEOBJECT(\"child\")\n? o.hello(\"x\")\n"
                  "DEFINE CLASS base AS custom\n"
                  "FUNCTION hello(s)\nRETURN \"base\" + s\n"
                  "ENDDEFINE\n"
                  "DEFINE CLASS child AS base\n"
                  "FUNCTION hello(s)\nRETURN \"child+\" + DODEFAULT(s)\n"
                  "ENDDEFINE\n",
                  &out),
              0)
        << screen.err;
    // DODEFAULT(s) passes "x" to the parent's hello, which returns "basex"; the child puts
    // "child+" before it.
    EXPECT_EQ(out, "child+basex");
}

TEST_F(ModuleClassTest, NewObjectLoadsTheModuleThroughTheProgramCache) {
    std::string lib = file("lib.prg", "DEFINE CLASS c AS custom\nv = \"from lib\"\nENDDEFINE\n");
    std::string out;
    EXPECT_EQ(run("o = NEWOBJECT(\"c\", \"" + lib + "\", \"\")\n? o.v\n", &out), 0)
        << screen.err;
    EXPECT_EQ(out, "from lib");
    // The cache is keyed by the canonical path, which may differ from the path given when a folder
    // on the way is a link.
    std::string canonical = std::filesystem::canonical(lib).string();
    EXPECT_EQ(runtime->vm->program_cache.domains.count(String(canonical.c_str())), 1u);

    // .NULL. is accepted as the third argument just as "" is, so the missing class is the error.
    // Naming "app.exe" fails with 1001 although the class exists.
    EXPECT_EQ(run("o = NEWOBJECT(\"nope\", \"" + lib + "\", .NULL.)\n"), 1733);
    EXPECT_EQ(run("o = NEWOBJECT(\"c\", \"" + lib + "\", \"app.exe\")\n"), 1001);
    EXPECT_EQ(run("o = CREATEOBJECT(\"nope\")\n"), 1733);
}

TEST_F(ModuleClassTest, ObjectsOfAnOldVersionKeepWorking) {
    std::string lib = file("ver.prg", "DEFINE CLASS c AS custom\nFUNCTION tell\nRETURN 1\nENDDEFINE\n");
    EXPECT_EQ(runtime->run_command(String(("o = NEWOBJECT(\"c\", \"" + lib + "\", \"\")").c_str())),
              0)
        << screen.err;
    write_file(lib, "DEFINE CLASS c AS custom\nFUNCTION tell\nRETURN 22\nENDDEFINE\n");
    struct stat info;
    ASSERT_EQ(stat(lib.c_str(), &info), 0);
    timespec times[2] = {info.st_atim, info.st_mtim};
    // Ten seconds' difference makes the change visible however coarse the file system's clock is.
    times[1].tv_sec += 10;
    ASSERT_EQ(utimensat(AT_FDCWD, lib.c_str(), times, 0), 0);
    EXPECT_EQ(runtime->run_command(String(("p = NEWOBJECT(\"c\", \"" + lib + "\", \"\")").c_str())),
              0);
    screen.out.clear();
    EXPECT_EQ(runtime->run_command(String("? o.tell()")), 0) << screen.err;
    EXPECT_EQ(runtime->run_command(String("? p.tell()")), 0) << screen.err;
    // Also fails when no 1 was printed, since find then returns npos, which is larger than any
    // position.
    EXPECT_EQ(screen.out.find("22") != std::string::npos && screen.out.find('1') < screen.out.find("22"), true) << screen.out;
    // The replaced version is retired rather than dropped, because o still runs its methods.
    EXPECT_EQ(runtime->vm->program_cache.retired.size(), 1u);
}

TEST_F(ModuleClassTest, PragmaFailsTheBuild) {
    EXPECT_EQ(run("? 1\n#PRAGMA x(1)\n? 2\n"), 10);
    EXPECT_EQ(screen.out, "");
}

}  // namespace
}  // namespace tarvokit::test
