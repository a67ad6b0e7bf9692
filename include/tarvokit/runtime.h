// Runtime: the object a host holds for the engine, the engine's facade.
//
// It owns the engine's state, one part per layer: ServiceState (the host's
// screen, the default character set, the regional formats, the search path,
// the environment, the arguments, the thread registry), VmState (the symbol
// table, the classes, the libraries, the program caches, the interfaces to
// the layers above the interpreter) and RuntimeData (the main stack). Its
// members forward to those parts; it is defined in src/engine, and the
// layers below reach their own part through their stack, never through it.
// A host creates it with create_instance, hands it the module path, the
// environment and the arguments, runs commands and programs, and releases
// it with shutdown followed by delete.
#pragma once

#include <cstdint>
#include <filesystem>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Library;
class Module;
class Screen;
class VmStack;
struct RuntimeData;
struct ServiceState;
struct VmState;

class TARVOKIT_API Runtime {
public:
    explicit Runtime(Screen* screen);
    // The libraries are unloaded after every registered thread has been
    // joined; the main stack must be gone already (shutdown).
    ~Runtime();
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

    // A new runtime, initialised.
    static Runtime* create_instance(Screen* screen);
    // Registers the built-in library and reads the locale's character set;
    // called once, right after construction.
    void init();
    // Runs the built-in library's detach hook, makes the screen
    // non-interactive, empties the stacks of CreateStack still open (their
    // ReleaseStack then frees only their memory) and deletes the main
    // stack. The runtime stays.
    void shutdown();

    // The main stack, made on first use.
    VmStack* get_main_stack();
    // The next stack id (1, 2, ...); every VmStack takes one.
    uint64_t create_stack_id();

    // ---- running code ----
    // Compiles the statement text as a program and runs it on the main
    // stack. 0 when it ran to its end; otherwise the number of the error,
    // whose report and message were printed. QUIT leaves as RuntimeQuit.
    int run_command(String text);
    // Runs the program file `name` (found on the search path, no extension
    // added; loaded through the program cache) with argc UTF-8 arguments
    // for its argc and argv parameters. 0 when it ran to its end, ended with
    // QUIT or has nothing to run; otherwise the number of the error, whose
    // message was printed.
    int run_program(String const& name, int argc, char const* const* argv);
    // The module of a program file, through the program cache.
    void load_module(String const& name, VmStack* stack, Module const** out);
    // SET PROCEDURE TO name [ADDITIVE]: the file is loaded (not run) into
    // the procedure cache, whose functions calls by name then find.
    void set_procedure_to(VmStack* stack, String name, bool additive);
    // SET PROCEDURE TO: no procedure file any more.
    void set_procedure_to_null();

    // ---- the host's environment, arguments and program ----
    // The value of an environment variable, names compared without regard to
    // case; false (value untouched) when there is none.
    bool getenv(String const& name, String* value) const;
    // Replace the environment with NAME=VALUE entries up to a null pointer
    // (null: none). The earlier of two names equal without regard to case
    // wins; an entry without "=" is skipped. The default character set is
    // then chosen anew from the entries' locale (UTF-8 under a UTF-8
    // locale), so set_codepage_* goes after it.
    void pass_environment(char const* const* envp);     // UTF-8
    void pass_environment(wchar_t const* const* envp);  // UTF-32
    void pass_arguments(int argc, char const* const* argv);
    void pass_arguments(int argc, wchar_t const* const* argv);
    void set_module_file_name(char const* name);  // UTF-8
    void set_module_file_name(wchar_t const* name);

    // ---- settings ----
    // Make a known code page, or character-set name, the default character
    // set; false and nothing changed when the registry does not know it.
    bool set_codepage_by_id(int code_page);
    bool set_codepage_by_name(char const* name);
    // SET PATH TO path [ADDITIVE]; SET PATH TO.
    void set_path_to(String path, bool additive);
    void set_path_to_null();

    // ---- libraries ----
    // SET LIBRARY TO name [ADDITIVE]: loads the library (RuntimeError 1 with
    // the name when it cannot) and appends it to the active libraries.
    void set_library_to(VmStack* stack, String name, bool additive);
    void set_library_to_null();
    // The library of that name, loaded and registered on first use; null
    // when no file answers to the name or the file is no valid library.
    Library* load_library(std::filesystem::path const& name);
    // The name in the current directory, else under each SET PATH entry;
    // `result` receives each candidate, true at the first that exists.
    bool find_library(std::filesystem::path const& name, std::filesystem::path& result);

    // The user's home directory, created when missing (UTF-8); false when
    // neither the password database nor HOMEDRIVE and HOMEPATH give one.
    bool create_home_dir(String& dir);

    // The canonical path of an existing file or directory: `name` under the
    // current directory, else under each SET PATH entry in order (relative
    // entries under the current directory of this moment). Components are
    // matched without regard to case when they do not exist as written; no
    // extension is added. The flags change nothing. On false `result` holds
    // nothing usable.
    bool find_file(std::filesystem::path const& name, std::filesystem::path& result, bool flag1,
                   bool flag2);

    // The host's screen, and whether ASSERT statements run (SET ASSERTS,
    // SetRuntimeAsserts).
    Screen* screen() const;
    bool asserts() const;

    ServiceState* services;  // private state of the services; owned
    VmState* vm;             // private state of the interpreter; owned
    RuntimeData* data;       // private state of the engine's top; owned
};

class VmStack;
// The runtime a stack belongs to; a null stack raises RuntimeError 11.
TARVOKIT_API Runtime* GetRuntime(VmStack* stack);

}  // namespace tarvokit
