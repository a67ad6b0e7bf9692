// Runtime: the object a host holds for the engine.
//
// It carries the host's Screen and owns RuntimeData, the engine's private
// state. This is the runtime's first part: construction and the date and
// datetime formatter caches; start-up, libraries, modules, the environment
// and the stacks join it later.
#pragma once

#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/string.h"
#include "values/date_format.h"

namespace tarvokit {

class Screen;
struct RuntimeData;

class TARVOKIT_API Runtime {
public:
    explicit Runtime(Screen* screen);
    ~Runtime();
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

    // A formatter for dates in the order of `kind`, two-digit day and month,
    // four-digit years with `century`, `mark` between the parts (at most 7
    // bytes). Cached for the life of the runtime; callers never close it.
    // RuntimeError 1001 for a kind outside the table or when ICU fails.
    date_format_st dateFormat(DateTimeFormat kind, bool century, char const* mark);

    // The same date part, the date-time separator, then hours (12 with an
    // AM/PM marker, else 24), the time separator, minutes and, with
    // `seconds`, the time separator and seconds.
    datetime_format_st dateTimeFormat(DateTimeFormat kind, bool century, char const* mark,
                                      int hours, bool seconds, char const* date_time_separator,
                                      char const* time_separator);

    // A new id for a VmStack (1, 2, ...).
    uint64_t create_stack_id();

    Screen* screen;     // output and input of the host; not owned
    RuntimeData* data;  // private state; owned
};

// The display name of a table field type code ("Char", "Date", ...; "?" for
// an unknown code), stored in *out; returns out.
String* field_type_name(String* out, uint8_t code);

class VmStack;
// The runtime a stack belongs to.
TARVOKIT_API Runtime* GetRuntime(VmStack* stack);

}  // namespace tarvokit
