// Names written in programs, as the paths the system takes.
//
// Programs written for this system separate folders with "\" as well as
// "/". Every file or folder name a program gives (statements, functions,
// #INCLUDE, SET PATH, the shell's script name) passes through os_path_name
// before it is resolved, opened or made, so "sub\t1" and "sub/t1" reach the
// same file, and the names the engine reports back hold "/" only. The cost:
// a file whose name on disk holds a backslash cannot be named from a
// program.
#pragma once

#include <string>

namespace tarvokit {

// Turns every "\" of the UTF-8 name into "/" in place. A backslash byte is
// never part of a longer UTF-8 sequence, so no character is split.
void os_path_name(std::string* path);

}  // namespace tarvokit
