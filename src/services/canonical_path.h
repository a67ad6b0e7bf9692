// Names written in programs as file-system paths, and their canonical form.
//
// Programs write "\" as well as "/" between components; here both separate,
// a leading one makes the name absolute, and a drive letter is just part of
// a relative name. The statements and built-ins that take a file or folder
// name, the low-level file functions and the module loader reach the file
// system through these (the conversion itself is os_path_name's).
#pragma once

#include <string>

#include "tarvokit/string.h"

namespace tarvokit {

// The name as UTF-8 text with every "\" turned into "/": the form a file or
// folder name takes from where a program gives it, so that what the engine
// reports of it (DBF(), error texts) holds "/" only.
String file_name_text(String const& text);

// The name as a UTF-8 path with every "\" turned into "/". False when the
// name holds a zero byte: no file has such a name, and cutting it short
// would reach another one.
bool file_system_name(String text, std::string* out);

// The canonical absolute path of an existing file or directory, as UTF-8
// (components missing as written matched without regard to case, links
// resolved). An empty name gives an empty path. Any failure raises
// RuntimeError 1 ("File '%s' does not exist.") with the name.
String canonical_path(String const& path);

}  // namespace tarvokit
