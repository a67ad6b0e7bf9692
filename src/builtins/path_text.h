// The path grammar of file names written in programs, as text operations.
//
// Both "\" and "/" separate; where a separator is added, it is the one the
// text already uses (its last), else "/", the separator of this system and
// of CURDIR(). A path decomposes, with nothing lost, into a root name (a
// drive "E:", a server "\\srv", a device prefix "\\?"), the root directory
// (the separators after it), and the relative path, whose last component
// is the file name. A ":" in the file name starts a stream suffix; stem and
// extension come from the name before it. The JUST*, ADDBS, FORCE* and
// DEFAULTEXT built-ins and ADIR's skeleton use this; none of it touches the
// file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tarvokit/string.h"

namespace tarvokit {

class Charset;

constexpr bool is_path_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// Where the root name ends (0: there is none), in UTF-16 units.
size_t root_name_end(std::u16string_view path);

// Offsets of the parts, in UTF-16 units from the start.
struct PathParts {
    size_t root_name_end;   // root name: [0, root_name_end)
    size_t relative_begin;  // after the root directory's separators
    size_t name_begin;      // the file name: [name_begin, size)
    size_t stream_begin;    // the stream-free name ends here (at a ":" or the end)
    size_t ext_begin;       // extension with its dot: [ext_begin, stream_begin)
    size_t size;

    bool has_extension() const { return ext_begin < stream_begin; }
};
PathParts decompose(std::u16string_view path);

// The text as path units: converted to UTF-8 (characters that cannot be
// substituted), cut at its first NUL, as UTF-16.
std::u16string path_units(String const& text);
// UTF-16 units as a String in `charset`.
String from_units(std::u16string_view units, Charset const* charset);

// The parts; results in the argument's character set.
String justfname(String const& path);
String justext(String const& path);  // without its dot
String juststem(String const& path);
String justpath(String const& path);  // the parent path
// A separator appended when the file name is not empty.
String add_trailing_separator(String const& path);

// The directory and a file name joined: a separator between them unless the
// directory ends with a separator, is empty, or is a drive name only.
std::u16string join_path(std::u16string_view directory, std::u16string_view name);
// The path cut where its extension starts (stream suffix and all), then
// the extension appended with a dot unless it starts with one.
std::u16string replace_extension(std::u16string_view path, std::u16string_view extension);

}  // namespace tarvokit
