// ServiceState: the services' part of a Runtime's private state: the
// date formatters, SET PATH, the environment, the host's program and
// arguments, and the registry of threads.
//
// The Runtime owns it (Runtime::services); the layers above read it through
// the runtime they are handed.
#pragma once

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "services/date_formats.h"
#include "services/thread_registry.h"
#include "tarvokit/string.h"
#include "text/name_map.h"

namespace tarvokit {

// Maps keyed by names of the environment and of libraries, compared and
// hashed without regard to case.
template <typename V>
using NameHashMap =
    std::unordered_map<String, V, StringHash_Unicode_Machine_CI, StringEqual_Unicode_Machine_CI>;

struct ServiceState {
    ServiceState();
    ~ServiceState();
    ServiceState(ServiceState const&) = delete;
    ServiceState& operator=(ServiceState const&) = delete;

    DateFormatCache date_formats;          // Runtime::dateFormat
    DateTimeFormatCache datetime_formats;  // Runtime::dateTimeFormat

    // SET PATH: the entries in order, without repeats or trailing
    // separators; searched by Runtime::find_file after the current directory.
    std::vector<std::filesystem::path> search_path;
    // Guards the lists threads share: `search_path` here, and the active
    // libraries and the domains of the procedure cache of the layers above.
    // Shared to read, exclusive to change; nothing slow (file lookups,
    // compiling, loading) runs while it is held.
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
    int32_t argc = 0;
    char** argv = nullptr;                 // owned copies, NUL-terminated
    ThreadRegistry threads;
    // The code page of the locale's language and country (read_locale_charset).
    Charset const* regional_charset = nullptr;
    // Set once the locale's first weekday and number symbols are in the
    // Runtime's SystemFormats (read_system_formats).
    std::once_flag system_formats_read;
};

}  // namespace tarvokit
