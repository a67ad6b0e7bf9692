// RuntimeData: the private state a Runtime owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "objects/class_registry.h"
#include "services/date_formats.h"
#include "services/thread_registry.h"
#include "tarvokit/string.h"
#include "text/name_map.h"
#include "text/symtable.h"
#include "vm/module_cache.h"

namespace tarvokit {

class Library;
class VmStack;

// Maps keyed by names of the environment and of libraries, compared and
// hashed without regard to case.
template <typename V>
using NameHashMap =
    std::unordered_map<String, V, StringHash_Unicode_Machine_CI, StringEqual_Unicode_Machine_CI>;

struct RuntimeData {
    RuntimeData();
    ~RuntimeData();
    RuntimeData(RuntimeData const&) = delete;
    RuntimeData& operator=(RuntimeData const&) = delete;

    DateFormatCache date_formats;          // Runtime::dateFormat
    DateTimeFormatCache datetime_formats;  // Runtime::dateTimeFormat
    Symtable symbols;                      // names of the programs run here
    std::atomic<uint64_t> next_stack_id{1};
    ClassRegistry classes;                 // classes by the symbol of their name

    // ---- start-up, environment, libraries, stacks ----
    // SET PATH: the entries in order, without repeats or trailing
    // separators; searched by Runtime::find_file after the current directory.
    std::vector<std::filesystem::path> search_path;
    NameHashMap<Library*> library_cache;   // every plug-in loaded; owned
    std::mutex library_load_lock;          // one library load at a time
    std::vector<Library*> active_libraries;  // SET LIBRARY, in order; not owned
    // Guards the three lists threads share: `search_path`,
    // `active_libraries` and the domains of `procedure_cache`. Shared to
    // read, exclusive to change; nothing slow (file lookups, compiling,
    // loading) runs while it is held.
    mutable std::shared_mutex lists_lock;
    // A copy of the SET PATH entries, for walking them without the lock.
    std::vector<std::filesystem::path> search_path_entries() const {
        std::shared_lock lock(lists_lock);
        return search_path;
    }
    NameHashMap<String> environment;
    // Guards `environment` while threads run: shared to read, exclusive to
    // change; readers copy values out before they let go.
    mutable std::shared_mutex environment_lock;
    std::filesystem::path module_file_name;  // the host program
    Library* builtin_library = nullptr;    // owned
    int32_t argc = 0;
    char** argv = nullptr;                 // owned copies, NUL-terminated
    VmStack* main_stack = nullptr;
    ThreadRegistry threads;

    // ---- program files ----
    ModuleCache program_cache;    // run_program and NEWOBJECT
    ModuleCache procedure_cache;  // SET PROCEDURE; searched by calls by name
    ModuleCache do_cache;         // DO
};

}  // namespace tarvokit
