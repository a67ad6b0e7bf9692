// What the file and directory built-ins share: which system errors mean
// "not there", the error raised for any other failure, last-write times in
// local time.
#pragma once

#include <ctime>

#include "tarvokit/string.h"

namespace tarvokit {

// Errors of a status query or lookup that mean the name is not there.
bool means_missing(int error);

// A status query, listing or directory change that failed for another
// reason: 1705 ("File access denied %s.") with the name when access was
// refused, else 9901 ("Generic filesystem error.").
[[noreturn]] void raise_file_system_error(int error, String const& name);

// The last-write time of the file, read without following a final link
// unless it is one; false when it cannot be read.
bool last_write_time(char const* path, std::time_t* out);

// The time's calendar fields in local time.
void local_time(std::time_t t, std::tm* out);

}  // namespace tarvokit
