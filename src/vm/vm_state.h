// VmState: the interpreter's part of the engine's state: the symbol table
// of the programs run here, the classes, the libraries and the caches of
// program files, and the interfaces through which the interpreter reaches
// the layers above it (CompilerHost, TableHost) and finds the targets of
// late calls (LateCallResolver); with the functions that work on them
// (program and procedure files, libraries, stack ids).
//
// The engine's Runtime owns it (Runtime::vm) and connects the interfaces
// when it is made (engine/runtime.cpp). A stack without a VmState has none:
// a macro statement or an Operand's expression raises 1001 there, a late
// call finds nothing, and no name is a field.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <vector>

#include "vm/objects/class_registry.h"
#include "services/service_state.h"
#include "tarvokit/plugin.h"
#include "tarvokit/string.h"
#include "text/symtable.h"
#include "vm/module_cache.h"

namespace tarvokit {

class CompilerHost;
class LateCallResolver;
class Library;
class Module;
class Runtime;
class TableHost;
class VmStack;

struct VmState {
    // `owner` is the host's handle that owns this state; `services` the
    // services' part beside it.
    VmState(Runtime* owner, ServiceState* services);
    ~VmState();
    VmState(VmState const&) = delete;
    VmState& operator=(VmState const&) = delete;

    // The next stack id (1, 2, ...); every VmStack takes one.
    uint64_t create_stack_id();

    // ---- program files and libraries ----
    // The Runtime forwards its members of the same names here; the public
    // header (tarvokit/runtime.h) says what each does.
    void load_module(String const& name, VmStack* stack, Module const** out);
    void set_procedure_to(VmStack* stack, String name, bool additive);  // SET PROCEDURE
    void set_procedure_to_null();
    void set_library_to(VmStack* stack, String name, bool additive);  // SET LIBRARY
    void set_library_to_null();
    Library* load_library(std::filesystem::path const& name);
    bool find_library(std::filesystem::path const& name, std::filesystem::path& result);
    // The names the built-in library, then each plug-in loaded here, give
    // `handler` (Library::names_of); none for a handler no library offers.
    // For the disassembler: a walk over every library's maps.
    std::vector<String> names_of_native(native_function_fn handler) const;
    std::vector<String> names_of_native(native_statement_fn handler) const;

    // The host's handle that owns this state: handed to the libraries'
    // attach and detach hooks and back to plug-ins (GetRuntime), and the key
    // of the per-runtime registries of the layers above; never entered here.
    Runtime* owner;
    ServiceState* services;                // the services' part; not owned
    Symtable symbols;                      // names of the programs run here
    std::atomic<uint64_t> next_stack_id{1};
    ClassRegistry classes;                 // classes by the symbol of their name

    // ---- libraries ----
    Library* builtin_library = nullptr;    // owned
    NameHashMap<Library*> library_cache;   // every plug-in loaded; owned
    mutable std::mutex library_load_lock;  // one library load at a time
    // SET LIBRARY, in order; not owned. Guarded by ServiceState::lists_lock.
    std::vector<Library*> active_libraries;

    // ---- program files ----
    ModuleCache program_cache;    // run_program and NEWOBJECT
    // SET PROCEDURE; searched by calls by name. Its domains are guarded by
    // ServiceState::lists_lock.
    ModuleCache procedure_cache;
    ModuleCache do_cache;         // DO

    // ---- the layers above, as the interpreter sees them ----
    CompilerHost* compiler = nullptr;        // the code generator
    TableHost* tables = nullptr;             // the table engine
    LateCallResolver* late_calls = nullptr;  // libraries and procedure files
};

}  // namespace tarvokit
