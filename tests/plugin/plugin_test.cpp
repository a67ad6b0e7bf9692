// Plug-in libraries loaded by a program that links the shared engine like a
// host: finding the file, the cache and the attach hook, SET LIBRARY,
// abbreviations, refused files, and unloading at release.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "services/thread_registry.h"
#include "tarvokit/object.h"
#include "tarvokit/runtime_error.h"

using namespace tarvokit;
namespace fs = std::filesystem;

namespace {

// Loads plug-in shared objects through a Runtime and checks what the runtime records against what
// the process really has mapped. The fixture creates a runtime that knows its program path, the
// tests load or select libraries by name, and the helpers ask the dynamic loader whether a file is
// resident and how often its attach hook ran. Expected paths are built from the directory of the
// running executable, so the plug-ins must lie beside it, and some tests also assert that it is
// the current directory. The loader-search tests additionally need an environment variable and are
// skipped without it.
fs::path program_dir() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// RTLD_NOLOAD yields a handle only when the file is already resident, so asking never loads it.
// The handle still counts as a reference: without the dlclose this check would itself keep the
// plug-in mapped and the unload tests would fail.
bool is_loaded(fs::path const& file) {
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return false;
    dlclose(h);
    return true;
}

// A counter the demo plug-in exports, read from the loaded copy at `file`.
int plugin_counter(fs::path const& file, char const* name) {
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    // Negative results keep the failures apart from a real count: -1 means the file is not loaded,
    // -2 that it exports no such symbol.
    if (!h)
        return -1;
    auto fn = reinterpret_cast<int (*)()>(dlsym(h, name));
    int n = fn ? fn() : -2;
    dlclose(h);
    return n;
}

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = Runtime::create_instance(nullptr);
        // The link is passed unresolved. The first test expects the stored path to have the real
        // program directory as its parent.
        rt->set_module_file_name("/proc/self/exe");
    }
    void TearDown() override {
        // The pointer is null when a test has already released the runtime, or when a derived
        // SetUp skipped before creating one, since TearDown runs after a skip too.
        if (rt) {
            rt->shutdown();
            delete rt;
        }
    }
    // Returns the name in the matched row, not the text asked for, so a test can see which
    // function an abbreviation resolved to.
    std::string full_name(Library* lib, char const* name) {
        library_func_def_st const* f = lib->find_function(String(name));
        return f ? f->name : "<unknown>";
    }
    Runtime* rt = nullptr;
};

// Returns 0 when nothing was thrown and leaves the message untouched then. Exceptions other than
// RuntimeError pass through and fail the test.
int error_number(std::function<void()> fn, std::string* message = nullptr) {
    try {
        fn();
    } catch (RuntimeError const& e) {
        if (message)
            *message = e.message.u8str();
        return e.number;
    }
    return 0;
}

}  // namespace

TEST_F(PluginTest, BareNameIsFoundBesideTheProgramAndCachedInAnyCase) {
    fs::path demo = program_dir() / "tarvokit-demo.so";
    EXPECT_EQ(rt->services->module_file_name.parent_path(), program_dir());
    Library* lib = rt->load_library("demo");
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(lib->file, nullptr);
    EXPECT_EQ(lib->file->path, demo);
    EXPECT_EQ(plugin_counter(demo, "demo_attach_calls"), 1);

    // Pointer equality shows that the other spellings reach the cached Library. The unchanged
    // attach count and the single cache entry rule out a second load.
    EXPECT_EQ(rt->load_library("DEMO"), lib);
    EXPECT_EQ(rt->load_library("Demo"), lib);
    EXPECT_EQ(plugin_counter(demo, "demo_attach_calls"), 1);
    EXPECT_EQ(rt->vm->library_cache.size(), 1u);
}

TEST_F(PluginTest, AnExtensionIsReplacedByDotSo) {
    fs::path tools = program_dir() / "plugdir" / "tools.so";
    // The file on disk is tools.so; the .fll in the request must not reach the loader.
    Library* lib = rt->load_library(program_dir() / "plugdir" / "tools.fll");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->file->path, tools);
    // A relative name with a directory is taken from the current directory.
    ASSERT_EQ(fs::current_path(), program_dir());
    Library* again = rt->load_library("plugdir/tools");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->file->path, tools);
}

