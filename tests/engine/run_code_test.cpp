// Running commands and program files: run_command, run_program, the program
// modules (main part, functions, imports) and the caches that keep them;
// the shell's --disassemble, which compiles a file and runs nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unicode/uvernum.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/shared_object.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/temp_dir.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/shell.h"
#include "vm/module.h"
#include "vm/module_cache.h"

namespace tarvokit::test {
namespace {

// Programs and single commands run through one Runtime per test, and the checks cover error
// numbers, recorded output and the state of the module caches. run() and command() execute code,
// while cached() only loads a file, so that tests can compare Module pointers: an equal pointer
// means the cached module was reused, another one that the file was compiled again. Output and the
// load count add up over a test, so a test that checks several outputs clears screen.out in
// between. The last tests drive the shell through pass_arguments and RunTarsh on the same runtime.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    // Counts loads answered from the cache as well as those that compile, so loads is not a count
    // of compilations.
    void on_load_module(VmStack*, String const& path) override {
        loads += 1;
        last_loaded = path.u8str();
    }
    std::string out, err, last_loaded;
    int loads = 0;
};

struct RunCodeTest : ::testing::Test {
    RunCodeTest() : runtime(Runtime::create_instance(&screen)) {}
    // Shutdown comes before delete, and both before the screen and the directory go, because
    // members are destroyed only after this body.
    ~RunCodeTest() override {
        runtime->shutdown();
        delete runtime;
    }
    std::string file(char const* name, std::string const& text) {
        std::string path = dir / name;
        write_file(path, text);
        return path;
    }
    int run(std::string const& path, int argc = 0, char const* const* argv = nullptr) {
        return runtime->run_program(String(path.c_str()), argc, argv);
    }
    int command(char const* text) { return runtime->run_command(String(text)); }
    // Output without the line breaks ? puts before each value.
    std::string printed() {
        // Reads everything since screen.out was last cleared and joins the values without a
        // separator.
        std::string s;
        for (char c : screen.out)
            if (c != '\n' && c != '\r') s += c;
        return s;
    }
    // Loads on the main stack without running the main part. The error number is ignored; m starts
    // as null and is set only by load_module.
    Module const* cached(std::string const& path) {
        Module const* m = nullptr;
        runtime->load_module(String(path.c_str()), runtime->get_main_stack(), &m);
        return m;
    }

