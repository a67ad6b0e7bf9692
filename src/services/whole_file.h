// Whole files as Strings (FileToString and StrToFile are declared with the
// exported helpers), and the runtime errors of failed file operations.
//
// FILETOSTR, STRTOFILE and the module loader read and write files whole
// through these; the table engine takes random names for temporary files
// from tempname.
#pragma once

#include "tarvokit/files.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
struct ServiceState;

// FileToString of the file find_file finds for `name`; RuntimeError 1
// ("File '<name>' does not exist.") when it finds none.
String filetostr(ServiceState* services, String name, Charset const* charset, bool detect);

// The RuntimeError of a failed file operation, from errno: a missing file or
// directory 1102, denied access 1705, anything else 1; `name` is the
// message parameter.
[[noreturn]] void raise_file_error(int error, String name);

// 32 characters of [0-9A-Za-z] drawn from the kernel's random source.
String tempname();

}  // namespace tarvokit
