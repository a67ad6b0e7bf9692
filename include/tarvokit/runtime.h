// Runtime: the object a host holds for the engine.
//
// A host makes one Runtime with its Screen (the output and input it
// provides) and keeps it for as long as it runs language code. The Runtime
// owns RuntimeData, the engine's private state. This is its first part:
// construction and the date and datetime formatter caches, which the value
// layer uses for regional text; start-up, libraries, modules, the
// environment and the stacks join it later.
#pragma once

#include <cstdint>
#include <filesystem>

#include "tarvokit/export.h"

namespace tarvokit {

class Screen;
struct RuntimeData;
struct date_format_st;      // engine-internal formatter handles
struct datetime_format_st;
enum DateTimeFormat : int32_t;

class TARVOKIT_API Runtime {
public:
    explicit Runtime(Screen* screen);
    ~Runtime();
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

    // Used by the engine (hosts have no need of them). A formatter for dates
    // in the order of `kind`, two-digit day and month, four-digit years with
    // `century`, `mark` between the parts (at most 7 bytes). Cached for the
    // life of the runtime; callers never close it. RuntimeError 1001 for a
    // kind outside the table or when ICU fails.
    date_format_st dateFormat(DateTimeFormat kind, bool century, char const* mark);

    // The same date part, the date-time separator, then hours (12 with an
    // AM/PM marker, else 24), the time separator, minutes and, with
    // `seconds`, the time separator and seconds.
    datetime_format_st dateTimeFormat(DateTimeFormat kind, bool century, char const* mark,
                                      int hours, bool seconds, char const* date_time_separator,
                                      char const* time_separator);

    // A new id for a VmStack (1, 2, ...).
    uint64_t create_stack_id();

    // The canonical path of an existing file or directory: `name` under the
    // current directory, else under each SET PATH entry in order (relative
    // entries under the current directory of this moment). Components are
    // matched without regard to case when they do not exist as written; no
    // extension is added. The flags change nothing. On false `result` holds
    // nothing usable.
    bool find_file(std::filesystem::path const& name, std::filesystem::path& result, bool flag1,
                   bool flag2);

    Screen* screen;     // output and input of the host; not owned
    RuntimeData* data;  // private state; owned
};

class VmStack;
// The runtime a stack belongs to.
TARVOKIT_API Runtime* GetRuntime(VmStack* stack);

}  // namespace tarvokit