    TempDir dir;
    // Must stay declared above runtime: members are built in this order, and the constructor hands
    // the screen's address to create_instance.
    RecordingScreen screen;
    Runtime* runtime;
};

// ---- commands ----

TEST_F(RunCodeTest, CommandsShareTheirVariables) {
    // x outlives the command that sets it, so the second command can print it.
    EXPECT_EQ(command("x = 1"), 0);
    EXPECT_EQ(command("? x"), 0);
    EXPECT_EQ(printed(), "1");
}

TEST_F(RunCodeTest, ACommandWithASyntaxErrorReportsItAndTheNextRuns) {
    // rfind with position 0 matches only at the very start, so the report must begin with this
    // text and nothing may be printed before it.
    EXPECT_EQ(command("? 1 +"), 10);
    EXPECT_EQ(screen.err.rfind("(Parser error) 10 - Syntax error.\n in <command prompt>, line 1",
                               0),
              0u)
        << screen.err;
    EXPECT_NE(screen.err.find("\n\nSyntax error.\n"), std::string::npos) << screen.err;
    EXPECT_EQ(command("? 5"), 0);
    EXPECT_EQ(printed(), "5");
}

TEST_F(RunCodeTest, QuitInACommandReachesTheCaller) {
    // run_command lets QUIT out as an exception, unlike run_program, which ends with 0. The
    // runtime stays usable, as the next command shows.
    EXPECT_THROW(command("QUIT"), RuntimeQuit);
    EXPECT_EQ(command("? 2"), 0);
}

// ---- programs ----

TEST_F(RunCodeTest, ArgcAndArgvReceiveTheArguments) {
    std::string both = file("both.prg", "PARAMETERS argc, argv\n? argc\n? argv[2]\n");
    // argc counts the program name too, and arrays in programs start at 1: argv[1] is "t.prg" and
    // argv[2] is "a", hence "3a".
    char const* args[] = {"t.prg", "a", "b"};
    EXPECT_EQ(run(both, 3, args), 0) << screen.err;
    EXPECT_EQ(printed(), "3a");

    screen.out.clear();
    // Arguments are matched to parameters by name, not position: argv is the first parameter here
    // and still receives the array, whose third element is "b".
    std::string only = file("only.prg", "LPARAMETERS argv\n? argv[3]\n");
    EXPECT_EQ(run(only, 3, args), 0) << screen.err;
    EXPECT_EQ(printed(), "b");

    // Without arguments argv is an empty array.
    screen.out.clear();
    // argc is printed as 0 before the access to argv[2] fails, so the output holds "0" although
    // the run ends in an error.
    EXPECT_EQ(run(both), 1234);  // argv[2] of an empty array
    EXPECT_EQ(printed(), "0");

    screen.out.clear();
    // A program that declares no parameters still accepts arguments; they are dropped without an
    // error.
    std::string neither = file("neither.prg", "? \"none\"\n");
    EXPECT_EQ(run(neither, 3, args), 0) << screen.err;
    EXPECT_EQ(printed(), "none");
}

TEST_F(RunCodeTest, QuitEndsAProgramWithZero) {
    EXPECT_EQ(run(file("q.prg", "? 1\nQUIT\n? 2\n")), 0);
    EXPECT_EQ(printed(), "1");
}

TEST_F(RunCodeTest, AnUncaughtErrorIsPrintedAndReturned) {
    EXPECT_EQ(run(file("e.prg", "? nosuchvar\n")), 12);
    // Only the presence of the message is checked, not its place. The name appears in upper case
    // whatever the source used.
    EXPECT_NE(screen.err.rfind("Variable 'NOSUCHVAR' is not found.\n"), std::string::npos)
        << screen.err;
}

TEST_F(RunCodeTest, AMissingFileIsError1AndNoExtensionIsAdded) {
    // This file exists so that adding ".prg" to the name would find it and make the run succeed.
    file("plain.prg", "? 1\n");
    std::string without = dir / "plain";
    EXPECT_EQ(run(without), 1);
    EXPECT_NE(screen.err.find("File '" + without + "' does not exist."), std::string::npos)
        << screen.err;
    // The failure comes before the screen is told of a load, and it leaves no entry in the cache.
    EXPECT_EQ(screen.loads, 0);
    EXPECT_TRUE(runtime->vm->program_cache.domains.empty());
}

TEST_F(RunCodeTest, BadFilesGiveClearErrors) {
    // A folder with a program's name must fail, but any error number will do. Files that are empty
    // or hold only comments run and return 0.
    std::filesystem::create_directory(dir / "folder.prg");
    EXPECT_NE(run(dir / "folder.prg"), 0);
    EXPECT_EQ(run(file("empty.prg", "")), 0);
    EXPECT_EQ(run(file("comments.prg", "* nothing here\n\n")), 0);
}

// ---- modules ----

TEST_F(RunCodeTest, FunctionsFurtherDownAreCalledAndTheFirstOfANameWins) {
    std::string path = file("m.prg",
                            "? twice(4)\n"
                            "FUNCTION twice(n)\nRETURN n * 2\n"
                            "FUNCTION twice(n)\nRETURN n * 3\n");
    EXPECT_EQ(run(path), 0) << screen.err;
    // 4 * 2 gives 8; the second definition would give 12.
    EXPECT_EQ(printed(), "8");
}

TEST_F(RunCodeTest, AFileOfFunctionsRunsTheOneNamedLikeItsStem) {
    // With no code above the first FUNCTION, the function named like the file runs, even though
    // other stands before it.
    EXPECT_EQ(run(file("tool.prg", "FUNCTION other\n? \"other\"\nFUNCTION tool\n? \"tool\"\n")),
              0);
    EXPECT_EQ(printed(), "tool");
    screen.out.clear();
    // No function is called lib, so nothing runs, and that is not an error.
    EXPECT_EQ(run(file("lib.prg", "FUNCTION other\n? \"other\"\n")), 0);
    EXPECT_EQ(printed(), "");
}

TEST_F(RunCodeTest, AFunctionWithoutBodyReturnsTrue) {
    // The next FUNCTION line ends nobody at once, leaving it empty. Code above the functions makes
    // this an ordinary main part, so the rule about the file's stem does not apply and the value
    // is printed once.
    EXPECT_EQ(run(file("nobody.prg", "? nobody()\nFUNCTION nobody\nFUNCTION other\n? 1\n")), 0)
        << screen.err;
    EXPECT_EQ(printed(), "true");
}

TEST_F(RunCodeTest, ErrorsOfAModuleAreAllPrintedAndNothingRuns) {
    std::string path = file("bad.prg", "? \"ran\"\nx = 1\n? 1 +\ny = 2\nz = 3\nw = 4\n? )\n");
    EXPECT_EQ(run(path), 10);
    EXPECT_EQ(printed(), "");
    std::string canonical = std::filesystem::canonical(path).string();
    EXPECT_NE(screen.err.find(" in " + canonical + ", line 3,"), std::string::npos) << screen.err;
    EXPECT_NE(screen.err.find(" in " + canonical + ", line 7,"), std::string::npos) << screen.err;
    EXPECT_LT(screen.err.find("line 3,"), screen.err.find("line 7,"));
}

TEST_F(RunCodeTest, ImportFindsAModuleBesideTheImporter) {
    // The import names neither folder nor extension, yet finds util.prg in the importer's folder.
    // A program passed to run_program, by contrast, gets no extension added.
    file("util.prg", "FUNCTION helper\nRETURN \"helped\"\n");
    std::string main = file("main.prg", "IMPORTS util\n? helper()\n");
    EXPECT_EQ(run(main), 0) << screen.err;
    EXPECT_EQ(printed(), "helped");
}

TEST_F(RunCodeTest, ImportOfAMissingModuleFailsTheBuild) {
    std::string main = file("main.prg", "? \"ran\"\nIMPORTS nosuch\n");
    EXPECT_EQ(run(main), 202);
    EXPECT_EQ(printed(), "");
    EXPECT_NE(screen.err.find("(Compiler error) 202 - Invalid path or file name.\n in "),
              std::string::npos)
        << screen.err;
    EXPECT_NE(screen.err.find("line 2, column 1"), std::string::npos) << screen.err;
}

TEST_F(RunCodeTest, ImportOperandMustBeCharacter) {
    // The operand in parentheses is evaluated during the build. It gives the number 2, so the
    // error is 107 for the wrong type and not 202 for a missing file.
    EXPECT_EQ(run(file("num.prg", "IMPORTS (1 + 1)\n")), 107);
}

TEST_F(RunCodeTest, ModulesImportingEachOtherLoadOnceAndRun) {
    // b calls back into a, which is still being loaded when b is imported: froma() returns 40, and
    // fromb() adds 1.
    file("b.prg", "IMPORTS a\nFUNCTION fromb\nRETURN froma() + 1\n");
    std::string a = file("a.prg", "IMPORTS b\n? fromb()\nFUNCTION froma\nRETURN 40\n");
    EXPECT_EQ(run(a), 0) << screen.err;
    EXPECT_EQ(printed(), "41");
    ModuleDomain const* domain = runtime->vm->program_cache.domains.begin()->second;
    // One domain holds a and b, each once; the import of a inside b did not add a second copy.
    EXPECT_EQ(domain->modules.size(), 2u);
}

// ---- the caches ----

TEST_F(RunCodeTest, AProgramRunTwiceIsCompiledOnce) {
    std::string path = file("twice.prg", "? 1\n");
    Module const* first = cached(path);
    EXPECT_EQ(run(path), 0);
    EXPECT_EQ(run(path), 0);
    EXPECT_EQ(cached(path), first);
    // Two calls of cached() and two runs make four loads, though the equal pointers show that a
    // single module served them.
    EXPECT_EQ(screen.loads, 4);
    EXPECT_EQ(screen.last_loaded, std::filesystem::canonical(path).string());
    EXPECT_TRUE(runtime->vm->program_cache.retired.empty());
}

TEST_F(RunCodeTest, AChangedFileIsCompiledAgain) {
    std::string path = file("changing.prg", "? 1\n");
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    Module const* first = cached(path);

    // An earlier modification time.
    timespec times[2] = {before.st_atim, before.st_mtim};
    // The new time is older, not newer: any difference from the recorded time makes the entry
    // stale.
    times[1].tv_sec -= 100;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Module const* second = cached(path);
    // The replaced module is kept in the retired list, so its address is not taken by the new one
    // and comparing pointers is meaningful.
    EXPECT_NE(second, first);

    // The same modification time and another size.
    write_file(path, "? 22\n");
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    Module const* third = cached(path);
    EXPECT_NE(third, second);
    EXPECT_EQ(runtime->vm->program_cache.retired.size(), 2u);
    EXPECT_EQ(runtime->vm->program_cache.domains.size(), 1u);
    EXPECT_EQ(run(path), 0);
    EXPECT_EQ(printed(), "22");

    // A change that no longer compiles: the previous domain stays retired and
    // nothing is current until a load succeeds.
    write_file(path, "? 1 +\n");
    // Moves the time away from the recorded one, so the broken text is seen as a change.
    times[1].tv_sec += 50;
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(run(path), 10);
    EXPECT_TRUE(runtime->vm->program_cache.domains.empty());
    // The stale domain is retired before the new text has compiled, and a failed compile does not
    // bring it back: two retired earlier plus this one make three.
    EXPECT_EQ(runtime->vm->program_cache.retired.size(), 3u);
}

TEST_F(RunCodeTest, SpellingsOfOneFileShareAnEntry) {
    std::string path = file("same.prg", "? 1\n");
    std::filesystem::create_symlink(path, dir / "link.prg");
    // The working directory belongs to the whole process, so it is saved here and put back once
    // the relative path has been used.
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // A relative path, the full path and a symbolic link all lead to one canonical path, so they
    // share one module.
    Module const* relative = cached("./same.prg");
    EXPECT_EQ(cached(path), relative);
    EXPECT_EQ(cached(dir / "link.prg"), relative);
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_EQ(runtime->vm->program_cache.domains.size(), 1u);
}

TEST_F(RunCodeTest, ProcedureFilesAreSeparateAndCalledByName) {
    std::string path = file("procs.prg", "FUNCTION proc_one\nRETURN \"one\"\n");
    // Loads the same file as a program first, to show that SET PROCEDURE compiles its own copy in
    // procedure_cache instead of taking this one.
    Module const* program = cached(path);
    VmStack* stack = runtime->get_main_stack();
    runtime->set_procedure_to(stack, String(path.c_str()), false);
    ASSERT_EQ(runtime->vm->procedure_cache.domains.size(), 1u);
    EXPECT_NE(runtime->vm->procedure_cache.domains.begin()->second->main, program);

    EXPECT_EQ(command("? proc_one()"), 0) << screen.err;
    EXPECT_EQ(printed(), "one");

    runtime->set_procedure_to_null();
    // Clearing the procedure files retires the domain, and the name can no longer be called.
    EXPECT_TRUE(runtime->vm->procedure_cache.domains.empty());
    EXPECT_EQ(runtime->vm->procedure_cache.retired.size(), 1u);
    EXPECT_EQ(command("? proc_one()"), 1);
}

// ---- DO ----

// DO passes variables by reference, with or without @; expressions by value.
TEST_F(RunCodeTest, DoCallsProceduresWithReferences) {
    std::string main = file("main.prg",
                            "a = 1\nb = 2\nc = 3\nDO p WITH a, @b, c + 0\n? a\n? b\n? c\n"
                            "PROCEDURE p\nPARAMETERS x, y, z\nx = 10\ny = 20\nz = 30\n");
    EXPECT_EQ(run(main), 0) << screen.err;
    // a and @b are passed by reference and become 10 and 20. c + 0 is an expression, so z = 30
    // changes only the procedure's own copy and c stays 3.
    EXPECT_EQ(printed(), "10203");
}

TEST_F(RunCodeTest, DoFindsProceduresInFilesAndFilesThemselves) {
    file("lib.prg", "PROCEDURE greet\n? \"lib\"\n");
    std::string other = file("other.prg", "? \"other\"\n");
    std::string main = file("main.prg", "DO greet IN \"" + (dir / "lib.prg") +
                                            "\"\nDO \"" + other + "\"\n");
    EXPECT_EQ(run(main), 0) << screen.err;
    EXPECT_EQ(printed(), "libother");
    // Both the file named after IN and the file run directly go into do_cache, while program_cache
    // keeps only main.prg.
    EXPECT_EQ(runtime->vm->do_cache.domains.size(), 2u);
    EXPECT_TRUE(runtime->vm->program_cache.domains.size() == 1u);
}

TEST_F(RunCodeTest, DoOfAnUnknownProcedureIsError1) {
    file("lib.prg", "PROCEDURE greet\n? \"lib\"\n");
    std::string main =
        file("main.prg", "DO nosuch IN \"" + (dir / "lib.prg") + "\"\n");
    EXPECT_EQ(run(main), 1);
    // When the file after IN has no such procedure, the name itself is reported as a missing file,
    // with the same error 1 that a missing program gives.
    EXPECT_NE(screen.err.find("File 'nosuch' does not exist."), std::string::npos) << screen.err;
}

// ---- tarsh --disassemble ----

// The shell on `script` with --disassemble: its result.
int disassemble_with_tarsh(Runtime* runtime, std::string const& script) {
    // argv[0] stands for the shell's own name. The pointers refer to script, which stays alive
    // until RunTarsh returns.
    char const* argv[] = {"tarsh", "--disassemble", script.c_str()};
    runtime->pass_arguments(3, argv);
    return RunTarsh(runtime);
}

TEST_F(RunCodeTest, DisassemblePrintsMainAndFunctionsWithoutRunning) {
    std::string main = file("twice.prg",
                            "? 'ran'\n"
                            "? twice(21)\n"
                            "FUNCTION twice(n)\n"
                            "RETURN n * 2\n");
    EXPECT_EQ(disassemble_with_tarsh(runtime, main), 0);
    // Neither "ran" as plain output nor 42 appears, so nothing was executed. The heading shows the
    // function's name in upper case while the call keeps the source's spelling, and main gets a
    // closing RETURN that the source does not have.
    EXPECT_EQ(screen.out,
              "main:\n"
              "   0  CONST_STRING               \"ran\"\n"
              "   1  CALL_NATIVE_VOID           ECHO_LINEFEED, argc 1\n"
              "   2  ESP_ALLOC\n"
              "   3  CONST_INTEGER              21\n"
              "   4  CALL_USER_FUNCTION         twice, argc 1\n"
              "   5  CALL_NATIVE_VOID           ECHO_LINEFEED, argc 1\n"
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

// With --stack-effects each line carries its operation's stack effect.
TEST_F(RunCodeTest, DisassembleWithStackEffects) {
    std::string main = file("effects.prg", "? 1 + 2\n");
    char const* argv[] = {"tarsh", "--disassemble", "--stack-effects", main.c_str()};
    runtime->pass_arguments(4, argv);
    EXPECT_EQ(RunTarsh(runtime), 0);
    // 1 + 2 is folded to the constant 3 at compile time, so no addition is listed. The effect
    // shows what an operation takes on the left of the arrow and leaves on the right:
    // CONST_INTEGER leaves one value.
    EXPECT_EQ(screen.out,
              "main:\n"
              "   0  CONST_INTEGER              3                            ( -> value )\n"
              "   1  CALL_NATIVE_VOID           ECHO_LINEFEED, argc 1        ( argc args -> )\n"
              "   2  RETURN                                                  ( -> )\n");
    EXPECT_EQ(screen.err, "");
}

// A file that does not compile: its error, and its number as the result.
TEST_F(RunCodeTest, DisassembleReportsCompileErrors) {
    std::string main = file("broken.prg", "x = (1 +\n");
    // The exact number is left open; what counts is that a failed compile gives a nonzero result
    // and no partial listing.
    EXPECT_NE(disassemble_with_tarsh(runtime, main), 0);
    EXPECT_EQ(screen.out.find("main:"), std::string::npos);
    EXPECT_NE(screen.err, "");
}

// The shell's script named with "\" between folders: run, and disassembled.
TEST_F(RunCodeTest, TheShellsScriptNamedWithBackslashesIsFound) {
    std::filesystem::create_directories(dir.path() / "sub");
    file("sub/s.prg", "? 'ran'\n");
    // On Linux a backslash is an ordinary character in a file name, so the shell has to turn it
    // into a folder separator to find the script.
    std::string script = dir.path().string() + "\\sub\\s.prg";
    char const* argv[] = {"tarsh", script.c_str()};
    runtime->pass_arguments(2, argv);
    EXPECT_EQ(RunTarsh(runtime), 0) << screen.err;
    EXPECT_EQ(printed(), "ran");
    EXPECT_EQ(disassemble_with_tarsh(runtime, script), 0) << screen.err;
    // Searches instead of comparing the whole text, because screen.out still holds "ran" from the
    // run above.
    EXPECT_NE(screen.out.find("main:\n"), std::string::npos) << screen.out;
}

// ICU's i18n library (calendars, formats, patterns, charset detection) is
// opened by the first thing that needs it: a small ASCII program file loads
// and runs without it; a pattern match opens it.
TEST_F(RunCodeTest, IcuI18nWaitsForItsFirstUse) {
    // The version macro is a string literal and joins the name, so version 74 would give
    // "libicui18n.so.74".
    char const* i18n = "libicui18n.so." U_ICU_VERSION_SHORT;
    // ctest runs each test in a process of its own; run together, an
    // earlier test may have opened the library already.
    if (shared_object_is_loaded(i18n)) GTEST_SKIP() << "opened by an earlier test of this process";
    EXPECT_EQ(run(file("plain.prg", "x = 1 + 1\n? x\n")), 0) << screen.err;
    EXPECT_EQ(printed(), "2");
    EXPECT_FALSE(shared_object_is_loaded(i18n));
    EXPECT_EQ(command("? UMATCH(\"b\", \"abc\")"), 0) << screen.err;
    // This also confirms the library name: with a wrong one, the check before the pattern match
    // would pass without proving anything.
    EXPECT_TRUE(shared_object_is_loaded(i18n));
}

}  // namespace
}  // namespace tarvokit::test