// The two functions share their first four letters, so "demo" fits both rows and "democ" is the
// first text that tells democount apart. Three letters are too few, and text longer than the full
// name matches nothing.
TEST_F(PluginTest, RowsAreRegisteredWithAbbreviationsAndTheFirstOwnerKeepsACollision) {
    Library* lib = rt->load_library("demo");
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(full_name(lib, "demofunc"), "demofunc");
    EXPECT_EQ(full_name(lib, "DEMO"), "demofunc");    // shared by both; the first row's
    EXPECT_EQ(full_name(lib, "demoF"), "demofunc");
    EXPECT_EQ(full_name(lib, "demofun"), "demofunc");
    EXPECT_EQ(full_name(lib, "democ"), "democount");
    EXPECT_EQ(full_name(lib, "DemoCount"), "democount");
    EXPECT_EQ(full_name(lib, "dem"), "<unknown>");     // shorter than the minimum
    EXPECT_EQ(full_name(lib, "demofuncx"), "<unknown>");

    library_func_def_st const* count = lib->find_function(String("democount"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->arguments.required, 1u);
    EXPECT_TRUE(count->arguments.repeats);
    EXPECT_EQ(count->arguments.repeated.type, SigCharacter | SigNullable);

    EXPECT_EQ(lib->statements().count(String("DEMO_STATEMENT")), 1u);
    EXPECT_EQ(lib->getters().count(String("_demo")), 1u);
    EXPECT_EQ(lib->setters().count(String("_DEMO")), 1u);
    // The class entered the runtime's registry: it is known, and cannot be
    // instantiated (no factory) rather than missing.
    VmStack* stack = rt->get_main_stack();
    EXPECT_EQ(error_number([&] { CreateObject(stack, String("democlass"), nullptr, 0); }), 9005);
    // An unregistered name gives a different number, which shows that the 9005 above comes from a
    // class that was found.
    EXPECT_EQ(error_number([&] { CreateObject(stack, String("NoSuchClass"), nullptr, 0); }), 1733);
}

// The last argument of set_library_to chooses between replacing the active list (false) and
// appending to it (true). The cache is separate: it grows with each new file and is not reduced
// when a library stops being active.
TEST_F(PluginTest, SetLibraryToReplacesOrAddsWithoutAttachingAgain) {
    fs::path demo = program_dir() / "tarvokit-demo.so";
    String tools((program_dir() / "plugdir" / "tools.fll").c_str());
    rt->set_library_to(nullptr, String("demo"), false);
    // at() throws on an empty list, so a failed load ends the test here instead of reading out of
    // bounds.
    Library* a = rt->vm->active_libraries.at(0);
    rt->set_library_to(nullptr, tools, false);
    ASSERT_EQ(rt->vm->active_libraries.size(), 1u);
    Library* b = rt->vm->active_libraries[0];
    EXPECT_NE(a, b);
    EXPECT_EQ(rt->vm->library_cache.size(), 2u);  // a stays loaded

    rt->set_library_to(nullptr, String("DEMO"), true);
    ASSERT_EQ(rt->vm->active_libraries.size(), 2u);
    // Appending keeps the order: b was active first, and a comes back behind it as the same cached
    // object.
    EXPECT_EQ(rt->vm->active_libraries[0], b);
    EXPECT_EQ(rt->vm->active_libraries[1], a);
    EXPECT_EQ(plugin_counter(demo, "demo_attach_calls"), 1);

    // Clears the active list only; both libraries remain cached.
    rt->set_library_to_null();
    EXPECT_TRUE(rt->vm->active_libraries.empty());
    EXPECT_EQ(rt->vm->library_cache.size(), 2u);
}

TEST_F(PluginTest, MissingOrForeignFilesAreRefusedWithNothingLeftLoaded) {
    rt->set_library_to(nullptr, String("demo"), false);
    std::string message;
    EXPECT_EQ(error_number([&] { rt->set_library_to(nullptr, String("nosuch"), false); }, &message),
              1);
    // The message repeats the name as it was given, without the prefix or extension tried while
    // searching.
    EXPECT_EQ(message, "File 'nosuch' does not exist.");
    EXPECT_TRUE(rt->vm->active_libraries.empty());  // emptied before loading

    fs::path noentry = program_dir() / "tarvokit-noentry.so";
    // The file exists and can be opened by the loader but lacks the describe entry. It has to be
    // closed again, which the next check confirms.
    EXPECT_EQ(rt->load_library("noentry"), nullptr);
    EXPECT_FALSE(is_loaded(noentry));
    EXPECT_EQ(error_number([&] { rt->set_library_to(nullptr, String("noentry"), true); }, &message),
              1);
    EXPECT_EQ(message, "File 'noentry' does not exist.");
    // The remaining entry is demo from the start of the test; neither failed name was cached.
    EXPECT_EQ(rt->vm->library_cache.size(), 1u);
}

TEST_F(PluginTest, ABadSignatureRefusesTheWholeLibrary) {
    // The plug-in's attach hook aborts: registering any of it would show.
    fs::path badsig = program_dir() / "tarvokit-badsig.so";
    EXPECT_EQ(rt->load_library("badsig"), nullptr);
    EXPECT_FALSE(is_loaded(badsig));
    EXPECT_TRUE(rt->vm->library_cache.empty());
    // Selecting the library by SET LIBRARY reports the same error number as a missing file.
    EXPECT_EQ(error_number([&] { rt->set_library_to(nullptr, String("badsig"), false); }), 1);
    EXPECT_TRUE(rt->vm->active_libraries.empty());
}

namespace {

// A program thread that is still running plug-in code until joined.
struct ThreadInPlugin : RegisteredThread {
    explicit ThreadInPlugin(fs::path f) : file(std::move(f)) {}
    // Records whether the plug-in is still mapped at the moment the runtime joins this thread. The
    // results are static because the test reads them after the runtime, and the thread table with
    // it, is gone.
    void join() override {
        loaded_while_joined = is_loaded(file);
        ++joins;
    }
    fs::path file;
    static inline bool loaded_while_joined = false;
    static inline int joins = 0;
};

}  // namespace

TEST_F(PluginTest, ReleaseJoinsThreadsThenUnloadsTheFiles) {
    fs::path demo = program_dir() / "tarvokit-demo.so";
    ASSERT_NE(rt->load_library("demo"), nullptr);
    ASSERT_TRUE(is_loaded(demo));
    // Placed straight into the runtime's thread table under a fresh id; no operating system thread
    // is started, as only the call to join matters.
    rt->services->threads.threads.emplace(rt->services->threads.next_id++,
                                      std::make_shared<ThreadInPlugin>(demo));
    // The counter is static and would otherwise carry over when the test is repeated in one
    // process.
    ThreadInPlugin::joins = 0;
    rt->shutdown();
    delete rt;
    // Keeps TearDown from shutting down and deleting the runtime a second time.
    rt = nullptr;
    EXPECT_EQ(ThreadInPlugin::joins, 1);
    EXPECT_TRUE(ThreadInPlugin::loaded_while_joined);
    EXPECT_FALSE(is_loaded(demo));
}

TEST_F(PluginTest, FindLibraryTriesTheCurrentDirectoryThenTheSearchPath) {
    ASSERT_EQ(fs::current_path(), program_dir());
    fs::path result;
    EXPECT_TRUE(rt->find_library("tarvokit-demo.so", result));
    EXPECT_EQ(result, program_dir() / "tarvokit-demo.so");
    // tools.so lies in plugdir, which is neither the current directory nor on the search path yet.
    EXPECT_FALSE(rt->find_library("tools.so", result));
    // The first call sets the path and the second appends to it. A directory that does not exist
    // must not stop the search before plugdir is reached.
    rt->set_path_to(String("/nonexistent-dir"), false);
    rt->set_path_to(String("plugdir"), true);
    EXPECT_TRUE(rt->find_library("tools.so", result));
    EXPECT_EQ(result, program_dir() / "plugdir" / "tools.so");
    EXPECT_FALSE(rt->find_library("nosuch.so", result));
}

// Run with LD_LIBRARY_PATH naming ldpath/ (a CTest case of its own).
class PluginLoaderSearch : public PluginTest {
protected:
    void SetUp() override {
        char const* dir = std::getenv("TARVOKIT_TEST_LDPATH");
        // Skips before the base SetUp runs, so no runtime is created and rt stays null for
        // TearDown.
        if (!dir)
            GTEST_SKIP() << "needs LD_LIBRARY_PATH set by its CTest case";
        ldpath = dir;
        PluginTest::SetUp();
    }
    fs::path ldpath;
};

TEST_F(PluginLoaderSearch, ABareNameNotBesideTheProgramIsFoundByTheLoader) {
    Library* far = rt->load_library("far");
    ASSERT_NE(far, nullptr);
    // The expected side is canonical, so the library must record the resolved file that the loader
    // picked, not the bare name it was asked for.
    EXPECT_EQ(far->file->path, fs::canonical(ldpath / "tarvokit-far.so"));
}

TEST_F(PluginLoaderSearch, ABareNameFallsBackToItsOwnFileName) {
    // No tarvokit-plain.so anywhere: plain.so is found by the loader.
    Library* plain = rt->load_library("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->file->path, fs::canonical(ldpath / "plain.so"));
}

TEST_F(PluginLoaderSearch, BesideTheProgramWinsAndTheCurrentDirectoryIsNeverSearched) {
    Library* demo = rt->load_library("demo");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->file->path, program_dir() / "tarvokit-demo.so");

    // Without a program path the loader's copy is taken, although the
    // current directory holds one of that name.
    Runtime* other = Runtime::create_instance(nullptr);
    // Guards the point of the test: the current directory really holds a tarvokit-demo.so, so
    // finding the other copy shows it was passed over.
    ASSERT_EQ(fs::current_path(), program_dir());
    Library* found = other->load_library("demo");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->file->path, fs::canonical(ldpath / "tarvokit-demo.so"));
    other->shutdown();
    delete other;
}
