// ServiceState: the services' part of the engine's state: the host's
// screen, the default character set, the system's regional formats and
// first day of the week, the date formatters, SET PATH, the environment, the
// host's program and arguments, and the registry of threads; with the
// functions that work on them (the environment, the settings, finding files,
// the home directory, date formatters).
//
// The engine's Runtime owns it (Runtime::services) and forwards the host's
// calls to it; the layers above reach it through their stack
// (VmStack::services).
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include "services/date_formats.h"
#include "services/system_formats.h"
#include "services/thread_registry.h"
#include "tarvokit/string.h"
#include "text/name_map.h"

namespace tarvokit {

class Charset;
class Screen;

// Maps keyed by names of the environment and of libraries, compared and
// hashed without regard to case.
template <typename V>
using NameHashMap =
    std::unordered_map<String, V, StringHash_Unicode_Machine_CI, StringEqual_Unicode_Machine_CI>;

struct ServiceState : SystemFormats {
    explicit ServiceState(Screen* screen);
    ~ServiceState();
    ServiceState(ServiceState const&) = delete;
    ServiceState& operator=(ServiceState const&) = delete;

    // ---- what the host hands the runtime, and the settings it changes ----
    // The Runtime forwards its members of the same names here; the public
    // header (tarvokit/runtime.h) says what each does. Narrow texts are
    // UTF-8, wide ones UTF-32.
    bool getenv(String const& name, String* value) const;
    void pass_environment(char const* const* envp);
    void pass_environment(wchar_t const* const* envp);
    void pass_arguments(int argc, char const* const* argv);
    void pass_arguments(int argc, wchar_t const* const* argv);
    void set_module_file_name(char const* name);
    void set_module_file_name(wchar_t const* name);
    bool set_codepage_by_id(int code_page);
    bool set_codepage_by_name(char const* name);
    void set_path_to(String path, bool additive);  // SET PATH TO path [ADDITIVE]
    void set_path_to_null();                       // SET PATH TO

    // The canonical path of an existing file or directory: `name` under the
    // current directory, else under each SET PATH entry in order (relative
    // entries under the current directory of this moment). Components are
    // matched without regard to case when they do not exist as written; no
    // extension is added. The flags change nothing. On false `result` holds
    // nothing usable.
    bool find_file(std::filesystem::path const& name, std::filesystem::path& result, bool flag1,
                   bool flag2);

    // The user's home directory, created when missing (UTF-8); false when
    // neither the password database nor HOMEDRIVE and HOMEPATH give one.
    bool create_home_dir(String& dir);

    // A formatter for dates in the order of `kind`, two-digit day and month,
    // four-digit years with `century`, `mark` between the parts (at most 7
    // bytes). Cached for the life of the state; callers never close it.
    // RuntimeError 1001 for a kind outside the table or when ICU fails.
    date_format_st dateFormat(DateTimeFormat kind, bool century, char const* mark);
    // The same date part, the date-time separator, then hours (12 with an
    // AM/PM marker, else 24), the time separator, minutes and, with
    // `seconds`, the time separator and seconds.
    datetime_format_st dateTimeFormat(DateTimeFormat kind, bool century, char const* mark,
                                      int hours, bool seconds, char const* date_time_separator,
                                      char const* time_separator);

    Screen* screen;                           // output and input of the host; not owned
    Charset const* default_charset = nullptr;  // program files, tables of code page 0
    std::atomic<bool> asserts{false};         // ASSERT statements run while set; any thread
    int32_t system_first_weekday = 1;         // of the locale, 1 = Sunday (see SystemFormats)
    std::atomic<int32_t> fdow{1};             // SET FDOW; read by DOW on any thread

    DateFormatCache date_formats;          // dateFormat
    DateTimeFormatCache datetime_formats;  // dateTimeFormat

    // SET PATH: the entries in order, without repeats or trailing
    // separators; searched by find_file after the current directory.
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
    // SystemFormats (read_system_formats).
    std::once_flag system_formats_read;
};

// The default character set the locale gives, into
// services->default_charset: UTF-8 when the environment names a UTF-8
// locale (LC_ALL, else LC_CTYPE, else LANG), else the regional character
// set. At start-up and whenever the host passes an environment.
void read_locale_charset(ServiceState* services);

// The code page of the language and country of ICU's default locale
// (windows-1252 for English in the United States), whatever the locale's
// codeset: what tables written to disk take under a UTF-8 default.
Charset const* regional_charset(ServiceState const* services);

// The locale's first weekday, decimal point and thousands separator, into
// the SystemFormats and system_first_weekday: read on the first call, from
// any thread; later calls return at once.
void read_system_formats(ServiceState* services);

}  // namespace tarvokit
