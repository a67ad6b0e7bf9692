// VmState: the interpreter's part of a Runtime's private state: the symbol
// table of the programs run here, the classes, the libraries and the caches
// of program files, and the interfaces through which the interpreter reaches
// the layers above it (CompilerHost, TableHost) and finds the targets of
// late calls (LateCallResolver).
//
// The Runtime owns it (Runtime::vm) and connects the interfaces when it is
// made (engine/runtime.cpp). A stack without a runtime has none: a macro
// statement or an Operand's expression raises 1001 there, a late call finds
// nothing, and no name is a field.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vm/objects/class_registry.h"
#include "services/service_state.h"
#include "text/symtable.h"
#include "vm/module_cache.h"

namespace tarvokit {

class CompilerHost;
class LateCallResolver;
class Library;
class TableHost;

struct VmState {
    VmState();
    ~VmState();
    VmState(VmState const&) = delete;
    VmState& operator=(VmState const&) = delete;

    Symtable symbols;                      // names of the programs run here
    std::atomic<uint64_t> next_stack_id{1};
    ClassRegistry classes;                 // classes by the symbol of their name

    // ---- libraries ----
    Library* builtin_library = nullptr;    // owned
    NameHashMap<Library*> library_cache;   // every plug-in loaded; owned
    std::mutex library_load_lock;          // one library load at a time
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
